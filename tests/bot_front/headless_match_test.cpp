// Whole local matches played by the real bots through the match controller, from the first bid to the
// match end: one scripted human with three bots, and four bots.
#include <gtest/gtest.h>

#include "bot_front_fixture.h"

namespace kelvo_bot_front_tests {
namespace {

class HeadlessMatchTest : public BotFrontTest {};

TEST_F(HeadlessMatchTest, OneHumanAndThreeBotsPlayToTheMatchEnd) {
    StartLocal(1);
    ASSERT_TRUE(RunUntil([] { return GameData::GamePhase() == 6; }, true));
    const auto totals = GameData::GetMatchTotals();
    ASSERT_TRUE(totals.has_value());
    EXPECT_GE(std::max((*totals)[0], (*totals)[1]), kelvo_ui::PlayerSettings::Default().ScoreLimit);
    EXPECT_EQ(CountLog("Invalid move"), 0);
    EXPECT_EQ(CountLog("[KelvoBot]", kelvo::platform::LogType::Error), 0);
}

TEST_F(HeadlessMatchTest, FourBotsPlayToTheMatchEnd) {
    StartLocal(0);
    ASSERT_TRUE(RunUntil([] { return GameData::GamePhase() == 6; }, false));
    EXPECT_EQ(CountLog("Invalid move"), 0);
    EXPECT_EQ(CountLog("[KelvoBot]", kelvo::platform::LogType::Error), 0);
}

}  // namespace
}  // namespace kelvo_bot_front_tests
