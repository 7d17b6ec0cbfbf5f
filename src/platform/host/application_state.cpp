// The current application state.
#include "platform/host/application_state.h"

namespace kelvo::platform::host {

namespace {
// Keeps the current state as a non-owning pointer in a function-local static; while it is null,
// Current returns a process-wide default, so callers need no null check.
ApplicationState*& CurrentState() {
    static ApplicationState* current = nullptr;
    return current;
}
}  // namespace

ApplicationState& ApplicationState::Current() {
    static ApplicationState processDefault;
    ApplicationState* s = CurrentState();
    return s ? *s : processDefault;
}

void ApplicationState::SetCurrent(ApplicationState* state) { CurrentState() = state; }

}  // namespace kelvo::platform::host
