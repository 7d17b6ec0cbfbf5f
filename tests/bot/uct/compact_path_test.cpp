// The compact copy of a deal against the public model: the same legal moves in the same order, the same
// scores after the same plays, and the same search answers from the same streams.
#include <gtest/gtest.h>

#include "bot/model/compact_deal.h"
#include "bot/uct/compact_search.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "bot/uct/singing_aware_distribution.h"
#include "bot/bot_fixture.h"

namespace kelvo_bot_tests {
namespace {

using kelvo_ai::CompactDeal;
using kelvo_ai::CompactRules;
using kelvo_ai::MCTSConfigV2;
using kelvo_ai::MCTSMoveStatV2;
using kelvo_ai::MCTSPerspectiveContext;
using kelvo_ai::MCTSRandomStreams;
using kelvo_ai::SimpleMCTSEngineV2;
using kelvo_ai::SingingAwareDistribution;
using mcts_kelvo_core::CompactCard;

std::string CompactMoves(const CompactDeal& deal, const CompactRules& rules) {
    uint8_t moves[10];
    const int n = deal.LegalMoves(rules, moves);
    std::string text;
    for (int i = 0; i < n; ++i) text += (text.empty() ? "" : " ") + CompactCard::ToCard(moves[i]).CardName();
    return text;
}

std::string PublicMoves(const GameState& state) {
    return Names(GameState::GetPossibleMoves(*state.PlayerDecks[static_cast<std::size_t>(state.CurrentPlayer)],
                                             state.PlayedCards->GetCards(), state.PartFire()));
}

void PublicStep(GameState& state, const Card& card) {
    state.ApplyMove(card);
    if (state.PlayedCards->Count() == 4) {
        SimpleMCTSEngineV2::HandleTrickCompletion(state);
    } else {
        state.AdvanceCurrentPlayer();
    }
}

// Fixed deals with singing chances: engaged pairs, trumps, deals started in the middle of a trick.
std::vector<DealSpec> FixedDeals() {
    std::vector<DealSpec> deals;
    DealSpec a;
    a.Hands = {"11O 12O 11C 12C 1E 3E 7B 6B 5B 4B", "1O 3O 7O 2E 4E 5E 6E 7E 2B 3B",
               "10O 6O 5O 4O 1C 3C 10C 7C 10E 11E", "2O 6C 5C 4C 2C 12E 1B 10B 11B 12B"};
    a.Trump = 'C';
    a.Contract = 230;
    a.Engaged = 0;
    deals.push_back(a);

    DealSpec b = a;
    b.Contract = 100;
    b.Engaged = 2;
    b.Current = 3;
    b.TrickStart = 3;
    b.Trump = 'B';
    deals.push_back(b);

    DealSpec c;  // the middle of a trick, after two tricks and a singing
    c.Hands = {"11B 12B 1E 3E 7O 6O 5O 4O", "1O 3O 7E 2E 4E 5E 6E 2B", "10O 2O 1C 3C 10C 7C 10E 11E",
               "6C 5C 4C 12E 1B 10B 11C"};
    c.Trick = "7B";
    c.TrickStart = 3;
    c.Current = 0;
    c.LastWinner = 3;
    c.Trump = 'O';
    c.Contract = 110;
    c.Engaged = 1;
    c.Scores = {21, 47};
    deals.push_back(c);

    DealSpec d;  // no trump suit letter, no engaged seat
    d.Hands = {"1O 2O 3O", "1C 2C 3C", "1E 2E 3E", "1B 2B 3B"};
    d.Trump = 'X';
    d.Contract = std::nullopt;
    d.Engaged = -1;
    deals.push_back(d);
    return deals;
}

std::vector<std::unique_ptr<GameState>> AllDeals() {
    std::vector<std::unique_ptr<GameState>> states;
    for (const DealSpec& spec : FixedDeals()) states.push_back(MakeState(spec));
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        auto state = RandomDeal(seed);
        kelvo::platform::Random random(seed * 77);
        PlayRandomMoves(*state, static_cast<int>(seed * 3 % 23), random);  // some start mid-deal, mid-trick
        states.push_back(std::move(state));
    }
    return states;
}

class CompactPathTest : public BotTest {};

// Perft: the number of move sequences to a given depth, over both models.
long PublicPerft(const GameState& state, int depth) {
    if (depth == 0 || state.IsGameOver()) return 1;
    long total = 0;
    const Deck moves = GameState::GetPossibleMoves(*state.PlayerDecks[static_cast<std::size_t>(state.CurrentPlayer)],
                                                   state.PlayedCards->GetCards(), state.PartFire());
    for (const Card& card : moves) {
        PooledGameState child = state.Clone();
        PublicStep(*child, card);
        total += PublicPerft(*child, depth - 1);
    }
    return total;
}

long CompactPerft(const CompactDeal& deal, const CompactRules& rules, int depth) {
    if (depth == 0 || deal.IsTerminal()) return 1;
    uint8_t moves[10];
    const int n = deal.LegalMoves(rules, moves);
    long total = 0;
    for (int i = 0; i < n; ++i) {
        CompactDeal child = deal;
        child.PlayMove(rules, moves[i]);
        total += CompactPerft(child, rules, depth - 1);
    }
    return total;
}

TEST_F(CompactPathTest, PerftCountsMatch) {
    for (const auto& state : AllDeals()) {
        PooledGameState root = state->Clone();
        CompactDeal deal;
        CompactRules rules;
        ASSERT_TRUE(CompactDeal::TryCreate(*root, deal, rules)) << state->ToString();
        for (int depth = 1; depth <= 5; ++depth) {
            EXPECT_EQ(CompactPerft(deal, rules, depth), PublicPerft(*root, depth)) << state->ToString() << " depth " << depth;
        }
    }
}

TEST_F(CompactPathTest, RandomPlaySequencesListTheSameMovesAndEndWithTheSameScores) {
    int singings = 0;
    for (const auto& state : AllDeals()) {
        for (uint64_t sequence = 0; sequence < 20; ++sequence) {
            PooledGameState pub = state->Clone();
            CompactDeal deal;
            CompactRules rules;
            ASSERT_TRUE(CompactDeal::TryCreate(*pub, deal, rules));
            kelvo::platform::Random pubRandom(sequence);
            kelvo::platform::Random compactRandom(sequence);
            while (!pub->IsGameOver()) {
                ASSERT_FALSE(deal.IsTerminal());
                const auto [points, suit] = pub->ApplySingingIfAvailable(pubRandom);
                int compactSuit;
                ASSERT_EQ(deal.ApplySingingIfAvailable(rules, compactRandom, compactSuit), points);
                if (points > 0) {
                    ++singings;
                    ASSERT_EQ(CompactCard::SuitLetters[static_cast<std::size_t>(compactSuit)], *suit);
                }
                const std::string moves = PublicMoves(*pub);
                ASSERT_EQ(CompactMoves(deal, rules), moves) << pub->ToString();
                const std::vector<Card> legal = Cards(moves);
                const int pick = pubRandom.Next(static_cast<int>(legal.size()));
                ASSERT_EQ(compactRandom.Next(static_cast<int>(legal.size())), pick);
                PublicStep(*pub, legal[static_cast<std::size_t>(pick)]);
                deal.PlayMove(rules, CompactCard::IndexOf(legal[static_cast<std::size_t>(pick)]));
                ASSERT_EQ(deal.CurrentPlayer, pub->CurrentPlayer);
                ASSERT_EQ(deal.PartScore[0], pub->PartScore[0]);
                ASSERT_EQ(deal.PartScore[1], pub->PartScore[1]);
            }
            EXPECT_TRUE(deal.IsTerminal());
            EXPECT_EQ(deal.TotalSungPoints, pub->TotalSungPoints);
        }
    }
    EXPECT_GT(singings, 0);
}

TEST_F(CompactPathTest, SearchAnswersAreIdenticalOnBothPaths) {
    int compactSearches = 0;
    for (const auto& state : AllDeals()) {
        for (const bool withCollector : {false, true}) {
            for (const int perspective : {state->CurrentPlayer, (state->CurrentPlayer + 1) % 4}) {
                std::vector<MCTSMoveStatV2> answers[2];
                std::vector<std::pair<Card, int>> owners[2];
                std::vector<std::string> samples[2];
                for (int path = 0; path < 2; ++path) {
                    state->Context->RootCardOwner.Clear();
                    kelvo::platform::Random singing(perspective * 31 + 5);
                    kelvo::platform::Random playout(perspective * 17 + 3);
                    SimpleMCTSEngineV2 engine;
                    engine.SetCompactPathEnabled(path == 1);
                    engine.SetRandomStreams(MCTSRandomStreams{&singing, &playout});
                    SingingAwareDistribution collector;
                    MCTSConfigV2 config;
                    config.Iterations = 400;
                    answers[path] = engine.RunSearch(*state, MCTSPerspectiveContext::Create(*state, perspective), config,
                                                     withCollector ? &collector : nullptr);
                    owners[path] = state->Context->RootCardOwner.Entries();
                    for (int i = 0; i < collector.SampleCount(); ++i) {
                        const auto sample = collector.SampleAt(i);
                        samples[path].push_back(std::to_string(sample.BaseScore) + "+" + std::to_string(sample.SungTotal()));
                    }
                    if (path == 1 && engine.LastSearchUsedCompactPath()) ++compactSearches;
                }
                EXPECT_EQ(answers[0], answers[1]) << state->ToString();
                EXPECT_EQ(owners[0], owners[1]);
                EXPECT_EQ(samples[0], samples[1]);
            }
        }
    }
    EXPECT_GT(compactSearches, 40);
}

TEST_F(CompactPathTest, DealsOutsideTheCompactFormStayOnThePublicModel) {
    DealSpec big;
    big.Hands = {"1O 2O 3O 4O 5O 6O 7O 10O 11O 12O 1C", "2C 3C", "1E", "1B"};
    DealSpec twice;
    twice.Hands = {"1O 2O", "1O 3C", "1E 2E", "1B 2B"};
    for (const DealSpec& spec : {big, twice}) {
        auto state = MakeState(spec);
        PooledGameState copy = state->Clone();
        CompactDeal deal;
        CompactRules rules;
        EXPECT_FALSE(CompactDeal::TryCreate(*copy, deal, rules));
        SimpleMCTSEngineV2 engine;
        MCTSConfigV2 config;
        config.Iterations = 60;
        const auto stats = engine.RunSearch(*state, MCTSPerspectiveContext::Create(*state, 0), config);
        EXPECT_FALSE(engine.LastSearchUsedCompactPath());
        int visits = 0;
        for (const MCTSMoveStatV2& s : stats) visits += s.Visits;
        EXPECT_EQ(visits, 60);
        EXPECT_EQ(stats.size(), static_cast<std::size_t>(state->PlayerDecks[0]->Count()));
    }
}

}  // namespace
}  // namespace kelvo_bot_tests
