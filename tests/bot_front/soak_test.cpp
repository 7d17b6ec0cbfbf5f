// A soak of the bots: a few hundred seeded deals played by four bots at a small search budget, with the
// invariants checked after every move: the 40 cards are all there once, every card and bid was legal when
// the bot was asked, and the scores add up as the rules say.
#include <gtest/gtest.h>

#include <set>

#include "bot_front_fixture.h"
#include "game_model/events/gameplay_events.h"

namespace kelvo_bot_front_tests {
namespace {

namespace Events = kelvo_game_logic::Infrastructure::Events;

// The real bot front, noting what the match offered each time a bot was asked.
class CheckingFront final : public ForwardingFront {
public:
    void PlayCard(kelvo_game_logic::BotDecision decision) override {
        legalCards = NetworkKelvo::PossibleMoves().GetCards();
        bots().PlayCard(std::move(decision));
    }
    void DecideEngagement(kelvo_game_logic::BotDecision decision) override {
        offeredBids = NetworkKelvo::PossibleEngagementMoves();
        bots().DecideEngagement(std::move(decision));
    }

    std::vector<Card> legalCards;
    std::vector<std::string> offeredBids;
};

int PointsOf(const Deck& cards) {
    int points = 0;
    for (const Card& card : cards) points += Card::PointsOf(card.CardValue());
    return points;
}

class SoakTest : public BotFrontTest {
protected:
    void TearDown() override {
        for (auto& handle : handles) handle->Dispose();
        BotFrontTest::TearDown();
    }

    // Every card of the deck is in exactly one place: a hand, the trick, a team's pile or the deck.
    void CheckCardsConserved(const char* when) {
        std::multiset<std::string> seen;
        const auto add = [&seen](const Deck& deck) {
            for (const Card& card : deck) seen.insert(card.CardName());
        };
        if (const auto& hands = GameData::PlayerDecks()) {
            for (const Deck& hand : *hands) add(hand);
        }
        add(GameData::PlayedDeck());
        if (const auto& piles = GameData::TeamsDecks()) {
            for (const Deck& pile : *piles) add(pile);
        }
        if (const auto& deck = GameData::FullCardDeck()) add(*deck);
        const std::set<std::string> distinct(seen.begin(), seen.end());
        if (seen.size() != 40 || distinct.size() != 40) {
            ADD_FAILURE() << "after " << when << ": " << seen.size() << " cards, " << distinct.size() << " distinct";
        }
    }

    // A team's points: its pile, the last trick's 10 once the deal is over, and what it sang.
    void CheckTrickScores(int lastWinner) {
        const auto& piles = GameData::TeamsDecks();
        const auto& score = GameData::PartScore();
        ASSERT_TRUE(piles && score && score->size() >= 2);
        const bool over = (*piles)[0].Count() + (*piles)[1].Count() == 40;
        for (std::size_t team = 0; team < 2; ++team) {
            int expected = PointsOf((*piles)[team]) + sung[team];
            if (over && static_cast<std::size_t>((lastWinner - 1) % 2) == team) expected += 10;
            if ((*score)[team] != expected) {
                ADD_FAILURE() << "team " << team << " has " << (*score)[team] << " points, the rules give " << expected;
            }
        }
        if (GameData::TotalSungPoints() > NetworkKelvo::GetMaxSingingPoints(GameData::PartValue().value_or(0))) {
            ADD_FAILURE() << "sang " << GameData::TotalSungPoints() << " under a contract of "
                          << GameData::PartValue().value_or(0);
        }
    }

    // The deal's score goes whole to one side: the contract to its team when its points reach it, else to the
    // defenders.
    void CheckRoundScore() {
        const auto& sheet = GameData::MatchScoreSheet();
        ASSERT_TRUE(sheet && !sheet->empty());
        const std::vector<int>& row = sheet->back();
        const int contract = GameData::PartValue().value_or(0);
        const std::size_t engaged = static_cast<std::size_t>((GameData::EngagedPlayer().value_or(1) - 1) % 2);
        const bool made = (*GameData::PartScore())[engaged] >= contract;
        EXPECT_EQ(row[engaged], made ? contract : 0);
        EXPECT_EQ(row[1 - engaged], made ? 0 : contract);
        ++rounds;
    }

    template <class TEvent, class Handler>
    void On(Events::IGameEventBus& bus, Handler handler) {
        handles.push_back(bus.Subscribe<TEvent>([handler](TEvent e) { handler(e); }));
    }

    void Watch(Events::IGameEventBus& bus) {
        On<Events::CardsDealtEvent>(bus, [this](const auto&) {
            sung = {0, 0};
            CheckCardsConserved("the deal");
        });
        On<Events::EngagementDeclaredEvent>(bus, [this](const Events::EngagementDeclaredEvent& e) {
            const auto& offered = front.offeredBids;
            EXPECT_NE(std::find(offered.begin(), offered.end(), e.Decision()), offered.end()) << e.Decision();
            ++moves;
        });
        On<Events::TrumpChosenEvent>(bus, [this](const Events::TrumpChosenEvent& e) {
            EXPECT_NE(std::string("OCEB").find(static_cast<char>(e.TrumpColor())), std::string::npos);
            ++moves;
        });
        On<Events::SingDeclaredEvent>(bus, [this](const Events::SingDeclaredEvent& e) {
            sung[static_cast<std::size_t>((e.PlayerId() - 1) % 2)] += e.PointsAwarded();
            ++sings;
        });
        On<Events::CardPlayedEvent>(bus, [this](const Events::CardPlayedEvent& e) {
            const Card played = Card::Deserialize(e.CardId().value_or(""));
            const auto& legal = front.legalCards;
            EXPECT_NE(std::find(legal.begin(), legal.end(), played), legal.end()) << played.CardName();
            CheckCardsConserved("a card");
            ++moves;
        });
        On<Events::TrickWonEvent>(bus, [this](const Events::TrickWonEvent& e) {
            CheckCardsConserved("a trick");
            CheckTrickScores(e.WinnerPlayerId());
        });
        On<Events::ScoreSummaryUpdatedEvent>(bus, [this](const auto&) { CheckRoundScore(); });
    }

    CheckingFront front;
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> handles;
    std::array<int, 2> sung{0, 0};
    int rounds = 0;
    int moves = 0;
    int sings = 0;
};

TEST_F(SoakTest, FourBotsPlayAFewHundredDealsWithinTheRules) {
    constexpr int kRounds = 300;
    KelvoBot::ApplyPerformanceSettings(2, 20);
    kelvo_game_logic::BotFrontLocator::SetCurrent(&front);
    StartLocal(0);
    Watch(*match->EventBus());

    int matches = 0;
    while (rounds < kRounds && !HasFailure()) {
        ASSERT_TRUE(RunUntil([this] { return GameData::GamePhase() == 6 || rounds >= kRounds; }, false));
        if (GameData::GamePhase() == 6) {
            ++matches;
            match->HandleMatchEndComplete();
        }
    }
    EXPECT_GE(rounds, kRounds);
    EXPECT_GE(matches, 10);
    EXPECT_GT(sings, 0);
    EXPECT_EQ(CountLog("Invalid move"), 0);
    EXPECT_EQ(CountLog("[KelvoBot]", kelvo::platform::LogType::Error), 0);
    RecordProperty("moves", moves);
}

}  // namespace
}  // namespace kelvo_bot_front_tests
