// The process's account service client.
#include "platform/accounts/account_service_client_locator.h"

#include <mutex>
#include <utility>

#include "platform/core/process_state.h"

namespace kelvo::platform::accounts {

namespace {
std::mutex mutex;
// The client lives in a function-local static, built on first use. Hold mutex while using the
// returned reference.
std::shared_ptr<IAccountServiceClient>& Slot() {
    static std::shared_ptr<IAccountServiceClient> client;
    return client;
}
const ProcessState::Registrar registrar("AccountServiceClientLocator", ProcessState::Layer::Platform,
                                        [] { AccountServiceClientLocator::SetCurrent(nullptr); });
}  // namespace

// Returns a shared pointer copy, so the client stays alive for the caller even if SetCurrent
// replaces it meanwhile.
std::shared_ptr<IAccountServiceClient> AccountServiceClientLocator::Current() {
    std::lock_guard lock(mutex);
    return Slot();
}

void AccountServiceClientLocator::SetCurrent(std::shared_ptr<IAccountServiceClient> client) {
    // Declared outside the locked block so that the previous client's destructor, if this was the
    // last reference, runs after the mutex is released.
    std::shared_ptr<IAccountServiceClient> old;
    {
        std::lock_guard lock(mutex);
        old = std::exchange(Slot(), std::move(client));
    }
}

}  // namespace kelvo::platform::accounts
