// The bots' card play against chance, with no timing involved. Each seeded deal is played twice with the
// teams swapped: both teams bid and choose the trump with the bots (so the two plays share the contract),
// one team plays its cards with the bots and the other uniformly at random among its legal cards. Over a
// few hundred pairs the bot side must take more of the deal's points in clearly more than half of them.
#include <gtest/gtest.h>

#include "bot_front_fixture.h"
#include "game_model/events/gameplay_events.h"

namespace kelvo_bot_front_tests {
namespace {

namespace Events = kelvo_game_logic::Infrastructure::Events;

// The bots for every decision, except that the cards of one team are drawn at random among the legal ones.
class HalfRandomFront final : public ForwardingFront {
public:
    HalfRandomFront(std::size_t randomTeam, uint64_t seed) : randomTeam_(randomTeam), random_(seed) {}

    void PlayCard(kelvo_game_logic::BotDecision decision) override {
        const int seat = GameData::CurrentPlayer().value_or(1);
        if (static_cast<std::size_t>((seat - 1) % 2) != randomTeam_) {
            bots().PlayCard(std::move(decision));
            return;
        }
        const Deck legal = NetworkKelvo::PossibleMoves();
        const std::string card = legal[static_cast<std::size_t>(random_.Next(static_cast<int>(legal.Count())))].CardName();
        kelvo_ai::MainThreadDispatcher::Enqueue([decision, card, seat] {
            decision.Submit([card, seat](kelvo_game_logic::IBotMatch& match) { match.ProcessPlayerMove(card, seat); });
        });
    }
private:
    std::size_t randomTeam_;
    kelvo::platform::Random random_;
};

class StrengthTest : public BotFrontTest {
protected:
    struct DealResult {
        std::array<int, 2> points{0, 0};  // the deal's points of each team, sung points and the last trick included
        std::string bidding;              // the contract, its seat and the trump, to show both plays bid alike
    };

    // One deal from a fresh start with this seed, the cards of randomTeam played at random.
    DealResult PlayDeal(uint64_t seed, std::size_t randomTeam) {
        feed.Dispose();
        match.reset();
        ResetProcessState(seed);
        KelvoBot::ApplyPerformanceSettings(kDeterminizations, kIterations);
        HalfRandomFront front(randomTeam, seed * 2 + randomTeam);
        kelvo_game_logic::BotFrontLocator::SetCurrent(&front);
        StartLocal(0);

        std::optional<DealResult> result;
        auto scored = match->EventBus()->Subscribe<Events::ScoreSummaryUpdatedEvent>([&result](const auto&) {
            if (result) return;
            const auto& score = *GameData::PartScore();
            result = DealResult{{score[0], score[1]},
                                kelvo::platform::Format("{0}@{1}{2}", GameData::PartValue(), GameData::EngagedPlayer(),
                                                        GameData::PartFire())};
        });
        const bool done = RunUntil([&result] { return result.has_value(); }, false);
        scored->Dispose();
        feed.Dispose();
        match.reset();
        kelvo_game_logic::BotFrontLocator::SetCurrent(&KelvoBot::Front());
        EXPECT_TRUE(done);
        return result.value_or(DealResult{});
    }

    static constexpr int kDeterminizations = 4;
    static constexpr int kIterations = 40;
};

TEST_F(StrengthTest, BotsOutscoreRandomPlayInClearlyMoreThanHalfOfThePairs) {
    constexpr int kPairs = 200;
    // 50% plus almost six standard errors of a fair coin over 200 pairs (3.5% each), and well below the
    // rate the bots reach (88% at this budget and these seeds; see the recorded property).
    constexpr double kThreshold = 0.70;
    int botsAhead = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        const uint64_t seed = 7000 + static_cast<uint64_t>(pair);
        const DealResult first = PlayDeal(seed, 1);   // team of seats 1 and 3 plays with the bots
        const DealResult second = PlayDeal(seed, 0);  // then the team of seats 2 and 4
        ASSERT_EQ(first.bidding, second.bidding) << "pair " << pair;
        const int bots = first.points[0] + second.points[1];
        const int chance = first.points[1] + second.points[0];
        botsAhead += bots > chance ? 1 : 0;
    }
    const double rate = static_cast<double>(botsAhead) / kPairs;
    RecordProperty("BotsAheadRate", kelvo::platform::Format("{0:F3}", rate));
    std::printf("[ STRENGTH ] bots ahead in %d of %d pairs (%.1f%%), threshold %.0f%%\n", botsAhead, kPairs,
                rate * 100, kThreshold * 100);
    EXPECT_GT(rate, kThreshold);
}

}  // namespace
}  // namespace kelvo_bot_front_tests
