// The view model: each kind of command, the resets, the trick leader, the hand rules, the score display
// through a deal, the bidding trail and the change events.
#include <gtest/gtest.h>

#include "table/game_table_commands.h"
#include "table/game_table_controller.h"

namespace kelvo_ui::GameTable {
namespace {

using namespace Commands;

// Default metadata has EventId 0 and no prediction, so a command built with it counts as not
// optimistic. Tests that depend on the metadata build their own.
CommandMetadata Meta() { return CommandMetadata{}; }

// The card just played is taken from the end of the pile, so the trick must hold at least one card
// and list them in playing order. Placed(4, {{3, "1O"}, {4, "3O"}}) announces 3O for seat 4 and
// carries both cards as the current trick.
std::shared_ptr<TrickCardPlacedCommand> Placed(int seat, std::vector<TrickCardView> trick) {
    // Copied out before the next line moves the vector away; reading it afterwards would touch a
    // moved-from trick.
    const std::string card = trick.back().CardId;
    return std::make_shared<TrickCardPlacedCommand>(Meta(), seat, card, 0, MakeList(std::move(trick)));
}

// An empty index means no requested position, and a remaining count of -1 switches the trim off.
// The table of cases below relies on both.
std::shared_ptr<UpdateHandCardCommand> Update(int seat, const std::string& card, HandUpdateAction action,
                                              std::optional<int> index, int remaining) {
    return std::make_shared<UpdateHandCardCommand>(Meta(), seat, card, action, index, remaining);
}

// Only the seat, the decision text and the order index vary between bids here. The order index is
// passed separately from the entry, which lets a test send the same index twice for one seat.
std::shared_ptr<EngagementDecisionRecordedCommand> Bid(int seat, const std::string& decision, int orderIndex) {
    return std::make_shared<EngagementDecisionRecordedCommand>(Meta(), EngagementEntryView{seat, decision}, 0,
                                                               orderIndex);
}

// Readers of a command may dereference its lists without a null check, because a list passed as
// null comes back as an empty one. Absent strings likewise read as "", while an absent actor
// number stays absent.
TEST(TableCommandsTest, AbsentListsReadAsEmptyAndTheOtherNormalisations) {
    const EngagementResolvedCommand resolved(Meta(), 2, 90, nullptr);
    const TrickCardPlacedCommand placed(Meta(), 1, "1O", 0, nullptr);
    const TrickCollectedCommand collected(Meta(), 1, 0, nullptr, 0);
    const ScoreSummaryUpdatedCommand summary(Meta(), nullptr);
    const ActivePlayerChangedCommand active(Meta(), 3, std::nullopt);
    // ASSERT rather than EXPECT: it leaves the test when a pointer is null, before the next line
    // dereferences three of them.
    ASSERT_TRUE(resolved.Trail() && placed.CurrentTrick() && collected.CollectedCards() && summary.MatchScores());
    EXPECT_TRUE(resolved.Trail()->empty() && placed.CurrentTrick()->empty() && collected.CollectedCards()->empty());
    EXPECT_EQ(active.Reason(), "");
    const PlayerAssignmentView seat(2, std::nullopt, true, std::nullopt, std::nullopt);
    EXPECT_EQ(seat.UserId, "");
    EXPECT_EQ(seat.DisplayName, "");
    EXPECT_FALSE(seat.ActorNumber.has_value());

    // A command is optimistic exactly when its prediction id is present and not empty: absent
    // gives false, "" gives false, "p" gives true. The snapshot scope set alongside "p" does not
    // turn it off.
    CommandMetadata meta;
    EXPECT_FALSE(meta.IsOptimistic());
    meta.PredictionId = "";
    EXPECT_FALSE(meta.IsOptimistic());
    meta.PredictionId = "p";
    meta.Scope = "LateJoinerSnapshot";
    EXPECT_TRUE(meta.IsOptimistic());
    // Each command keeps its own copy of the metadata.
    const TableClearedCommand a(meta);
    // The event id changes after the first command was built, so that command still reports 0
    // while the second one reports 9.
    meta.EventId = 9;
    const TableClearedCommand b(meta);
    EXPECT_EQ(a.Metadata().EventId, 0);
    EXPECT_EQ(b.Metadata().EventId, 9);
}

class GameTableControllerTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so every test starts with an
    // untouched model and no listeners.
    GameTableController model;
};

TEST_F(GameTableControllerTest, DealtHandsReplaceAllAndOnlyTheDealtSeatsAreNotified) {
    // Seat 3 gets a hand before the listener is attached. The deal must then drop that hand,
    // although seat 3 is not among the dealt seats.
    model.Apply(Update(3, "7C", HandUpdateAction::Add, std::nullopt, -1));
    std::vector<int> notified;
    model.HandController.HandChanged.Add([&notified](int seat, const auto&) { notified.push_back(seat); });
    model.Apply(std::make_shared<InitializeHandsCommand>(
        Meta(), MakeList<PlayerHandView>({{1, MakeList<std::string>({"1O", "3O"})},
                                          {2, MakeList<std::string>({"7B"})},
                                          {1, MakeList<std::string>({"12E"})}})));
    // Seat 1 appears twice in the deal, so it is notified twice, in list order, and its later hand
    // wins: 12E replaces 1O and 3O. Seat 3 loses its hand without a notification, so a listener
    // that shows hands cannot count on an event for a seat left out of a deal.
    EXPECT_EQ(notified, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(model.HandController.GetHand(1), (std::vector<std::string>{"12E"}));
    EXPECT_FALSE(model.HandController.HasHand(3));
    // Asking for the hand of a seat that has none is allowed and gives an empty list; HasHand is
    // what tells a missing hand apart.
    EXPECT_TRUE(model.HandController.GetHand(3).empty());
}

// Each case deals one hand to seat 2, applies a single update and compares the whole resulting
// hand, so the order of the cards matters as well as which cards are held.
TEST_F(GameTableControllerTest, HandUpdatesInsertClampRemoveAndTrim) {
    struct Case {
        const char* name;
        std::vector<std::string> hand;
        HandUpdateAction action;
        std::string card;
        std::optional<int> index;
        int remaining;
        std::vector<std::string> expected;
    };
    // An index outside the hand is clamped: 99 on three cards appends and -2 inserts at the front.
    // The trim runs after the add or remove and cuts from the end: eight cards less 10O leave
    // seven, and a count of 5 then drops 6O and 7O. Adding 3O when it is already held ignores the
    // index, so no duplicate appears, but the trim to 2 still drops 7O.
    const Case cases[] = {
        {"add at an index", {"1O", "3O", "7O"}, HandUpdateAction::Add, "2C", 1, -1, {"1O", "2C", "3O", "7O"}},
        {"add beyond the end", {"1O", "3O", "7O"}, HandUpdateAction::Add, "2C", 99, -1, {"1O", "3O", "7O", "2C"}},
        {"add before the front", {"1O", "3O", "7O"}, HandUpdateAction::Add, "2C", -2, -1, {"2C", "1O", "3O", "7O"}},
        {"add without an index", {"1O"}, HandUpdateAction::Add, "2C", std::nullopt, -1, {"1O", "2C"}},
        {"add a held card: only the trim", {"1O", "3O", "7O"}, HandUpdateAction::Add, "3O", 0, 2, {"1O", "3O"}},
        {"remove the first occurrence",
         {"1O", "3O", "7O"},
         HandUpdateAction::Remove,
         "3O",
         std::nullopt,
         -1,
         {"1O", "7O"}},
        {"remove then trim to the count",
         {"1O", "2O", "3O", "4O", "5O", "6O", "7O", "10O"},
         HandUpdateAction::Remove,
         "10O",
         std::nullopt,
         5,
         {"1O", "2O", "3O", "4O", "5O"}},
        {"a negative count trims nothing",
         {"1O", "3O"},
         HandUpdateAction::Remove,
         "12B",
         std::nullopt,
         -1,
         {"1O", "3O"}},
        {"another action value", {"1O"}, static_cast<HandUpdateAction>(7), "3O", std::nullopt, -1, {"1O"}},
    };
    for (const Case& c : cases) {
        // A new controller for each case keeps hands and listeners of one case out of the next.
        GameTableController fresh;
        fresh.Apply(
            std::make_shared<InitializeHandsCommand>(Meta(), MakeList<PlayerHandView>({{2, MakeList(c.hand)}})));
        int raised = 0;
        // Attached after the deal, so that the deal's own notification is not counted.
        fresh.HandController.HandChanged.Add([&raised](int, const auto&) { ++raised; });
        fresh.Apply(Update(2, c.card, c.action, c.index, c.remaining));
        EXPECT_EQ(fresh.HandController.GetHand(2), c.expected) << c.name;
        // One update raises one event even when the hand stays the same, as in the cases with an
        // unknown action value or a card that is not held. Insert and trim together also raise
        // just one.
        EXPECT_EQ(raised, 1) << c.name;
    }
    // A seat without a hand gets one; a cleared hand is notified only when there was one.
    model.Apply(Update(4, "1B", HandUpdateAction::Add, std::nullopt, -1));
    EXPECT_EQ(model.HandController.GetHand(4), (std::vector<std::string>{"1B"}));
    int cleared = 0;
    // Counts only notifications that carry an empty hand. The first clear gives one; the second
    // finds no hand for seat 4 and raises nothing, so the total stays at 1.
    model.HandController.HandChanged.Add([&cleared](int, const auto& hand) { cleared += hand.empty() ? 1 : 0; });
    model.Apply(std::make_shared<ClearHandCommand>(Meta(), 4));
    model.Apply(std::make_shared<ClearHandCommand>(Meta(), 4));
    EXPECT_EQ(cleared, 1);
}

// The leader is set by the first card on an empty table, kept while the trick fills, handed to the
// winner on collection, and returned to 0, meaning nobody, by a table clear.
TEST_F(GameTableControllerTest, TrickLeaderFollowsTheFirstCardTheWinnerAndTheTableClear) {
    model.Apply(Placed(3, {{3, "1O"}}));
    EXPECT_EQ(model.TrickLeaderId, 3);
    model.Apply(Placed(4, {{3, "1O"}, {4, "3O"}}));
    EXPECT_EQ(model.TrickLeaderId, 3);
    // The current player here is the seat that placed the latest card, not the seat due to play
    // next, and it differs from the leader: seat 3 led, seat 4 played last.
    EXPECT_EQ(model.TrickController.CurrentPlayerId(), 4);
    EXPECT_EQ(model.TrickController.CurrentTrick().size(), 2u);
    EXPECT_EQ(model.TrickHistoryController.CurrentTrick().size(), 2u);

    // Seat 4 wins, so it leads the next trick. The collection empties the current trick in both
    // controllers, and the history keeps the four cards as the last completed trick.
    model.Apply(std::make_shared<TrickCollectedCommand>(
        Meta(), 4, 0, MakeList<TrickCardView>({{3, "1O"}, {4, "3O"}, {1, "7O"}, {2, "2O"}}), 21));
    EXPECT_EQ(model.TrickLeaderId, 4);
    EXPECT_TRUE(model.TrickController.CurrentTrick().empty());
    EXPECT_EQ(model.TrickController.CurrentPlayerId(), 4);
    EXPECT_TRUE(model.TrickHistoryController.CurrentTrick().empty());
    EXPECT_EQ(model.TrickHistoryController.LastCompletedTrick().size(), 4u);

    // A table clear empties the history, the turn and the deal's bids, and leaves the pile as it was.
    model.Apply(Placed(4, {{4, "12C"}}));
    model.Apply(std::make_shared<ActivePlayerChangedCommand>(Meta(), 1, "TurnAdvance"));
    model.Apply(Bid(2, "Pass", 1));
    int trailRaised = 0;
    // Attached after the bid of seat 2, so the single event counted below comes from the table
    // clear alone.
    model.PlayerStatusController.EngagementTrailChanged.Add([&trailRaised](const auto&) { ++trailRaised; });
    model.Apply(std::make_shared<TableClearedCommand>(Meta()));
    EXPECT_EQ(model.TrickLeaderId, 0);
    EXPECT_TRUE(model.TrickHistoryController.CurrentTrick().empty());
    EXPECT_TRUE(model.TrickHistoryController.LastCompletedTrick().empty());
    // The pile controller still holds 12C here while the history is already empty. The two are
    // separate copies of the trick, and code that needs an empty pile after a table clear cannot
    // rely on this command for it.
    EXPECT_EQ(model.TrickController.CurrentTrick().size(), 1u);
    EXPECT_FALSE(model.TurnStateController.ActivePlayerId().has_value());
    EXPECT_FALSE(model.TurnStateController.Reason().has_value());
    EXPECT_TRUE(model.PlayerStatusController.EngagementTrail().empty());
    EXPECT_EQ(trailRaised, 1);
}

// Scoreboard updates name their display mode outright, whereas a summary names none, so the mode
// after a summary depends on what the model went through before it.
TEST_F(GameTableControllerTest, ScoreDisplayThroughADealAndTheSummaryRows) {
    // The 20 and the true are the same in every update built here; they come back further down as
    // the last total of sung points and the sung-this-turn flag.
    auto board = [](ScoreDisplayMode mode, std::vector<int32_t> score) {
        return std::make_shared<ScoreboardUpdatedCommand>(Meta(), MakeList(std::move(score)), 20, true, mode);
    };
    auto summary = [](std::vector<std::vector<int32_t>> rows) {
        return std::make_shared<ScoreSummaryUpdatedCommand>(Meta(), MakeList(std::move(rows)));
    };
    // A summary alone keeps the match totals.
    model.Apply(summary({{10, 20}}));
    EXPECT_EQ(model.ScoreController.DisplayMode(), ScoreDisplayMode::MatchTotals);

    model.Apply(board(ScoreDisplayMode::MatchTotals, {}));  // dealt
    EXPECT_EQ(model.ScoreController.DisplayMode(), ScoreDisplayMode::MatchTotals);
    model.Apply(board(ScoreDisplayMode::PartTotals, {}));  // trump chosen
    model.Apply(board(ScoreDisplayMode::PartTotals, {30, 0}));
    EXPECT_EQ(model.ScoreController.PartScore(), (std::vector<int32_t>{30, 0}));
    EXPECT_EQ(model.ScoreController.LastTotalSungPoints(), 20);
    EXPECT_TRUE(model.ScoreController.HasSungThisTurn());

    // The round's end leaves the scoreboard; the summary sums the usable rows and restores part totals.
    model.Apply(std::make_shared<RoundEndedSummaryCommand>(Meta(), 1, MakeList<int32_t>({100, 62}), nullptr));
    // The round's own points, 100 and 62, are not copied into the part score, which keeps the 30
    // and 0 of the last scoreboard update.
    EXPECT_EQ(model.ScoreController.PartScore(), (std::vector<int32_t>{30, 0}));
    model.Apply(board(ScoreDisplayMode::MatchTotals, {}));  // the next deal
    // A row counts only if it has a value for both teams, so {} and {5} are left out of the sheet
    // as well as the sums. The totals are 10 + 7 = 17 and 20 + 1 = 21.
    model.Apply(summary({{10, 20}, {}, {5}, {7, 1}}));
    EXPECT_EQ(model.ScoreController.MatchScoreSheet(), (std::vector<std::vector<int32_t>>{{10, 20}, {7, 1}}));
    EXPECT_EQ(model.ScoreController.MatchTotals()[0], 17);
    EXPECT_EQ(model.ScoreController.MatchTotals()[1], 21);
    EXPECT_EQ(model.ScoreController.DisplayMode(), ScoreDisplayMode::PartTotals);

    // After the reset a summary behaves as on a new model and stays on match totals, so the
    // earlier switch to part totals does not leak into the next match.
    model.Reset();
    EXPECT_EQ(model.ScoreController.MatchTotals()[0], 0);
    model.Apply(summary({{10, 20}}));
    EXPECT_EQ(model.ScoreController.DisplayMode(), ScoreDisplayMode::MatchTotals);
}

// Listeners may depend on the order of these events, so the whole sequence is compared rather than
// the number of calls.
TEST_F(GameTableControllerTest, RoundStateEventsComeInOrderForEveryChange) {
    std::vector<std::string> events;
    model.RoundStateController.FireChanged.Add([&events](std::optional<char>) { events.push_back("fire"); });
    model.RoundStateController.PartValueChanged.Add([&events](std::optional<int>) { events.push_back("value"); });
    model.RoundStateController.TrumpChanged.Add([&events](std::optional<char>) { events.push_back("trump"); });

    model.Apply(std::make_shared<RoundStartedCommand>(Meta(), 1, 2, std::nullopt, std::nullopt));
    // All three events are raised although the values were empty before and remain empty: a round
    // start notifies without checking for a difference.
    EXPECT_EQ(events, (std::vector<std::string>{"fire", "value", "trump"}));
    EXPECT_FALSE(model.RoundStateController.PartFire() || model.RoundStateController.PartValue() ||
                 model.RoundStateController.TrumpColor());

    events.clear();
    model.Apply(std::make_shared<EngagementResolvedCommand>(Meta(), 3, 120, nullptr));
    model.Apply(std::make_shared<TrumpChosenCommand>(Meta(), 3, 'C'));
    // The resolved bidding and the chosen trump together raise each event once, with the value
    // first. Choosing the trump sets the part fire and the trump colour to the same suit.
    EXPECT_EQ(events, (std::vector<std::string>{"value", "fire", "trump"}));
    EXPECT_EQ(model.RoundStateController.PartValue(), 120);
    EXPECT_EQ(model.RoundStateController.PartFire(), 'C');
    EXPECT_EQ(model.RoundStateController.TrumpColor(), 'C');

    events.clear();
    model.Apply(std::make_shared<RoundEndedSummaryCommand>(Meta(), 2, nullptr, nullptr));
    EXPECT_EQ(events, (std::vector<std::string>{"fire", "value", "trump"}));
    EXPECT_FALSE(model.RoundStateController.PartValue().has_value());

    // A round may start with a contract already known. The suit then fills the part fire only, and
    // the trump colour stays empty until a trump is chosen.
    model.Apply(std::make_shared<RoundStartedCommand>(Meta(), 2, 1, 90, 'O'));
    EXPECT_EQ(model.RoundStateController.PartFire(), 'O');
    EXPECT_FALSE(model.RoundStateController.TrumpColor().has_value());
    EXPECT_EQ(model.RoundStateController.PartValue(), 90);
}

// Each seat keeps its latest decision: a second bid of a seat replaces its own entry, never the entry of
// the seat that bids after it, whatever the bidding order index says.
TEST_F(GameTableControllerTest, ASeatThatBidsTwiceReplacesItsOwnEntry) {
    int raised = 0;
    model.PlayerStatusController.EngagementTrailChanged.Add([&raised](const auto&) { ++raised; });
    model.Apply(Bid(2, "Buy 80", 1));
    model.Apply(Bid(3, "Pass", 2));
    model.Apply(Bid(4, "Buy 90", 3));
    model.Apply(Bid(1, "Pass", 4));
    // The second bid of seat 2 repeats order index 1. Taken as a position counted from 0, that
    // index would hit the entry of seat 3; matching by seat instead changes the first entry from
    // "Buy 80" to "+10" and leaves its place in the trail.
    model.Apply(Bid(2, "+10", 1));
    EXPECT_EQ(model.PlayerStatusController.EngagementTrail(),
              (std::vector<EngagementEntryView>{{2, "+10"}, {3, "Pass"}, {4, "Buy 90"}, {1, "Pass"}}));
    // Five bids give five events, so replacing an entry notifies just as adding one does.
    EXPECT_EQ(raised, 5);

    // A rebuild's commands (indexes from 0, on an empty trail) come out in their own order.
    GameTableController rebuilt;
    rebuilt.Apply(Bid(2, "Pass", 0));
    rebuilt.Apply(Bid(3, "Buy 80", 1));
    EXPECT_EQ(rebuilt.PlayerStatusController.EngagementTrail(),
              (std::vector<EngagementEntryView>{{2, "Pass"}, {3, "Buy 80"}}));

    // A resolved bidding takes the trail as it comes.
    model.Apply(std::make_shared<EngagementResolvedCommand>(
        Meta(), 4, 90, MakeList<EngagementEntryView>({{2, "Buy 80"}, {4, "Buy 90"}, {2, "+10"}})));
    // Seat 2 appears twice in this list and both entries are kept: the rule of one entry per seat
    // applies to single bids, not to a trail that arrives whole. The four earlier entries are
    // gone.
    EXPECT_EQ(model.PlayerStatusController.EngagementTrail().size(), 3u);
}

TEST_F(GameTableControllerTest, SeatsAndSungSuits) {
    int assignmentsRaised = 0;
    std::vector<std::pair<int, char>> sung;
    model.PlayerStatusController.AssignmentsChanged.Add([&assignmentsRaised](const auto&) { ++assignmentsRaised; });
    model.PlayerStatusController.SingDeclared.Add([&sung](int seat, char suit) { sung.emplace_back(seat, suit); });

    model.Apply(std::make_shared<PlayerAssignmentsUpdatedCommand>(
        Meta(),
        MakeList<PlayerAssignmentView>(
            {{1, 7, false, "u1", "Ana"}, {2, std::nullopt, true, "", "Bot 2"}, {1, 8, false, "u9", "Ana again"}}),
        "RoomInitialized"));
    // Assignments are keyed by seat, so the two rows for seat 1 become one and the later row wins.
    // A null list then empties the map and still raises the event, which makes two.
    EXPECT_EQ(model.PlayerStatusController.GetAssignments().size(), 2u);
    EXPECT_EQ(model.PlayerStatusController.GetAssignments().at(1).DisplayName, "Ana again");
    model.Apply(std::make_shared<PlayerAssignmentsUpdatedCommand>(Meta(), nullptr, ""));
    EXPECT_TRUE(model.PlayerStatusController.GetAssignments().empty());
    EXPECT_EQ(assignmentsRaised, 2);

    model.Apply(std::make_shared<SingDeclaredCommand>(Meta(), 1, 'C', 20, 20));
    model.Apply(std::make_shared<SingDeclaredCommand>(Meta(), 1, 'C', 20, 40));
    model.Apply(std::make_shared<SingDeclaredCommand>(Meta(), 3, 'O', 40, 60));
    // The same seat and suit declared again raises nothing, even with a different last number (20,
    // then 40). A listener therefore hears of each sung suit once per seat.
    EXPECT_EQ(sung, (std::vector<std::pair<int, char>>{{1, 'C'}, {3, 'O'}}));
    EXPECT_EQ(model.PlayerStatusController.SungColors().size(), 2u);

    // Commands the model does not keep change nothing; a null command is ignored.
    model.Apply(std::make_shared<PopupNotificationCommand>(Meta(), "hi", PopupSeverity::Info, nullptr));
    // The cast selects the raw-pointer form of Apply. The turn change that follows shows that the
    // model still works normally after a null.
    model.Apply(static_cast<const GameTableCommand*>(nullptr));
    model.Apply(std::make_shared<ActivePlayerChangedCommand>(Meta(), 2, "TurnAdvance"));
    EXPECT_EQ(model.TurnStateController.ActivePlayerId(), 2);
    EXPECT_EQ(model.TurnStateController.Reason(), "TurnAdvance");
}

// The model is filled first and the listeners are attached afterwards, so the recorded events come
// from the reset alone.
TEST_F(GameTableControllerTest, ResetReturnsEveryControllerToItsStartAndRaisesItsEvents) {
    model.Apply(std::make_shared<InitializeHandsCommand>(
        Meta(), MakeList<PlayerHandView>({{1, MakeList<std::string>({"1O"})}})));
    model.Apply(Placed(2, {{2, "3C"}}));
    model.Apply(Bid(1, "Pass", 1));
    model.Apply(std::make_shared<RoundStartedCommand>(Meta(), 1, 2, 100, 'E'));
    model.Apply(std::make_shared<ActivePlayerChangedCommand>(Meta(), 2, "x"));
    std::vector<std::string> events;
    model.TrickController.TrickUpdated.Add([&events](const auto&) { events.push_back("trick"); });
    model.PlayerStatusController.AssignmentsChanged.Add([&events](const auto&) { events.push_back("seats"); });
    model.PlayerStatusController.EngagementTrailChanged.Add([&events](const auto&) { events.push_back("trail"); });
    model.RoundStateController.FireChanged.Add([&events](auto) { events.push_back("fire"); });
    model.HandController.HandChanged.Add([&events](int, const auto&) { events.push_back("hand"); });

    model.Reset();
    // Order matters here too: trick, seats, trail, then round state. The hand listener is attached
    // to show that it stays silent: the reset drops the hands without raising HandChanged, so a
    // view has to clear its shown hands by another route.
    EXPECT_EQ(events, (std::vector<std::string>{"trick", "seats", "trail", "fire"}));
    EXPECT_FALSE(model.HandController.HasHand(1));
    EXPECT_TRUE(model.TrickController.CurrentTrick().empty());
    EXPECT_EQ(model.TrickController.CurrentPlayerId(), 0);
    EXPECT_TRUE(model.PlayerStatusController.EngagementTrail().empty());
    EXPECT_FALSE(model.RoundStateController.PartValue().has_value());
    EXPECT_FALSE(model.TurnStateController.ActivePlayerId().has_value());
    EXPECT_EQ(model.TrickLeaderId, 0);
}

}  // namespace
}  // namespace kelvo_ui::GameTable
