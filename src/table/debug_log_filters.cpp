// The diagnostic switches, off at the start of the process and after every reset.
#include "table/debug_log_filters.h"

#include "platform/core/log.h"
#include "platform/core/process_state.h"

namespace kelvo_ui {

namespace {
struct Switches {
    bool animation = false;
    bool uiCleanup = false;
};

// The static inside the function is built on first use, so calls made while other files' statics
// are still initialising get a live object.
Switches& TheSwitches() {
    static Switches switches;
    return switches;
}

using kelvo::platform::ProcessState;
// Both switches are reset in place, so a reference returned earlier by an accessor stays valid and
// reads false afterwards.
const ProcessState::Registrar registrar("DebugLogFilters", ProcessState::Layer::Table,
                                        [] { TheSwitches() = Switches{}; });
}  // namespace

bool& DebugLogFilters::AnimationLogsEnabled() { return TheSwitches().animation; }

bool& DebugLogFilters::UiCleanupLogsEnabled() { return TheSwitches().uiCleanup; }

// The switch is tested only here, so a caller still pays for building its message while logging is
// off.
void DebugLogFilters::LogAnimation(std::string_view message) {
    if (AnimationLogsEnabled()) kelvo::platform::Log::Info(message);
}

void DebugLogFilters::LogUiCleanup(std::string_view message) {
    if (UiCleanupLogsEnabled()) kelvo::platform::Log::Info(message);
}

}  // namespace kelvo_ui
