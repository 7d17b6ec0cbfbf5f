// The card-play search: sampling, the per-deal searches (one after another, or on several workers), the
// per-card sums, the ranking, the safety checks of the top card and the singing vote.
#include "bot/search/simple_ismcts_engine.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "bot/infoset/card_probability_map.h"
#include "bot/uct/mcts_config_v2.h"
#include "bot/uct/mcts_move_stat_v2.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/uct/mcts_random_streams.h"
#include "bot/trace/mcts_trace_helper.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parallel_loop.h"
#include "platform/core/text.h"

namespace MCTS2_Standalone::SimpleMCTS {

using kelvo::platform::AppendJoined;
using kelvo::platform::Format;
using kelvo_ai::MCTSConfigV2;
using kelvo_ai::MCTSMoveStatV2;
using kelvo_ai::MCTSPerspectiveContext;
using kelvo_ai::MCTSTraceHelper;
using kelvo_ai::SimpleMCTSEngineV2;
using mcts_kelvo_core::Card;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::GameState;
using MCTS2_Standalone::Core::ISMCTS::DeterminizationGenerationResult;
using MCTS2_Standalone::Core::ISMCTS::SamplingStrategy;
using MCTS2_Standalone::InformationSet::CardProbabilityMap;

namespace {

// Four suits of ten values. It sizes the sums, the votes and the `listed` flags, so a slot from
// SlotOf must lie in 0 to 39.
constexpr int CardSlots = 40;

// Has to stay the inverse of CardOfSlot: deals store their results under this slot, and the
// ranking turns the slot back into a card.
int SlotOf(const Card& card) { return CardProbabilityMap::CardSlot(card.CardValue(), card.CardColor()); }

// The tens pick the suit and the units the value: slot 23 is PossibleColors[2] with
// PossibleValues[3]. The index is not checked, so callers must pass 0 to 39.
Card CardOfSlot(int slot) {
    return Card(Card::PossibleValues[static_cast<std::size_t>(slot % 10)],
                Card::PossibleColors[static_cast<std::size_t>(slot / 10)]);
}

// splitmix64: spreads (decision seed, deal, stream) into independent generator seeds.
uint64_t Mix(uint64_t x) {
    // Without this addition an input of 0 would come out as 0, because the shifts and
    // multiplications below leave 0 unchanged. Each step can be undone, so two different inputs
    // never give the same seed.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A null hand counts as empty, so a deal whose seats are all null or bare is skipped like a
// finished one.
bool HandsEmpty(const GameState& state) {
    for (const auto& hand : state.PlayerDecks) {
        if (hand && hand->Count() > 0) return false;
    }
    return true;
}

// Gives a copy, and an empty trick when PlayedCards is null, so callers need no null check.
std::vector<Card> TrickOf(const GameState& state) {
    return state.PlayedCards ? state.PlayedCards->GetCards() : std::vector<Card>{};
}

}  // namespace

// Everything the per-deal steps of one search share. The sums are per card slot and atomic, so that deals
// searched on several workers add into them without losing an update; each deal writes its vote into its
// own slot, and the votes are gathered in deal order afterwards, so their order never depends on timing.
struct SimpleISMCTSEngine::SearchRun {
    // Engaged and Defending add up scores over visits, not per-deal means. Dividing them by Visits
    // at the end therefore weights each deal by how often it tried the card. Present marks a card
    // that some answer listed, even one with no visits.
    struct CardSums {
        std::atomic<bool> Present{false};
        std::atomic<int> Visits{0};
        std::atomic<int> Wins{0};
        std::atomic<int> Deals{0};
        std::atomic<double> Engaged{0.0};
        std::atomic<double> Defending{0.0};
    };
    // Slot stays -1 when the deal was skipped or its search gave no answer, and the gathering step
    // passes over such votes.
    struct Vote {
        int Slot = -1;
        double Mean = 0;
        SingingChoice Singing{0, std::nullopt};
    };

    // Votes gets its full length here, so a worker can write its own element without the vector
    // growing under another worker.
    SearchRun(const std::vector<SharedGameState>& deals, MCTSPerspectiveContext context, std::vector<Card> legal,
              int iterations, uint64_t seed)
        : Deals(deals), Context(context), LegalMoves(std::move(legal)), Iterations(iterations), Seed(seed),
          Votes(deals.size()) {}

    // A reference, not a copy: the vector given to the constructor must outlive the run and keep
    // its elements while deals are searched. RunSearchLocked passes the caller's output list.
    const std::vector<SharedGameState>& Deals;
    MCTSPerspectiveContext Context;
    std::vector<Card> LegalMoves;
    // Copied from the configuration when the run is built, so each deal of one search gets the
    // same number of iterations.
    int Iterations;
    uint64_t Seed;
    std::array<CardSums, CardSlots> Sums;
    std::vector<Vote> Votes;
};

// A null configuration is replaced by a fresh default one, so _config can be dereferenced without
// a check in the methods here. The body reads UseBatchDeterminization through it, which works
// because members are initialised before the body runs.
SimpleISMCTSEngine::SimpleISMCTSEngine(std::shared_ptr<SimpleISMCTSConfig> config, bool verbose)
    : _config(config ? std::move(config) : SimpleISMCTSConfig::Create()),
      _determinizer(std::nullopt),
      _verbose(verbose),
      _streamSeeds(kelvo::platform::RandomSeeds::Next()) {
    _determinizer.EnableVerboseLogging = verbose;
    _determinizer.UseBatchMode = _config->UseBatchDeterminization;
}

SimpleISMCTSEngine::~SimpleISMCTSEngine() = default;

// The empty deal list is what makes the search sample its own deals.
Card SimpleISMCTSEngine::RunPlainISMCTS(const GameState& gameState, const InformationSetManager& infoSetManager,
                                        int perspectivePlayer, SingingChoice& singing,
                                        std::vector<ISMCTSMoveStat>& moveStats,
                                        std::vector<SharedGameState>& usedDeterminizations,
                                        int& uniqueDeterminizationCount) {
    return RunSearch(gameState, infoSetManager, perspectivePlayer, singing, moveStats, nullptr, {},
                     usedDeterminizations, uniqueDeterminizationCount);
}

// Searches the given deals, but an empty list falls back to sampling. The deals used and their
// count are dropped, so callers who need them take the other overload.
Card SimpleISMCTSEngine::RunPlainISMCTS(const GameState& gameState, const InformationSetManager& infoSetManager,
                                        int perspectivePlayer, SingingChoice& singing,
                                        std::vector<ISMCTSMoveStat>& moveStats,
                                        const std::vector<SharedGameState>& determinizations) {
    std::vector<SharedGameState> used;
    int unique = 0;
    return RunSearch(gameState, infoSetManager, perspectivePlayer, singing, moveStats, nullptr, determinizations, used,
                     unique);
}

Card SimpleISMCTSEngine::RunSearch(const GameState& gameState, const InformationSetManager& infoSetManager,
                                   int perspectivePlayer, SingingChoice& singing,
                                   std::vector<ISMCTSMoveStat>& moveStats, const std::map<std::string, double>* priors,
                                   const std::vector<SharedGameState>& determinizations) {
    std::vector<SharedGameState> used;
    int unique = 0;
    return RunSearch(gameState, infoSetManager, perspectivePlayer, singing, moveStats, priors, determinizations, used,
                     unique);
}

Card SimpleISMCTSEngine::RunSearch(const GameState& gameState, const InformationSetManager& infoSetManager,
                                   int perspectivePlayer, SingingChoice& singing) {
    std::vector<ISMCTSMoveStat> stats;
    std::vector<SharedGameState> used;
    int unique = 0;
    return RunSearch(gameState, infoSetManager, perspectivePlayer, singing, stats, nullptr, {}, used, unique);
}

// Takes the lock and hands over to RunSearchLocked; the other overloads end up here, so they must
// not lock themselves.
Card SimpleISMCTSEngine::RunSearch(const GameState& gameState, const InformationSetManager& infoSetManager,
                                   int perspectivePlayer, SingingChoice& singing,
                                   std::vector<ISMCTSMoveStat>& moveStats, const std::map<std::string, double>* /*priors*/,
                                   const std::vector<SharedGameState>& determinizations,
                                   std::vector<SharedGameState>& usedDeterminizations,
                                   int& uniqueDeterminizationCount) {
    // std::mutex is not recursive: code running under this lock must not call RunSearch or
    // GenerateDeterminizations on the same engine, or it would block itself. That is why
    // RunSearchLocked calls the sampler directly.
    const std::lock_guard<std::mutex> guard(_searchLock);
    return RunSearchLocked(gameState, infoSetManager, perspectivePlayer, singing, moveStats, determinizations,
                           usedDeterminizations, uniqueDeterminizationCount);
}

// Holds the search lock because it uses the same sampler as a running search. Unlike the search it
// does not throw when no deal is found; the returned list is then empty and the caller has to
// check.
std::vector<SharedGameState> SimpleISMCTSEngine::GenerateDeterminizations(const GameState& gameState,
                                                                          const InformationSetManager& infoSetManager,
                                                                          int perspectivePlayer) {
    const std::lock_guard<std::mutex> guard(_searchLock);
    DeterminizationGenerationResult result = _determinizer.GenerateUniqueDeterminizations(
        gameState, infoSetManager, perspectivePlayer, _config->DeterminizationCount, std::nullopt,
        SamplingStrategy::Uniform, false, nullptr);
    std::vector<SharedGameState> deals;
    deals.reserve(result.Determinizations.size());
    for (auto& deal : result.Determinizations) deals.emplace_back(std::move(deal));
    return deals;
}

// The caller must hold _searchLock. The steps are: clear the outputs, answer a forced move at
// once, obtain deals, search each one, rank the summed results, let the card-safety rules replace
// the top card, then pick the singing choice for the final card. determinizations and
// usedDeterminizations must be different vectors, since the second is cleared before the first is
// read.
Card SimpleISMCTSEngine::RunSearchLocked(const GameState& gameState, const InformationSetManager& infoSetManager,
                                         int perspectivePlayer, SingingChoice& singing,
                                         std::vector<ISMCTSMoveStat>& moveStats,
                                         const std::vector<SharedGameState>& determinizations,
                                         std::vector<SharedGameState>& usedDeterminizations,
                                         int& uniqueDeterminizationCount) {
    const SimpleISMCTSConfig& config = *_config;
    // Reset before anything can throw, so a failed search does not leave the previous decision's
    // statistics, singing or deals with the caller.
    moveStats.clear();
    singing = {0, std::nullopt};
    usedDeterminizations.clear();
    uniqueDeterminizationCount = 0;

    // at() throws std::out_of_range for a seat that does not exist. A null hand gives no legal
    // moves and ends in the exception below.
    const auto& hand = gameState.PlayerDecks.at(static_cast<std::size_t>(perspectivePlayer));
    const std::vector<Card> trick = TrickOf(gameState);
    const Deck legalDeck = hand ? GameState::GetPossibleMoves(*hand, trick, gameState.PartFire()) : Deck();
    std::vector<Card> legal = legalDeck.GetCards();
    // A seat without a card has nothing to choose; there is no card to answer with.
    if (legal.empty()) {
        throw kelvo::platform::InvalidOperationException(Format("No legal move for player {0}", perspectivePlayer));
    }

    // A forced card needs no sampling or search. Its record is a placeholder: one visit, zero
    // means, the full visit share and an even win chance of 0.5. The deal list stays empty and the
    // unique count 0.
    if (legal.size() == 1) {
        moveStats.emplace_back(legal[0], 1, 0.0, 0.0, 1.0, 0.5, 0);
        // No deals were searched, so there are no votes, and the singing comes straight from the
        // options. The highest points win, and on equal points the first option stays.
        if (gameState.IsSingingWindowForEngagingTeam()) {
            const auto options = gameState.GetSingingOptionsForEngagingTeam();
            const std::pair<char, int>* best = nullptr;
            for (const auto& option : options) {
                if (best == nullptr || option.second > best->second) best = &option;
            }
            if (best != nullptr) {
                // The trump suit is reported as no suit, as SingingChoice requires. With PartFire
                // 'O' and options (C, 20) and (O, 40), the result is (40, none).
                singing = {best->second, best->first == gameState.PartFire() ? std::nullopt
                                                                               : std::optional<char>(best->first)};
            }
        }
        return legal[0];
    }

    const MCTSPerspectiveContext context = MCTSPerspectiveContext::Create(gameState, perspectivePlayer);
    std::vector<SharedGameState> deals;
    int attempts = 0;
    int duplicates = 0;
    // Caller deals are taken as they are: the unique count is just their number, with no check for
    // duplicates.
    if (!determinizations.empty()) {
        deals = determinizations;
        uniqueDeterminizationCount = static_cast<int>(deals.size());
    } else {
        DeterminizationGenerationResult result = _determinizer.GenerateUniqueDeterminizations(
            gameState, infoSetManager, perspectivePlayer, config.DeterminizationCount, std::nullopt,
            SamplingStrategy::Uniform, false, nullptr);
        deals.reserve(result.Determinizations.size());
        for (auto& deal : result.Determinizations) deals.emplace_back(std::move(deal));
        uniqueDeterminizationCount = result.UniqueCount();
        attempts = result.Attempts;
        duplicates = result.DuplicatesEncountered;
        if (_verbose && !config.ShowDeterminizations) {
            Log(Format("[SimpleISMCTS] Determinizations: {0}/{1} (attempts {2}, dupes {3}, unique {4})",
                       static_cast<int>(deals.size()), config.DeterminizationCount, result.Attempts,
                       result.DuplicatesEncountered, result.UniqueCount()));
        }
    }

    // Reached only after sampling, as a caller list that is empty never takes the first branch.
    // The attempt and duplicate counts kept above go into the error text.
    if (deals.empty()) {
        throw kelvo::platform::InvalidOperationException(
            BuildSamplingFailureMessage(infoSetManager, perspectivePlayer, attempts, duplicates));
    }

    // Must be filled before the run is built, because the run keeps a reference to this vector.
    // Only the shared pointers are copied, not the game states.
    usedDeterminizations = deals;
    // One draw from _streamSeeds per search that gets this far; a forced move or failed sampling
    // uses none. All per-deal seeds follow from this one value.
    SearchRun run(usedDeterminizations, context, legal, config.IterationsPerDeterminization, _streamSeeds.NextUInt64());
    const int dealCount = static_cast<int>(run.Deals.size());

    // Tracing takes precedence over the parallel switch: the deals run one after another, with the
    // current index set before each search.
    if (MCTSTraceHelper::IsEnabled()) {
        SimpleMCTSEngineV2 engine;
        for (int i = 0; i < dealCount; ++i) {
            MCTSTraceHelper::CurrentDeterminizationIndex() = i;
            const std::optional<int>& traced = MCTSTraceHelper::TraceDeterminizationIndex();
            // Without a chosen index each deal's start and tree are traced, otherwise only the
            // chosen one. The remaining deals are still searched and counted.
            if (!traced.has_value() || *traced == i) {
                MCTSTraceHelper::TraceDeterminizationStart(*run.Deals[static_cast<std::size_t>(i)], i, dealCount);
                MCTSTraceHelper::InitializeTreeData(*run.Deals[static_cast<std::size_t>(i)], i, dealCount);
            }
            ProcessDeterminization(run, i, engine);
        }
    } else if (config.EnableParallel && dealCount > 1) {
        int workers = config.MaxDegreeOfParallelism;
        // hardware_concurrency may return 0 when the number is unknown, so at least one worker is
        // used.
        if (workers < 1) workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // Each deal draws from its own streams and adds into atomic sums, so the order in which the workers
        // take the deals changes nothing.
        kelvo::platform::ParallelLoop::Run(
            _taskRunner != nullptr ? *_taskRunner : kelvo::platform::TaskPool::Current(), dealCount, workers,
            [] { return std::make_unique<SimpleMCTSEngineV2>(); },
            [&](std::unique_ptr<SimpleMCTSEngineV2>& engine, int i) { ProcessDeterminization(run, i, *engine); });
    } else {
        SimpleMCTSEngineV2 engine;
        for (int i = 0; i < dealCount; ++i) ProcessDeterminization(run, i, engine);
    }

    // The sums in a fixed order: the legal moves as the rules list them, then any other card in slot order.
    // Equal ranking keys keep this order.
    std::vector<AggregatedMoveStats> sums;
    std::array<bool, CardSlots> listed{};
    // Turns one slot's sums into a record, at most once per slot. The listed flag stops the second
    // pass below from adding the legal moves again.
    auto take = [&](int slot) {
        const SearchRun::CardSums& s = run.Sums[static_cast<std::size_t>(slot)];
        if (listed[static_cast<std::size_t>(slot)] || !s.Present.load()) return;
        listed[static_cast<std::size_t>(slot)] = true;
        AggregatedMoveStats record;
        record.Card = CardOfSlot(slot);
        record.TotalVisits = s.Visits.load();
        record.TotalMeanScore = s.Engaged.load();
        record.TotalMeanScoreOpponent = s.Defending.load();
        record.DeterminizationCount = s.Deals.load();
        record.TotalWinCount = s.Wins.load();
        sums.push_back(record);
    };
    for (const Card& move : run.LegalMoves) take(SlotOf(move));
    for (int slot = 0; slot < CardSlots; ++slot) take(slot);
    // No deal contributed, either because the hands were empty or because the searches gave no
    // answer. The first legal move is played, with empty statistics and no singing.
    if (sums.empty()) return legal[0];

    // Votes in deal order.
    std::array<CardVoteInfo, CardSlots> votes;
    // A deal without an answer still has slot -1, which must not be used as an index.
    for (const SearchRun::Vote& vote : run.Votes) {
        if (vote.Slot < 0) continue;
        CardVoteInfo& info = votes[static_cast<std::size_t>(vote.Slot)];
        info.Card = CardOfSlot(vote.Slot);
        ++info.VoteCount;
        info.TotalScore += vote.Mean;
        info.SingingVotes.push_back(vote.Singing);
    }

    // Partners sit two seats apart, so equal parity means the same team. Seat 3 with engaged
    // player 1 is attacking (both odd); seat 2 with engaged player 1 is defending.
    const bool isAttacking = perspectivePlayer % 2 == gameState.EngagedPlayer() % 2;
    const bool useProbabilityMode = ShouldUseProbabilityMode(gameState);
    const std::vector<AggregatedMoveStats> ranked =
        RankAggregated(sums, isAttacking, useProbabilityMode, config.UseVisitCountRanking);

    // The hard block runs first and the tie-break starts from its result, so the order matters.
    // EnableSafetyTieBreaker governs only the second step. ranked cannot be empty here, since
    // empty sums returned earlier.
    Card best = ranked.front().Card;
    best = ApplyHardBlockRules(best, ranked, gameState, infoSetManager, perspectivePlayer);
    if (config.EnableSafetyTieBreaker) {
        best = ApplySafetyTieBreaker(best, ranked, gameState, infoSetManager, perspectivePlayer, isAttacking,
                                     useProbabilityMode);
    }

    // Chosen after the safety checks, so the singing belongs to the card really played. If that
    // card was the most visited one in no deal, it has no votes and the result is no singing.
    singing = SelectSingingVote(votes[static_cast<std::size_t>(SlotOf(best))].SingingVotes);

    int totalVisits = 0;
    for (const AggregatedMoveStats& record : ranked) totalVisits += record.TotalVisits;
    moveStats.reserve(ranked.size());
    // The records keep the ranking order, so the first one need not be the returned card when a
    // safety rule replaced it. Example: 1200 of 4000 visits with 780 wins gives a share of 0.3 and
    // a win rate of 0.65. Means and wins stay in the engaged team's frame, also for a defending
    // bot.
    for (const AggregatedMoveStats& record : ranked) {
        // A card can be listed without a visit; the neutral values 0.0 and 0.5 then avoid a
        // division by zero.
        const bool visited = record.TotalVisits >= 1;
        moveStats.emplace_back(record.Card, record.TotalVisits,
                               visited ? record.TotalMeanScore / record.TotalVisits : 0.0,
                               visited ? record.TotalMeanScoreOpponent / record.TotalVisits : 0.0,
                               totalVisits >= 1 ? static_cast<double>(record.TotalVisits) / totalVisits : 0.0,
                               visited ? static_cast<double>(record.TotalWinCount) / record.TotalVisits : 0.5,
                               record.TotalWinCount);
    }
    return best;
}

// Searches one deal, then writes that deal's vote and adds its card results to the shared sums. It
// runs on several workers at once, so it may write only to its own vote, the atomic sums and the
// engine it was handed.
void SimpleISMCTSEngine::ProcessDeterminization(SearchRun& run, int dealIndex, SimpleMCTSEngineV2& engine) const {
    const GameState& deal = *run.Deals[static_cast<std::size_t>(dealIndex)];
    // Such a deal adds nothing. It stays in the list of used deals (the analysis text shows it) and goes back
    // to the pool with the list, never while someone can still read it.
    if (HandsEmpty(deal) || run.LegalMoves.empty()) return;

    MCTSConfigV2 dealConfig;
    dealConfig.Iterations = run.Iterations;
    dealConfig.ExplorationConstant = 1.414;
    dealConfig.ScoreWeight = 0.1;
    // The engine's generators are supplied through SetRandomStreams below instead of a seed in
    // this configuration.
    dealConfig.RandomSeed = std::nullopt;

    // The index is mixed before it meets the run seed. With a plain XOR, seed 4 at index 0 (4 ^ 1)
    // and seed 6 at index 2 (6 ^ 3) would both give 5, and so the same streams.
    const uint64_t dealSeed = Mix(run.Seed ^ Mix(static_cast<uint64_t>(dealIndex) + 1));
    // Singing and playouts draw from separate generators, so a change in the number of singing
    // draws does not shift the playout sequence. The two constants must differ, or both streams
    // would start from the same seed.
    kelvo::platform::Random singingStream(Mix(dealSeed ^ 0x5349u));
    kelvo::platform::Random playoutStream(Mix(dealSeed ^ 0x504Cu));
    kelvo_ai::MCTSRandomStreams streams;
    streams.Singing = &singingStream;
    streams.Playout = &playoutStream;
    engine.SetRandomStreams(streams);
    const std::vector<MCTSMoveStatV2> answer = engine.RunSearch(deal, run.Context, dealConfig, nullptr);
    // The streams point at local generators that vanish on return, while the engine is reused for
    // the next deal. They are cleared before the early return below so that no dangling pointer
    // stays behind.
    engine.SetRandomStreams({});
    if (answer.empty()) return;

    // The deal votes for its most visited card; on equal visits the card listed first keeps the
    // vote.
    const MCTSMoveStatV2* top = &answer.front();
    for (const MCTSMoveStatV2& stat : answer) {
        if (stat.Visits > top->Visits) top = &stat;
    }
    const bool attacker = run.Context.IsAttacker();
    SearchRun::Vote& vote = run.Votes[static_cast<std::size_t>(dealIndex)];
    vote.Slot = SlotOf(top->Move);
    // The engine reports from the bot's side, own against opponent. For a defender the two are
    // swapped, so that the vote holds the engaged team's mean in either role.
    vote.Mean = attacker ? top->MeanOwnScore() : top->MeanOppScore();
    vote.Singing = {top->SingPoints, top->SingSuit};

    for (const MCTSMoveStatV2& stat : answer) {
        SearchRun::CardSums& sums = run.Sums[static_cast<std::size_t>(SlotOf(stat.Move))];
        // Wins are also turned to the engaged side. A defender's 90 wins in 300 visits are stored
        // as 210, and the ranking later takes 1 - 0.7 = 0.3 to get back to the defender's view.
        const int wins = attacker ? stat.WinCount : stat.Visits - stat.WinCount;
        // Relaxed order is enough: the additions only have to be atomic, and the totals are read
        // after the loop over the deals has ended.
        sums.Visits.fetch_add(stat.Visits, std::memory_order_relaxed);
        sums.Wins.fetch_add(wins, std::memory_order_relaxed);
        sums.Deals.fetch_add(1, std::memory_order_relaxed);
        sums.Engaged.fetch_add(attacker ? stat.SumOwnScore : stat.SumOppScore, std::memory_order_relaxed);
        sums.Defending.fetch_add(attacker ? stat.SumOppScore : stat.SumOwnScore, std::memory_order_relaxed);
        sums.Present.store(true, std::memory_order_relaxed);
    }
}

// Builds the text of the exception thrown when sampling yields no deal: the limits and counts,
// then per seat the possible cards, the active constraints and the number of plausible cards,
// which together show what left the sampler without a result.
std::string SimpleISMCTSEngine::BuildSamplingFailureMessage(const InformationSetManager& infoSetManager,
                                                            int perspectivePlayer, int attempts,
                                                            int duplicates) const {
    std::string text = "FATAL: Failed to generate ANY valid determinizations!\n";
    text += Format("Perspective player: {0}\n", perspectivePlayer);
    text += Format("Target count: {0}\n", _config->DeterminizationCount);
    text += Format("Max attempts: {0}\n", _config->MaxDeterminizationAttempts);
    text += Format("Actual attempts: {0}\n", attempts);
    text += Format("Duplicates encountered: {0}\n", duplicates);
    text += "Possible cards per player:\n";
    const PossibleCardsBySeat& possible = infoSetManager.GetPossibleCardsForPerspective(perspectivePlayer);
    for (int i = 0; i < 4; ++i) {
        // The maps are keyed 1 to 4 while seats are shown as 0 to 3, so P0 is looked up under key
        // 1. A missing key is reported instead of raising a second error.
        const auto it = possible.find(i + 1);
        if (it == possible.end()) {
            text += Format("  P{0} (playerId={1}): MISSING from dictionary!\n", i, i + 1);
            continue;
        }
        const int count = static_cast<int>(it->second.Count());
        text += Format("  P{0} (playerId={1}): {2} cards\n", i, i + 1, count);
        // Names are listed only for short sets of up to 15 cards; for larger ones the count has to
        // do.
        if (count <= 15) {
            std::string names;
            for (const auto& card : it->second) AppendJoined(names, ", ", card.CardName());
            text += "    Cards: " + names + "\n";
        }
    }
    const MCTSPerspectiveContext display = MCTSPerspectiveContext::CreateForDisplay(perspectivePlayer);
    std::string constraints;
    for (int seat = 1; seat <= 4; ++seat) {
        for (const auto& constraint : infoSetManager.Constraints().GetConstraintsForPlayer(seat)) {
            // The seat goes back to 0-based here, because the constraints use 1 to 4 and the
            // display counts from 0.
            AppendJoined(constraints, ", ", Format("{0}:{1}", display.FormatPlayer(seat - 1), ToString(constraint.Type)));
        }
    }
    text += constraints.empty() ? std::string("Active constraints: none\n") : "Active constraints: " + constraints + "\n";
    text += "Card probabilities per player:\n";
    const CardProbabilitiesBySeat& probabilities = infoSetManager.GetCardProbabilitiesForPerspective(perspectivePlayer);
    for (int i = 0; i < 4; ++i) {
        const auto it = probabilities.find(i + 1);
        if (it == probabilities.end()) {
            text += Format("  P{0}: MISSING probabilities!\n", i);
            continue;
        }
        int count = 0;
        // 0.001 is the 0.1% named in the text, so cards with a negligible probability are not
        // counted.
        for (const auto& [card, p] : it->second) count += p > 0.001f ? 1 : 0;
        text += Format("  P{0}: {1} cards with prob > 0.1%\n", i, count);
    }
    return text;
}

// With a threshold of 10, a hand of 10 cards already turns the mode on, and a null hand counts as
// 0 cards. The hand examined is that of state.CurrentPlayer, not of a perspective seat. While
// visit-count ranking is on, the mode does not alter the ranking, but it is still passed to the
// safety tie-break.
bool SimpleISMCTSEngine::ShouldUseProbabilityMode(const GameState& state) const {
    if (!_config->EnableProbabilityMode || _config->ProbabilityModeCardThreshold <= 0) return false;
    const auto& hand = state.PlayerDecks.at(static_cast<std::size_t>(state.CurrentPlayer));
    const int cards = hand ? hand->Count() : 0;
    return cards <= _config->ProbabilityModeCardThreshold;
}

namespace {

// The ranking keys of one record, in the frame of the bot's role.
struct RankKeys {
    // For each key, larger is better for the bot, whichever side it plays on, so RankBy needs no
    // knowledge of the role.
    int Visits;
    double RoleWin;
    double RoleScore;
};

// Sorts a copy and leaves the input untouched. The sort must be stable, because cards with equal
// keys rely on their incoming order, legal moves first. keysOf must not return NaN: comparisons
// with NaN would break the ordering std::stable_sort requires.
template <class Record, class KeysOf>
std::vector<Record> RankBy(const std::vector<Record>& records, bool useProbabilityMode, bool useVisitCountRanking,
                           KeysOf keysOf) {
    std::vector<Record> ranked = records;
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Record& a, const Record& b) {
        const RankKeys ka = keysOf(a);
        const RankKeys kb = keysOf(b);
        // Visit counts override both other orders. Card A with 500 visits and win rate 0.6 beats
        // card B with 400 visits and 0.7 here, while in probability mode B comes first.
        if (useVisitCountRanking) return ka.Visits > kb.Visits;
        if (useProbabilityMode) {
            if (ka.RoleWin != kb.RoleWin) return ka.RoleWin > kb.RoleWin;
            if (ka.RoleScore != kb.RoleScore) return ka.RoleScore > kb.RoleScore;
            return ka.Visits > kb.Visits;
        }
        if (ka.RoleScore != kb.RoleScore) return ka.RoleScore > kb.RoleScore;
        return ka.Visits > kb.Visits;
    });
    return ranked;
}

}  // namespace

// A given configuration replaces the engine's own for this call, and only its UseVisitCountRanking
// is read.
std::vector<ISMCTSMoveStat> SimpleISMCTSEngine::RankStats(const std::vector<ISMCTSMoveStat>& stats, bool isAttacking,
                                                          bool useProbabilityMode,
                                                          const SimpleISMCTSConfig* config) const {
    const SimpleISMCTSConfig& in = config != nullptr ? *config : *_config;
    return RankStatsStatic(stats, isAttacking, useProbabilityMode, in.UseVisitCountRanking);
}

// Expects records in the engaged team's frame, as the search returns them, and converts them to
// the bot's role itself. Passing records already turned to the defender's view would reverse their
// order.
std::vector<ISMCTSMoveStat> SimpleISMCTSEngine::RankStatsStatic(const std::vector<ISMCTSMoveStat>& stats,
                                                                bool isAttacking, bool useProbabilityMode,
                                                                bool useVisitCountRanking) {
    return RankBy(stats, useProbabilityMode, useVisitCountRanking, [isAttacking](const ISMCTSMoveStat& s) {
        return RankKeys{s.Visits, isAttacking ? s.ProbabilityWin : 1.0 - s.ProbabilityWin,
                        GetRoleAwareScore(s.MeanScore, s.MeanScoreOpponent, isAttacking)};
    });
}

// Works out win rate and mean from the sums. A card without visits gets 0.5 and 0.0, which keeps
// NaN out of the sort. With 300 wins in 400 visits, an attacker's key is 0.75 and a defender's
// 0.25.
std::vector<SimpleISMCTSEngine::AggregatedMoveStats> SimpleISMCTSEngine::RankAggregated(
    const std::vector<AggregatedMoveStats>& stats, bool isAttacking, bool useProbabilityMode,
    bool useVisitCountRanking) {
    return RankBy(stats, useProbabilityMode, useVisitCountRanking, [isAttacking](const AggregatedMoveStats& s) {
        const double p = s.TotalVisits <= 0 ? 0.5 : static_cast<double>(s.TotalWinCount) / s.TotalVisits;
        const double mean = s.TotalVisits < 1 ? 0.0 : s.TotalMeanScore / s.TotalVisits;
        return RankKeys{s.TotalVisits, isAttacking ? p : 1.0 - p, GetRoleAwareScore(mean, 0.0, isAttacking)};
    });
}

// Whole pairs are counted, so (20, C) and (20, E) are separate groups, and votes for not singing
// form a group too. Votes of (0, none) twice, (20, C) once and (20, E) once give no singing,
// although half of the deals sang.
SingingChoice SimpleISMCTSEngine::SelectSingingVote(const std::vector<SingingChoice>& votes) {
    std::vector<std::pair<SingingChoice, int>> groups;
    for (const SingingChoice& vote : votes) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == vote; });
        if (it == groups.end()) {
            groups.emplace_back(vote, 1);
        } else {
            ++it->second;
        }
    }
    const std::pair<SingingChoice, int>* largest = nullptr;
    for (const auto& group : groups) {
        // The strict comparison keeps the earlier group on equal counts. Groups stand in order of
        // their first vote, so the result depends on the votes arriving in deal order.
        if (largest == nullptr || group.second > largest->second) largest = &group;
    }
    if (largest != nullptr && largest->first.first > 0) return largest->first;
    return {0, std::nullopt};
}

// A defender wants the engaged team's mean low, so the sign is flipped: means of 55 and 62 become
// -55 and -62, and 55 ranks higher. The defenders' own mean has no influence.
double SimpleISMCTSEngine::GetRoleAwareScore(double engagedMean, double /*defenderMean*/, bool isAttacking) {
    return isAttacking ? engagedMean : -engagedMean;
}

void SimpleISMCTSEngine::Log(const std::string& message) { kelvo::platform::Log::Info(message); }

void SimpleISMCTSEngine::LogProgress(const std::string& message) { kelvo::platform::Log::Info(message); }

int SimpleISMCTSEngine::GetPointsFromValue(int value) {
    switch (value) {
        case 1: return 11;
        case 3: return 10;
        case 12: return 4;
        case 11: return 3;
        case 10: return 2;
        default: return 0;
    }
}

// Adds up the cards now on the table: a 1 and a 12 make 11 + 4 = 15. An empty or null trick gives
// 0.
int SimpleISMCTSEngine::CalculateTrickPointsSoFar(const GameState& state) {
    int points = 0;
    for (const Card& card : TrickOf(state)) points += GetCardPoints(card);
    return points;
}

// Reads the team's current PartScore and projects nothing. Seats 0 and 2 share index 0, seats 1
// and 3 index 1; the seat must not be negative, as the index is not checked.
int SimpleISMCTSEngine::GetExpectedScore(const GameState& state, int perspectivePlayer) {
    return state.PartScore[static_cast<std::size_t>(perspectivePlayer % 2)];
}

// Takes points, not a card value: 10 means a 3 and gives "Tres", whereas a card of value 10 is
// worth 2 points and gives "Sota". Convert with GetCardPoints first.
std::string SimpleISMCTSEngine::GetCardTypeName(int points) {
    switch (points) {
        case 11: return "As";
        case 10: return "Tres";
        case 2: return "Sota";
        case 3: return "Caballo";
        case 4: return "Rey";
        default: return "Other";
    }
}

}  // namespace MCTS2_Standalone::SimpleMCTS
