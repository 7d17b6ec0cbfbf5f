// Common ground of the tests of a new match, the deal, the bidding and the trump choice: a controller whose
// own steps run up to card play (which it only counts), a bot front that also records the deal hooks, a
// journal of the gameplay events in publication order, and a driver that plays the frames of the host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/match_fixture.h"
#include "platform/core/random.h"

namespace kelvo_game_logic::testing {

class DealMatch : public NetworkKelvo {
public:
    using NetworkKelvo::NetworkKelvo;

    // Card play is not under test here: reaching it is.
    void PlayCardsPhase() override { ++playCardsCalls; }
    int playCardsCalls = 0;

    using NetworkKelvo::EventQueue;
};

class DealBotFront : public ScriptedBotFront {
public:
    void ClearEngagementBuffer() override { hooks.push_back("ClearEngagementBuffer"); }
    void InitializeBotData(const std::vector<Deck>& playerDecks) override {
        hooks.push_back("InitializeBotData phase=" + std::to_string(GameData::GamePhase().value_or(-1)));
        initializedHands = playerDecks;
    }
    std::vector<std::string> hooks;
    std::vector<Deck> initializedHands;
};

// One line per published event, in order: "<kind> <details> #<event id>@<state sequence>".
class EventJournal {
public:
    explicit EventJournal(Events::IGameEventBus& bus) {
        Add<Events::MatchStartedEvent>(bus, [](const auto&) { return std::string("MatchStarted"); });
        Add<Events::RoundStartedEvent>(bus, [](const auto& e) {
            return "RoundStarted part=" + std::to_string(e.PartNumber()) + " first=" + std::to_string(e.PartFirstPlayer());
        });
        Add<Events::CardsDealtEvent>(bus, [](const auto& e) { return "CardsDealt move=" + std::to_string(e.MoveId()); });
        Add<Events::ActivePlayerChangedEvent>(bus, [](const auto& e) {
            return "ActivePlayerChanged " + std::to_string(e.PlayerId()) + " " + e.Reason();
        });
        Add<Events::EngagementDeclaredEvent>(bus, [](const auto& e) {
            return "EngagementDeclared " + std::to_string(e.PlayerId()) + " '" + e.Decision() +
                   "' high=" + std::to_string(e.CurrentHighestBid()) + " order=" +
                   std::to_string(e.BiddingOrderIndex()) + " move=" + std::to_string(e.MoveId());
        });
        Add<Events::EngagementResolvedEvent>(bus, [](const auto& e) {
            std::string trail;
            for (const auto& entry : e.Trail()) trail += " " + std::to_string(entry.PlayerId()) + ":" + entry.Decision();
            return "EngagementResolved " + std::to_string(e.EngagedPlayerId()) + " " + std::to_string(e.PartValue()) +
                   " [" + (trail.empty() ? trail : trail.substr(1)) + "]";
        });
        Add<Events::TrumpChosenEvent>(bus, [](const auto& e) {
            return "TrumpChosen " + std::to_string(e.PlayerId()) + " " +
                   std::string(1, static_cast<char>(e.TrumpColor())) + " move=" + std::to_string(e.MoveId());
        });
    }
    ~EventJournal() {
        for (auto& subscription : subscriptions_) subscription->Dispose();
    }
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;

    // The lines without their ids, for tests that only care about the order and the content.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const std::string& line : lines) kinds.push_back(line.substr(0, line.rfind(" #")));
        return kinds;
    }
    // The lines that start with the prefix, without their ids.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> kept;
        for (const std::string& line : Kinds()) {
            if (line.rfind(prefix, 0) == 0) kept.push_back(line);
        }
        return kept;
    }
    void Clear() { lines.clear(); }

    std::vector<std::string> lines;

private:
    template <class TEvent, class Describe>
    void Add(Events::IGameEventBus& bus, Describe describe) {
        subscriptions_.push_back(bus.Subscribe<TEvent>([this, describe](TEvent e) {
            lines.push_back(describe(e) + " #" + std::to_string(e.EventId()) + "@" + std::to_string(e.StateSequence()));
        }));
    }

    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions_;
};

class DealTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        BotFrontLocator::SetCurrent(&dealBot);
        kelvo::platform::RandomSeeds::SetFixed(20240611);
    }
    void TearDown() override {
        journal.reset();
        match.reset();
        rooms.reset();
        MatchTest::TearDown();
    }

    // A local table with the given number of human seats (the rest are bots) and the fake table.
    void StartLocal(int humans, std::optional<int> firstSeatBefore = std::nullopt) {
        journal.reset();  // its subscriptions go before the bus they were made on
        match = std::make_unique<DealMatch>(true, humans, &table, nullptr);
        journal = std::make_unique<EventJournal>(*match->EventBus());
        GameData::PartFirstPlayer() = firstSeatBefore;
        match->StartGameHosted();
    }

    // An online controller whose rooms client sits in a room as the given actor, master or not. The client
    // outlives the controller (the fixture drops the controller first).
    void StartOnline(int actorNumber, bool isMaster) {
        journal.reset();
        match.reset();
        rooms = kelvo::platform::testing::FakeRoomsClient::InRoomAs(actorNumber, isMaster);
        kelvo::platform::RoomsClientLocator::SetCurrent(rooms.get());
        match = std::make_unique<DealMatch>(false, 0, &table, nullptr);
    }

    // The host's frames: the queue drains, and the loop advances while nobody is awaited.
    void Drive() {
        for (int frame = 0; frame < 64; ++frame) {
            RunFrame();
            if (match->isWaitingForAction()) return;
            match->AdvanceGamePhase();
        }
        ADD_FAILURE() << "the match never waited for anyone";
    }

    // A bid of the seat whose turn it is, as the table hands it in, then the frames that follow.
    void Bid(int seat, const std::string& move) {
        ASSERT_EQ(GameData::CurrentPlayer(), seat) << "bid " << move;
        ASSERT_TRUE(match->isWaitingForAction()) << "bid " << move;
        match->ProcessEngagementMove(seat, move);
        Drive();
    }

    // Every ace moves into the seat's hand (swapped against its other cards); no other seat keeps one.
    static void GiveAllAcesTo(int seat) {
        auto& hands = *GameData::PlayerDecks();
        std::vector<Card> mine = hands[static_cast<size_t>(seat - 1)].GetCards();
        for (size_t other = 0; other < hands.size(); ++other) {
            if (static_cast<int>(other) == seat - 1) continue;
            std::vector<Card> theirs = hands[other].GetCards();
            for (Card& card : theirs) {
                if (card.CardValue() != 1) continue;
                auto plain = std::find_if(mine.begin(), mine.end(), [](const Card& c) { return c.CardValue() != 1; });
                std::swap(card, *plain);
            }
            hands[other].Clear();
            hands[other].AddCards(theirs);
        }
        hands[static_cast<size_t>(seat - 1)].Clear();
        hands[static_cast<size_t>(seat - 1)].AddCards(mine);
    }

    static std::vector<std::string> Buys(int from, int to = 210) {
        std::vector<std::string> offers;
        for (int amount = from; amount <= to; amount += 10) offers.push_back("Buy " + std::to_string(amount));
        return offers;
    }
    static std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
    static const std::vector<std::string>& Pushes() {
        static const std::vector<std::string> pushes{"+10", "+20", "+30"};
        return pushes;
    }

    FakeGameManager table;
    DealBotFront dealBot;
    std::unique_ptr<kelvo::platform::testing::FakeRoomsClient> rooms;
    std::unique_ptr<DealMatch> match;
    std::unique_ptr<EventJournal> journal;
};

}  // namespace kelvo_game_logic::testing
