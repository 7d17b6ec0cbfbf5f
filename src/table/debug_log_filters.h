// The two switches of the verbose diagnostics: the card, hand and anchor animation lines and the interface
// clean-up lines reach the log only while their switch is on. Both are off; nothing turns them on.
#pragma once

#include <string_view>

namespace kelvo_ui {

class DebugLogFilters {
public:
    DebugLogFilters() = delete;

    static bool& AnimationLogsEnabled();
    static bool& UiCleanupLogsEnabled();

    // Information lines, written only while the switch is on.
    static void LogAnimation(std::string_view message);
    static void LogUiCleanup(std::string_view message);
};

}  // namespace kelvo_ui
