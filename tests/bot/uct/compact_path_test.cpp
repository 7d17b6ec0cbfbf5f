// The compact copy of a deal against the public model: the same legal moves in the same order, the same
// scores after the same plays, and the same search answers from the same streams.
#include <gtest/gtest.h>

#include "bot/model/compact_deal.h"
#include "bot/uct/compact_search.h"
#include "bot/uct/mcts_rollout_simulator.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "bot/uct/singing_aware_distribution.h"
#include "bot/bot_fixture.h"
#include "bot/uct/seeded_search.h"

namespace kelvo_bot_tests {
namespace {

using kelvo_ai::CompactDeal;
using kelvo_ai::CompactRules;
using kelvo_ai::MCTSConfigV2;
using kelvo_ai::MCTSMoveStatV2;
using kelvo_ai::MCTSPerspectiveContext;
using kelvo_ai::SimpleMCTSEngineV2;
using kelvo_ai::SingingAwareDistribution;
using mcts_kelvo_core::CompactCard;

// Writes the compact model's legal moves as card names with blanks between them, in the order
// LegalMoves returns them. The order counts, because a random pick is an index into this list. Ten
// slots are enough, since TryCreate refuses a hand of eleven cards.
std::string CompactMoves(const CompactDeal& deal, const CompactRules& rules) {
    uint8_t moves[10];
    const int n = deal.LegalMoves(rules, moves);
    std::string text;
    for (int i = 0; i < n; ++i) text += (text.empty() ? "" : " ") + CompactCard::ToCard(moves[i]).CardName();
    return text;
}

// The public counterpart of CompactMoves, in the same text form, so that a plain string comparison
// checks both the moves and their order.
std::string PublicMoves(const GameState& state) {
    return Names(GameState::GetPossibleMoves(*state.PlayerDecks[static_cast<std::size_t>(state.CurrentPlayer)],
                                             state.PlayedCards->GetCards(), state.PartFire()));
}

// Does in the public model what one PlayMove call does in the compact one. The cards are counted
// after the move: the fourth completes the trick, and HandleTrickCompletion then takes the place
// of the step to the next seat. Singing isn't offered here, so a caller that wants it must do so
// before the move.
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
    // Four full hands of ten cards. Seat 0 holds 11 and 12 of both O and C, so with C as trump it
    // has a trump pair and a plain one.
    a.Hands = {"11O 12O 11C 12C 1E 3E 7B 6B 5B 4B", "1O 3O 7O 2E 4E 5E 6E 7E 2B 3B",
               "10O 6O 5O 4O 1C 3C 10C 7C 10E 11E", "2O 6C 5C 4C 2C 12E 1B 10B 11B 12B"};
    a.Trump = 'C';
    a.Contract = 230;
    a.Engaged = 0;
    deals.push_back(a);

    // The same hands with another engaged pair, another trump and another leader. TrickStart moves
    // together with Current because no card has been played yet.
    DealSpec b = a;
    b.Contract = 100;
    b.Engaged = 2;
    b.Current = 3;
    b.TrickStart = 3;
    b.Trump = 'B';
    deals.push_back(b);

    DealSpec c;  // the middle of a trick, after two tricks and a singing
    // The hands hold 8, 8, 8 and 7 cards. With the 7B that seat 3 has led and the eight cards of
    // two finished tricks, that makes forty.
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
    // Three cards of a single suit per seat, so the deal ends after three tricks. The letter X
    // matches none of the suits, and -1 stands for no engaged seat.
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
        // The moves come from a stream of their own, so how far a deal is played doesn't depend on
        // how it was dealt.
        kelvo::platform::Random random(seed * 77);
        // Seed 1 gives 3 moves, seed 7 gives 21, and seed 8 gives 24 % 23 = 1. Together with the
        // four fixed deals this makes sixteen states.
        PlayRandomMoves(*state, static_cast<int>(seed * 3 % 23), random);  // some start mid-deal, mid-trick
        states.push_back(std::move(state));
    }
    return states;
}

// The tests get their deals from the builders above and compare the models at growing scale:
// counts of move sequences, single games step by step, whole searches, and single playouts.
// TryCreate turns a public state into a CompactDeal, which changes with each move, and a
// CompactRules, which play only reads. Where random numbers are used, both sides get generators
// with equal seeds, so a difference in the number or order of draws shows up as a difference in
// results.
class CompactPathTest : public BotTest {};

// Perft: the number of move sequences to a given depth, over both models.
long PublicPerft(const GameState& state, int depth) {
    // A game that ends before the depth is reached counts as one sequence. CompactPerft has to
    // follow the same rule or the totals would differ near the end of a deal.
    if (depth == 0 || state.IsGameOver()) return 1;
    long total = 0;
    const Deck moves = GameState::GetPossibleMoves(*state.PlayerDecks[static_cast<std::size_t>(state.CurrentPlayer)],
                                                   state.PlayedCards->GetCards(), state.PartFire());
    for (const Card& card : moves) {
        // Each move is played on its own copy, since the loop needs the state unchanged for the
        // next move.
        PooledGameState child = state.Clone();
        PublicStep(*child, card);
        total += PublicPerft(*child, depth - 1);
    }
    return total;
}

// The compact counterpart of PublicPerft. One rules object serves the whole recursion, while the
// deal is copied by plain assignment for each move.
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
        // Depth 5 goes past the end of a trick even when it starts from an empty table, so the
        // choice of the next leader is covered too. Going up one depth at a time shows the
        // shallowest one at which the models part.
        for (int depth = 1; depth <= 5; ++depth) {
            EXPECT_EQ(CompactPerft(deal, rules, depth), PublicPerft(*root, depth)) << state->ToString() << " depth " << depth;
        }
    }
}

TEST_F(CompactPathTest, RandomPlaySequencesListTheSameMovesAndEndWithTheSameScores) {
    // Counts the singings met, so that the test can't pass without having compared one.
    int singings = 0;
    for (const auto& state : AllDeals()) {
        for (uint64_t sequence = 0; sequence < 20; ++sequence) {
            PooledGameState pub = state->Clone();
            CompactDeal deal;
            CompactRules rules;
            ASSERT_TRUE(CompactDeal::TryCreate(*pub, deal, rules));
            // Each model draws from its own generator, both with the same seed. One draw too many
            // on either side would make the later picks disagree.
            kelvo::platform::Random pubRandom(sequence);
            kelvo::platform::Random compactRandom(sequence);
            while (!pub->IsGameOver()) {
                ASSERT_FALSE(deal.IsTerminal());
                // Singing is offered before each move, in both models and in the same order,
                // because it may use up random numbers.
                const auto [points, suit] = pub->ApplySingingIfAvailable(pubRandom);
                // Holds a suit only when points were sung, so it is read only inside the branch
                // below.
                int compactSuit;
                ASSERT_EQ(deal.ApplySingingIfAvailable(rules, compactRandom, compactSuit), points);
                if (points > 0) {
                    ++singings;
                    ASSERT_EQ(CompactCard::SuitLetters[static_cast<std::size_t>(compactSuit)], *suit);
                }
                const std::string moves = PublicMoves(*pub);
                ASSERT_EQ(CompactMoves(deal, rules), moves) << pub->ToString();
                // The texts have just been found equal, so this one list serves both models and an
                // index into it means the same card in each.
                const std::vector<Card> legal = Cards(moves);
                const int pick = pubRandom.Next(static_cast<int>(legal.size()));
                ASSERT_EQ(compactRandom.Next(static_cast<int>(legal.size())), pick);
                PublicStep(*pub, legal[static_cast<std::size_t>(pick)]);
                deal.PlayMove(rules, CompactCard::IndexOf(legal[static_cast<std::size_t>(pick)]));
                ASSERT_EQ(deal.CurrentPlayer, pub->CurrentPlayer);
                ASSERT_EQ(deal.PartScore[0], pub->PartScore[0]);
                ASSERT_EQ(deal.PartScore[1], pub->PartScore[1]);
            }
            // Together with the check at the top of the loop, this makes both models end after the
            // same card and not merely at some point.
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
            // The seat to move and the one after it play for different teams, so each state is
            // searched from both sides.
            for (const int perspective : {state->CurrentPlayer, (state->CurrentPlayer + 1) % 4}) {
                std::vector<MCTSMoveStatV2> answers[2];
                std::vector<std::pair<Card, int>> owners[2];
                std::vector<std::string> samples[2];
                for (int path = 0; path < 2; ++path) {
                    // The context belongs to the state and is shared by both runs. Without
                    // clearing it, the entries of the public run would still be there when those
                    // of the compact run are read.
                    state->Context->RootCardOwner.Clear();
                    SingingAwareDistribution collector;
                    // The seeds depend on the perspective alone, so both paths get the same pair:
                    // 67 and 37 for perspective 2.
                    const auto search = RunSeededSearch(
                        *state, perspective,
                        {static_cast<uint64_t>(perspective * 31 + 5), static_cast<uint64_t>(perspective * 17 + 3),
                         path == 1, 400},
                        withCollector ? &collector : nullptr);
                    answers[path] = search.Stats;
                    owners[path] = state->Context->RootCardOwner.Entries();
                    // In the rounds without a collector the object was never passed on, so both
                    // lists stay empty.
                    for (int i = 0; i < collector.SampleCount(); ++i) {
                        const auto sample = collector.SampleAt(i);
                        samples[path].push_back(std::to_string(sample.BaseScore) + "+" + std::to_string(sample.SungTotal()));
                    }
                    // Sixteen states, two collector settings and two perspectives make 64 compact
                    // runs. The bound at the end makes sure that most of them really took the
                    // compact path, as the answers alone wouldn't show it.
                    if (path == 1 && search.UsedCompactPath) ++compactSearches;
                }
                EXPECT_EQ(answers[0], answers[1]) << state->ToString();
                EXPECT_EQ(owners[0], owners[1]);
                EXPECT_EQ(samples[0], samples[1]);
            }
        }
    }
    EXPECT_GT(compactSearches, 40);
}

// Singing at the edges of its rules: a trump pair that no longer fits under the cap once another suit is
// sung, and a trick in progress in which the engaged team has already sung.
std::vector<std::unique_ptr<GameState>> SingingEdgeDeals() {
    std::vector<std::unique_ptr<GameState>> states;
    DealSpec capped;  // cap 40: after 20 for the oros pair, the trump pair's 40 no longer fits
    capped.Hands = {"11O 12O 11C 12C 1E 3E 7B 6B 5B 4B", "1O 3O 7O 2E 4E 5E 6E 7E 2B 3B",
                    "10O 6O 5O 4O 1C 3C 10C 7C 10E 11E", "2O 6C 5C 4C 2C 12E 1B 10B 11B 12B"};
    capped.Trump = 'C';
    capped.Contract = 100;
    capped.Engaged = 0;
    states.push_back(MakeState(capped));
    DealSpec sung;  // seat 2 sang before leading; seat 0, holding a pair, comes to move in the same trick
    sung.Hands = {"11E 12E 1O 3O 7B 6B 5B", "2O 4O 5O 6O 7O 2B 3B", "1C 3C 7C 11B 12B 10E", "4C 5C 6C 10C 1E 3E"};
    // Seat 2 led 10O and seat 3 followed with 2E, which leaves seat 0 as the third to play. Seats
    // 0 and 2 are partners.
    sung.Trick = "10O 2E";
    sung.TrickStart = 2;
    sung.Current = 0;
    sung.LastWinner = 2;
    sung.Trump = 'C';
    sung.Contract = 110;
    sung.Engaged = 0;
    sung.Scores = {40, 10};
    auto state = MakeState(sung);
    // These three fields describe one singing and have to agree: it took place in this turn, its
    // suit is O, and it brought 20 points. They are set on the finished state, and the flag is the
    // bit at the suit's index.
    state->HasSungThisTurn = true;
    state->SungSuitFlags = 1 << CompactCard::SuitOf('O');
    state->TotalSungPoints = 20;
    states.push_back(std::move(state));
    return states;
}

// The compact playout against the public rollout from the same streams: the same outcome, the same singing,
// and the streams left at the same place.
TEST_F(CompactPathTest, PlayoutsMatchThePublicRollout) {
    std::vector<std::unique_ptr<GameState>> states = AllDeals();
    for (auto& state : SingingEdgeDeals()) states.push_back(std::move(state));
    int sungPlayouts = 0;
    for (const auto& state : states) {
        // One seat from each team, so both frames of the result are compared.
        for (const int perspective : {0, 1}) {
            const MCTSPerspectiveContext context = MCTSPerspectiveContext::Create(*state, perspective);
            for (uint64_t seed = 1; seed <= 40; ++seed) {
                // Singing and card choice draw from separate generators, and the compact side
                // below repeats both seeds. A difference in one kind of draw therefore can't be
                // hidden by the other.
                kelvo::platform::Random publicSinging(seed);
                kelvo::platform::Random publicPlayout(seed + 1000);
                const auto expected = kelvo_ai::MCTSRolloutSimulator::SimulateDetailed(
                    *state, context, kelvo_ai::MCTSRandomStreams{&publicSinging, &publicPlayout});
                // The compact deal is built again for each seed, because a playout uses it up by
                // playing it to the end.
                PooledGameState copy = state->Clone();
                CompactDeal deal;
                CompactRules rules;
                ASSERT_TRUE(CompactDeal::TryCreate(*copy, deal, rules));
                kelvo::platform::Random singing(seed);
                kelvo::platform::Random playout(seed + 1000);
                int events[4];
                int eventCount = 0;
                const auto outcome = kelvo_ai::CompactSearch::PlayoutDetailed(deal, rules, context, singing, playout,
                                                                              events, eventCount);
                EXPECT_EQ(outcome.WeWon, expected.WeWon) << state->ToString() << " seed " << seed;
                EXPECT_EQ(outcome.Own, expected.OwnTotalScore()) << state->ToString() << " seed " << seed;
                EXPECT_EQ(outcome.Opp, expected.OppTotalScore()) << state->ToString() << " seed " << seed;
                // Only the first eventCount entries have been written, so only those are compared.
                EXPECT_EQ(std::vector<int>(events, events + eventCount), expected.OwnSingEvents)
                    << state->ToString() << " seed " << seed;
                // Draws one more number from each generator. If either path had used a different
                // number of draws, the two values would differ even where the outcome happens to
                // be the same.
                EXPECT_EQ(singing.NextUInt64(), publicSinging.NextUInt64()) << state->ToString() << " seed " << seed;
                EXPECT_EQ(playout.NextUInt64(), publicPlayout.NextUInt64()) << state->ToString() << " seed " << seed;
                if (eventCount > 0) ++sungPlayouts;
            }
        }
    }
    EXPECT_GT(sungPlayouts, 50);
}

// Hands of different sizes: a playout stops, on both paths, when the seat to move has no card left, even in
// the middle of a trick.
TEST_F(CompactPathTest, UnevenHandsStopWhereThePublicModelStops) {
    DealSpec uneven;
    // The hands hold 6, 3, 5 and 2 cards, so seat 3 is the first to run out, after two tricks.
    uneven.Hands = {"1O 3O 7C 2B 11E 12E", "2O 4O 5B", "5O 6O 12C 1B 3B", "10O 7O"};
    uneven.Trump = 'C';
    uneven.Contract = 70;
    uneven.Engaged = 0;
    DealSpec midTrick = uneven;
    // Seat 0 has already led 7O, and the hands hold 4, 4, 3 and 1 cards. Seat 3 has nothing left
    // after the trick in progress.
    midTrick.Hands = {"1O 3O 7C 2B", "2O 4O 5B 6B", "5O 6O 12C", "10O"};
    midTrick.Trick = "7O";
    midTrick.Current = 1;
    midTrick.TrickStart = 0;
    for (const DealSpec& spec : {uneven, midTrick}) {
        auto state = MakeState(spec);
        std::vector<MCTSMoveStatV2> answers[2];
        std::vector<std::pair<Card, int>> owners[2];
        for (int path = 0; path < 2; ++path) {
            state->Context->RootCardOwner.Clear();
            const auto search = RunSeededSearch(*state, state->CurrentPlayer, {3, 4, path == 1, 300});
            answers[path] = search.Stats;
            owners[path] = state->Context->RootCardOwner.Entries();
            // Unequal hands are no reason to refuse the compact form. Without this check both runs
            // could be public ones, and their agreement would say nothing.
            EXPECT_EQ(search.UsedCompactPath, path == 1);
        }
        EXPECT_EQ(answers[0], answers[1]) << state->ToString();
        EXPECT_EQ(owners[0], owners[1]);
    }
}

// Each move's visits, wins and score sums, and the collector's samples summed up: the figures that the
// search loop's speed-ups must leave as they are.
std::string Digest(const std::vector<MCTSMoveStatV2>& stats, const SingingAwareDistribution& collector) {
    std::string text;
    for (const MCTSMoveStatV2& s : stats) {
        // The order is visits, wins, own score sum and opponents' score sum. "12B:67/63/4964/5066"
        // stands for 67 visits with 63 wins.
        text += s.Move.CardName() + ":" + std::to_string(s.Visits) + "/" + std::to_string(s.WinCount) + "/" +
                std::to_string(static_cast<long>(s.SumOwnScore)) + "/" +
                std::to_string(static_cast<long>(s.SumOppScore));
        // Points and suit follow only for a move that carries a singing, so the other entries stay
        // at four figures.
        if (s.SingSuit) text += "/" + std::to_string(s.SingPoints) + *s.SingSuit;
        text += " ";
    }
    long base = 0;
    long sung = 0;
    for (int i = 0; i < collector.SampleCount(); ++i) {
        base += collector.SampleAt(i).BaseScore;
        sung += collector.SampleAt(i).SungTotal();
    }
    return text + "samples " + std::to_string(collector.SampleCount()) + " base " + std::to_string(base) + " sung " +
           std::to_string(sung);
}

TEST_F(CompactPathTest, SeededSearchesKeepTheirRecordedStatistics) {
    // State is a unique_ptr, so a Case can be moved but not copied. That is why the list is filled
    // with push_back and not from a braced list, which would copy its elements.
    struct Case {
        std::unique_ptr<GameState> State;
        int Iterations;
        bool Collector;
        std::string Expected;
    };
    const std::vector<DealSpec> fixed = FixedDeals();
    auto midDeal = RandomDeal(5);
    kelvo::platform::Random moves(5);
    // Eight moves are two whole tricks, so the search starts with eight cards in each hand, and
    // the recorded text lists eight moves.
    PlayRandomMoves(*midDeal, 8, moves);
    std::vector<Case> cases;
    // The figures can be checked against each other. The visits add up to the 1500 iterations, and
    // the own score sums to 179553, which is the base of 124813 plus the 54740 sung. No playout
    // reaches the contract of 230, hence the zero wins.
    cases.push_back({MakeState(fixed[0]), 1500, true,
                     "4B:152/0/18838/8242 5B:153/0/19349/7981 6B:152/0/18895/7925 7B:152/0/18917/7923 "
                     "3E:153/0/19460/7630 1E:154/0/19869/7391 12C:143/0/14472/6978 11C:141/0/13751/7399 "
                     "12O:150/0/18060/7040 11O:150/0/17942/7158 samples 1500 base 124813 sung 54740"});
    // No collector is passed here, so the digest ends in zeros whatever the playouts sang.
    cases.push_back({MakeState(fixed[1]), 800, false,
                     "12B:67/63/4964/5066 11B:66/62/4706/5194 10B:72/69/5325/5555 1B:74/71/6045/4655 "
                     "12E:67/63/5236/5094 2C:91/91/7769/5661 4C:91/91/7731/5659 5C:91/91/7771/5739 "
                     "6C:91/91/7877/5533 2O:90/90/7474/5726 samples 0 base 0 sung 0"});
    cases.push_back({RandomDeal(9), 2000, false,
                     "3B:197/192/9229/16381 12B:170/162/8249/13851 11O:198/193/9647/16093 7O:225/223/11520/17730 "
                     "3O:186/180/8399/15781 3C:156/147/6706/13574 11C:208/204/10587/16453 "
                     "10O:217/214/10972/17238 2C:233/232/11749/18541 7B:210/206/11081/16219 samples 0 base 0 "
                     "sung 0"});
    cases.push_back({std::move(midDeal), 1200, true,
                     "2O:115/54/9745/5205 11O:65/23/5385/3065 5B:418/271/40278/14062 3C:62/21/5108/2952 "
                     "3O:74/28/6230/3390 7O:85/35/7056/3994 3B:100/44/8708/4292 3E:281/166/26429/10101 samples "
                     "1200 base 108939 sung 0"});
    for (const Case& c : cases) {
        // One recorded text serves both paths. A failure on one points to that path, while a
        // failure on both points to something they share, such as the order of the draws or the
        // rules of play.
        for (const bool compact : {false, true}) {
            SingingAwareDistribution collector;
            const auto search = RunSeededSearch(*c.State, c.State->CurrentPlayer, {71, 72, compact, c.Iterations},
                                                c.Collector ? &collector : nullptr);
            EXPECT_EQ(search.UsedCompactPath, compact);
            EXPECT_EQ(Digest(search.Stats, collector), c.Expected) << (compact ? "compact" : "public") << "\n"
                                                            << c.State->ToString();
        }
    }
}

TEST_F(CompactPathTest, DealsOutsideTheCompactFormStayOnThePublicModel) {
    DealSpec big;
    // Seat 0 holds eleven cards, one more than the move buffers of the compact form have room for.
    big.Hands = {"1O 2O 3O 4O 5O 6O 7O 10O 11O 12O 1C", "2C 3C", "1E", "1B"};
    DealSpec twice;
    // The card 1O is held by both seat 0 and seat 1.
    twice.Hands = {"1O 2O", "1O 3C", "1E 2E", "1B 2B"};
    for (const DealSpec& spec : {big, twice}) {
        auto state = MakeState(spec);
        PooledGameState copy = state->Clone();
        CompactDeal deal;
        CompactRules rules;
        EXPECT_FALSE(CompactDeal::TryCreate(*copy, deal, rules));
        SimpleMCTSEngineV2 engine;
        // Only the iterations are changed. The search goes to the public model because the deal
        // can't be converted, not because a setting here asks for it.
        MCTSConfigV2 config;
        config.Iterations = 60;
        const auto stats = engine.RunSearch(*state, MCTSPerspectiveContext::Create(*state, 0), config);
        EXPECT_FALSE(engine.LastSearchUsedCompactPath());
        int visits = 0;
        for (const MCTSMoveStatV2& s : stats) visits += s.Visits;
        // The refused deal still gets a full search: each of the sixty iterations counts as one
        // visit, and there is one row for each card of seat 0, eleven in the first deal and two in
        // the second.
        EXPECT_EQ(visits, 60);
        EXPECT_EQ(stats.size(), static_cast<std::size_t>(state->PlayerDecks[0]->Count()));
    }
}

}  // namespace
}  // namespace kelvo_bot_tests
