// Predictions: keys, ids and action data, replacement under one key, the time-out sweep on the injected
// UTC clock, the stale check, confirmation and rejection, and Clear.
#include <gtest/gtest.h>

#include "game_model/game_data.h"
#include "platform/core/guid.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "table/optimistic_update_manager.h"

namespace kelvo_ui::GameTable {
namespace {

using kelvo::platform::TimeSpan;

// The virtual clock, the log capture and the manager live side by side for one test, and
// rejections counts how often the manager raises OnReconciliationRequired. Confirmation and Clear
// leave that counter alone, so it tells a refused prediction from one that merely went away.
class OptimisticUpdateManagerTest : public ::testing::Test {
protected:
    // Has to run before the first prediction, since the manager stamps predictions with the
    // current clock and the tests compare the stamps with this one.
    void SetUp() override { kelvo::platform::Clock::SetCurrent(&clock); }

    int Rejections() const { return rejections; }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::LogCapture log;
    OptimisticUpdateManager manager;
    int rejections = 0;
    // Stays below manager and rejections: members are initialised in order of declaration, and
    // this initialiser subscribes to the one with a lambda that raises the other.
    int handler = manager.OnReconciliationRequired.Add([this] { ++rejections; });
};

TEST_F(OptimisticUpdateManagerTest, EachKindFilesItsEntryUnderItsKey) {
    // A value outside the fixture, set before the calls because a prediction records the sequence
    // at the moment it is made.
    kelvo_game_logic::GameData::StateSequence() = 12;
    const auto card = manager.TryApplyOptimisticCardPlay(2, "12B");
    const auto bid = manager.TryApplyOptimisticEngagement(2, "Pass");
    const auto trump = manager.TryApplyOptimisticTrumpSelection(3, 'C');
    const auto sing = manager.TryApplyOptimisticSing(1, 'O', 40);
    ASSERT_TRUE(card && bid && trump && sing);

    kelvo::platform::Guid id;
    // A GUID in its hyphenated form: 32 digits and 4 hyphens. Only card plays get one; the other
    // kinds build their id from kind, player number and choice.
    EXPECT_EQ(card->PredictionId.size(), 36u);
    EXPECT_TRUE(kelvo::platform::Guid::TryParse(card->PredictionId, id));
    EXPECT_EQ(card->ActionData, "12B");
    EXPECT_EQ(bid->PredictionId, "eng_2_Pass");
    EXPECT_EQ(bid->ActionData, "Pass");
    EXPECT_EQ(trump->PredictionId, "trump_3_C");
    EXPECT_EQ(trump->ActionData, "C");
    EXPECT_EQ(sing->PredictionId, "sing_1_O");
    EXPECT_EQ(sing->ActionData, "O:40");
    EXPECT_EQ(card->StateSequenceAtPrediction, 12);
    EXPECT_EQ(card->Timestamp, clock.UtcNow());
    EXPECT_EQ(card->Status, PredictionStatus::Pending);

    // A card play is filed under the card's text and not under its PredictionId, while for the
    // other three kinds key and id are the same string.
    EXPECT_TRUE(manager.HasPendingPrediction(PredictionActionType::CardPlay, "12B"));
    EXPECT_TRUE(manager.HasPendingPrediction(PredictionActionType::Engagement, "eng_2_Pass"));
    EXPECT_TRUE(manager.HasPendingPrediction(PredictionActionType::TrumpSelection, "trump_3_C"));
    EXPECT_TRUE(manager.HasPendingPrediction(PredictionActionType::Sing, "sing_1_O"));
    // The kind takes part in the lookup: "12B" is stored, but as a CardPlay.
    EXPECT_FALSE(manager.HasPendingPrediction(PredictionActionType::Sing, "12B"));
    EXPECT_EQ(manager.PendingCount(), 4);
    EXPECT_TRUE(log.Contains("[Optimistic] Created CardPlay prediction: " + card->PredictionId + " for card 12B"));
    EXPECT_TRUE(log.Contains("[Optimistic] Created Engagement prediction: eng_2_Pass"));
    EXPECT_TRUE(log.Contains("[Optimistic] Created TrumpSelection prediction: trump_3_C"));
    EXPECT_TRUE(log.Contains("[Optimistic] Created Sing prediction: sing_1_O"));

    // A second bid of the same text replaces the first.
    clock.Advance(TimeSpan::FromSeconds(2));
    const auto again = manager.TryApplyOptimisticEngagement(2, "Pass");
    // Still 4 because the key eng_2_Pass was already taken; the later Timestamp shows that the
    // returned entry is the new one.
    EXPECT_EQ(manager.PendingCount(), 4);
    EXPECT_EQ(again->Timestamp, clock.UtcNow());
}

TEST_F(OptimisticUpdateManagerTest, DisabledItStoresNothing) {
    manager.IsEnabled = false;
    // The result converts to false when no prediction was made, so callers must test it before
    // reading its fields.
    EXPECT_FALSE(manager.TryApplyOptimisticCardPlay(1, "1O"));
    EXPECT_FALSE(manager.TryApplyOptimisticEngagement(1, "Pass"));
    EXPECT_FALSE(manager.TryApplyOptimisticTrumpSelection(1, 'O'));
    EXPECT_FALSE(manager.TryApplyOptimisticSing(1, 'O', 20));
    EXPECT_EQ(manager.PendingCount(), 0);
}

// Strictly older than the time-out: one made exactly 5 s ago stays.
TEST_F(OptimisticUpdateManagerTest, TheSweepRejectsOnlyPredictionsOlderThanTheTimeout) {
    struct Case {
        double ageSeconds;
        bool rejected;
    };
    // With a limit of 5 s, 4.999 and 5.0 stay, while one millisecond more is enough to be
    // rejected.
    for (const Case c : {Case{4.999, false}, Case{5.0, false}, Case{5.001, true}, Case{5.5, true}}) {
        log.Clear();
        rejections = 0;
        // Drops what an unrejected case left pending. Without it the two entries of the 4.999 s
        // case would still be there in the 5.0 s case.
        manager.Clear();
        const auto card = manager.TryApplyOptimisticCardPlay(2, "7C");
        manager.TryApplyOptimisticSing(2, 'E', 20);
        clock.Advance(TimeSpan::FromSeconds(c.ageSeconds));
        manager.CleanupTimedOutPredictions(TimeSpan::FromSeconds(5));
        // One card play and one sing are pending, so a sweep raises the event once per prediction:
        // 2 or 0.
        EXPECT_EQ(Rejections(), c.rejected ? 2 : 0) << c.ageSeconds;
        EXPECT_EQ(manager.PendingCount(), c.rejected ? 0 : 2) << c.ageSeconds;
        EXPECT_EQ(log.Contains("[Optimistic] Prediction timed out: " + card->PredictionId), c.rejected);
        EXPECT_EQ(log.Contains("[Optimistic] Prediction rejected: " + card->PredictionId +
                               ", reason: Timeout - no master response"),
                  c.rejected);
        EXPECT_EQ(log.Contains("[Optimistic] Prediction timed out: sing_2_E"), c.rejected);
        // Puts the clock back to one fixed instant after each case. Ages are differences from the
        // creation time, so the date itself has no influence.
        clock.Set(kelvo::platform::DateTime(2026, 1, 1, 12, 0, 0, 0, kelvo::platform::DateTimeKind::Utc));
    }
}

TEST_F(OptimisticUpdateManagerTest, ConfirmAndRejectActOnlyOnStoredKeys) {
    manager.TryApplyOptimisticTrumpSelection(3, 'B');
    // A key that isn't stored is ignored by both calls: the entry for 'B' stays and no event is
    // raised.
    manager.MarkConfirmed("trump_3_O");
    manager.MarkRejected("trump_3_O", "x");
    EXPECT_EQ(manager.PendingCount(), 1);
    EXPECT_EQ(Rejections(), 0);
    manager.MarkConfirmed("trump_3_B");
    // Confirming removes the entry silently as far as the event goes; the counter stays at 0.
    EXPECT_EQ(manager.PendingCount(), 0);
    EXPECT_TRUE(log.Contains("[Optimistic] Prediction confirmed: trump_3_B"));
    EXPECT_EQ(Rejections(), 0);

    manager.TryApplyOptimisticEngagement(1, "Buy 80");
    // The bid's text goes into the key unchanged, space included.
    manager.MarkRejected("eng_1_Buy 80", "refused");
    EXPECT_EQ(Rejections(), 1);
    EXPECT_TRUE(log.Contains("[Optimistic] Prediction rejected: eng_1_Buy 80, reason: refused"));
}

TEST_F(OptimisticUpdateManagerTest, StaleCheckAndClear) {
    kelvo_game_logic::GameData::StateSequence() = 5;
    manager.TryApplyOptimisticEngagement(1, "Pass");
    // Moved on between the two predictions so that the bid carries 5 and the card play 6, which
    // lets one incoming sequence separate them.
    kelvo_game_logic::GameData::StateSequence() = 6;
    manager.TryApplyOptimisticCardPlay(1, "1O");
    manager.OnAuthoritativeStateReceived(7);  // 5 is more than one behind 7, 6 is not
    EXPECT_EQ(Rejections(), 1);
    EXPECT_TRUE(log.Contains("[Optimistic] Stale prediction detected: eng_1_Pass"));
    EXPECT_TRUE(log.Contains("[Optimistic] Prediction rejected: eng_1_Pass, reason: State sequence mismatch"));
    EXPECT_EQ(manager.PendingCount(), 1);

    manager.Clear();
    EXPECT_TRUE(log.Contains("[Optimistic] Cleared 1 pending predictions"));
    // Still the one rejection from the stale bid: Clear drops the card play without asking for
    // reconciliation.
    EXPECT_EQ(Rejections(), 1);
    log.Clear();
    manager.Clear();
    // With nothing pending, Clear doesn't even write its count.
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace kelvo_ui::GameTable
