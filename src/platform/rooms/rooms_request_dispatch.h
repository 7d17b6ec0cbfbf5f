// ApplyRoomsRequest: the one mapping from a request body to the RoomsService calls it stands for, shared by
// every place that holds a request and a service (the in-process client, the rooms server), so a request
// means the same wherever it is applied. The sign-in and the liveness ping and pong are the transport's:
// they call nothing here and count as taken.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rooms/room_value.h"
#include "platform/rooms/rooms_request.h"
#include "platform/rooms/rooms_service.h"

namespace kelvo::platform {

struct RoomsRequestOutcome {
    // False when the service refused the request.
    bool Accepted = true;
    // For a player-properties write the service took: the write as it applied it.
    std::optional<RoomTable> AppliedPlayerProperties;
};

RoomsRequestOutcome ApplyRoomsRequest(RoomsService& service, RoomsService::PeerId peer, const RoomsRequest::Body& body);

// The keys a property write names (room or player), for restoring them on a refusal; none for the rest.
std::vector<std::string> WrittenKeys(const RoomsRequest::Body& body);

}  // namespace kelvo::platform
