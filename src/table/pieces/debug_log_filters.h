// Two process-wide switches gating the verbose diagnostics of the card, hand, anchor and singing
// animations and of the table interface's clean-up. Both start off; warnings and errors never go through
// them.
#pragma once

#include <string_view>

namespace kelvo_ui {

class DebugLogFilters {
public:
    static bool AnimationLogsEnabled();
    static void AnimationLogsEnabled(bool enabled);
    static bool UiCleanupLogsEnabled();
    static void UiCleanupLogsEnabled(bool enabled);

    // Writes the message as information when its switch is on, else nothing.
    static void LogAnimation(std::string_view message);
    static void LogUiCleanup(std::string_view message);

    // Both switches off, as at the start of the process.
    static void Reset();
};

}  // namespace kelvo_ui
