// The bots' rules of a deal: legal moves, tricks and the last-trick bonus, singing window, options and cap,
// scoring, and the text forms of the state and its context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/model/card_visualizer.h"
#include "bot/model/game_state.h"
#include "bot/bot_fixture.h"
#include "platform/core/errors.h"
#include "support/legal_move_cases.h"

namespace kelvo_bot_tests {
namespace {

// Pins the rules the bots use when they play out a deal: which cards may be played, who takes a
// trick, when a pair of 11 and 12 may be sung and what it is worth. The tests set up a state from
// a DealSpec, call one rule and compare the state or the returned value. Seats 0 and 2 form team
// 0, seats 1 and 3 team 1, and scores are stored per team. Playing a card and advancing the turn
// are separate calls, and singing depends on the result of the last trick.
class GameStateRulesTest : public BotTest {};

TEST_F(GameStateRulesTest, LegalMovesFollowOvertakeAndTrump) {
    for (const auto& c : kelvo::testing_support::LegalMoveCases()) {
        // The model keeps the trump as a letter; one that is no suit means no trump.
        const char trump = c.trump.value_or('X');
        // Starts with a card in it, so the name check also shows that old contents do not leak
        // into the moves.
        Deck buffer = DeckOf("5B");
        const Deck hand = DeckOf(c.hand);
        const Deck& moves = GameState::GetPossibleMoves(hand, Cards(c.trick), trump, buffer);
        EXPECT_EQ(Names(moves), c.legal) << c.what;
        // Past an empty trick, or with one card, the moves go into the buffer.
        if (!Cards(c.trick).empty()) {
            EXPECT_EQ(&moves, &buffer) << c.what;
        }
        // The form without a buffer has to give the same moves in the same order.
        EXPECT_EQ(Names(GameState::GetPossibleMoves(hand, Cards(c.trick), trump)), c.legal) << c.what;
    }
}

TEST_F(GameStateRulesTest, EmptyOrFullTrickGivesTheHandItself) {
    const Deck hand = DeckOf("1O 7C");
    Deck buffer = DeckOf("5B");
    // Compares addresses: the hand itself comes back instead of a copy, so the result is valid
    // just as long as the hand is.
    EXPECT_EQ(&GameState::GetPossibleMoves(hand, {}, 'O', buffer), &hand);
    EXPECT_EQ(&GameState::GetPossibleMoves(hand, Cards("2O 3O 4O 5O"), 'O', buffer), &hand);
    EXPECT_EQ(Names(buffer), "5B");  // the buffer is left alone
}

TEST_F(GameStateRulesTest, TrickWinnerAndLastTrickBonus) {
    // Seat 2 leads 7O, then 1E, 12O, 2C with trump C: the 2C at position 3 wins for seat 1.
    for (const bool lastTrick : {false, true}) {
        DealSpec spec;
        spec.Trump = 'C';
        spec.Current = 2;
        spec.Hands = {"12O", "2C", "7O", "1E"};
        // The extra card keeps one hand from running out, so this trick is not the last and earns
        // no bonus.
        if (!lastTrick) spec.Hands[0] += " 4B";
        auto state = MakeState(spec);
        // Cards are played in turn from seat 2, and the seat has to be advanced after each one, or
        // the next card would be taken from the same hand.
        for (const char* card : {"7O", "1E", "12O", "2C"}) {
            state->ApplyMove(Card::FromString(card));
            state->AdvanceCurrentPlayer();
        }
        // The leader of the finished trick is kept, while the turn has passed to the winner.
        EXPECT_EQ(state->TrickStartPlayer, 2);
        EXPECT_EQ(state->LastTrickWinner, 1);
        EXPECT_EQ(state->CurrentPlayer, 1);  // the winner moves next
        EXPECT_EQ(state->PlayedCards->Count(), 4);  // the model leaves the trick for its users to clear
        // The ace brings 11 points and the 12 brings 4, together 15. The last trick adds 10 for a
        // total of 25, booked for team 1 of the winning seat.
        EXPECT_EQ(state->PartScore[1], lastTrick ? 25 : 15);
        EXPECT_EQ(state->PartScore[0], 0);
    }
}

TEST_F(GameStateRulesTest, ApplyMoveRecordsTheOwnerAndKeepsTheTurn) {
    DealSpec spec;
    spec.Hands = {"1O 3O 7C 12B", "", "", ""};
    spec.Current = 0;
    // Differs from the seat to move on purpose of the check below: the first card of a trick sets
    // the leader to whoever plays it.
    spec.TrickStart = 3;
    auto state = MakeState(spec);
    state->ApplyMove(Card(1, 'O'));
    EXPECT_EQ(Names(*state->PlayerDecks[0]), "12B 3O 7C");
    EXPECT_EQ(Names(*state->PlayedCards), "1O");
    EXPECT_EQ(state->TrickStartPlayer, 0);
    // The turn does not move by itself; AdvanceCurrentPlayer has to follow.
    EXPECT_EQ(state->CurrentPlayer, 0);
    // The owner is recorded under the card, so it can be looked up later without the hand that
    // held it.
    EXPECT_EQ(state->Context->RootCardOwner.TryGet(Card(1, 'O')), 0);

    state->ApplyMove(Card(5, 'E'));  // not held: the hand stays, the trick still takes it
    EXPECT_EQ(Names(*state->PlayerDecks[0]), "12B 3O 7C");
    EXPECT_EQ(Names(*state->PlayedCards), "1O 5E");
}

TEST_F(GameStateRulesTest, SingingCapPerContract) {
    // The cap is a step function that rises at 90, 100 and 110, and the values on both sides of
    // each step are covered.
    const std::pair<int, int> caps[] = {{0, 0},   {85, 0},   {89, 0},   {90, 20},  {99, 20},
                                        {100, 40}, {109, 40}, {110, 80}, {210, 80}, {230, 80}};
    for (const auto& [contract, cap] : caps) EXPECT_EQ(GameState::GetMaxSingingPoints(contract), cap) << contract;
}

TEST_F(GameStateRulesTest, SingingOptionsRespectSuitOrderTrumpAndRemainingRoom) {
    DealSpec spec;
    spec.Trump = 'C';
    spec.Contract = 100;
    spec.Engaged = 0;
    // Pairs are held in O and in the trump C. The single 11E makes no pair and must not show up.
    spec.Hands = {"11O 12O 11C 12C 11E 4B", "", "", ""};
    auto state = MakeState(spec);
    using Options = std::vector<std::pair<char, int>>;
    // Options come in suit order and not by worth, so a draw by index depends on this order.
    EXPECT_EQ(state->GetSingingOptionsForEngagingTeam(), (Options{{'O', 20}, {'C', 40}}));

    state->MarkSungSuit('E');
    // The cap for 100 is 40, so 20 are left. The trump pair's 40 would exceed that, while the O
    // pair just fits.
    state->TotalSungPoints = 20;
    EXPECT_EQ(state->GetSingingOptionsForEngagingTeam(), (Options{{'O', 20}}));  // 40 no longer fits

    // A contract of 85 has a cap of 0, so no pair fits, whatever is in the hand.
    state->SetPartValue(85);
    EXPECT_TRUE(state->GetSingingOptionsForEngagingTeam().empty());
    state->SetPartValue(230);
    // Points and sung suits are cleared separately; resetting one does not touch the other.
    state->TotalSungPoints = 0;
    state->ClearSungSuits();
    EXPECT_EQ(GameState::GetMaxSingingPoints(*state->PartValue()), 80);
    EXPECT_EQ(state->GetSingingOptionsForEngagingTeam(), (Options{{'O', 20}, {'C', 40}}));
    state->SetEngagedPlayer(-1);
    EXPECT_TRUE(state->GetSingingOptionsForEngagingTeam().empty());
    // Seat 2 is on the same team as seat 0, so it is the missing contract alone that leaves the
    // list empty here.
    state->SetEngagedPlayer(2);
    state->SetPartValue(std::nullopt);
    EXPECT_TRUE(state->GetSingingOptionsForEngagingTeam().empty());
}

TEST_F(GameStateRulesTest, SingingWindow) {
    struct Case {
        const char* name;
        std::optional<int> lastWinner;
        int current;
        bool sungThisTurn;
        int totalSung;
        bool open;
    };
    // Engaged seat 1 (team 1), contract 110 (cap 80).
    const Case cases[] = {
        {"before any trick is won", std::nullopt, 1, false, 0, false},
        {"engaged team won the last trick, engaged seat to move", 1, 1, false, 0, true},
        {"partner of the engaged seat on its own turn", 1, 3, false, 0, true},
        {"defenders to move", 3, 0, false, 0, false},
        {"last trick went to the defenders", 0, 1, false, 0, false},
        {"already sung in this trick", 1, 3, true, 20, false},
        {"cap reached", 3, 1, false, 80, false},
    };
    // The window needs a last trick won by the engaged team, a seat of that team to move, nothing
    // sung in this turn and points left under the cap. Each closed case fails exactly one of
    // these, so a condition that is dropped makes its case fail.
    for (const Case& c : cases) {
        DealSpec spec;
        spec.Contract = 110;
        spec.Engaged = 1;
        spec.LastWinner = c.lastWinner;
        spec.Current = c.current;
        auto state = MakeState(spec);
        state->HasSungThisTurn = c.sungThisTurn;
        state->TotalSungPoints = c.totalSung;
        EXPECT_EQ(state->IsSingingWindowForEngagingTeam(), c.open) << c.name;
    }
}

// A deal where the engaged team may sing: the draw it is asked for, the pair it sings and what that books.
struct ApplySingingCase {
    char trump;
    int contract;
    int engaged;
    int lastWinner;  // of the engaged team
    int seat;        // the engaged team's seat to move
    std::vector<std::string> hands;
    // The number the scripted generator returns, used as an index into the options, so it must be
    // less than expectedBound.
    int draw;
    int expectedBound;  // how many options the draw picks among
    int expectedPoints;
    char expectedSuit;
};

// Sings once and checks all that the state books for it, then asks again to see that the window
// has closed. The case must describe an open window, or no draw takes place and the first check
// fails.
void ExpectSinging(const ApplySingingCase& c) {
    DealSpec spec;
    spec.Trump = c.trump;
    spec.Contract = c.contract;
    spec.Engaged = c.engaged;
    spec.LastWinner = c.lastWinner;
    spec.Current = c.seat;
    spec.Hands = c.hands;
    auto state = MakeState(spec);
    const int held = state->PlayerDecks[static_cast<std::size_t>(c.seat)]->Count();
    // Returns the prepared draw and records the bound it was asked for, which shows how many
    // options there were.
    ScriptedRandom random({c.draw});
    const auto [points, suit] = state->ApplySingingIfAvailable(random);
    // A single recorded bound means exactly one draw was made.
    EXPECT_EQ(random.bounds, std::vector<int>{c.expectedBound});
    EXPECT_EQ(points, c.expectedPoints);
    EXPECT_EQ(suit, c.expectedSuit);
    // The seat's remainder by 2 is its team, and the points go to that team's score.
    EXPECT_EQ(state->PartScore[static_cast<std::size_t>(c.engaged % 2)], c.expectedPoints);
    EXPECT_EQ(state->TotalSungPoints, c.expectedPoints);
    EXPECT_EQ(state->AlreadySung(), std::vector<char>{c.expectedSuit});
    EXPECT_TRUE(state->HasSungSuit(c.expectedSuit));
    EXPECT_TRUE(state->HasSungThisTurn);
    EXPECT_EQ(state->PlayerDecks[static_cast<std::size_t>(c.seat)]->Count(), held);  // the pair stays in the hand

    // The window is closed now: no draw, nothing sung.
    const auto again = state->ApplySingingIfAvailable(random);
    EXPECT_EQ(again.first, 0);
    EXPECT_FALSE(again.second.has_value());
    // Still the one bound from the first call: a closed window uses up no random number.
    EXPECT_EQ(random.bounds.size(), 1u);
}

TEST_F(GameStateRulesTest, ApplySingingDrawsOnceEvenWithOneOption) {
    // The B pair is no trump and brings 20. Its single option still costs a draw with bound 1, so
    // the random sequence moves on in the same way as with several options.
    ExpectSinging({'E', 120, 2, 0, 2, {"", "", "11B 12B 1O", ""}, 0, 1, 20, 'B'});
}

TEST_F(GameStateRulesTest, ApplySingingPicksAmongOptionsWithTheDraw) {
    // The options are O for 20 and C for 40, in that order. Draw 1 picks the second, the trump
    // pair.
    ExpectSinging({'C', 230, 1, 3, 3, {"", "", "", "11O 12O 11C 12C"}, 1, 2, 40, 'C'});
}

TEST_F(GameStateRulesTest, SingingHelpers) {
    DealSpec spec;
    spec.Trump = 'C';
    spec.Contract = 110;
    spec.Engaged = 0;
    // Three pairs are held, worth 20 + 40 + 20 = 80, which is also the cap for a contract of 110.
    spec.Hands = {"11O 12O 11C 12C 11E 12E", "", "", ""};
    auto state = MakeState(spec);
    EXPECT_TRUE(state->CanSing('O'));
    EXPECT_FALSE(state->CanSing('B'));
    // Remaining 80: the trump pair and two others, 40 + 20 + 20.
    EXPECT_EQ(state->GetMaxRemainingSingingPotentialForEngagedTeam(), 80);
    state->TotalSungPoints = 40;
    // The cap leaves 80 - 40 = 40, although the pairs in the hand are worth more.
    EXPECT_EQ(state->GetMaxRemainingSingingPotentialForEngagedTeam(), 40);
    state->TotalSungPoints = 80;
    EXPECT_EQ(state->GetMaxRemainingSingingPotentialForEngagedTeam(), 0);
    // The pair is still in the hand, but with the cap used up it can no longer be sung.
    EXPECT_FALSE(state->CanSing('O'));

    state->SetAlreadySung(std::vector<char>{'B', 'O'});
    // Sung suits are read back in suit order, so the order in which they were set is lost.
    EXPECT_EQ(state->AlreadySung(), (std::vector<char>{'O', 'B'}));
    state->SetAlreadySung(std::nullopt);
    EXPECT_FALSE(state->HasAnySungSuits());
    state->MarkSungSuit('X');  // not a suit: no bit
    EXPECT_EQ(state->SungSuitFlags, 0);

    // Base and sung points together must reach a level whose cap covers the sung ones; otherwise
    // these count as 0 in full and not in part. 69 + 20 = 89 is one short of 90, and 49 + 60 = 109
    // is one short of the 110 that allows more than 40.
    const std::tuple<int, int, int> validations[] = {{70, 20, 20}, {69, 20, 0},  {60, 40, 40}, {59, 40, 0},
                                                     {50, 60, 60}, {49, 60, 0},  {100, 0, 0}};
    for (const auto& [base, sung, expected] : validations) {
        EXPECT_EQ(GameState::ValidateSingingPoints(base, sung), expected) << base << "+" << sung;
    }
}

TEST_F(GameStateRulesTest, WinningTeamAndTrickPositions) {
    DealSpec spec;
    spec.Contract = 100;
    spec.Engaged = 3;
    spec.Scores = {60, 100};
    auto state = MakeState(spec);
    // The engaged team 1 has exactly the 100 of its contract, which is enough to win.
    EXPECT_EQ(state->GetWinningTeam(), 1);
    state->PartScore = {131, 99};
    // With 99 the contract is missed by one point and the deal goes to the other team.
    EXPECT_EQ(state->GetWinningTeam(), 0);
    state->Context->GamePhase = 2;
    state->PartScore = {50, 50};
    // In phase 2 the result is team 1 although its 50 points are short of the contract of 100.
    EXPECT_EQ(state->GetWinningTeam(), 1);
    state->Context->GamePhase = 3;
    state->SetEngagedPlayer(-1);
    // Without an engaged seat the result is 2, which is neither team, so it must not be used as an
    // index into the scores.
    EXPECT_EQ(state->GetWinningTeam(), 2);

    DealSpec trick;
    trick.Trick = "4O 5O";
    trick.TrickStart = 3;
    auto s = MakeState(trick);
    // Seat 3 led, so position 1 belongs to (3 + 1) % 4 = seat 0.
    EXPECT_EQ(s->GetPlayerWhoPlayedCard(1), 0);  // nothing recorded: from the leader
    s->Context->RootCardOwner.Set(Card(5, 'O'), 2);
    // The 5O at position 1 is recorded for seat 2, so position 0 is one seat back, at seat 1. The
    // record takes precedence over the leader stored in the state.
    EXPECT_EQ(s->GetPlayerWhoPlayedCard(0), 1);  // from the recorded card at position 1
    try {
        // The trick holds two cards, so index 2 is the first one out of range.
        s->GetPlayerWhoPlayedCard(2);
        ADD_FAILURE();
    } catch (const kelvo::platform::ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "cardIndex");
    }
}

TEST_F(GameStateRulesTest, TextForms) {
    DealSpec spec;
    spec.Hands = {"1O 2O", "3O", "", "4O"};
    spec.Trick = "5O";
    spec.Current = 1;
    spec.Scores = {12, 34};
    auto state = MakeState(spec);
    state->TotalSungPoints = 20;
    // Hands appear as card counts and the trump in its coloured form, so the expected text has to
    // be built with the same symbol function.
    EXPECT_EQ(state->ToString(), "Player:1 Trump:" + mcts_kelvo_core::CardVisualizer::GetTrumpSymbol('O') +
                                     " Scores:[12,34] Hands:[2,1,0,1] Played:1 Sung:20");

    GameContext context;
    // A contract that is not set leaves the text after Value empty instead of printing a number.
    EXPECT_EQ(context.ToString(), "Phase:3 Trump:O Value: Engaged:P0(T0) First:P0 MyTeam:0");
    context.EngagedPlayer = -1;
    context.PartValue = 120;
    // With no engaged seat the team is -1 as well, so it has to be checked before it is used as an
    // index.
    EXPECT_EQ(context.EngagedTeam(), -1);
    EXPECT_EQ(context.ToString(), "Phase:3 Trump:O Value:120 Engaged:P-1(T-1) First:P0 MyTeam:0");

    state->SetPlayerEngagement(std::nullopt);
    // Clearing the engagement leaves four empty entries, so reading it by seat stays within range.
    EXPECT_EQ(state->PlayerEngagement(), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(GameStateRulesTest, ContextCloneIsIndependent) {
    GameContext context;
    context.PlayerEngagement = {"Pass", "Buy 80", "", ""};
    context.RootCardOwner.Set(Card(1, 'O'), 3);
    const auto copy = context.Clone();
    // The original is changed after cloning. The old values in the copy show that neither the
    // texts nor the owner table are shared.
    context.PlayerEngagement[0] = "As";
    context.RootCardOwner.Set(Card(1, 'O'), 1);
    EXPECT_EQ(copy->PlayerEngagement[0], "Pass");
    EXPECT_EQ(copy->RootCardOwner.TryGet(Card(1, 'O')), 3);

    std::vector<DeckPtr> hands{std::make_shared<Deck>(DeckOf("1O")), std::make_shared<Deck>(DeckOf("2C 3C"))};
    // The position of a hand in the list becomes the owner of its cards: 1O goes from the recorded
    // seat 1 to seat 0, and the three cards of both hands make three entries.
    context.InitializeRootCardOwnership(hands, nullptr, 0);
    EXPECT_EQ(context.RootCardOwner.Count(), 3);
    EXPECT_EQ(context.RootCardOwner.TryGet(Card(3, 'C')), 1);
    EXPECT_EQ(context.RootCardOwner.TryGet(Card(1, 'O')), 0);
}

}  // namespace
}  // namespace kelvo_bot_tests
