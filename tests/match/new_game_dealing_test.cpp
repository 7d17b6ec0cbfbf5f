// A new match and its deals: the first seat, the saved seating, the deal in packets of five, gathering the
// cards back, the pending-player pause, and the events and table calls of a new deal in their order.
#include <gtest/gtest.h>

#include <set>

#include "game_model/room_seating_logic.h"
#include "match/deal_fixture.h"
#include "telemetry/game_stack.h"
#include "telemetry/game_stack_header.h"
#include "platform/core/errors.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::RoomValue;
using kelvo::platform::testing::FakeRoomsClient;

class NewGameDealingTest : public DealTest {
protected:
    static std::vector<std::string> Names(const Deck& deck) {
        std::vector<std::string> names;
        for (const Card& card : deck) names.push_back(card.CardName());
        return names;
    }

    static std::vector<Card> Take(std::vector<Card>& cards, size_t count) {
        std::vector<Card> taken(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(count));
        cards.erase(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(count));
        return taken;
    }

    static Deck DeckOf(const std::vector<Card>& cards) {
        Deck deck;
        deck.AddCards(cards);
        return deck;
    }

    // Every card of the game exactly once among the hands.
    static void ExpectTheFortyCardsDealt() {
        ASSERT_TRUE(GameData::PlayerDecks());
        std::multiset<std::string> dealt;
        for (const Deck& hand : *GameData::PlayerDecks()) {
            EXPECT_EQ(hand.Count(), 10u);
            for (const Card& card : hand) dealt.insert(card.CardName());
        }
        const std::vector<std::string> all = Names(Deck::CreateNewDeck());
        EXPECT_EQ(dealt, std::multiset<std::string>(all.begin(), all.end()));
    }
};

TEST_F(NewGameDealingTest, FreshTableDrawsTheFirstSeatDealsAndAsksTheFollowingSeatToBid) {
    match = std::make_unique<DealMatch>(true, 4, &table, nullptr);
    journal = std::make_unique<EventJournal>(*match->EventBus());
    Recorded<Events::CardsDealtEvent> dealt(*match->EventBus());
    Recorded<Events::MatchStartedEvent> started(*match->EventBus());
    const kelvo::platform::Guid constructionSession = match->CurrentSessionId();

    match->StartGameHosted();

    // The draw named the match's first seat; the deal began one seat later, which now bids first.
    ASSERT_EQ(journal->lines.size(), 5u);
    const std::string drawnLine = journal->Kinds()[0];
    ASSERT_EQ(drawnLine.rfind("ActivePlayerChanged ", 0), 0u) << drawnLine;
    const int drawn = std::stoi(drawnLine.substr(std::string("ActivePlayerChanged ").size(), 1));
    ASSERT_GE(drawn, 1);
    ASSERT_LE(drawn, 4);
    const int first = drawn % 4 + 1;
    EXPECT_EQ(GameData::PartFirstPlayer(), first);
    EXPECT_EQ(GameData::CurrentPlayer(), first);

    // Id 1 went to the seating of the constructor. The deal's own events carry the deal's snapshot.
    EXPECT_EQ(journal->lines, (std::vector<std::string>{
                                  "ActivePlayerChanged " + std::to_string(drawn) + " NewGameStart #2@1",
                                  "MatchStarted #3@1",
                                  "CardsDealt move=1 #4@2",
                                  "ActivePlayerChanged " + std::to_string(first) + " Phase2Reset #5@2",
                                  "RoundStarted part=1 first=" + std::to_string(first) + " #6@2",
                              }));

    // A new session for the new match, in the event and in the history.
    ASSERT_EQ(started.events.size(), 1u);
    EXPECT_NE(match->CurrentSessionId(), constructionSession);
    EXPECT_EQ(started.events[0].SessionId(), match->CurrentSessionId());
    EXPECT_EQ(match->History()->Header().GameId(), match->CurrentSessionId());

    // Ten cards each, every card once, each hand in suit order O, C, E, B and by rank within a suit.
    ExpectTheFortyCardsDealt();
    for (const Deck& hand : *GameData::PlayerDecks()) {
        for (size_t i = 1; i < hand.Count(); ++i) {
            const int before = Card::SuitIndex(hand[i - 1].CardColor());
            const int after = Card::SuitIndex(hand[i].CardColor());
            EXPECT_TRUE(before < after || (before == after && hand[i - 1].CompareTo(hand[i]) < 0))
                << Names(hand)[i - 1] << " before " << Names(hand)[i];
        }
    }
    EXPECT_FALSE(GameData::FullCardDeck());
    EXPECT_FALSE(GameData::TeamsDecks());
    EXPECT_EQ(GameData::GamePhase(), 2);
    EXPECT_EQ(GameData::PlayerEngagement(), std::vector<std::optional<std::string>>(4));
    EXPECT_FALSE(GameData::PartFire());
    EXPECT_FALSE(GameData::PartValue());
    EXPECT_FALSE(GameData::PartScore());

    // The event carries the hands as dealt and the snapshot taken before the deal's publication.
    ASSERT_EQ(dealt.events.size(), 1u);
    ASSERT_EQ(dealt.events[0].Hands().size(), 4u);
    for (size_t seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(dealt.events[0].Hands()[seat].PlayerId(), static_cast<int>(seat + 1));
        EXPECT_EQ(dealt.events[0].Hands()[seat].CardIds(), Names((*GameData::PlayerDecks())[seat]));
    }
    EXPECT_EQ(GameData::ExtractStateSequence(dealt.events[0].SerializedGameData()), 1);

    // The seating of the first deal is kept for the resume rules.
    EXPECT_EQ(GameData::OriginalPlayerAssignments().size(), 4u);
    EXPECT_EQ(CountLines("[StartNewRound] Snapshotted 4 original assignments for resume validation"), 1);

    // The bots forget the last bidding before the deal and learn the hands once dealt.
    EXPECT_EQ(dealBot.hooks, (std::vector<std::string>{"ClearEngagementBuffer", "InitializeBotData phase=2"}));
    EXPECT_EQ(dealBot.initializedHands, *GameData::PlayerDecks());

    // The first bidder is a human: the match waits for the bid.
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_TRUE(dealBot.AskedDecisions().empty());
    EXPECT_EQ(CountLines("InitializeNewGame complete - advancing to StartNewRound"), 1);
    EXPECT_EQ(CountLines("StartNewRound complete - advancing to EngagementPhase"), 1);

    // The table hears of the new deal at the next frame, after the whole chain.
    EXPECT_TRUE(table.calls.empty());
    RunFrame();
    EXPECT_EQ(table.calls, (std::vector<std::string>{"ResetIndicatorsForNewPart", "ClearGameMessages"}));
}

TEST_F(NewGameDealingTest, FirstSeatKeptFromThePreviousMatchIsNotDrawnAgain) {
    struct Case {
        int kept;
        int dealFirst;
    };
    for (const Case& c : {Case{2, 3}, Case{4, 1}}) {
        SCOPED_TRACE(c.kept);
        GameData::ResetContext();
        StartLocal(4, c.kept);
        EXPECT_EQ(journal->Starting("ActivePlayerChanged"),
                  (std::vector<std::string>{"ActivePlayerChanged " + std::to_string(c.kept) + " NewGameStart",
                                            "ActivePlayerChanged " + std::to_string(c.dealFirst) + " Phase2Reset"}));
        EXPECT_EQ(GameData::PartFirstPlayer(), c.dealFirst);
        EXPECT_EQ(GameData::CurrentPlayer(), c.dealFirst);
    }
}

TEST_F(NewGameDealingTest, PacketsOfFiveGoRoundTwiceFromTheSeatAfterTheFirstSeat) {
    auto local = LocalMatch();
    GameData::GamePhase() = 1;
    GameData::PartFirstPlayer() = 2;
    GameData::FullCardDeck() = Deck::CreateNewDeck();  // O 1..12, C 1..12, E 1..12, B 1..12

    local->DistributeCards();

    // Packets to seats 3, 4, 1, 2, then again 3, 4, 1, 2; each hand sorted weakest first within a suit.
    const auto& hands = *GameData::PlayerDecks();
    EXPECT_EQ(Names(hands[2]), (std::vector<std::string>{"2O", "4O", "5O", "3O", "1O", "2E", "4E", "5E", "3E", "1E"}));
    EXPECT_EQ(Names(hands[3]),
              (std::vector<std::string>{"6O", "7O", "10O", "11O", "12O", "6E", "7E", "10E", "11E", "12E"}));
    EXPECT_EQ(Names(hands[0]), (std::vector<std::string>{"2C", "4C", "5C", "3C", "1C", "2B", "4B", "5B", "3B", "1B"}));
    EXPECT_EQ(Names(hands[1]),
              (std::vector<std::string>{"6C", "7C", "10C", "11C", "12C", "6B", "7B", "10B", "11B", "12B"}));
    EXPECT_FALSE(GameData::FullCardDeck());
    EXPECT_EQ(GameData::PartFirstPlayer(), 2);  // the rotation belongs to the new deal, not to the deal itself
}

TEST_F(NewGameDealingTest, DealWithoutAFirstSeatRaises) {
    auto local = LocalMatch();
    GameData::FullCardDeck() = Deck::CreateNewDeck();
    try {
        local->DistributeCards();
        FAIL() << "no error";
    } catch (const kelvo::platform::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "PartFirstPlayer must have a valid value.");
    }
}

TEST_F(NewGameDealingTest, GatheringReturnsEveryCardWhereverItLies) {
    auto local = LocalMatch();
    struct Case {
        const char* name;
        size_t inDeck;  // 0: no deck at all
        size_t pile0, pile1, trick;
    };
    for (const Case& c : {Case{"after a round", 0, 22, 18, 0}, Case{"mid-trick, deck partly full", 8, 10, 6, 3},
                          Case{"hands only", 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<Card> cards = Deck::CreateNewDeck().GetCards();
        GameData::FullCardDeck() = c.inDeck ? std::optional<Deck>(DeckOf(Take(cards, c.inDeck))) : std::nullopt;
        GameData::TeamsDecks() = std::vector<Deck>{DeckOf(Take(cards, c.pile0)), DeckOf(Take(cards, c.pile1))};
        GameData::PlayedDeck() = DeckOf(Take(cards, c.trick));
        std::vector<Deck> hands(4);
        for (size_t i = 0; !cards.empty(); i = (i + 1) % 4) hands[i].AddCards(Take(cards, 1));
        GameData::PlayerDecks() = hands;
        GameData::LastPlayedDeck() = DeckOf({Card(1, 'O')});
        GameData::PartFire() = 'B';
        GameData::PartValue() = 100;
        GameData::PartScore() = std::vector<int>{60, 70};

        local->CollectCards();

        ASSERT_TRUE(GameData::FullCardDeck());
        const std::vector<std::string> gathered = Names(*GameData::FullCardDeck());
        const std::vector<std::string> all = Names(Deck::CreateNewDeck());
        EXPECT_EQ(std::multiset<std::string>(gathered.begin(), gathered.end()),
                  std::multiset<std::string>(all.begin(), all.end()));
        // The trick gave its cards up: left there they would be in play twice at the next deal.
        EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
        EXPECT_FALSE(GameData::PlayerDecks());
        EXPECT_FALSE(GameData::TeamsDecks());
        EXPECT_EQ(GameData::LastPlayedDeck().Count(), 0u);
        EXPECT_FALSE(GameData::PartFire());
        EXPECT_FALSE(GameData::PartValue());
        EXPECT_FALSE(GameData::PartScore());
    }
}

TEST_F(NewGameDealingTest, IncompleteDeckIsGatheredBeforeTheShuffle) {
    match = std::make_unique<DealMatch>(true, 4, &table, nullptr);
    std::vector<Card> cards = Deck::CreateNewDeck().GetCards();
    GameData::FullCardDeck() = DeckOf(Take(cards, 36));
    GameData::PlayedDeck() = DeckOf(cards);  // a trick left on the table
    GameData::PartFirstPlayer() = 1;
    GameData::GamePhase() = 1;

    match->AdvanceGamePhase();

    ExpectTheFortyCardsDealt();
    EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
    EXPECT_EQ(GameData::PartFirstPlayer(), 2);
}

TEST_F(NewGameDealingTest, PendingPlayerPausesTheMasterBeforeTheDeal) {
    StartOnline(1, true);
    auto seats = RoomSeatingLogic::CreateDefaultBots();
    seats[0].IsBot = false;
    seats[0].ActorNumber = 1;
    seats[2].PendingActorNumber = 7;
    GameData::PlayerAssignments() = seats;
    GameData::FullCardDeck() = Deck::CreateNewDeck();
    GameData::PartFirstPlayer() = 3;
    GameData::GamePhase() = 1;
    match->SetLocalPauseState(false);

    match->StartNewRound();

    EXPECT_EQ(CountLines("[StartNewRound] Pending players exist - pausing game before new deal"), 1);
    EXPECT_TRUE(match->IsGamePaused());
    EXPECT_EQ(GameData::GamePhase(), 1);
    EXPECT_FALSE(GameData::PlayerDecks());
    EXPECT_EQ(GameData::FullCardDeck(), Deck::CreateNewDeck());
    EXPECT_EQ(GameData::PartFirstPlayer(), 3);
    EXPECT_TRUE(dealBot.hooks.empty());
    // The seating of the match's start was taken all the same.
    EXPECT_EQ(GameData::OriginalPlayerAssignments().size(), 4u);
}

TEST_F(NewGameDealingTest, OnlineDealTellsTheOtherClientsBeforeAndSendsTheBotDataAfterItsPublication) {
    StartOnline(1, true);
    GameData::PlayerAssignments() = RoomSeatingLogic::CreateDefaultBots();
    GameData::FullCardDeck() = Deck::CreateNewDeck();
    GameData::PartFirstPlayer() = 1;
    GameData::GamePhase() = 1;

    match->StartNewRound();  // still paused: the chain stops after the deal

    std::vector<std::string> roomJournal;
    for (const std::string& line : rooms->journal) {
        if (line != "RaiseEvent 19") roomJournal.push_back(line);  // the gameplay events themselves
    }
    EXPECT_EQ(roomJournal, (std::vector<std::string>{"RaiseEvent 18", "RaiseEvent 17", "SetCustomProperties",
                                                     "RaiseEvent 6", "RaiseEvent 6"}));
    ExpectTheFortyCardsDealt();
    EXPECT_EQ(GameData::CurrentPlayer(), 2);
}

TEST_F(NewGameDealingTest, ClientThatIsNotTheMasterStartsNoMatch) {
    StartOnline(2, false);
    const int64_t sequence = GameData::StateSequence();

    match->InitializeNewGame();

    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(GameData::GamePhase(), 0);
    EXPECT_FALSE(GameData::FullCardDeck());
    EXPECT_FALSE(GameData::PartFirstPlayer());
    EXPECT_EQ(GameData::StateSequence(), sequence);
}

TEST_F(NewGameDealingTest, FinishedDealIsCountedAndPublished) {
    auto local = LocalMatch();
    GameData::CurrentDealNumber() = 4;
    const int64_t sequence = GameData::StateSequence();

    local->OnDealCompleted();

    EXPECT_EQ(GameData::CurrentDealNumber(), 5);
    EXPECT_EQ(CountLines("[OnDealCompleted] Deal #5 completed"), 1);
    EXPECT_EQ(GameData::StateSequence(), sequence + 1);
    EXPECT_EQ(CountLines("PublishStateChange from OnDealCompleted (StateSequence=" + std::to_string(sequence + 1) + ")"),
              1);
}

}  // namespace
}  // namespace kelvo_game_logic::testing
