/*
 * Checks two small helpers: the palette's conversion of colours to "#RRGGBB" texts, and the
 * switches that decide whether diagnostics reach the log. Both are used through static members, so
 * neither test needs a fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "table/pieces/debug_log_filters.h"
#include "presentation/kelvo_color_palette.h"

using kelvo::platform::LogCapture;
using kelvo::platform::LogType;
using kelvo_ui::DebugLogFilters;
using kelvo_ui::KelvoColorPalette;

namespace {

TEST(KelvoColorPaletteTest, HexTextsMatchTheColoursAndDropAlpha) {
    struct Case {
        KelvoColorPalette::Color color;
        std::string hex;
    };
    // The first four cases compare a colour with the palette's own text for it, the others with
    // literals. The last has an alpha of 0.2, which must leave no trace in the text.
    const std::vector<Case> cases = {
        {KelvoColorPalette::Accent::Link, KelvoColorPalette::Hex::Link},
        {KelvoColorPalette::Accent::Success, KelvoColorPalette::Hex::Success},
        {KelvoColorPalette::Accent::Error, KelvoColorPalette::Hex::Error},
        {KelvoColorPalette::Accent::Warning, KelvoColorPalette::Hex::Warning},
        {KelvoColorPalette::Text::Primary, "#3C3C3C"},
        {KelvoColorPalette::Suit::Espadas, "#2980B9"},
        {KelvoColorPalette::Player::CurrentTurn, "#9B59B6"},
        {KelvoColorPalette::Background::Subtle.WithAlpha(0.2f), "#F5F5F5"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hex, KelvoColorPalette::ToHex(c.color));
    // Pins one accent to a literal, since a colour and its palette text could otherwise change
    // together unnoticed.
    EXPECT_EQ("#4A9EFF", KelvoColorPalette::ToHex(KelvoColorPalette::Accent::Link));
    EXPECT_EQ(1.0f, KelvoColorPalette::Icon::Default.a);
}

TEST(DebugLogFiltersTest, DiagnosticsAreWrittenOnlyWhileTheirSwitchIsOn) {
    EXPECT_FALSE(DebugLogFilters::AnimationLogsEnabled());
    EXPECT_FALSE(DebugLogFilters::UiCleanupLogsEnabled());
    LogCapture log;
    DebugLogFilters::LogAnimation("[Anim] hidden");
    DebugLogFilters::LogUiCleanup("cleanup hidden");
    DebugLogFilters::AnimationLogsEnabled(true);
    DebugLogFilters::LogAnimation("[Anim] shown");
    DebugLogFilters::LogUiCleanup("cleanup still hidden");
    // Each switch governs its own kind: cleanup text stayed hidden while only the animation switch
    // was on.
    DebugLogFilters::UiCleanupLogsEnabled(true);
    DebugLogFilters::LogUiCleanup("cleanup shown");
    EXPECT_EQ((std::vector<std::string>{"[Anim] shown", "cleanup shown"}), log.Messages(LogType::Log));
}

}  // namespace
