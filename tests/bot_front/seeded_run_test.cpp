// A seeded run is reproducible from the start of a process: the first deal a fresh process plays with a
// seed is the deal that the same seed gives when it is played again later in the process (same first seat,
// hands, bids, trump, singing and cards). Each test case runs in a process of its own, so the first run here
// is the process's first deal.
#include <gtest/gtest.h>

#include <string>

#include "bot_front_fixture.h"
#include "game_model/events/gameplay_events.h"

namespace kelvo_bot_front_tests {
namespace {

namespace Events = kelvo_game_logic::Infrastructure::Events;

class SeededRunTest : public BotFrontTest {
protected:
    void TearDown() override {
        Unwatch();
        BotFrontTest::TearDown();
    }

    void Unwatch() {
        for (auto& handle : handles) handle->Dispose();
        handles.clear();
    }

    template <class TEvent, class Handler>
    void On(Handler handler) {
        handles.push_back(match->EventBus()->Subscribe<TEvent>([handler](TEvent e) { handler(e); }));
    }

    // Four bots play the first deal of a fresh table; the deal as text, from the first seat to the score.
    std::string PlayOneDeal() {
        std::string deal;
        bool over = false;
        StartLocal(0);
        On<Events::CardsDealtEvent>([&deal](const auto&) {
            deal += "first " + std::to_string(GameData::PartFirstPlayer().value_or(0)) + "\n";
            for (const Deck& hand : GameData::PlayerDecks().value()) {
                for (const Card& card : hand) deal += card.CardName() + " ";
                deal += "\n";
            }
        });
        On<Events::EngagementDeclaredEvent>([&deal](const Events::EngagementDeclaredEvent& e) {
            deal += "bid " + std::to_string(e.PlayerId()) + " " + e.Decision() + "\n";
        });
        On<Events::TrumpChosenEvent>([&deal](const Events::TrumpChosenEvent& e) {
            deal += std::string("trump ") + static_cast<char>(e.TrumpColor()) + "\n";
        });
        On<Events::SingDeclaredEvent>([&deal](const Events::SingDeclaredEvent& e) {
            deal += "sing " + std::to_string(e.PlayerId()) + " " + std::to_string(e.PointsAwarded()) + "\n";
        });
        On<Events::CardPlayedEvent>([&deal](const Events::CardPlayedEvent& e) {
            deal += "card " + std::to_string(e.PlayerId()) + " " + e.CardId().value_or("") + "\n";
        });
        On<Events::ScoreSummaryUpdatedEvent>([&deal, &over](const auto&) {
            const auto& score = GameData::PartScore();
            deal += "score " + std::to_string((*score)[0]) + " " + std::to_string((*score)[1]) + "\n";
            over = true;
        });
        EXPECT_TRUE(RunUntil([&over] { return over; }, false));
        Unwatch();
        feed.Dispose();
        match.reset();
        return deal;
    }

    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> handles;
};

TEST_F(SeededRunTest, TheSameSeedGivesTheSameWholeDealFirstAndSecondInAProcess) {
    const std::string first = PlayOneDeal();
    ResetProcessState(kSeed);
    const std::string second = PlayOneDeal();
    EXPECT_NE(first.find("card "), std::string::npos);
    EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace kelvo_bot_front_tests
