// Score distributions of the bidding engine: point buckets and statistics, singing capped per contract,
// the per-level probability table of a trump and the analysis of a seat with its log table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "bot/search/player_engagement_analysis.h"
#include "bot/search/point_distribution.h"
#include "bot/search/trump_engagement_result.h"
#include "bot/uct/singing_aware_distribution.h"
#include "game_model/game_data.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace kelvo_bot_search_tests {
namespace {

using kelvo_ai::PlayerEngagementAnalysis;
using kelvo_ai::PointDistribution;
using kelvo_ai::SingingAwareDistribution;
using kelvo_ai::TrumpEngagementResult;

// Checks the statistics that turn sampled scores into the chance of making each bid.
// PointDistribution works on plain totals, while SingingAwareDistribution keeps base score and
// singing apart, because the contract decides how much singing counts. A trump result fills its
// table per level from the singing-aware samples and falls back to the plain ones when there are
// none, so ComputeProbabilities has to run after the samples are added. The seat analysis gathers
// four such results and prints them with the global bidding state. The captured log shows which
// source was used and the printed table.
class ScoreDistributionsTest : public ::testing::Test {
protected:
    kelvo::platform::LogCapture log;
};

TEST_F(ScoreDistributionsTest, PointSamplesAndProbabilities) {
    PointDistribution d;
    EXPECT_EQ(d.Mean(), 0);
    EXPECT_EQ(d.MinPoints(), 0);
    EXPECT_EQ(d.GetSuccessProbability(0), 0);
    EXPECT_EQ(d.GetPercentile(50), 0);
    // Without samples the error is the largest double and not 0, so an empty distribution can't
    // pass for a precise one.
    EXPECT_EQ(d.StandardError(), std::numeric_limits<double>::max());

    for (int points : {85, 95, 120}) d.AddSample(points);
    EXPECT_DOUBLE_EQ(d.Mean(), 100);
    EXPECT_DOUBLE_EQ(d.GetSuccessProbability(90), 2.0 / 3);
    EXPECT_DOUBLE_EQ(d.GetBidLevelSuccessProbability(100), 1.0 / 3);
    EXPECT_DOUBLE_EQ(d.GetBidLevelSuccessProbability(85), 1.0);
    EXPECT_EQ(d.MinPoints(), 85);
    EXPECT_EQ(d.MaxPoints(), 120);
    // This is the population form, divided by 3 and not 2: 30650 / 3 - 10000 = 216.67, whose root
    // 14.72 is printed as ±15 below.
    const double sd = std::sqrt((85.0 * 85 + 95.0 * 95 + 120.0 * 120) / 3 - 100.0 * 100);
    EXPECT_DOUBLE_EQ(d.StandardDeviation(), sd);
    EXPECT_DOUBLE_EQ(d.StandardError(), sd / std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(d.CertaintyScore(), 1 - sd / 40);
    EXPECT_EQ(d.ToString(), "Mean:100±15 [85-120] n=3");

    TrumpEngagementResult result;
    for (int points : {85, 95, 120}) result.Distribution.AddSample(points);
    result.ComputeProbabilities();  // no singing-aware samples: from the point samples
    // Two of the three samples reach 90 (0.67), but only 120 reaches 100 (0.33), so 90 is the last
    // level above 0.6.
    EXPECT_EQ(result.GetMaxBidAtConfidence(0.6), 90);
    EXPECT_TRUE(log.Contains("[SingingAware] Trump O: Using OLD logic (fallback), SampleCount=0"));

    d.Reset();
    EXPECT_EQ(d.SampleCount(), 0);
    EXPECT_EQ(d.MaxPoints(), 0);
}

TEST_F(ScoreDistributionsTest, BucketsClampAndPercentiles) {
    PointDistribution d;
    d.AddSample(-5);
    d.AddSample(250);
    d.AddSampleWithSinging(60, 20);
    // Buckets are ten points wide and the ends take what falls outside: -5 goes to bucket 0 and
    // 250 to bucket 23, which is why no sample counts as reaching 240. Singing is added first, so
    // 60 + 20 lands in bucket 8.
    EXPECT_EQ(d.Buckets()[0], 1);
    EXPECT_EQ(d.Buckets()[23], 1);
    EXPECT_EQ(d.Buckets()[8], 1);
    EXPECT_EQ(d.GetSuccessProbability(240), 0);
    EXPECT_DOUBLE_EQ(d.GetSuccessProbability(-20), 1.0);
    EXPECT_EQ(d.RawSamples()[2], std::make_pair(60, 20));

    PointDistribution p;
    for (int points : {5, 15, 25, 35}) p.AddSample(points);
    // A percentile is one of the samples and is not interpolated: the middle of 5, 15, 25, 35 is
    // 15, not 20.
    EXPECT_EQ(p.GetPercentile(50), 15);
    EXPECT_EQ(p.GetPercentile(0), 5);
    EXPECT_EQ(p.GetPercentile(100), 35);
    EXPECT_EQ(p.GetPercentile(99), 35);
}

// The chance of winning need not fall as the bid rises. The second sample, 60 with 60 sung, counts
// as 100 at a bid of 100 but as 80 at a bid of 90, so the higher contract wins more often here.
TEST_F(ScoreDistributionsTest, SingingCountsOnlyUpToTheContractsCap) {
    SingingAwareDistribution s;
    EXPECT_EQ(s.GetWinProbabilityAtBid(100), 0);
    const int first[] = {20};
    const int second[] = {40, 20};
    s.AddSample(80, first);
    s.AddSample(60, second);
    s.AddSample(30);
    EXPECT_EQ(s.SampleCount(), 3);
    EXPECT_EQ(s.SamplesWithSinging(), 2);
    EXPECT_DOUBLE_EQ(s.MeanBaseScore(), 170.0 / 3);
    EXPECT_DOUBLE_EQ(s.MeanSingingPoints(), 80.0 / 3);
    EXPECT_DOUBLE_EQ(s.GetWinProbabilityAtBid(100), 2.0 / 3);  // cap 40: 100 and 100 reach it
    EXPECT_DOUBLE_EQ(s.GetWinProbabilityAtBid(90), 1.0 / 3);   // cap 20: 100 and 80
    EXPECT_DOUBLE_EQ(s.GetWinProbabilityAtBid(80), 1.0 / 3);   // no singing below 90
    EXPECT_EQ(s.RawSamples()[1].SungTotal(), 60);
    EXPECT_EQ(s.ToString(), "SingingAwareDistribution: 3 samples, MeanBase=56.7, MeanSing=26.7");
    EXPECT_NE(s.ToRawSamplesTable().find("60\t[40,20]\t\t120"), std::string::npos);
    // After base 60 and sung 60 come the totals as the cap grows: 0, 0, 20, 40 and 60 singing
    // points counted.
    EXPECT_NE(s.ToLegalCheckTable().find("60\t60\t60\t60\t80\t100\t120"), std::string::npos);
    EXPECT_NE(s.ToWinProbabilityTable().find("P(win)\t\t"), std::string::npos);

    s.Reserve(1000);
    s.Reset();
    EXPECT_EQ(s.SampleCount(), 0);
}

TEST_F(ScoreDistributionsTest, TheOnePassProbabilitiesMatchTheScanPerLevel) {
    SingingAwareDistribution s;
    std::vector<int> levels;
    for (int level = 60; level <= 240; level += 5) levels.push_back(level);
    // The -1 shows up any level the call leaves unwritten, since an empty distribution must report
    // 0 for each.
    std::vector<double> p(levels.size(), -1);
    s.GetWinProbabilitiesAtBids(levels, p);
    for (double value : p) EXPECT_EQ(value, 0);

    kelvo::platform::Random random(9);
    for (int i = 0; i < 500; ++i) {
        int events[3];
        const int count = random.Next(4);
        for (int e = 0; e < count; ++e) events[e] = random.Next(2) == 0 ? 20 : 40;
        // Negative bases and up to three events, 120 points of singing at most, also exercise
        // scores below zero and singing beyond the lower caps.
        s.AddSample(random.Next(-5, 140), std::span<const int>(events, static_cast<std::size_t>(count)));
    }
    s.GetWinProbabilitiesAtBids(levels, p);
    for (std::size_t l = 0; l < levels.size(); ++l) EXPECT_EQ(p[l], s.GetWinProbabilityAtBid(levels[l])) << levels[l];
}

TEST_F(ScoreDistributionsTest, TrumpTableWithSingingAwareSamples) {
    TrumpEngagementResult result;
    result.TrumpSuit = 'E';
    const int sung[] = {20};
    result.SingingAwareDistribution.AddSample(80, sung);
    result.SingingAwareDistribution.AddSample(95);
    result.Distribution.AddSample(100);
    result.Distribution.AddSample(95);
    result.PlayerDistribution.AddSample(50);
    result.ComputeProbabilities();

    EXPECT_DOUBLE_EQ(result.GetProbability(90), 1.0);
    EXPECT_DOUBLE_EQ(result.GetProbability(100), 0.5);  // cap 40: 80 + 20 reaches it, 95 does not
    // A level maps to its entry as (level - 70) / 10 in integer division: 65 gives -5 / 10 = 0,
    // the entry for 70, while 60 gives -1 and so probability 0. In the same way 239 below lands in
    // entry 16, the one for 230.
    EXPECT_DOUBLE_EQ(result.GetProbability(65), result.P[0]);
    EXPECT_EQ(result.GetProbability(240), 0);
    EXPECT_EQ(result.GetProbability(60), 0);
    // The player's own table also covers levels below 70, where the team table returns 0.
    EXPECT_DOUBLE_EQ(result.GetPlayerProbability(50), 1.0);
    EXPECT_DOUBLE_EQ(result.GetPlayerProbability(60), 0.0);
    EXPECT_TRUE(log.Contains("[SingingAware] Trump E: 2 samples (1 with singing), MeanBase=87.5, MeanSing=10.0"));
    EXPECT_TRUE(log.Contains("[SingingAware] Trump E comparison (OLD vs NEW): 80:(100%→100%) 90:(100%→100%) "));

    result.SetProbability(239, 0.25);
    EXPECT_DOUBLE_EQ(result.P[16], 0.25);
    EXPECT_EQ(result.GetProbabilityTable().substr(0, 23), "70:100% 80:100% 90:100%");
    // The mean comes from the plain samples, (100 + 95) / 2 = 97.5, and not from the singing-aware
    // base mean of 87.5.
    EXPECT_EQ(result.ToString().substr(0, 14), "E: Mean=98 | 7");
    result.Reset();
    EXPECT_EQ(result.GetMaxBidAtConfidence(0.1), 0);
}

TEST_F(ScoreDistributionsTest, AnalysisOfASeatAndItsLogTable) {
    PlayerEngagementAnalysis analysis(2);
    // Comparing addresses proves that an unknown suit yields the O entry itself, so writing
    // through it would change O.
    EXPECT_EQ(&analysis.GetResult('X'), &analysis.GetResult('O'));
    EXPECT_EQ(analysis.GetResult('B').TrumpSuit, 'B');
    EXPECT_EQ(analysis.Results[2].PlayerIndex, 2);
    analysis.SingPower = 12;
    analysis.SupportPower = 30;
    EXPECT_DOUBLE_EQ(analysis.TotalPower(), 42);
    analysis.GetResult('C').P[1] = 0.875;
    analysis.GetResult('C').EngagementPower = 55;
    analysis.GetResult('C').CardCount = 4;
    analysis.GetResult('C').TotalPoints = 27;

    using kelvo_game_logic::GameData;
    // The table reads these global lists, so they have to be filled before printing. Seat 2 has no
    // move yet and appears as an empty place between two commas.
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>{"Pass", "Buy 80", std::nullopt, "+10"};
    GameData::PlayerEngagementHistory() = std::vector<std::vector<std::string>>{{"Pass"}, {"Buy 80"}, {}, {"Buy 70", "+10"}};
    analysis.PrintProbabilityTable("Decision: Buy 90");
    const std::vector<std::string> lines = log.Messages();
    ASSERT_FALSE(lines.empty());
    const std::string& table = lines.back();
    EXPECT_EQ(table.rfind("═══ Player 2 Engagement Probabilities ═══\n", 0), 0u);
    EXPECT_NE(table.find("\nCurrent State: [Pass,Buy 80,,+10]\n"), std::string::npos);
    EXPECT_NE(table.find("\nHistory: P0:[Pass] | P1:[Buy 80] | P2:[] | P3:[Buy 70,+10]\n"), std::string::npos);
    EXPECT_NE(table.find("\n        Pwr    70   80   90"), std::string::npos);
    // Entry 1 is the 80 column, and 0.875 is cut to 87%, not rounded to 88%.
    EXPECT_NE(table.find("\nCopas    55   0%  87%   0%"), std::string::npos);
    EXPECT_NE(table.find("\n         Cards Points ClrPwr SngPwr\n"), std::string::npos);
    EXPECT_NE(table.find("\nCopas        4     27     55      0\n"), std::string::npos);
    EXPECT_NE(table.find("\nSuppPwr     30  TotalPwr    42\nDecision: Buy 90"), std::string::npos);

    EXPECT_EQ(analysis.ToString().rfind("Player 2 - Probability of reaching bid level:\n  O: 70:0%", 0), 0u);
    analysis.Reset();
    EXPECT_EQ(analysis.GetResult('C').P[1], 0);
    // Reset clears the figures but must keep the seat, or a reused analysis would no longer know
    // whose it is.
    EXPECT_EQ(analysis.GetResult('C').PlayerIndex, 2);
}

}  // namespace
}  // namespace kelvo_bot_search_tests
