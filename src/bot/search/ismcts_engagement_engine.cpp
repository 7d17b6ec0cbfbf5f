// The bidding and trump engine: hand measures, the per-suit analysis, the bid rules and the trump choice.
#include "bot/search/ismcts_engagement_engine.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "bot/infoset/ismcts_entry_context.h"
#include "bot/uct/mcts_config_v2.h"
#include "bot/uct/mcts_move_stat_v2.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/uct/mcts_random_streams.h"
#include "bot/search/simple_ismcts_engine.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "game_model/card.h"
#include "game_model/deck.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parallel_loop.h"
#include "platform/core/parse.h"

namespace kelvo_ai {

using kelvo::platform::Format;
using mcts_kelvo_core::Card;
using MCTS2_Standalone::Core::ISMCTS::SamplingStrategy;

namespace {

// Rates a hand for bidding by assuming each promising suit as trump in turn, dealing the unknown
// cards many times and searching every deal. RunAnalysis takes the cheap hand measures first and
// searches just the suits that are strong enough, one after another or in parallel. Each search
// adds one score sample per deal to the suit's distribution, and DecideTrump and DecideEngagement
// both pick the suit with the best mean. DecideEngagement then maps the probabilities to a move on
// offer, with partner support and a 70 signal as later resorts. Sampling and seed drawing share
// members under analysisLock and must keep their suit order for the results to be repeatable.
std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, so a char that may be signed goes
    // through unsigned char first.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    // Text made up of white space alone ends with begin equal to end and gives an empty string.
    return std::string(text.substr(begin, end - begin));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

const mcts_kelvo_core::Deck* HandOf(const mcts_kelvo_core::GameState& state, int seat) {
    // Callers get null both for a seat outside 0 to 3 and for a seat without a deck, so one null
    // test covers the two cases.
    if (seat < 0 || seat > 3) return nullptr;
    return state.PlayerDecks[static_cast<std::size_t>(seat)].get();
}

bool Holds(const mcts_kelvo_core::Deck& hand, int value, char suit) { return hand.Contains(Card(value, suit)); }

}  // namespace

ISMCTSEngagementEngine::ISMCTSEngagementEngine(std::shared_ptr<ISMCTSEngagementConfig> configuration)
    : config(configuration ? std::move(configuration)
                           : std::make_shared<ISMCTSEngagementConfig>(ISMCTSEngagementConfig::Default())),
      determinizer(std::nullopt),
      mctsEngine(std::make_unique<SimpleMCTSEngineV2>()),
      streamSeeds(kelvo::platform::RandomSeeds::Next()) {
    // Copied once at construction: changing this flag in the configuration later does not reach
    // the determinizer, whereas the counts and thresholds are read anew at each decision.
    determinizer.UseBatchMode = config->UseBatchDeterminization;
}

ISMCTSEngagementEngine::~ISMCTSEngagementEngine() = default;

void ISMCTSEngagementEngine::Log(const std::string& message) { kelvo::platform::Log::Info(message); }

// ---- Hand measures ----

ISMCTSEngagementEngine::ColorPower ISMCTSEngagementEngine::CalculateColorPower(const GameState& state, int seat,
                                                                               char suit) {
    // A missing hand gives the untouched default measure.
    ColorPower power;
    const mcts_kelvo_core::Deck* hand = HandOf(state, seat);
    if (hand == nullptr) return power;
    for (const Card& card : *hand) {
        if (card.CardColor() != suit) continue;
        ++power.CardCount;
        power.Points += kelvo_game_logic::Card::PointsOf(card.CardValue());
    }
    // Length counts twice, as a factor and inside the sum. Four cards worth 10 points give 4 * (10
    // + 8) = 72, which passes the limit of 50 in RunAnalysis; three cards with the same points
    // give 3 * (10 + 6) = 48 and the suit is not searched.
    power.Power = static_cast<double>(power.CardCount) * (power.Points + 2 * power.CardCount);
    return power;
}

std::pair<std::vector<double>, double> ISMCTSEngagementEngine::CalculateSingPower(const GameState& state, int seat) {
    const mcts_kelvo_core::Deck* hand = HandOf(state, seat);
    // The list is empty here rather than four zeros, so RunAnalysis checks the index before it
    // reads a suit's value.
    if (hand == nullptr) return {{}, 0.0};
    std::vector<double> perSuit(TrumpSuits.size(), 0.0);
    double total = 0;
    for (std::size_t i = 0; i < TrumpSuits.size(); ++i) {
        const char suit = TrumpSuits[i];
        // A suit scores here only when both 11 and 12 are held. The pair alone is worth 5, with
        // the ace or the 10 it is worth 10, and with both 21.
        if (!Holds(*hand, 11, suit) || !Holds(*hand, 12, suit)) continue;
        const bool ace = Holds(*hand, 1, suit);
        double value = ace ? 10 : 5;
        if (Holds(*hand, 10, suit)) value = ace ? 21 : 10;
        perSuit[i] = value;
        total += value;
    }
    for (char suit : TrumpSuits) {
        // An ace in a suit without the pair adds 1 to the total but nothing to the suit's own
        // value. An ace beside the pair has already been counted above.
        if (Holds(*hand, 1, suit) && !(Holds(*hand, 11, suit) && Holds(*hand, 12, suit))) total += 1;
    }
    const int first = state.Context ? state.Context->PartFirstPlayer : -1;
    // The bonus goes to the first player of the part and to that player's partner. Without a
    // context, first is -1 and matches no seat. A pair with its ace, one lone ace and this bonus
    // total 10 + 1 + 4 = 15.
    if (first == seat || first == (seat + 2) % 4) total += 4;
    return {perSuit, total};
}

double ISMCTSEngagementEngine::CalculateSupportPower(const GameState& state, int seat) {
    const mcts_kelvo_core::Deck* hand = HandOf(state, seat);
    if (hand == nullptr) return 0;
    // Suit lengths are needed before the aces and threes are looked at, so the hand is walked
    // twice.
    std::array<int, 4> count{};
    for (const Card& card : *hand) {
        const int s = Card::SuitIndex(card.CardColor());
        if (s >= 0) ++count[static_cast<std::size_t>(s)];
    }
    std::array<bool, 4> aces{};
    std::array<bool, 4> threes{};
    for (const Card& card : *hand) {
        const int s = Card::SuitIndex(card.CardColor());
        // High cards in a suit of five or more cards do not count as support.
        if (s < 0 || count[static_cast<std::size_t>(s)] >= 5) continue;
        if (card.CardValue() == 1) aces[static_cast<std::size_t>(s)] = true;
        if (card.CardValue() == 3) threes[static_cast<std::size_t>(s)] = true;
    }
    int aceSuits = 0;
    int backedThrees = 0;
    for (std::size_t s = 0; s < 4; ++s) {
        aceSuits += aces[s] ? 1 : 0;
        // A three counts only beside the ace of its own suit.
        backedThrees += aces[s] && threes[s] ? 1 : 0;
    }
    // Aces in two different short suits are the minimum. From there the result is 10, 15 or 20,
    // for no, one, or at least two backed threes.
    if (aceSuits < 2) return 0;
    return 10 + 5 * std::min(backedThrees, 2);
}

std::unique_ptr<ISMCTSEngagementEngine::InformationSetManager> ISMCTSEngagementEngine::CreateInformationSetManager(
    const GameState& state, int /*perspective*/) {
    std::vector<kelvo_game_logic::Deck> hands(4);
    for (std::size_t seat = 0; seat < 4; ++seat) {
        // A seat without a deck keeps an empty hand, so the manager still receives four hands in
        // seat order.
        if (!state.PlayerDecks[seat]) continue;
        for (const Card& card : *state.PlayerDecks[seat]) {
            hands[seat].AddCard(kelvo_game_logic::Card(card.CardValue(), card.CardColor()));
        }
    }
    auto manager = std::make_unique<InformationSetManager>();
    manager->Initialize(hands);
    // The analysis runs on a worker, which must not read the match state: pin what the biased view would read
    // there during the bidding (no trump, no engaged seat yet, phase 2).
    manager->PinMatchFacts({std::nullopt, std::nullopt, 2});
    return manager;
}

// ---- Analysis ----

std::shared_ptr<PlayerEngagementAnalysis> ISMCTSEngagementEngine::RunAnalysis(const GameState& state, int perspective,
                                                                              const InformationSetManager* infoSet) {
    auto analysis = std::make_shared<PlayerEngagementAnalysis>(perspective);
    // Holds the information set built here for the whole call, since infoSet becomes a bare
    // pointer into it. A set passed by the caller stays the caller's.
    std::unique_ptr<InformationSetManager> own;
    if (infoSet == nullptr) {
        own = CreateInformationSetManager(state, perspective);
        infoSet = own.get();
    }
    const auto [perSuit, singTotal] = CalculateSingPower(state, perspective);
    analysis->SingPower = singTotal;
    analysis->SupportPower = CalculateSupportPower(state, perspective);

    // The measures are filled in for each suit, including those that are not searched afterwards,
    // so the result table has them too.
    for (std::size_t i = 0; i < TrumpSuits.size(); ++i) {
        TrumpEngagementResult& result = analysis->Results[i];
        const ColorPower power = CalculateColorPower(state, perspective, TrumpSuits[i]);
        result.EngagementPower = power.Power;
        result.CardCount = power.CardCount;
        result.TotalPoints = power.Points;
        result.TrumpSuit = TrumpSuits[i];
        result.PlayerIndex = perspective;
        result.ColorSingPower = i < perSuit.size() ? perSuit[i] : 0.0;
    }
    std::vector<int> searched;
    for (std::size_t i = 0; i < TrumpSuits.size(); ++i) {
        // Weak suits are not searched at all, which keeps weak hands cheap.
        if (analysis->Results[i].EngagementPower >= 50) searched.push_back(static_cast<int>(i));
    }
    // A single suit takes the sequential path even with parallel running enabled, as there is
    // nothing to share out.
    if (config->EnableParallel && searched.size() > 1) {
        RunSuitsInParallel(state, *infoSet, perspective, *analysis, searched);
    } else {
        for (const int i : searched) {
            RunTrumpAnalysis(state, *infoSet, perspective, i, analysis->Results[static_cast<std::size_t>(i)]);
        }
    }
    return analysis;
}

ISMCTSEngagementEngine::SuitJob ISMCTSEngagementEngine::PrepareSuit(const GameState& state,
                                                                    const InformationSetManager& infoSet,
                                                                    int perspective, int trumpIndex,
                                                                    TrumpEngagementResult& result,
                                                                    std::shared_ptr<mcts_kelvo_core::GameContext> context) {
    result.PlayerIndex = perspective;
    result.TrumpSuit = TrumpSuits[static_cast<std::size_t>(trumpIndex)];
    result.Reset();

    SuitJob job;
    // The job points into the caller's analysis, which therefore has to outlive it.
    job.Result = &result;
    // Without a context of its own the copy shares the caller's, so these settings also show in the caller's
    // state.
    job.Copy = state.Clone();
    // The own context must be in place before the next lines write the contract. In the other
    // order they would change the caller's context while several suits are being prepared.
    if (context) job.Copy->Context = std::move(context);
    job.Copy->Context->PartFire = result.TrumpSuit;
    job.Copy->Context->EngagedPlayer = perspective;
    job.Copy->Context->GamePhase = 2;
    // 230 is also the highest level that FindHighestAvailableBid tries.
    job.Copy->SetPartValue(230);
    // Singing already recorded in the source state is wiped from the copy, so each suit's search
    // starts without it.
    job.Copy->HasSungThisTurn = false;
    job.Copy->TotalSungPoints = 0;
    job.Copy->ClearSungSuits();

    auto generated = determinizer.GenerateUniqueDeterminizations(*job.Copy, infoSet, perspective, config->DeterminizationCount,
                                                                 std::nullopt, SamplingStrategy::Uniform, false, nullptr);
    job.Generated = std::move(generated.Determinizations);
    // Deals holds bare pointers to states that Generated and Copy own. Moving the job into a
    // vector moves the owners but not the states, so the pointers stay valid.
    for (const auto& deal : job.Generated) job.Deals.push_back(deal.get());
    // When the sampler returns no deal, the prepared copy itself is searched, so the suit still
    // gets a search.
    if (job.Deals.empty()) job.Deals.push_back(job.Copy.get());
    // Drawn here and not in the search, because preparation runs in suit order on one thread. The
    // suit's random numbers then do not depend on which worker takes it or when.
    job.Seed = streamSeeds.NextUInt64();
    return job;
}

void ISMCTSEngagementEngine::SearchSuit(SuitJob& job, SimpleMCTSEngineV2& engine, int iterations, int perspective) {
    TrumpEngagementResult& result = *job.Result;
    MCTSConfigV2 dealConfig;
    dealConfig.Iterations = iterations;
    // The one seed is mixed with two different constants to give separate streams for singing and
    // playout. Both run on through all of the suit's deals, so the order of the deals affects the
    // result.
    kelvo::platform::Random singing(job.Seed ^ 0x53494E47u);
    kelvo::platform::Random playout(job.Seed ^ 0x504C4159u);
    MCTSRandomStreams streams;
    streams.Singing = &singing;
    streams.Playout = &playout;
    engine.SetRandomStreams(streams);
    for (const GameState* deal : job.Deals) {
        const std::vector<MCTSMoveStatV2> stats = engine.RunSearch(
            *deal, MCTSPerspectiveContext::Create(*deal, perspective), dealConfig, &result.SingingAwareDistribution);
        // Adds up the visits and scores of all root moves, which weights each move's average by
        // how often the search chose it.
        int visits = 0;
        double own = 0;
        for (const MCTSMoveStatV2& stat : stats) {
            visits += stat.Visits;
            own += stat.SumOwnScore;
        }
        // A deal without visits adds no sample, which also avoids dividing by zero. Otherwise the
        // average is cut to a whole number: 123500 over 1000 visits gives 123 for the team and 61
        // for the player. Each deal counts as one sample, however many visits it had.
        if (visits > 0) {
            const int base = static_cast<int>(own / visits);
            result.Distribution.AddSample(base);
            result.PlayerDistribution.AddSample(base / 2);
        }
    }
    // The engine has been given the addresses of two local generators. The shared engine lives on
    // after this call, so it must let go of them before they are destroyed.
    engine.SetRandomStreams({});
    result.ComputeProbabilities();
}

void ISMCTSEngagementEngine::RunTrumpAnalysis(const GameState& state, const InformationSetManager& infoSet,
                                              int perspective, int trumpIndex, TrumpEngagementResult& result) {
    // Guards the determinizer, the seed source and the shared engine, which all change during the
    // run. The lock is taken per suit and released between suits.
    const std::lock_guard<std::mutex> guard(analysisLock);
    // No context is passed, so the contract is written into the one the caller's state uses, and
    // each further suit overwrites it.
    SuitJob job = PrepareSuit(state, infoSet, perspective, trumpIndex, result, nullptr);
    SearchSuit(job, *mctsEngine, config->IterationsPerDeterminization, perspective);
}

void ISMCTSEngagementEngine::RunSuitsInParallel(const GameState& state, const InformationSetManager& infoSet,
                                                int perspective, PlayerEngagementAnalysis& analysis,
                                                const std::vector<int>& suits) {
    // Held for the whole batch, unlike the sequential path, so another analysis on this engine
    // cannot draw samples or seeds in between.
    const std::lock_guard<std::mutex> guard(analysisLock);
    // Sampling and seeds in suit order, as the sequential run takes them; each suit on its own copy of the
    // context, so that the suits' contracts do not overwrite each other while they are searched.
    std::vector<SuitJob> jobs;
    jobs.reserve(suits.size());
    for (const int i : suits) {
        // The state must have a context, which is cloned here and written to again at the end.
        jobs.push_back(PrepareSuit(state, infoSet, perspective, i, analysis.Results[static_cast<std::size_t>(i)],
                                   state.Context->Clone()));
    }
    int workers = config->MaxDegreeOfParallelism;
    // hardware_concurrency may return 0 when the number is unknown, so at least one worker is
    // used.
    if (workers < 1) workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int iterations = config->IterationsPerDeterminization;
    kelvo::platform::ParallelLoop::Run(
        taskRunner != nullptr ? *taskRunner : kelvo::platform::TaskPool::Current(), static_cast<int>(jobs.size()),
        workers, [] { return std::make_unique<SimpleMCTSEngineV2>(); },
        [&](std::unique_ptr<SimpleMCTSEngineV2>& engine, int j) {
            SearchSuit(jobs[static_cast<std::size_t>(j)], *engine, iterations, perspective);
        });

    // What the sequential run leaves in the caller's context: the last suit's settings, and the card-owner
    // record as the suits' searches wrote it one after another.
    mcts_kelvo_core::GameContext& shared = *state.Context;
    // The list is not empty: RunAnalysis comes here only with two or more suits.
    const mcts_kelvo_core::GameContext& last = *jobs.back().Copy->Context;
    shared.PartFire = last.PartFire;
    shared.EngagedPlayer = last.EngagedPlayer;
    shared.GamePhase = last.GamePhase;
    shared.PartValue = last.PartValue;
    // Goes through the jobs in suit order, not in the order they finished, so that for a card
    // recorded by several suits the last suit's entry is the one written last.
    for (const SuitJob& job : jobs) {
        for (const auto& [card, seat] : job.Copy->Context->RootCardOwner.Entries()) shared.RootCardOwner.Set(card, seat);
    }
}

const TrumpEngagementResult& ISMCTSEngagementEngine::BestByMean(const PlayerEngagementAnalysis& analysis) {
    // The comparison is strict, so on equal means the earlier suit in TrumpSuits stays the best.
    const TrumpEngagementResult* best = &analysis.Results[0];
    for (const TrumpEngagementResult& result : analysis.Results) {
        if (result.Distribution.Mean() > best->Distribution.Mean()) best = &result;
    }
    return *best;
}

char ISMCTSEngagementEngine::DecideTrump(const GameState& state, int perspective) {
    // When the trump is chosen the deciding seat is the engaged one and no trump is set yet.
    auto infoSet = CreateInformationSetManager(state, perspective);
    // Replaces the facts pinned by CreateInformationSetManager, which name no engaged seat. The
    // pinned seat is 1-based, hence the + 1.
    infoSet->PinMatchFacts({std::nullopt, perspective + 1, 2});
    const auto analysis = RunAnalysis(state, perspective, infoSet.get());
    return BestByMean(*analysis).TrumpSuit;
}

// ---- Bid ----

EngagementDecision ISMCTSEngagementEngine::DecideEngagement(const GameState& state, int perspective,
                                                            const std::vector<std::string>& offered, int highestBidder,
                                                            int highestBidderOriginalBid,
                                                            const InformationSetManager* infoSet) {
    EngagementDecision decision;
    // infoSet may be null here; the analysis then builds its own, and only the logging below is
    // skipped.
    decision.Analysis = RunAnalysis(state, perspective, infoSet);
    const PlayerEngagementAnalysis& analysis = *decision.Analysis;

    if (infoSet != nullptr && config->Verbose) {
        Log("[Pre-ISMCTS LOG 1] Information Set\n" +
            MCTS2_Standalone::SimpleMCTS::SimpleISMCTSEngine::FormatInformationSet(*infoSet, perspective, true));
        const ISMCTSEntryContext entry = ISMCTSEntryContext::Create(state, infoSet, perspective, "Engagement", nullptr);
        Log("[Pre-ISMCTS LOG 2]\n" + entry.ToLogString());
        Log("[Pre-ISMCTS LOG 3]\n" + entry.ToLogStringWithPerspective(MCTSPerspectiveContext::Create(state, perspective)));
    }

    const TrumpEngagementResult& best = BestByMean(analysis);
    double threshold = config->ModerateThreshold;
    const bool lowered = config->SingPowerThresholdModifier && analysis.SingPower >= 10;
    // Each point of sing power takes half a percentage point off, down to RiskyThreshold at the
    // lowest. With the default thresholds, a power of 10 gives 0.65, 20 gives 0.60, and 40 or more
    // stays at 0.50.
    if (lowered) threshold = std::max(threshold - analysis.SingPower / 200.0, config->RiskyThreshold);

    const int level = best.GetMaxBidAtConfidence(threshold);
    const double totalPower = analysis.SingPower + analysis.SupportPower;
    if (level > 0) {
        // Reaching a level is not enough, as it may no longer be on offer. Without a matching
        // offer the code falls through to the pass rules below.
        if (const std::optional<std::string> bid = FindHighestAvailableBid(offered, best, threshold)) {
            decision.Move = *bid;
            decision.TrumpSuit = best.TrumpSuit;
            decision.ExpectedTeamScore = static_cast<float>(best.Distribution.Mean());
            decision.ExpectedPlayerScore = static_cast<float>(best.PlayerDistribution.Mean());
            decision.Confidence = best.GetProbability(level);
            decision.Strategy = lowered ? Format("ISMCTS (threshold {0:P0} due to SingPower={1:F0})", threshold,
                                                 analysis.SingPower)
                                        : std::string("ISMCTS");
            // The text test also matches a bid of 180, but CanOnlyBid80 turns that case down
            // because a bid above 80 is then on offer. When the signal replaces the bid, the suit,
            // expected scores and confidence of the original bid are kept.
            if (decision.Move.find("80") != std::string::npos && totalPower >= 20 && CanOnlyBid80(offered)) {
                if (const std::optional<std::string> signal = Find70Move(offered)) {
                    decision.Move = *signal;
                    decision.Strategy = "70 Signal Before 80";
                }
            }
            if (config->Verbose) {
                analysis.PrintProbabilityTable(Format("[Engagement] P{0} -> {1}", perspective + 1, decision.Move));
            }
            return decision;
        }
    }

    // From here the hand has no bid of its own. The suit is still reported, with scores and
    // confidence at zero, and the two rules below may replace the move.
    decision.Move = GetPassOrAsFallback(offered, PlayerHasAce(state, perspective));
    decision.Strategy = "ISMCTS (no confident bid)";
    decision.TrumpSuit = best.TrumpSuit;
    decision.ExpectedTeamScore = 0;
    decision.ExpectedPlayerScore = 0;
    decision.Confidence = 0;

    // Captures the decision by reference and looks at the current move each time. Once a partner
    // push has replaced the pass, the 70 signal is no longer tried.
    auto exits = [&decision] { return decision.Move == "Pass" || decision.Move == "As"; };
    if (exits() && IsPartnerHighestBidder(perspective, highestBidder)) {
        // The partner's bid level decides how much of this hand's strength counts, and the
        // resulting points limit the size of the raise.
        const int points =
            CalculatePartnerSupportPoints(highestBidderOriginalBid, analysis.SingPower, analysis.SupportPower);
        if (const std::optional<std::string> push = FindBestPushMove(offered, points)) {
            decision.Move = *push;
            decision.Strategy = Format("Partner Support (bid {0}, adding {1})", highestBidderOriginalBid, *push);
        }
    }
    if (exits() && totalPower >= 20) {
        if (const std::optional<std::string> signal = Find70Move(offered)) {
            decision.Move = *signal;
            decision.Strategy = "70 Signal (TotalPower >= 20)";
        }
    }
    if (config->Verbose) {
        analysis.PrintProbabilityTable(
            Format("[Engagement] P{0} -> {1}{2}", perspective, decision.Move, exits() ? " (exits bidding)" : ""));
    }
    return decision;
}

// ---- Bid rules ----

std::optional<std::string> ISMCTSEngagementEngine::FindHighestAvailableBid(const std::vector<std::string>& offered,
                                                                           const TrumpEngagementResult& result,
                                                                           double threshold) {
    // Walks down from the top, so the first hit is the highest bid that is both likely enough and
    // offered. If 120 has probability 0.60 and 110 has 0.72 at a threshold of 0.70, 120 is skipped
    // and "buy 110" is looked for, then 100 if that is not on offer.
    for (int level = 230; level >= 80; level -= 10) {
        if (result.GetProbability(level) < threshold) continue;
        const std::string wanted = "buy " + std::to_string(level);
        for (const std::string& text : offered) {
            // Case and outer spaces are ignored in the comparison, but the text is returned
            // exactly as offered, so the caller can use it as the move.
            if (Lower(Trim(text)) == wanted) return text;
        }
    }
    return std::nullopt;
}

bool ISMCTSEngagementEngine::CanOnlyBid80(const std::vector<std::string>& offered) {
    bool has80 = false;
    for (const std::string& text : offered) {
        if (EqualsIgnoreCase(text, "Buy 80")) has80 = true;
        const std::string lower = Lower(text);
        // Offers that do not start with "buy " have no influence, nor do those whose amount is not
        // a number. One amount above 80 settles the answer at once, wherever it stands in the
        // list.
        if (lower.rfind("buy ", 0) != 0) continue;
        const std::optional<int> amount = kelvo::platform::TryParseInt32(std::string_view(text).substr(4));
        if (amount.has_value() && *amount > 80) return false;
    }
    return has80;
}

std::optional<std::string> ISMCTSEngagementEngine::Find70Move(const std::vector<std::string>& offered) {
    for (const std::string& text : offered) {
        // The signal may be offered as the bare number or as a buy, and the offered form is
        // returned.
        if (text == "70" || EqualsIgnoreCase(text, "Buy 70")) return text;
    }
    return std::nullopt;
}

bool ISMCTSEngagementEngine::PlayerHasAce(const GameState& state, int seat) {
    const mcts_kelvo_core::Deck* hand = HandOf(state, seat);
    if (hand == nullptr) return false;
    return std::any_of(hand->begin(), hand->end(), [](const Card& card) { return card.CardValue() == 1; });
}

std::string ISMCTSEngagementEngine::GetPassOrAsFallback(const std::vector<std::string>& offered, bool hasAce) {
    // "As" is tried only with an ace in hand and comes before "Pass". If neither is offered, the
    // first offer is taken, and an empty list still gives "Pass".
    if (hasAce) {
        for (const std::string& text : offered) {
            if (EqualsIgnoreCase(text, "As")) return text;
        }
    }
    for (const std::string& text : offered) {
        if (EqualsIgnoreCase(text, "Pass")) return text;
    }
    return offered.empty() ? std::string("Pass") : offered.front();
}

bool ISMCTSEngagementEngine::IsPartnerHighestBidder(int seat, int highestBidder) {
    // A negative bidder means there is no highest bid yet. The remainder wraps the seat round the
    // table: the partner of seat 3 is seat 1.
    return highestBidder >= 0 && highestBidder == (seat + 2) % 4;
}

// The fraction is dropped first and the integer division then drops the units: 19.9 becomes 19 and
// then 10.
int ISMCTSEngagementEngine::RoundDownTo10(double value) { return static_cast<int>(value) / 10 * 10; }

int ISMCTSEngagementEngine::CalculatePartnerSupportPoints(int partnerBidLevel, double singPower, double supportPower) {
    // The higher the partner's bid, the less the support counts: in full below 120, half below
    // 150, and not at all from there. Each part is rounded separately, so 15 and 15 give 20 after
    // a bid of 110, but only 10 after 130, where half the support is 7.5 and rounds to 0.
    if (partnerBidLevel < 70) return 0;
    if (partnerBidLevel < 120) return RoundDownTo10(singPower) + RoundDownTo10(supportPower);
    if (partnerBidLevel < 150) return RoundDownTo10(singPower) + RoundDownTo10(supportPower / 2);
    return RoundDownTo10(singPower);
}

std::optional<std::string> ISMCTSEngagementEngine::FindBestPushMove(const std::vector<std::string>& offered,
                                                                    int additionalPoints) {
    // Takes the largest raise that the points cover and that is offered. With 20 points and only
    // "+10" on offer the answer is "+10"; points above 30 still give at most "+30", and fewer than
    // 10 give none.
    for (int push : {30, 20, 10}) {
        if (additionalPoints < push) continue;
        std::string wanted = "+";
        wanted += std::to_string(push);
        for (const std::string& text : offered) {
            if (text == wanted) return text;
        }
    }
    return std::nullopt;
}

}  // namespace kelvo_ai
