// The table's feed of the bots' information set: which constraint each declared bid adds, the sung pair
// taken from the other seats, one subscription per bus, and no error raised into the publisher.
#include <gtest/gtest.h>

#include "bot_front_fixture.h"
#include "game_model/events/game_event_bus.h"

namespace kelvo_bot_front_tests {
namespace {

namespace Events = kelvo_game_logic::Infrastructure::Events;

Events::EngagementDeclaredEvent Bid(int64_t eventId, int seat, const std::string& decision) {
    return Events::EngagementDeclaredEvent(eventId, 1, eventId, seat, decision, 0, 1, "", true, "Bot");
}

Events::SingDeclaredEvent Sing(int seat, char16_t suit) {
    return Events::SingDeclaredEvent(9, 1, 9, seat, suit, 20, 20, "", true, "Bot");
}

class BotInformationSetSubscriptionsTest : public BotFrontTest {
protected:
    void SetUp() override {
        BotFrontTest::SetUp();
        const Deck all = Deck::CreateNewDeck();
        std::vector<Deck> hands(4);
        for (std::size_t i = 0; i < all.Count(); ++i) hands[i / 10].AddCard(all[i]);  // seat 3 holds the E
        KelvoBot::InitializeBotData(hands);
        subscriptions.Subscribe(&bus);
    }
    void TearDown() override {
        subscriptions.Dispose();
        BotFrontTest::TearDown();
    }

    static std::string Constraints() { return KelvoBot::GetInformationSetManager().Constraints().Serialize(); }

    Events::GameEventBus bus;
    kelvo_ai::BotInformationSetSubscriptions subscriptions;
};

TEST_F(BotInformationSetSubscriptionsTest, EachDeclaredBidAddsItsConstraint) {
    struct Case {
        std::string decision;
        std::vector<std::vector<std::string>> history;  // the match's bidding history when the event arrives
        std::string constraints;
    };
    const std::vector<Case> cases{
        {"As", {{}, {"As"}, {}, {}}, "P2:0:5"},
        {"as", {}, "P2:0:5"},
        {"Buy 100", {{}, {"Buy 100"}, {}, {}}, "P2:2:5"},
        {"+10", {}, "P2:2:5"},
        {"Pass", {}, "P2:1:5"},                     // no history at all: the seat's first pass
        {"PASS", {{}, {}, {}, {}}, "P2:1:5"},       // an empty list for the seat: its first pass
        {"Pass", {{}, {"Buy 80", "Pass"}, {}, {}}, ""},  // a later pass tells nothing
        // Where the match runs, the history already holds the pass being handled.
        {"Pass", {{}, {"Pass"}, {}, {}}, "P2:1:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decision);
        KelvoBot::GetInformationSetManager().Constraints().Clear();
        GameData::PlayerEngagementHistory().reset();
        if (!c.history.empty()) GameData::PlayerEngagementHistory() = c.history;
        bus.Publish(Bid(5, 2, c.decision));
        EXPECT_EQ(Constraints(), c.constraints);
    }
}

TEST_F(BotInformationSetSubscriptionsTest, AFirstPassIsRecordedOncePerSeatAndDeal) {
    GameData::PlayerEngagementHistory() = std::vector<std::vector<std::string>>{{}, {"Pass"}, {}, {}};
    bus.Publish(Bid(5, 2, "Pass"));
    bus.Publish(Bid(6, 2, "Pass"));  // the same pass heard again (a replayed event) adds nothing
    EXPECT_EQ(Constraints(), "P2:1:5");
}

TEST_F(BotInformationSetSubscriptionsTest, ASingTakesThePairFromTheOtherSeats) {
    ASSERT_TRUE(KelvoBot::GetInformationSetManager().GetPossibleCardsForPerspective(0).at(2).Count() == 30);
    bus.Publish(Sing(3, u'E'));
    EXPECT_EQ(KelvoBot::GetInformationSetManager().GetPossibleCardsForPerspective(0).at(2).Count(), 28u);
    for (int p = 0; p < 4; ++p) {
        for (const auto& [seat, deck] : KelvoBot::GetInformationSetManager().GetPossibleCardsForPerspective(p)) {
            if (seat == 3) continue;
            for (const Card& card : deck) {
                EXPECT_FALSE(card.CardColor() == 'E' && (card.CardValue() == 11 || card.CardValue() == 12))
                    << "perspective " << p << " seat " << seat;
            }
        }
    }
}

TEST_F(BotInformationSetSubscriptionsTest, SubscribingAgainReplacesTheHandlersAndErrorsStayInside) {
    subscriptions.Subscribe(&bus);
    EXPECT_EQ(subscriptions.Count(), 2u);
    bus.Publish(Bid(5, 4, "Buy 90"));
    EXPECT_EQ(KelvoBot::GetInformationSetManager().Constraints().GetConstraintsForPlayer(4).size(), 1u);

    // A sung "suit" that is no suit (from a broken envelope, say) is logged, not raised.
    EXPECT_NO_THROW(bus.Publish(Sing(2, u'X')));
    EXPECT_EQ(CountLog("[BotInformationSet] Sing not applied", kelvo::platform::LogType::Warning), 1);

    subscriptions.Dispose();
    EXPECT_EQ(subscriptions.Count(), 0u);
    bus.Publish(Bid(6, 1, "As"));
    EXPECT_TRUE(KelvoBot::GetInformationSetManager().Constraints().GetConstraintsForPlayer(1).empty());
    subscriptions.Subscribe(nullptr);
    EXPECT_EQ(subscriptions.Count(), 0u);
}

}  // namespace
}  // namespace kelvo_bot_front_tests
