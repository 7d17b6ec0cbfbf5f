// Card play and tricks: the legal cards, applying a card and refusing one, the winner and the points of a
// trick, the pause after it and the collection of its cards, the last trick, whose turn it is, the trick
// tracking rebuilt from a snapshot and the console path.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "match/card_play_fixture.h"
#include "platform/core/errors.h"
#include "support/legal_move_cases.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::TimeSpan;
using kelvo::platform::testing::FakeRoomsClient;

// GameData is reached through static accessors, so a test and its controller work on the same
// state. LayOut overwrites the hands, trump, score, piles and trick there, so a test that deviates
// from the layout writes its own values after the call. LayOut does not touch the controller's
// Trick() tracking; a test that changes the table by hand has to keep that in step itself.
class CardPlayTest : public PlayTest {};

// Takes names known only at run time, as the case tables hold them, where Cards in the fixture
// needs a braced list. The order of the names is kept and matters: for a trick, card 0 is the led
// card.
Deck DeckOf(const std::vector<std::string>& names) {
    Deck deck;
    for (const auto& name : names) deck.AddCard(Card::Deserialize(name));
    return deck;
}

// --- Legal cards -------------------------------------------------------------------------------------------

TEST_F(CardPlayTest, PossibleMovesFollowAndBeatElseTrumpAndOverTrump) {
    for (const auto& c : kelvo::testing_support::LegalMoveCases()) {
        SCOPED_TRACE(c.what);
        // The trump and the empty trick written here are placeholders, so the case's own trump and
        // trick must be set after this call. The hand goes to seat 2 because that is the seat to
        // play.
        LayOut({Deck(), DeckOf(kelvo::testing_support::SplitNames(c.hand)), Deck(), Deck()}, 'O', 100, 1, 2);
        GameData::PartFire() = c.trump;
        GameData::PlayedDeck() = DeckOf(kelvo::testing_support::SplitNames(c.trick));
        // Both sides are compared as ordered lists, so the legal cards must also come out in the
        // order the case gives them.
        EXPECT_EQ(Names(NetworkKelvo::PossibleMoves()), kelvo::testing_support::SplitNames(c.legal));
    }
}

// --- Applying a card ---------------------------------------------------------------------------------------

TEST_F(CardPlayTest, ACardMovesToTheTrickAndItsEventsGoOutBeforeTheSnapshot) {
    auto match = LocalTable();
    match->DispatchStateEvents("Setup");
    LayOut({Cards({"1O", "7C"}), Cards({"2C"}), Cards({"3C"}), Cards({"4C"})}, 'E', 100, 1, 1);
    // Subscribed after the setup dispatch and the layout, so that the journal holds just what the
    // move raises and can be compared whole.
    Journal journal(*match->EventBus());
    Recorded<Events::CardPlayedEvent> played(*match->EventBus());
    Recorded<Events::ActivePlayerChangedEvent> turns(*match->EventBus());
    const int64_t before = GameData::StateSequence();
    match->SetWaitingForAction(true);

    match->ProcessPlayerMove("7C", 1);

    EXPECT_EQ(Names(HandOf(1)), std::vector<std::string>{"1O"});
    EXPECT_EQ(Names(GameData::PlayedDeck()), std::vector<std::string>{"7C"});
    EXPECT_EQ(GameData::CurrentPlayer(), 2);
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_EQ(match->Trick().currentTrickLeader, 1);
    EXPECT_EQ(match->Trick().currentTrickLeadingSuit, 'C');

    // The events are dispatched first and keep the sequence before the publication.
    EXPECT_EQ(journal.names, (std::vector<std::string>{"CardPlayed", "ActivePlayerChanged"}));
    EXPECT_EQ(journal.sequences, (std::vector<int64_t>{before, before}));
    EXPECT_EQ(GameData::StateSequence(), before + 1);
    ASSERT_EQ(played.events.size(), 1u);
    EXPECT_EQ(played.events[0].PlayerId(), 1);
    EXPECT_EQ(played.events[0].CardId(), "7C");
    // Counted after the card has left the hand: two dealt, one played, one left.
    EXPECT_EQ(played.events[0].RemainingHandCount(), 1);
    EXPECT_EQ(turns.events[0].PlayerId(), 2);
    EXPECT_EQ(turns.events[0].Reason(), "TrickLeadAdvance");

    ASSERT_EQ(bot.cardUpdates.size(), 1u);
    EXPECT_EQ(bot.cardUpdates[0].seat, 1);
    EXPECT_EQ(bot.cardUpdates[0].card.CardName(), "7C");
    ASSERT_EQ(bot.cardUpdates[0].trick.size(), 1u);  // the trick already holds the card
    EXPECT_EQ(bot.cardUpdates[0].trick[0].CardName(), "7C");

    // The next card lists the trick in play order, the leader's first.
    match->ProcessPlayerMove("2C", 2);
    // The second card is accepted although the first one cleared the waiting flag.
    // ProcessPlayerMove goes by the phase and the seat to play and does not need the flag to be
    // set.
    ASSERT_EQ(played.events.size(), 2u);
    const auto& inTrick = played.events[1].CardsInTrick();
    ASSERT_EQ(inTrick.size(), 2u);
    EXPECT_EQ(inTrick[0].PlayerId(), 1);
    EXPECT_EQ(inTrick[1].PlayerId(), 2);
    EXPECT_EQ(bot.cardUpdates[1].trick.size(), 2u);
}

TEST_F(CardPlayTest, RefusedCardsLeaveTheStateAndTheTurnAlone) {
    auto match = LocalTable();
    match->DispatchStateEvents("Setup");
    // Seat 4 leads so that the turn wraps round to seat 1. Against 7C that seat holds one legal
    // card, 10C, which follows suit and outranks the 7; its trump 1O has to stay in hand.
    LayOut({Cards({"10C", "1O"}), Cards({"2C"}), Cards({"3C"}), Cards({"7C", "4C"})}, 'O', 100, 1, 4);
    match->ProcessPlayerMove("7C", 4);
    log.Clear();
    Recorded<Events::CardPlayedEvent> played(*match->EventBus());
    const int64_t sequence = GameData::StateSequence();
    match->SetWaitingForAction(true);

    // Not this seat's turn, or not card play: dropped without a line.
    match->ProcessPlayerMove("2C", 2);
    // It is seat 1's turn and 10C is legal for it, so the phase is the one thing left that can
    // make this move fail.
    GameData::GamePhase() = 2;
    match->ProcessPlayerMove("10C", 1);
    GameData::GamePhase() = 3;
    EXPECT_TRUE(log.Messages().empty());

    // Not held, not legal (the seat can follow and beat), or named in lower case: logged, turn kept.
    match->ProcessPlayerMove("5E", 1);
    match->ProcessPlayerMove("1O", 1);
    // The name is matched exactly as given. Typed input such as "1o" works on the console path
    // because ProcessUserInput raises the case.
    match->ProcessPlayerMove("10c", 1);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid move by player 1 with card '5E'",
                                                        "Invalid move by player 1 with card '1O'",
                                                        "Invalid move by player 1 with card '10c'"}));
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(GameData::CurrentPlayer(), 1);
    EXPECT_EQ(Names(HandOf(1)), (std::vector<std::string>{"10C", "1O"}));
    EXPECT_EQ(Names(GameData::PlayedDeck()), std::vector<std::string>{"7C"});
    EXPECT_TRUE(played.events.empty());
    // An unchanged sequence shows that no snapshot was published for any of the refused moves.
    EXPECT_EQ(GameData::StateSequence(), sequence);

    // A stopped controller says so.
    log.Clear();
    match->Dispose();
    // Drops whatever Dispose logged, since the list below is compared whole and may hold nothing
    // but the line of the ignored move.
    log.Clear();
    match->ProcessPlayerMove("10C", 1);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                  "ProcessPlayerMove: Ignoring move '10C' for player 1 - game not running or disposed"});
    EXPECT_EQ(Names(HandOf(1)).size(), 2u);
}

TEST_F(CardPlayTest, MoveWithoutAPhaseIsIgnoredWithItsLine) {
    auto match = LocalTable();
    LayOut({Cards({"10C"}), Deck(), Deck(), Deck()}, 'O', 100, 1, 1);
    // An unset phase is treated differently from a wrong one: a move in phase 2 is dropped
    // silently, while a match with no phase counts as not running and logs the same line as a
    // disposed one.
    GameData::GamePhase().reset();
    match->ProcessPlayerMove("10C", 1);
    EXPECT_TRUE(log.Contains("ProcessPlayerMove: Ignoring move '10C' for player 1 - game not running or disposed"));
    EXPECT_EQ(HandOf(1).Count(), 1u);
}

// --- Tricks ------------------------------------------------------------------------------------------------

TEST_F(CardPlayTest, TrickIsResolvedThenCollectedAfterThePause) {
    // Declared before the match because locals are destroyed in reverse order: the controller
    // holds a pointer to this table, which must outlive it.
    FakeGameManager table;
    auto match = LocalTable(&table);
    match->DispatchStateEvents("Setup");
    // Seat 3 leads E, seat 4 follows and beats it, seat 1 has no E and must trump, seat 2 follows.
    // Each seat keeps a B card, so the trick ends without ending the round.
    LayOut({Cards({"3O", "5B"}), Cards({"12E", "6B"}), Cards({"7E", "2B"}), Cards({"1E", "4B"})}, 'O', 100, 1, 3);
    for (const auto& [seat, card] : std::vector<std::pair<int, std::string>>{{3, "7E"}, {4, "1E"}, {1, "3O"}, {2, "12E"}}) {
        match->ProcessPlayerMove(card, seat);
    }
    ASSERT_EQ(GameData::GamePhase(), 4);
    EXPECT_EQ(GameData::CurrentPlayer(), 2);  // the turn does not pass after the fourth card
    // Set by hand so that the check after the pause can show that collecting the trick resets it.
    GameData::HasSungThisTurn() = true;
    Journal journal(*match->EventBus());
    Recorded<Events::TrickWonEvent> won(*match->EventBus());
    Recorded<Events::RoundScoreUpdatedEvent> scores(*match->EventBus());

    // The first of two steps: this call finds the winner, adds the points and passes the turn,
    // while the cards move only once the pause has run out.
    match->AdvanceGamePhase();

    // Seat 1 trumped: 0 + 11 + 10 + 4 points to team index 0.
    EXPECT_TRUE(log.Contains("Sending text to players: Player 1 wins the play with card 3O."));
    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{25, 0}));
    EXPECT_EQ(GameData::CurrentPlayer(), 1);
    // Set for the pause and not for a card: it keeps the host from advancing while the finished
    // trick is still on the table.
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(journal.names, (std::vector<std::string>{"ActivePlayerChanged", "RoundScoreUpdated"}));
    // Published first: both carry the sequence of the new snapshot.
    EXPECT_EQ(journal.sequences, (std::vector<int64_t>{GameData::StateSequence(), GameData::StateSequence()}));
    ASSERT_EQ(scores.events.size(), 1u);
    EXPECT_EQ(scores.events[0].PartScore(), (std::vector<int32_t>{25, 0}));

    // The four cards stay on the table for the pause.
    runner.Advance(TimeSpan::FromMilliseconds(2499));
    RunFrame();
    EXPECT_EQ(GameData::PlayedDeck().Count(), 4u);
    EXPECT_EQ((*GameData::TeamsDecks())[0].Count(), 0u);
    EXPECT_TRUE(match->isWaitingForAction());

    // Only the names are cleared. The sequences still hold the two entries of the resolution and
    // are not compared again below.
    journal.names.clear();
    runner.Advance(TimeSpan::FromMilliseconds(1));
    RunFrame();
    // Seat 1 plays for team index 0, whose pile takes the cards in play order, starting with the
    // leader's.
    EXPECT_EQ(Names((*GameData::TeamsDecks())[0]), (std::vector<std::string>{"7E", "1E", "3O", "12E"}));
    EXPECT_EQ(Names(GameData::LastPlayedDeck()), (std::vector<std::string>{"7E", "1E", "3O", "12E"}));
    EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
    EXPECT_FALSE(GameData::HasSungThisTurn());
    EXPECT_EQ(GameData::GamePhase(), 3);
    // The winner is announced again as the leader, then the trick; the winner's turn is awaited.
    EXPECT_EQ(journal.names, (std::vector<std::string>{"ActivePlayerChanged", "TrickWon"}));
    ASSERT_EQ(won.events.size(), 1u);
    EXPECT_EQ(won.events[0].WinnerPlayerId(), 1);
    // The event carries the index of the trick just won, taken before the tracking moves on to 1.
    EXPECT_EQ(won.events[0].TrickIndex(), 0);
    EXPECT_EQ(won.events[0].TrickPoints(), 25);
    std::vector<int> seats;
    for (const auto& card : won.events[0].Cards()) seats.push_back(card.PlayerId());
    EXPECT_EQ(seats, (std::vector<int>{3, 4, 1, 2}));
    EXPECT_EQ(match->Trick().currentTrickIndex, 1);
    EXPECT_TRUE(log.Contains("Play cards. Player: 1"));
    EXPECT_TRUE(match->isWaitingForAction());

    // Gives the table one more frame before its calls are read. The list is compared whole, so a
    // repeated call would fail as well.
    RunFrame();
    EXPECT_EQ(table.calls, std::vector<std::string>{"ClearGameMessages"});
}

TEST_F(CardPlayTest, LastTrickAddsTenAndEndsTheRound) {
    auto match = LocalTable();
    // Without a delay the collection and the scoring run inside AdvanceGamePhase, so the test
    // needs neither the clock nor a frame.
    match->SetTrickEndDelayMs(0);
    LayOut({Cards({"1B"}), Cards({"2B"}), Cards({"3B"}), Cards({"4B"})}, 'O', 70, 1, 1);
    // The 36 other cards have been won already.
    Deck rest = Deck::CreateNewDeck();
    rest.RemoveCards(Cards({"1B", "2B", "3B", "4B"}));
    (*GameData::TeamsDecks())[1] = rest;
    for (int seat = 1; seat <= 4; ++seat) match->ProcessPlayerMove(std::to_string(seat) + "B", seat);
    match->DispatchStateEvents("Setup");
    Journal journal(*match->EventBus());

    match->AdvanceGamePhase();

    // 11 + 10 card points and the 10 of the last trick.
    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{31, 0}));
    EXPECT_TRUE(log.Contains("Round ended - advancing to CountRoundScoresPhase"));
    // The first pair comes from resolving the trick and the second from collecting it, as after
    // any trick; the last two come from the scoring that follows in the same call.
    EXPECT_EQ(journal.names, (std::vector<std::string>{"ActivePlayerChanged", "RoundScoreUpdated", "ActivePlayerChanged",
                                                       "TrickWon", "RoundEnded", "ScoreSummaryUpdated"}));
    // The round was scored and the table waits for the round pause.
    EXPECT_EQ(GameData::MatchScoreSheet(), (std::vector<std::vector<int>>{{0, 70}}));
    EXPECT_TRUE(match->isWaitingForAction());
}

// The cards are in play order from the leader, so card i belongs to seat (leader - 1 + i) % 4 + 1.
// With leader 3 the third card, i = 2, is seat 1's. An unset trump means that the led suit alone
// decides.
struct WinnerCase {
    int leader;
    std::optional<char> trump;
    std::vector<std::string> cards;
    int winner;
    std::string card;
};

TEST_F(CardPlayTest, TrickWinnerFollowsTrumpThenLedSuitThenRank) {
    const std::vector<WinnerCase> cases{
        {3, 'O', {"7E", "1E", "3O", "12E"}, 1, "3O"},
        {2, std::nullopt, {"4C", "1B", "2C", "10C"}, 1, "10C"},  // an off-suit ace takes nothing
        {4, 'E', {"1E", "3E", "12O", "11E"}, 4, "1E"},
        {1, 'C', {"5O", "2C", "4C", "1O"}, 3, "4C"},
        {1, 'O', {"3C", "3C"}, 1, "3C"},  // an equal card never displaces the earlier one
    };
    auto match = LocalTable();
    GameData::GamePhase() = 4;
    for (const auto& c : cases) {
        GameData::PartFire() = c.trump;
        Deck trick = DeckOf(c.cards);
        GameData::PlayedDeck() = trick;
        // The cards passed in do not say who played them. The winning seat is worked out from the
        // tracked leader, so the tracking must be set for each case.
        match->Trick().currentTrickLeader = c.leader;
        match->Trick().currentTrickLeadingSuit = trick[0].CardColor();
        const auto [winner, card] = match->DetermineTrickWinner(trick.GetCards());
        EXPECT_EQ(winner, c.winner) << c.cards[0];
        EXPECT_EQ(card.CardName(), c.card) << c.cards[0];
    }

    try {
        // An empty trick has no winner to return and must throw. The failure line is reached only
        // if it does not, and the catch allows the message to be compared too.
        match->DetermineTrickWinner({});
        ADD_FAILURE() << "no error for an empty trick";
    } catch (const kelvo::platform::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Cannot determine winner with no cards played.");
    }
}

// --- Whose turn --------------------------------------------------------------------------------------------

TEST_F(CardPlayTest, LocalSeatsWaitForTheHumanOrAskTheBot) {
    auto match = LocalTable();
    LayOut({Cards({"1O"}), Cards({"2O"}), Deck(), Deck()}, 'O', 100, 1, 2);
    // Left unset so that the check below shows the phase itself starting the score at {0, 0}.
    GameData::PartScore().reset();

    match->AdvanceGamePhase();
    EXPECT_TRUE(log.Contains("Play cards. Player: 2"));
    // The flag is raised for a bot's turn as well, which stops the loop from asking the same bot
    // again while its decision is pending.
    EXPECT_TRUE(match->isWaitingForAction());
    ASSERT_EQ(bot.AskedDecisions().size(), 1u);
    EXPECT_EQ(bot.AskedDecisions()[0].kind, BotDecision::Kind::Card);
    EXPECT_EQ(bot.AskedDecisions()[0].seat, 2);
    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{0, 0}));

    // The bot's card comes back through the main-thread queue and passes the turn to the human.
    bot.HandBack([](IBotMatch& m) { m.ProcessPlayerMove("2O", 2); });
    RunFrame();
    EXPECT_FALSE(match->IsBotDecisionInFlight());
    EXPECT_EQ(GameData::CurrentPlayer(), 3);

    // Seat 1 is the one human seat of a local table. The turn is moved there by hand, and the
    // count of asked decisions staying at 1 shows that no bot was asked for it.
    GameData::CurrentPlayer() = 1;
    match->SetWaitingForAction(false);
    match->AdvanceGamePhase();
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(bot.AskedDecisions().size(), 1u);
}

TEST_F(CardPlayTest, OnlineHumanSeatWithoutAnActorIsPlayedByTheBot) {
    auto client = FakeRoomsClient::InRoomAs(7, true);
    auto match = OnlineTable(client.get());
    LayOut({Deck(), Cards({"2O"}), Cards({"3O"}), Deck()}, 'O', 100, 1, 2);
    // The assignments are shared state, so they are emptied before the four records of this test
    // are added.
    GameData::PlayerAssignments().clear();
    for (int seat = 1; seat <= 4; ++seat) {
        PlayerAssignment record;
        record.LogicalPlayerId = seat;
        record.IsBot = false;
        // Seat 2 belongs to actor 7, the client itself, so its card is awaited from the human. The
        // other seats are marked as human but have no actor who could play for them.
        if (seat == 2) record.ActorNumber = 7;
        GameData::PlayerAssignments().push_back(record);
    }

    match->AdvanceGamePhase();
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_TRUE(bot.AskedDecisions().empty());

    // The waiting flag is still up from seat 2's turn. AdvanceGamePhase runs the phase all the
    // same; heeding the flag is up to whoever drives the loop.
    GameData::CurrentPlayer() = 3;
    match->AdvanceGamePhase();
    EXPECT_TRUE(log.Contains("No ActorNumber for logical player 3. Treating as bot."));
    ASSERT_EQ(bot.AskedDecisions().size(), 1u);
    EXPECT_EQ(bot.AskedDecisions()[0].seat, 3);
}

TEST_F(CardPlayTest, ClientThatIsNotTheMasterOnlyLogsTheTurn) {
    auto client = FakeRoomsClient::InRoomAs(8, false);
    auto match = OnlineTable(client.get());
    LayOut({Deck(), Cards({"2O"}), Deck(), Deck()}, 'O', 100, 1, 2);
    GameData::PartScore().reset();
    match->PlayCardsPhase();
    EXPECT_TRUE(log.Contains("Play cards. Player: 2"));
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_TRUE(bot.AskedDecisions().empty());
    // The local match filled an unset score with {0, 0}; this client leaves it unset, so it starts
    // no round state of its own beside the master's.
    EXPECT_FALSE(GameData::PartScore());
}

// --- Tracking from a snapshot ------------------------------------------------------------------------------

struct TrackingCase {
    // The first three fields are the snapshot: the cards on the table in play order, the seat to
    // act and the first seat of the deal. Either seat may be unset.
    std::vector<std::string> trick;
    std::optional<int> current;
    std::optional<int> firstPlayer;
    // From here on the fields are what the rebuild must yield.
    int leader;
    std::vector<int> seats;
    int points;
};

TEST_F(CardPlayTest, TrackingIsRebuiltFromTheTableAndTheSeatToAct) {
    // With an unfinished trick the leader sits as many seats before the seat to act as there are
    // cards: 2 - 3 = -1, which wraps to seat 3. With four cards the seat to act is the winner; 3O
    // was the third card, so the leader sits two seats before seat 1, again seat 3. Without a seat
    // to act the deal's first seat is taken, and failing that seat 1.
    const std::vector<TrackingCase> cases{
        {{"7C", "1C", "4B"}, 2, std::nullopt, 3, {3, 4, 1}, 11},        // seat 2 plays next
        {{"7E", "1E", "3O", "12E"}, 1, std::nullopt, 3, {3, 4, 1, 2}, 25},  // complete: seat 1 won it
        {{"10C", "2C"}, std::nullopt, 4, 4, {4, 1}, 2},                 // nobody to act: the first seat led
        {{"10C"}, std::nullopt, std::nullopt, 1, {1}, 2},
    };
    auto match = LocalTable();
    GameData::PartFire() = 'O';
    // The phase stays at 3 for every case, so the finished trick has to be recognised by its four
    // cards and not by the phase.
    GameData::GamePhase() = 3;
    for (const auto& c : cases) {
        GameData::PlayedDeck() = DeckOf(c.trick);
        GameData::CurrentPlayer() = c.current;
        GameData::PartFirstPlayer() = c.firstPlayer;
        log.Clear();
        match->InitializeTrickTrackingFromSnapshot();
        std::vector<int> seats;
        std::vector<std::string> names;
        for (const auto& card : match->Trick().currentTrickCards) {
            seats.push_back(card.PlayerId());
            names.push_back(card.CardId().value_or(""));
        }
        EXPECT_EQ(seats, c.seats) << c.trick[0];
        EXPECT_EQ(names, c.trick);
        EXPECT_EQ(match->Trick().currentTrickLeader, c.leader);
        // The suit is the last character of a card name; the rank before it can take two, as in
        // 10C.
        EXPECT_EQ(match->Trick().currentTrickLeadingSuit, c.trick[0].back());
        EXPECT_EQ(match->Trick().currentTrickPoints, c.points);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kelvo::platform::Format(
                                      "[Late Joiner] Initialized trick tracking: {0} cards, leader={1}, points={2}",
                                      c.trick.size(), c.leader, c.points)});
    }

    // An empty table leaves no cards tracked, and says nothing.
    GameData::PlayedDeck() = Deck();
    log.Clear();
    // The tracking still holds 10C from the last case, so finding it empty afterwards shows that
    // the call clears old cards and does not merely return early.
    match->InitializeTrickTrackingFromSnapshot();
    EXPECT_TRUE(match->Trick().currentTrickCards.empty());
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(CardPlayTest, RebuiltTrickCountsItsPointsOnce) {
    auto match = LocalTable();
    match->SetTrickEndDelayMs(0);
    LayOut({Cards({"5B"}), Cards({"6B"}), Cards({"2B"}), Cards({"4B"})}, 'O', 100, 1, 1);
    GameData::PlayedDeck() = Cards({"7E", "1E", "3O", "12E"});
    GameData::GamePhase() = 4;
    // The rebuild already puts 25 points into the tracking, and resolving the trick works out its
    // points as well. The total must be 25 and not 50. Seat 1, which LayOut made the seat to play,
    // is also the winner with 3O, so the leader comes out as seat 3.
    match->InitializeTrickTrackingFromSnapshot();
    Recorded<Events::TrickWonEvent> won(*match->EventBus());

    match->AdvanceGamePhase();

    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{25, 0}));
    ASSERT_EQ(won.events.size(), 1u);
    EXPECT_EQ(won.events[0].WinnerPlayerId(), 1);
    EXPECT_EQ(won.events[0].TrickPoints(), 25);
    EXPECT_EQ(Names(GameData::LastPlayedDeck()), (std::vector<std::string>{"7E", "1E", "3O", "12E"}));
}

// --- Console path ------------------------------------------------------------------------------------------

TEST_F(CardPlayTest, ConsoleInputIsUpperCasedOrHandsTheTurnToTheBot) {
    auto match = LocalTable();
    LayOut({Cards({"1O", "2O"}), Cards({"3C"}), Deck(), Deck()}, 'O', 100, 1, 1);

    match->ProcessUserInput("1o");  // not waiting: nothing
    EXPECT_EQ(HandOf(1).Count(), 2u);
    // The input is logged as typed, before its case is raised, and even when it is then ignored.
    EXPECT_TRUE(log.Contains("Input entered: 1o"));

    // Raises the waiting flag, without which ProcessUserInput plays nothing; ProcessPlayerMove has
    // no such condition.
    match->PlayerInputCard();
    EXPECT_TRUE(match->isWaitingForAction());
    match->ProcessUserInput("1o");
    EXPECT_EQ(Names(HandOf(1)), std::vector<std::string>{"2O"});
    EXPECT_EQ(GameData::CurrentPlayer(), 2);

    GameData::CurrentPlayer() = 1;
    // The trick is held twice, as the deck on the table and as the tracked cards, so both must be
    // emptied to give seat 1 a fresh lead.
    GameData::PlayedDeck() = Deck();
    match->Trick().currentTrickCards.clear();
    match->SetWaitingForAction(true);
    // This input names no card: it has the bot decide for the human's own seat, so the request is
    // for seat 1.
    match->ProcessUserInput("a");
    ASSERT_EQ(bot.AskedDecisions().size(), 1u);
    EXPECT_EQ(bot.AskedDecisions()[0].seat, 1);
}

}  // namespace
}  // namespace kelvo_game_logic::testing
