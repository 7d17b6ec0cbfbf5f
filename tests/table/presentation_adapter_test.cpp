// The adapter: the commands each event becomes, in order, with move ids only where they belong, score lists
// handed on as they are, the echo of a prediction raising nothing, and Dispose ending every subscription.
#include <gtest/gtest.h>

#include "game_model/events/game_event_bus.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "table/optimistic_update_manager.h"
#include "table/presentation_adapter.h"

namespace kelvo_ui::GameTable {
namespace {

using namespace Commands;
namespace E = kelvo_game_logic::Infrastructure::Events;

// Records what the adapter raises for each event published on a private bus. Initialize makes the
// subscriptions, and the handler added after it appends every command to raised, so the order of
// that list is the order of raising.
class PresentationAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        adapter.Initialize();
        adapter.CommandGenerated.Add([this](const CommandPtr& command) { raised.push_back(command); });
    }

    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const auto& command : raised) kinds.emplace_back(command->KindName());
        return kinds;
    }

    // Fails loudly on a wrong guess: at() throws when too few commands were raised, and the
    // reference cast throws std::bad_cast when the command at that place is of another type.
    template <class T>
    const T& At(size_t index) const {
        return dynamic_cast<const T&>(*raised.at(index));
    }

    kelvo::platform::LogCapture log;
    // Declared before the adapter because members are initialised in declaration order and the
    // adapter's initialiser reads the bus.
    std::shared_ptr<E::GameEventBus> bus = std::make_shared<E::GameEventBus>();
    PresentationAdapter adapter{bus, std::nullopt};
    // Not connected to the adapter by SetUp. Only the echo test hands it over, so the other tests
    // also show that the adapter works without a prediction manager.
    OptimisticUpdateManager predictions;
    std::vector<CommandPtr> raised;
};

// A null bus is refused in the constructor, before Initialize could use it. The fourteen
// subscriptions equal the number of event types in the next test that produce commands.
TEST_F(PresentationAdapterTest, ABusIsRequired) {
    EXPECT_THROW(PresentationAdapter(nullptr, std::nullopt), kelvo::platform::ArgumentNullException);
    EXPECT_EQ(adapter.SubscriptionCount(), 14u);
}

TEST_F(PresentationAdapterTest, EachEventBecomesItsCommandsInOrder) {
    // One event with the command kinds it must raise. withMoveId says whether those commands carry
    // the event's move id or none at all.
    struct Case {
        std::function<void()> publish;
        std::vector<std::string> kinds;
        bool withMoveId;
    };
    // The events share event id 1 and state sequence 2, and those with a move id use 7. Other
    // numbers in third place, such as the 3 in ActivePlayerChangedEvent, are not move ids and must
    // not turn up as one. The last two events have empty lists: publishing them raises nothing.
    const std::vector<Case> cases = {
        {[&] { bus->Publish(E::MatchStartedEvent(1, 2, kelvo::platform::Guid())); }, {"TableClearedCommand"}, false},
        {[&] { bus->Publish(E::RoundStartedEvent(1, 2, 3, 4, 90, u'C', std::nullopt)); },
         {"RoundStartedCommand", "TableClearedCommand"},
         false},
        {[&] { bus->Publish(E::EngagementDeclaredEvent(1, 2, 7, 2, "Pass", 0, 2, "", true, "Bot 2")); },
         {"EngagementDecisionRecordedCommand"},
         true},
        {[&] {
             bus->Publish(
                 E::EngagementResolvedEvent(1, 2, 3, 100, std::vector<E::EngagementEntrySnapshot>{{3, "Buy 100"}}));
         },
         {"EngagementResolvedCommand"},
         false},
        {[&] { bus->Publish(E::TrumpChosenEvent(1, 2, 7, 3, u'E', "", true, "Bot 3")); },
         {"ScoreboardUpdatedCommand", "TrumpChosenCommand"},
         true},
        {[&] {
             bus->Publish(E::CardsDealtEvent(
                 1, 2, 7, std::vector<E::PlayerHandSnapshot>{{1, std::vector<std::string>{"1O"}}}, "", ""));
         },
         {"InitializeHandsCommand", "ScoreboardUpdatedCommand"},
         true},
        {[&] {
             bus->Publish(E::CardPlayedEvent(1, 2, 7, 4, "7B", 0, std::vector<E::TrickCardSnapshot>{{4, "7B"}}, 9, "",
                                             true, "Bot 4"));
         },
         {"TrickCardPlacedCommand", "UpdateHandCardCommand"},
         true},
        {[&] {
             bus->Publish(E::TrickWonEvent(1, 2, 7, 4, 0, std::vector<E::TrickCardSnapshot>{{4, "7B"}}, 11));
         },
         {"TrickCollectedCommand"},
         true},
        {[&] {
             bus->Publish(E::RoundScoreUpdatedEvent(1, 2, 0, std::vector<int32_t>{11, 0}, 0, false));
         },
         {"ScoreboardUpdatedCommand"},
         false},
        {[&] {
             bus->Publish(E::RoundEndedEvent(1, 2, std::vector<int32_t>{100, 62}, 1, std::nullopt));
         },
         {"RoundEndedSummaryCommand"},
         false},
        {[&] { bus->Publish(E::PlayerAssignmentsChangedEvent(1, 2, std::nullopt, "ManualRefresh")); },
         {"PlayerAssignmentsUpdatedCommand"},
         false},
        {[&] { bus->Publish(E::SingDeclaredEvent(1, 2, 7, 1, u'O', 40, 40, "", false, "Ana")); },
         {"SingDeclaredCommand"},
         true},
        {[&] { bus->Publish(E::ActivePlayerChangedEvent(1, 2, 3, std::nullopt)); },
         {"ActivePlayerChangedCommand"},
         false},
        {[&] { bus->Publish(E::ScoreSummaryUpdatedEvent(1, 2, std::nullopt)); }, {"ScoreSummaryUpdatedCommand"}, false},
        {[&] { bus->Publish(E::MatchEndedEvent(1, 2, 610, 430, 1)); }, {}, false},
        {[&] { bus->Publish(E::TrumpSelectionOpenedEvent(1, 2, 3, std::vector<char16_t>{u'O'})); }, {}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Without this, the commands of earlier cases would be counted again in the next one.
        raised.clear();
        cases[i].publish();
        EXPECT_EQ(Kinds(), cases[i].kinds) << "case " << i;
        // When one event becomes two commands, both carry its metadata: the played card gives
        // TrickCardPlacedCommand and UpdateHandCardCommand, each with ids 1, 2 and 7. For an event
        // without commands the loop has nothing to check.
        for (const auto& command : raised) {
            EXPECT_EQ(command->Metadata().EventId, 1) << i;
            EXPECT_EQ(command->Metadata().StateSequence, 2) << i;
            EXPECT_EQ(command->Metadata().MoveId, cases[i].withMoveId ? std::optional<int64_t>(7) : std::nullopt) << i;
            EXPECT_FALSE(command->Metadata().Scope.has_value()) << i;
            EXPECT_FALSE(command->Metadata().IsOptimistic()) << i;
        }
    }
}

TEST_F(PresentationAdapterTest, FieldsAreHandedOnAndScoreListsAreNotCopied) {
    bus->Publish(E::TrumpChosenEvent(1, 2, 7, 3, u'E', "", true, "Bot 3"));
    // Choosing the trump switches the scoreboard to the deal's totals with a list that is present
    // but empty. The deal further down switches it to the match totals instead.
    EXPECT_EQ(At<ScoreboardUpdatedCommand>(0).Mode(), ScoreDisplayMode::PartTotals);
    EXPECT_TRUE(At<ScoreboardUpdatedCommand>(0).PartScore()->empty());
    EXPECT_EQ(At<TrumpChosenCommand>(1).TrumpColor(), 'E');
    raised.clear();
    bus->Publish(E::CardsDealtEvent(
        1, 2, 7, std::vector<E::PlayerHandSnapshot>{{2, std::vector<std::string>{"1O", "3B"}}}, "", ""));
    EXPECT_EQ(*At<InitializeHandsCommand>(0).Hands()->at(0).CardIds, (std::vector<std::string>{"1O", "3B"}));
    EXPECT_EQ(At<ScoreboardUpdatedCommand>(1).Mode(), ScoreDisplayMode::MatchTotals);
    raised.clear();
    bus->Publish(E::CardPlayedEvent(1, 2, 7, 4, "7B", 2, std::vector<E::TrickCardSnapshot>{{3, "1B"}, {4, "7B"}}, 6, "",
                                    true, "Bot 4"));
    EXPECT_EQ(*At<TrickCardPlacedCommand>(0).CurrentTrick(), (std::vector<TrickCardView>{{3, "1B"}, {4, "7B"}}));
    EXPECT_EQ(At<TrickCardPlacedCommand>(0).TrickIndex(), 2);
    // The removal names no position in the hand, and the remaining count of 6 is the one the event
    // carried.
    EXPECT_EQ(At<UpdateHandCardCommand>(1).Action(), HandUpdateAction::Remove);
    EXPECT_FALSE(At<UpdateHandCardCommand>(1).HandIndex().has_value());
    EXPECT_EQ(At<UpdateHandCardCommand>(1).RemainingHandCount(), 6);
    EXPECT_TRUE(log.Contains("[PresentationAdapter] OnCardPlayed: Player 4 played '7B', TrickIndex=2, CardsInTrick=2"));

    raised.clear();
    // The three events are kept in named variables so that their lists can be compared with those
    // in the commands after publishing.
    const E::RoundEndedEvent ended(1, 2, std::vector<int32_t>{100, 62}, 1, std::vector<std::vector<int32_t>>{{100, 0}});
    const E::RoundScoreUpdatedEvent score(1, 2, 3, std::vector<int32_t>{40, 20}, 20, true);
    const E::ScoreSummaryUpdatedEvent summary(1, 2, std::vector<std::vector<int32_t>>{{100, 0}});
    bus->Publish(ended);
    bus->Publish(score);
    bus->Publish(summary);
    // The handles are compared without dereferencing them, so a copied list with equal numbers
    // would not pass.
    EXPECT_EQ(At<RoundEndedSummaryCommand>(0).PartScore(), ended.SharedPartScore());
    EXPECT_EQ(At<RoundEndedSummaryCommand>(0).MatchScoreSheet(), ended.SharedMatchScoreSheet());
    EXPECT_EQ(At<ScoreboardUpdatedCommand>(1).PartScore(), score.SharedPartScore());
    EXPECT_TRUE(At<ScoreboardUpdatedCommand>(1).HasSungThisTurn());
    EXPECT_EQ(At<ScoreSummaryUpdatedCommand>(2).MatchScores(), summary.SharedMatchScores());

    raised.clear();
    // The snapshot's 5 must arrive as the actor number, next to seat 2, and the reason text must
    // pass through unchanged.
    bus->Publish(E::PlayerAssignmentsChangedEvent(
        1, 2, std::vector<E::PlayerAssignmentSnapshot>{{2, 5, false, "u2", "Ben", kelvo_game_logic::BotStatus::Locked}},
        "PlayerAssigned"));
    const auto& seats = At<PlayerAssignmentsUpdatedCommand>(0);
    EXPECT_EQ(seats.Reason(), "PlayerAssigned");
    EXPECT_EQ(seats.Assignments()->at(0).ActorNumber, 5);
    EXPECT_EQ(seats.Assignments()->at(0).DisplayName, "Ben");
}

TEST_F(PresentationAdapterTest, AnEchoConfirmsItsPredictionAndRaisesNothing) {
    adapter.SetOptimisticUpdateManager(&predictions);
    // Four predictions of different kinds for seat 2, each waiting for its own event.
    predictions.TryApplyOptimisticCardPlay(2, "12B");
    predictions.TryApplyOptimisticEngagement(2, "Buy 80");
    predictions.TryApplyOptimisticTrumpSelection(2, 'C');
    predictions.TryApplyOptimisticSing(2, 'O', 20);
    int reconciliations = 0;
    predictions.OnReconciliationRequired.Add([&reconciliations] { ++reconciliations; });

    // Another card, another contract, and another kind under the same key text are no echoes.
    bus->Publish(
        E::CardPlayedEvent(1, 2, 7, 2, "1B", 0, std::vector<E::TrickCardSnapshot>{{2, "1B"}}, 9, "", false, ""));
    bus->Publish(E::EngagementDeclaredEvent(1, 2, 7, 2, "Buy 90", 90, 1, "", false, ""));
    // Seat 3's predicted card bears the text eng_3_Pass on purpose, and the Pass event that
    // follows must not be taken for its echo. A lookup by key text alone, without the kind, would
    // wrongly swallow that event.
    predictions.TryApplyOptimisticCardPlay(3, "eng_3_Pass");
    bus->Publish(E::EngagementDeclaredEvent(1, 2, 7, 3, "Pass", 0, 2, "", false, ""));
    EXPECT_EQ(Kinds(),
              (std::vector<std::string>{"TrickCardPlacedCommand", "UpdateHandCardCommand",
                                        "EngagementDecisionRecordedCommand", "EngagementDecisionRecordedCommand"}));
    // The four first predictions and the odd card are all still waiting; the mismatched events
    // confirmed none of them.
    EXPECT_EQ(predictions.PendingCount(), 5);

    // Now the true echoes: each matches a prediction in seat, kind and value, removes it and
    // raises no command. Five pending less four leaves one, the eng_3_Pass card.
    raised.clear();
    bus->Publish(
        E::CardPlayedEvent(1, 2, 7, 2, "12B", 0, std::vector<E::TrickCardSnapshot>{{2, "12B"}}, 8, "", false, ""));
    bus->Publish(E::EngagementDeclaredEvent(1, 2, 7, 2, "Buy 80", 80, 1, "", false, ""));
    bus->Publish(E::TrumpChosenEvent(1, 2, 7, 2, u'C', "", false, ""));
    bus->Publish(E::SingDeclaredEvent(1, 2, 7, 2, u'O', 20, 20, "", false, ""));
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(predictions.PendingCount(), 1);
    EXPECT_EQ(reconciliations, 0);
    EXPECT_TRUE(log.Contains("[Optimistic] Skipping CardPlayed for 12B - already applied optimistically"));
    // A skipped echo also leaves out the usual line about the played card, so the log does not
    // report the play as newly shown.
    EXPECT_FALSE(log.Contains("[PresentationAdapter] OnCardPlayed: Player 2 played '12B'"));
    EXPECT_TRUE(
        log.Contains("[Optimistic] Skipping EngagementDeclared for P2 (Buy 80) - already applied optimistically"));
    EXPECT_TRUE(log.Contains("[Optimistic] Skipping TrumpChosen for P2 (C) - already applied optimistically"));
    EXPECT_TRUE(log.Contains("[Optimistic] Skipping SingDeclared for P2 (O) - already applied optimistically"));

    // A second echo is shown normally.
    bus->Publish(E::TrumpChosenEvent(1, 2, 7, 2, u'C', "", false, ""));
    // The first echo used up the prediction for seat 2's trump, so the same event now takes the
    // ordinary path with both of its commands.
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"ScoreboardUpdatedCommand", "TrumpChosenCommand"}));
}

TEST_F(PresentationAdapterTest, AfterDisposeNothingIsRaised) {
    adapter.Dispose();
    // A second Dispose must be harmless, and the count stays at zero. The bus outlives the
    // subscriptions, so publishing on it afterwards is still valid.
    adapter.Dispose();
    EXPECT_EQ(adapter.SubscriptionCount(), 0u);
    bus->Publish(E::MatchStartedEvent(1, 2, kelvo::platform::Guid()));
    bus->Publish(E::ActivePlayerChangedEvent(1, 2, 3, "x"));
    EXPECT_TRUE(raised.empty());
}

}  // namespace
}  // namespace kelvo_ui::GameTable
