// The process's rooms-service client, or none: the app installs its client at start-up, tests a fake one.
#pragma once

#include "platform/rooms/i_rooms_client.h"

namespace kelvo::platform {

class RoomsClientLocator {
public:
    static IRoomsClient* Current();
    static void SetCurrent(IRoomsClient* client);  // nullptr: no client
};

}  // namespace kelvo::platform
