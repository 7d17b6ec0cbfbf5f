// The installed rooms-service client.
#include "platform/rooms/rooms_client_locator.h"

#include <atomic>

#include "platform/core/process_state.h"

namespace kelvo::platform {

namespace {
// Keeps one process-wide pointer, read and replaced atomically but not owned: whoever installs a
// client must clear or replace the pointer before destroying that client.
std::atomic<IRoomsClient*> currentClient{nullptr};
// Registers a callback that sets the pointer back to null.
const ProcessState::Registrar registrar("RoomsClientLocator", ProcessState::Layer::Platform,
                                        [] { RoomsClientLocator::SetCurrent(nullptr); });
}

IRoomsClient* RoomsClientLocator::Current() { return currentClient.load(); }

void RoomsClientLocator::SetCurrent(IRoomsClient* client) { currentClient.store(client); }

}  // namespace kelvo::platform
