// RoomsClientFactory: the app's choice of rooms-service client: the network client when a rooms-server
// address is configured, else a client of the rooms service that runs in this process.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/time.h"
#include "platform/rooms/i_rooms_service_client.h"
#include "platform/rooms/rooms_limits.h"
#include "platform/rooms/rooms_service.h"

namespace kelvo::platform {

struct RoomsClientChoice {
    // "ws://127.0.0.1:8471" or "wss://...": none or empty uses the in-process service.
    std::optional<std::string> ServerAddress;
    std::optional<std::filesystem::path> CaFile;
    std::shared_ptr<RoomsService> InProcessService;
    const IClock* Clock = nullptr;
    RoomsLimits Limits;
};

class RoomsClientFactory {
public:
    // Throws ArgumentNullException when no address is configured and there is no in-process service.
    static std::unique_ptr<IRoomsServiceClient> Create(const RoomsClientChoice& choice);
};

}  // namespace kelvo::platform
