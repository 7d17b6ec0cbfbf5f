// The process's account front and signed-in account.
#include "online/auth/auth_runtime.h"

#include "platform/core/process_state.h"

namespace kelvo_ui::Auth {

namespace {

// Holds the account front and the signed-in account in one function-local static, built on first
// use, so it does not depend on the order of static initialization. Reset empties both and is
// registered with the process state.
struct Context {
    std::shared_ptr<IAuthService> service;
    std::optional<AuthState> state;
};

Context& Current() {
    static Context context;
    return context;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("AuthRuntime", ProcessState::Layer::App, [] { AuthRuntime::Reset(); });

}  // namespace

std::shared_ptr<IAuthService> AuthRuntime::Service() { return Current().service; }
void AuthRuntime::SetService(std::shared_ptr<IAuthService> service) { Current().service = std::move(service); }

// A reference to the held value: a later SetState or Reset changes what the caller sees.
const std::optional<AuthState>& AuthRuntime::State() { return Current().state; }
void AuthRuntime::SetState(std::optional<AuthState> state) { Current().state = std::move(state); }

void AuthRuntime::Reset() {
    Context& context = Current();
    context.state.reset();
    context.service.reset();
}

}  // namespace kelvo_ui::Auth
