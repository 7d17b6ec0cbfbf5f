// One event received from the room: its code, its payload, the actor number of the client that raised it,
// and the text form the client writes for logging.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/format.h"
#include "platform/rooms/room_value.h"

namespace kelvo::platform {

struct RoomEvent {
    uint8_t Code = 0;
    RoomValue Payload;
    int Sender = 0;

    std::string ToString() const {
        return Format("Event {0} from actor {1}: {2}", static_cast<int>(Code), Sender, Payload.ToString());
    }
};

}  // namespace kelvo::platform
