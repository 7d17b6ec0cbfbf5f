// The match state: initial values, the resets, the small queries, and switching between contexts.
#include "game_model/game_data.h"

#include <gtest/gtest.h>

#include "game_model_fixture.h"
#include "platform/core/errors.h"

namespace kelvo_game_logic::testing {
namespace {

class GameDataTest : public GameModelTest {
protected:
    // Fills every field with a non-initial value.
    static void FillState() {
        // The values only need to differ from the initial ones, so that a field a reset forgets is
        // noticed. A new field in GameDataState should get a value here and a check in the reset
        // tests.
        GameData::StateSequence() = 12;
        GameData::PartScore() = std::vector<int>{30, 40};
        GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{100, 0}};
        GameData::PartFire() = 'C';
        GameData::PartValue() = 90;
        GameData::GamePhase() = 3;
        GameData::PlayerEngagement() = std::vector<std::optional<std::string>>{"Pass", "Buy 90", std::nullopt, "Pass"};
        GameData::PlayerEngagementHistory() = std::vector<std::vector<std::string>>{{"Pass"}, {"Buy 90"}, {}, {}};
        GameData::EngagedPlayer() = 2;
        GameData::PartFirstPlayer() = 1;
        GameData::CurrentPlayer() = 3;
        GameData::PlayedDeck() = DeckOf({"1O"});
        GameData::LastPlayedDeck() = DeckOf({"2O"});
        GameData::PlayerDecks() = std::vector<Deck>{DeckOf({"3O"}), Deck(), Deck(), Deck()};
        GameData::FullCardDeck() = DeckOf({"4O"});
        GameData::TeamsDecks() = std::vector<Deck>{DeckOf({"5O"}), Deck()};
        GameData::AlreadySung() = {'O'};
        GameData::HasSungThisTurn() = true;
        GameData::TotalSungPoints() = 20;
        // The same seat goes into both lists, which lets the tests show that Reset treats the
        // current seats and the original ones differently.
        PlayerAssignment seat;
        seat.LogicalPlayerId = 1;
        GameData::PlayerAssignments() = {seat};
        GameData::LifecycleState() = GameLifecycleState::GameInProgress;
        GameData::CurrentDealNumber() = 4;
        GameData::OriginalPlayerAssignments() = {seat};
        GameData::BotInformationSetData() = "bots";
        GameData::Mode() = "online";
    }
};

// SetUp installs the clock but does not reset the match state, so these checks need a process in
// which no earlier test has changed it. GamePhase is optional yet starts at 0, unlike the other
// optional fields checked here, which start without a value.
TEST_F(GameDataTest, StartsAtClassInitialisationValues) {
    ASSERT_TRUE(GameData::GamePhase().has_value());
    EXPECT_EQ(*GameData::GamePhase(), 0);
    EXPECT_EQ(GameData::StateSequence(), 0);
    EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
    EXPECT_EQ(GameData::LastPlayedDeck().Count(), 0u);
    EXPECT_FALSE(GameData::PlayerDecks().has_value());
    EXPECT_FALSE(GameData::PartScore().has_value());
    EXPECT_FALSE(GameData::PartFire().has_value());
    EXPECT_FALSE(GameData::BotInformationSetData().has_value());
    EXPECT_EQ(GameData::Mode(), "local");
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::WaitingInRoom);
}

// The argument affects only PlayerAssignments. OriginalPlayerAssignments is emptied in both
// passes, even when the current seats are kept.
TEST_F(GameDataTest, ResetClearsTheTableAndKeepsSeatsOnlyWhenAsked) {
    for (bool resetSeats : {false, true}) {
        // Filled again in each pass, since the reset of the first one has already cleared the
        // state.
        FillState();
        GameData::Reset(resetSeats);
        const GameDataState fresh;
        const GameDataState& s = GameData::Current();
        EXPECT_EQ(s.StateSequence, 0);
        EXPECT_FALSE(s.PartScore || s.MatchScoreSheet || s.PartFire || s.PartValue || s.EngagedPlayer ||
                     s.PartFirstPlayer || s.CurrentPlayer || s.PlayerEngagement || s.PlayerEngagementHistory ||
                     s.PlayerDecks || s.FullCardDeck || s.TeamsDecks || s.BotInformationSetData);
        EXPECT_EQ(s.GamePhase, std::optional<int>(0));
        EXPECT_EQ(s.PlayedDeck.Count() + s.LastPlayedDeck.Count() + s.AlreadySung.size(), 0u);
        EXPECT_FALSE(s.HasSungThisTurn);
        EXPECT_EQ(s.TotalSungPoints, 0);
        EXPECT_EQ(s.Mode, "local");
        EXPECT_EQ(s.LifecycleState, GameLifecycleState::WaitingInRoom);
        EXPECT_EQ(s.CurrentDealNumber, 0);
        EXPECT_TRUE(s.OriginalPlayerAssignments.empty());
        EXPECT_EQ(s.PlayerAssignments.size(), resetSeats ? 0u : 1u) << resetSeats;
    }
}

// The bids are not made absent, as Reset does, but replaced by four absent entries and four empty
// histories, one per seat, so the new round can write to them by index straight away.
TEST_F(GameDataTest, ResetPartStateResetsOnlyTheRound) {
    FillState();
    GameData::ResetPartState();
    EXPECT_EQ(GameData::PlayerEngagement(), (std::vector<std::optional<std::string>>(4)));
    EXPECT_EQ(GameData::PlayerEngagementHistory(), (std::vector<std::vector<std::string>>(4)));
    EXPECT_FALSE(GameData::EngagedPlayer() || GameData::PartFire() || GameData::PartValue() || GameData::PartScore());
    EXPECT_TRUE(GameData::AlreadySung().empty());
    EXPECT_FALSE(GameData::HasSungThisTurn());
    EXPECT_EQ(GameData::TotalSungPoints(), 0);
    // Earlier rounds, hands, tricks and seats stay.
    EXPECT_EQ(GameData::MatchScoreSheet(), (std::vector<std::vector<int>>{{100, 0}}));
    EXPECT_EQ(Names((*GameData::PlayerDecks())[0]), (std::vector<std::string>{"3O"}));
    EXPECT_EQ(GameData::PlayedDeck().Count(), 1u);
    EXPECT_EQ(GameData::PlayerAssignments().size(), 1u);

    // Starts from a full state again, because the call above has already cleared the singing
    // fields. ResetSingingData covers just these three, and PartFire keeps its 'C'.
    FillState();
    GameData::ResetSingingData();
    EXPECT_TRUE(GameData::AlreadySung().empty());
    EXPECT_FALSE(GameData::HasSungThisTurn());
    EXPECT_EQ(GameData::TotalSungPoints(), 0);
    EXPECT_EQ(GameData::PartFire(), std::optional<char>('C'));
}

// A missing sheet and an empty one both give no totals, which is different from totals of zero.
// The row {50} lacks a second entry and is skipped, so the sums are 170 + 0 and 0 + 90.
TEST_F(GameDataTest, MatchTotalsSumRowsOfTwoEntries) {
    EXPECT_FALSE(GameData::GetMatchTotals().has_value());
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{};
    EXPECT_FALSE(GameData::GetMatchTotals().has_value());
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{170, 0}, {0, 90}, {50}};
    EXPECT_EQ(GameData::GetMatchTotals(), (std::array<int, 2>{170, 90}));
}

// Seats are numbered 1 to 4, so one step back from seat 1 is seat 4, and four steps lead back to
// the same seat. From seat 3, two steps give 1. Without a current player there is nothing to count
// from, and the call throws.
TEST_F(GameDataTest, PreviousPlayersWrapAroundTheTable) {
    GameData::CurrentPlayer() = 1;
    EXPECT_EQ(GameData::GetNthPreviousPlayer(1), 4);
    EXPECT_EQ(GameData::GetNthPreviousPlayer(4), 1);
    GameData::CurrentPlayer() = 3;
    EXPECT_EQ(GameData::GetNthPreviousPlayer(2), 1);
    GameData::CurrentPlayer().reset();
    EXPECT_THROW(GameData::GetNthPreviousPlayer(1), kelvo::platform::InvalidOperationException);
}

// The players are not stored with the cards but worked out from the current player and the number
// of cards. With three cards and seat 1 to play, the first card belongs to the seat three steps
// back, seat 2. CurrentPlayer must therefore already point to the next seat when this is called.
TEST_F(GameDataTest, ViewPlayedDeckNamesWhoPlayedEachCard) {
    // Seat 2 led, then 3 and 4; seat 1 is to play.
    GameData::CurrentPlayer() = 1;
    GameData::PlayedDeck() = DeckOf({"1O", "3C", "12B"});
    EXPECT_EQ(GameData::ViewPlayedDeck(), "Player 2 - 1O\nPlayer 3 - 3C\nPlayer 4 - 12B\n");
    GameData::PlayedDeck().Clear();
    EXPECT_EQ(GameData::ViewPlayedDeck(), "");
}

// The accessors work on whichever state SetCurrent last selected. Passing null selects the default
// context again with its values intact, so its sequence is still 5 after the other one was
// changed.
TEST_F(GameDataTest, ContextsAreSeparateAndSwitchable) {
    GameData::StateSequence() = 5;
    GameDataState other;
    GameData::SetCurrent(&other);
    EXPECT_EQ(GameData::StateSequence(), 0);
    GameData::PartFire() = 'B';
    GameData::IncrementStateSequence();
    EXPECT_EQ(other.StateSequence, 1);
    EXPECT_EQ(other.PartFire, std::optional<char>('B'));

    GameData::SetCurrent(nullptr);
    EXPECT_EQ(GameData::StateSequence(), 5);
    EXPECT_FALSE(GameData::PartFire().has_value());

    // Card order reads whichever context is current.
    GameData::SetCurrent(&other);
    // Set only in the other context, which already has 'B' as its PartFire. The default context
    // stays at phase 0.
    GameData::GamePhase() = 3;
    EXPECT_EQ(Card(2, 'B').CompareTo(Card(1, 'O')), 1);
    GameData::SetCurrent(nullptr);
    EXPECT_EQ(Card(2, 'B').CompareTo(Card(1, 'O')), 1);  // suit index outside play
    // The left card has number 2 and the right one number 1, just as in the line before, yet the
    // result is reversed, so here the suit decides and not the number.
    EXPECT_EQ(Card(2, 'O').CompareTo(Card(1, 'C')), -1);

    GameData::SetCurrent(&other);
    // Called while the other context is selected. Afterwards the current state is neither that one
    // nor the old default with its sequence of 5, but one with initial values, and repeated calls
    // to Current return the same object.
    GameData::ResetContext();
    EXPECT_EQ(&GameData::Current(), &GameData::Current());
    EXPECT_EQ(GameData::StateSequence(), 0);
    EXPECT_NE(&GameData::Current(), &other);
}

}  // namespace
}  // namespace kelvo_game_logic::testing
