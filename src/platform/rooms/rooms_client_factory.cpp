// The choice between the network and the in-process rooms client.
#include "platform/rooms/rooms_client_factory.h"

#include "platform/core/errors.h"
#include "platform/rooms/in_process_rooms_client.h"
#include "platform/rooms/network_rooms_client.h"

namespace kelvo::platform {

// Builds one of two clients behind the same interface. A non-empty address wins even when an
// in-process service is also given, and that service is then ignored.
std::unique_ptr<IRoomsServiceClient> RoomsClientFactory::Create(const RoomsClientChoice& choice) {
    if (choice.ServerAddress && !choice.ServerAddress->empty()) {
        NetworkRoomsClientSettings settings;
        settings.ServerAddress = *choice.ServerAddress;
        settings.CaFile = choice.CaFile;
        settings.Clock = choice.Clock;
        settings.Limits = choice.Limits;
        return std::make_unique<NetworkRoomsClient>(std::move(settings));
    }
    // Reached for an absent and an empty address alike; on this path CaFile, Clock and Limits are
    // not passed on.
    if (!choice.InProcessService) throw ArgumentNullException("InProcessService");
    return std::make_unique<InProcessRoomsClient>(choice.InProcessService);
}

}  // namespace kelvo::platform
