// The log switches' state and their gated writes.
#include "table/pieces/debug_log_filters.h"

#include "platform/core/log.h"
#include "platform/core/process_state.h"

namespace kelvo_ui {

namespace {

// Holds two flags, both off at first, which the setters write and the log functions test before
// passing a message on. Reset is also registered with ProcessState in the App layer.
struct Switches {
    bool animation = false;
    bool uiCleanup = false;
};

// A function-local static is built on first call, so other static initialisers can use the
// switches whatever order they run in.
Switches& State() {
    static Switches switches;
    return switches;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("DebugLogFilters", ProcessState::Layer::App, [] { DebugLogFilters::Reset(); });

}  // namespace

bool DebugLogFilters::AnimationLogsEnabled() { return State().animation; }
void DebugLogFilters::AnimationLogsEnabled(bool enabled) { State().animation = enabled; }
bool DebugLogFilters::UiCleanupLogsEnabled() { return State().uiCleanup; }
void DebugLogFilters::UiCleanupLogsEnabled(bool enabled) { State().uiCleanup = enabled; }

void DebugLogFilters::LogAnimation(std::string_view message) {
    if (State().animation) kelvo::platform::Log::Info(message);
}

void DebugLogFilters::LogUiCleanup(std::string_view message) {
    if (State().uiCleanup) kelvo::platform::Log::Info(message);
}

// Assigning a fresh Switches brings back the initialisers, so a flag added to the struct is
// covered too.
void DebugLogFilters::Reset() { State() = Switches{}; }

}  // namespace kelvo_ui
