// The installed rooms-service client.
#include "platform/rooms/rooms_client_locator.h"

#include <atomic>

namespace kelvo::platform {

namespace {
std::atomic<IRoomsClient*> currentClient{nullptr};
}

IRoomsClient* RoomsClientLocator::Current() { return currentClient.load(); }

void RoomsClientLocator::SetCurrent(IRoomsClient* client) { currentClient.store(client); }

}  // namespace kelvo::platform
