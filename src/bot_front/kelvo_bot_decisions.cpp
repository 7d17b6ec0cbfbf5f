// The three decisions of a bot. Each starts on the main thread, where it captures what it needs (the state
// copy, the seat, the legal cards or the offered bids, the fallback move, a private copy of the information
// set), runs its search on a thread-pool task, and hands the move back through the main-thread queue once
// the think time is over. A decision that fails anywhere still hands back a legal move, so the match never
// waits for that bot for ever.
#include <algorithm>
#include <exception>
#include <functional>

#include "bot_front/kelvo_bot.h"
#include "bot_front/kelvo_bot_state.h"
#include "bot/infoset/ismcts_entry_context.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/search/ismcts_analysis_context.h"
#include "game_model/game_data.h"
#include "platform/host/main_thread_dispatcher.h"
#include "match/i_bot_match.h"
#include "match/match_rules.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo_ai {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo_game_logic::BotDecision;
using kelvo_game_logic::GameData;
using kelvo_game_logic::IBotMatch;
using kelvo_game_logic::MatchRules;
using MCTS2_Standalone::InformationSet::InformationSetManager;
using MCTS2_Standalone::SimpleMCTS::ISMCTSAnalysisContext;
using MCTS2_Standalone::SimpleMCTS::ISMCTSMoveStat;
using MCTS2_Standalone::SimpleMCTS::SharedGameState;
using MCTS2_Standalone::SimpleMCTS::SimpleISMCTSEngine;
using State = KelvoBot::Context::State;

namespace {

constexpr std::array<char, 4> kSuits{'O', 'C', 'E', 'B'};

bool IsSuit(char suit) { return std::find(kSuits.begin(), kSuits.end(), suit) != kSuits.end(); }

std::string Describe(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

// Where a decision's answer goes: the main-thread queue and the task runner current when it started.
struct Route {
    std::shared_ptr<State> state;
    MainThreadDispatcher::Context* mainThread;
    kelvo::platform::ITaskRunner* runner;
    // Which decision of the state this is; an abandoned one's answer is dropped.
    uint64_t generation;

    static Route Current() {
        const std::shared_ptr<State>& state = KelvoBot::Current().SharedState();
        return Route{state, &MainThreadDispatcher::Current(), &kelvo::platform::TaskPool::Current(), state->generation};
    }

    // After delayMs, queues the answer on the main thread. The queued action holds the bot state weakly: after
    // a reset it does nothing. It ends the decision before the answer runs, since the move it hands back may
    // start the next one.
    void HandBack(int delayMs, std::function<void()> answer) const {
        std::weak_ptr<State> token = state;
        auto action = [token, generation = generation, answer = std::move(answer)] {
            const auto held = token.lock();
            if (!held || held->cancelled || held->generation != generation) return;
            held->decisionInFlight = false;
            held->current.reset();
            answer();
        };
        if (delayMs <= 0) {
            MainThreadDispatcher::Enqueue(*mainThread, std::move(action));
            return;
        }
        std::shared_ptr<State> keep = state;
        MainThreadDispatcher::Context* queue = mainThread;
        runner->RunAfter(kelvo::platform::TimeSpan::FromMilliseconds(delayMs),
                         [keep, queue, action = std::move(action)]() mutable {
                             // A reset waits on this lock, so nothing reaches a queue after it.
                             std::lock_guard lock(keep->workerMutex);
                             if (keep->cancelled) return;
                             MainThreadDispatcher::Enqueue(*queue, std::move(action));
                         });
    }

    // Runs the work on a pool task; when the runner refuses it, the fallback answer goes out at once.
    void Start(std::function<void()> work, const std::function<void()>& onRefused) const {
        try {
            runner->Run(std::move(work));
        } catch (...) {
            Log::Error(Format("[KelvoBot] Could not start the bot worker: {0}", Describe(std::current_exception())));
            onRefused();
        }
    }
};

// Submits the move unless the controller has gone or been disposed meanwhile.
void SubmitTo(const BotDecision& decision, const std::function<void(IBotMatch&)>& move) {
    IBotMatch* match = decision.Match();
    if (!match || match->IsDisposed()) return;
    decision.Submit(move);
}

// One decision at a time: the controller's wait flag can be cleared by others, so the front keeps its own.
// A second start from the same controller is refused. One from another controller, while the decision in
// flight belongs to a controller that has gone or been disposed, abandons that decision: its answer could
// reach nobody, and waiting for it would leave the new match waiting.
bool BeginDecision(State& state, const BotDecision& decision, std::string_view what) {
    if (state.decisionInFlight && state.current) {
        IBotMatch* owner = state.current->Match();
        if (owner && !owner->IsDisposed() && owner == decision.Match()) {
            Log::Warning(Format("[KelvoBot] {0} for seat {1} refused: another bot decision is still in flight", what,
                                decision.Seat()));
            decision.Fail("another bot decision is still in flight");
            return false;
        }
        Log::Warning(Format("[KelvoBot] Abandoned the bot decision of a controller that has gone; {0} for seat {1} "
                            "goes ahead",
                            what, decision.Seat()));
    }
    state.decisionInFlight = true;
    state.current = decision;
    ++state.generation;
    return true;
}

// A decision that cannot hand back any move ends at once.
void EndWithoutMove(State& state, const BotDecision& decision, const std::string& reason) {
    state.decisionInFlight = false;
    state.current.reset();
    Log::Error("[KelvoBot] " + reason);
    decision.Fail(reason);
}

// The search's own view of the information set: a copy, with the match facts pinned, so a change that
// arrives on the main thread during the search never reaches it. With moveEvents the pending constraint
// events go with the copy, whose analysis reports them; otherwise they stay for a later decision.
std::shared_ptr<InformationSetManager> PrivateCopy(State& state, bool moveEvents) {
    InformationSetManager& shared = state.infoSetManager.Inner();
    auto copy = std::make_shared<InformationSetManager>(shared);
    if (moveEvents) {
        shared.GetAndClearConstraintEvents();
    } else {
        copy->GetAndClearConstraintEvents();
    }
    copy->PinMatchFacts({GameData::PartFire(), GameData::EngagedPlayer(), GameData::GamePhase()});
    return copy;
}

int64_t MillisecondsSince(const kelvo::platform::DateTime& start) {
    return static_cast<int64_t>((kelvo::platform::Clock::UtcNow() - start).TotalMilliseconds());
}

void LogPreSearch(const State& state, const mcts_kelvo_core::GameState& gameState, const InformationSetManager& infoSet,
                  int perspective, const std::string& entryPoint) {
    if (!state.playConfig->Verbose) return;
    Log::Info("[Pre-ISMCTS LOG 1] Information Set\n" +
              SimpleISMCTSEngine::FormatInformationSet(infoSet, perspective, true, nullptr));
    const ISMCTSEntryContext entry = ISMCTSEntryContext::Create(gameState, &infoSet, perspective, entryPoint, nullptr);
    Log::Info("[Pre-ISMCTS LOG 2]\n" + entry.ToLogString());
    Log::Info("[Pre-ISMCTS LOG 3]\n" +
              entry.ToLogStringWithPerspective(MCTSPerspectiveContext::Create(gameState, perspective)));
}

// --- Card ----------------------------------------------------------------------------------------------------

struct CardJob {
    CardJob(Route r, BotDecision d) : route(std::move(r)), decision(std::move(d)) {}

    Route route;
    BotDecision decision;
    std::shared_ptr<mcts_kelvo_core::GameState> gameState;
    std::shared_ptr<InformationSetManager> infoSet;
    int seat = 1;
    std::vector<kelvo_game_logic::Card> legal;
    int waitingTime = 0;
    bool verbose = false;
};

void HandBackCard(const CardJob& job, const kelvo_game_logic::Card& card, const KelvoBot::SingingChoice& singing,
                  const std::string& strategy, int64_t elapsed) {
    const int wait = elapsed < job.waitingTime ? job.waitingTime - static_cast<int>(elapsed) : 0;
    const BotDecision decision = job.decision;
    const int seat = job.seat;
    job.route.HandBack(wait, [decision, card, singing, seat, strategy, elapsed] {
        SubmitTo(decision, [=](IBotMatch& match) {
            KelvoBot::ProcessCardPlay(match, card, singing, seat, strategy, elapsed);
        });
    });
}

// The first legal card, for a decision that failed; false when there is none.
bool HandBackFallbackCard(const CardJob& job, const std::string& reason, int64_t elapsed) {
    if (job.legal.empty()) return false;
    const kelvo_game_logic::Card& card = job.legal.front();
    Log::Error(Format("[KelvoBot] Card decision for seat {0} failed: {1} - playing the first legal card {2}", job.seat,
                      reason, card.CardName()));
    HandBackCard(job, card, {0, std::nullopt}, "Fallback", elapsed);
    return true;
}

void RunCardWorker(const CardJob& job) {
    std::lock_guard lock(job.route.state->workerMutex);
    if (job.route.state->cancelled) return;
    State& state = *job.route.state;
    const kelvo::platform::DateTime start = kelvo::platform::Clock::UtcNow();
    const int perspective = std::max(0, job.seat - 1);
    try {
        LogPreSearch(state, *job.gameState, *job.infoSet, perspective, "CardPlay");

        KelvoBot::SingingChoice singing{0, std::nullopt};
        std::vector<ISMCTSMoveStat> stats;
        std::vector<SharedGameState> used;
        int unique = 0;
        const mcts_kelvo_core::Card chosen =
            state.playEngine->RunPlainISMCTS(*job.gameState, *job.infoSet, perspective, singing, stats, used, unique);
        const std::string strategy = Format("ISMCTS({0}x{1})", state.playConfig->DeterminizationCount,
                                            state.playConfig->IterationsPerDeterminization);
        const int64_t elapsed = MillisecondsSince(start);

        if (job.verbose && !stats.empty()) {
            try {
                const int engaged = job.gameState->EngagedPlayer();
                const bool attacking = perspective % 2 == engaged % 2;
                const auto safety = state.playEngine->ComputeSafetyInfoForDisplay(stats, *job.gameState, *job.infoSet,
                                                                                  perspective, attacking);
                ISMCTSAnalysisContext analysis =
                    ISMCTSAnalysisContext::Create(*job.gameState, job.infoSet.get(), perspective, state.playConfig,
                                                  stats, safety, chosen, singing, used, true, unique);
                Log::Info(SimpleISMCTSEngine::FormatISMCTSAnalysis(analysis));
            } catch (...) {
                // The analysis is only a log; the card stands.
                Log::Warning(Format("[KelvoBot] Analysis of the card decision failed: {0}",
                                    Describe(std::current_exception())));
            }
        }

        const kelvo_game_logic::Card card(chosen.CardValue(), chosen.CardColor());
        // The match would refuse a card outside its own rules and wait for this seat for ever. (Without a
        // legal card, as for a seat that is not to play, the match decides what to do with it.)
        if (!job.legal.empty() && std::find(job.legal.begin(), job.legal.end(), card) == job.legal.end()) {
            throw kelvo::platform::InvalidOperationException(
                Format("the search chose {0}, which is not a legal card", card.CardName()));
        }
        HandBackCard(job, card, singing, strategy, elapsed);
    } catch (...) {
        const std::string reason = Describe(std::current_exception());
        if (!HandBackFallbackCard(job, reason, MillisecondsSince(start))) {
            const BotDecision decision = job.decision;
            job.route.HandBack(0, [decision, reason] { decision.Fail(reason); });
        }
    }
}

// --- Bid -------------------------------------------------------------------------------------------------------

// The captured inputs of the search half of a bid.
struct EngagementInputs {
    std::optional<EngagementDecision> settled;  // decided without a search
    int perspective = 0;
    int highestBidder = -1;
    int highestBidderOriginalBid = 0;
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && kelvo::platform::EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool HasConstraint(const InformationSetManager& infoSet, int seat,
                   MCTS2_Standalone::InformationSet::CardConstraint::ConstraintType type) {
    const auto& list = infoSet.Constraints().GetConstraintsForPlayer(seat);
    return std::any_of(list.begin(), list.end(), [type](const auto& constraint) { return constraint.Type == type; });
}

// Steps that read the match state and change the information set: the main thread's half of a bid.
EngagementInputs PrepareEngagementDecision(InformationSetManager& infoSet, int seat,
                                           const std::vector<std::string>& offered) {
    using ConstraintType = MCTS2_Standalone::InformationSet::CardConstraint::ConstraintType;
    EngagementInputs inputs;
    if (offered.empty()) {
        EngagementDecision pass;
        pass.Move = "Pass";
        pass.Strategy = "ISMCTS (no moves)";
        inputs.settled = pass;
        return inputs;
    }
    inputs.perspective = std::max(0, seat - 1);

    const auto& histories = GameData::PlayerEngagementHistory();
    const std::array<int, 2> highest = MatchRules::GetHighestBid();
    if (highest[1] >= 1) {
        inputs.highestBidder = highest[1] - 1;
        if (histories && static_cast<std::size_t>(highest[1] - 1) < histories->size()) {
            for (const std::string& bid : (*histories)[static_cast<std::size_t>(highest[1] - 1)]) {
                if (!StartsWithIgnoringCase(bid, "Buy ")) continue;
                if (const auto amount = kelvo::platform::TryParseInt32(std::string_view(bid).substr(4))) {
                    inputs.highestBidderOriginalBid = *amount;
                    break;
                }
            }
        }
    }

    if (histories) {
        auto seatList = [&histories](int s) -> const std::vector<std::string>* {
            return static_cast<std::size_t>(s - 1) < histories->size() ? &(*histories)[static_cast<std::size_t>(s - 1)]
                                                                       : nullptr;
        };
        for (int s = 1; s <= 4; ++s) {
            const auto* list = seatList(s);
            if (!list) continue;
            const bool called = std::any_of(list->begin(), list->end(),
                                            [](const std::string& bid) { return kelvo::platform::EqualsIgnoreCase(bid, "As"); });
            if (called && !HasConstraint(infoSet, s, ConstraintType::MustHaveAce)) infoSet.UpdateAfterAsDeclaration(s, 0);
        }
        for (int s = 1; s <= 4; ++s) {
            const auto* list = seatList(s);
            if (!list || list->empty() || !kelvo::platform::EqualsIgnoreCase(list->front(), "Pass")) continue;
            if (!HasConstraint(infoSet, s, ConstraintType::DoesNotHaveAce)) infoSet.UpdateAfterFirstPass(s, 0);
        }
        for (int s = 1; s <= 4; ++s) {
            const auto* list = seatList(s);
            if (!list) continue;
            const bool bought = std::any_of(list->begin(), list->end(),
                                            [](const std::string& bid) { return StartsWithIgnoringCase(bid, "Buy "); });
            if (bought) infoSet.UpdateAfterBid(s, 0);
        }
    }
    return inputs;
}

// The worker's half of a bid.
EngagementDecision SearchEngagementDecision(ISMCTSEngagementEngine& engine, const mcts_kelvo_core::GameState& gameState,
                                            const EngagementInputs& inputs, const std::vector<std::string>& offered,
                                            const InformationSetManager& infoSet) {
    if (inputs.settled) return *inputs.settled;
    return engine.DecideEngagement(gameState, inputs.perspective, offered, inputs.highestBidder,
                                   inputs.highestBidderOriginalBid, &infoSet);
}

// "Pass" when it is offered, else the first offered bid.
std::optional<std::string> FallbackBid(const std::vector<std::string>& offered) {
    if (std::find(offered.begin(), offered.end(), "Pass") != offered.end()) return std::string("Pass");
    if (!offered.empty()) return offered.front();
    return std::nullopt;
}

struct EngagementJob {
    EngagementJob(Route r, BotDecision d) : route(std::move(r)), decision(std::move(d)) {}

    Route route;
    BotDecision decision;
    std::shared_ptr<mcts_kelvo_core::GameState> gameState;
    std::shared_ptr<InformationSetManager> infoSet;
    EngagementInputs inputs;
    std::vector<std::string> offered;
    int seat = 1;
    int waitingTime = 0;
};

void HandBackEngagement(const EngagementJob& job, const EngagementDecision& engagement) {
    const BotDecision decision = job.decision;
    const int seat = job.seat;
    // With nothing offered the seat decided nothing: what it noted before stays.
    const bool nothingOffered = job.inputs.settled.has_value();
    job.route.HandBack(job.waitingTime, [decision, engagement, seat, nothingOffered] {
        SubmitTo(decision, [=](IBotMatch& match) {
            if (nothingOffered) {
                match.ProcessEngagementMove(seat, engagement.Move);
            } else {
                KelvoBot::ApplyEngagementDecision(match, engagement, seat, seat - 1);
            }
        });
    });
}

void HandBackFallbackEngagement(const EngagementJob& job, const std::string& reason) {
    const std::optional<std::string> move = FallbackBid(job.offered);
    EngagementDecision fallback;
    fallback.Move = move.value_or("Pass");
    fallback.Strategy = "Fallback";
    Log::Error(Format("[KelvoBot] Bid decision for seat {0} failed: {1} - bidding {2}", job.seat, reason,
                      fallback.Move));
    HandBackEngagement(job, fallback);
}

void RunEngagementWorker(const EngagementJob& job) {
    std::lock_guard lock(job.route.state->workerMutex);
    if (job.route.state->cancelled) return;
    try {
        const EngagementDecision decision = SearchEngagementDecision(*job.route.state->engagementEngine, *job.gameState,
                                                                     job.inputs, job.offered, *job.infoSet);
        // A bid the match does not offer would be refused, and the bidding would wait for this seat for ever.
        if (!job.inputs.settled &&
            std::find(job.offered.begin(), job.offered.end(), decision.Move) == job.offered.end()) {
            throw kelvo::platform::InvalidOperationException(
                Format("the engine chose '{0}', which is not an offered bid", decision.Move));
        }
        HandBackEngagement(job, decision);
    } catch (...) {
        HandBackFallbackEngagement(job, Describe(std::current_exception()));
    }
}

// --- Trump -------------------------------------------------------------------------------------------------------

// The suit of which the seat holds most cards; ties go in the order O, C, E, B.
char SuitMostHeld(int seatIndex) {
    const auto& decks = GameData::PlayerDecks();
    if (!decks || seatIndex < 0 || static_cast<std::size_t>(seatIndex) >= decks->size()) return 'O';
    std::array<int, 4> counts{};
    for (const kelvo_game_logic::Card& card : (*decks)[static_cast<std::size_t>(seatIndex)]) {
        const auto at = std::find(kSuits.begin(), kSuits.end(), card.CardColor());
        if (at != kSuits.end()) ++counts[static_cast<std::size_t>(at - kSuits.begin())];
    }
    const auto best = std::max_element(counts.begin(), counts.end());  // the first of the largest
    return kSuits[static_cast<std::size_t>(best - counts.begin())];
}

struct FireJob {
    FireJob(Route r, BotDecision d) : route(std::move(r)), decision(std::move(d)) {}

    Route route;
    BotDecision decision;
    std::optional<char> trump;  // known without a search
    std::shared_ptr<mcts_kelvo_core::GameState> gameState;
    int engagedIndex = -1;
    char fallback = 'O';
    int waitingTime = 0;
};

void HandBackFire(const FireJob& job, char trump) {
    const BotDecision decision = job.decision;
    job.route.HandBack(job.waitingTime, [decision, trump] {
        SubmitTo(decision, [trump](IBotMatch& match) {
            match.ProcessFireSelection(trump);
            Log::Info(Format("[Fire] processed: {0}", trump));
        });
    });
}

// BotChoseFire's search half: the trump of the engaged seat when nothing noted it.
char BotChoseFire(const FireJob& job) {
    if (job.trump) return *job.trump;
    // Over the bidding engine's default configuration, which the presets never change.
    ISMCTSEngagementEngine engine;
    return engine.DecideTrump(*job.gameState, job.engagedIndex);
}

void RunFireWorker(const FireJob& job) {
    std::lock_guard lock(job.route.state->workerMutex);
    if (job.route.state->cancelled) return;
    char trump = job.fallback;
    try {
        trump = BotChoseFire(job);
        if (!IsSuit(trump)) {
            throw kelvo::platform::InvalidOperationException(Format("the engine chose '{0}', which is no suit", trump));
        }
    } catch (...) {
        trump = job.fallback;
        Log::Error(Format("[KelvoBot] Trump decision for seat {0} failed: {1} - choosing {2}", job.engagedIndex + 1,
                          Describe(std::current_exception()), trump));
    }
    HandBackFire(job, trump);
}

}  // namespace

// --- The static operations ---------------------------------------------------------------------------------------

void KelvoBot::PlayCard(BotDecision decision) {
    State& state = CurrentBotState();
    if (!BeginDecision(state, decision, "Card decision")) return;

    CardJob job(Route::Current(), decision);
    job.seat = GameData::CurrentPlayer().value_or(1);
    job.waitingTime = state.botPlayWaitingTime;
    job.verbose = state.playConfig->Verbose;
    try {
        job.legal = MatchRules::PossibleMoves().GetCards();
        job.gameState = CreateGameStateFromGameData();
        job.infoSet = PrivateCopy(state, job.verbose);
    } catch (...) {
        if (!HandBackFallbackCard(job, Describe(std::current_exception()), 0)) {
            EndWithoutMove(state, decision, Format("Card decision for seat {0} failed and no card is legal", job.seat));
        }
        return;
    }
    job.route.Start([job] { RunCardWorker(job); }, [job] {
        if (!HandBackFallbackCard(job, "the worker did not start", 0)) {
            job.route.HandBack(0, [decision = job.decision] { decision.Fail("the worker did not start"); });
        }
    });
}

void KelvoBot::DecideEngagement(BotDecision decision) {
    State& state = CurrentBotState();
    if (!BeginDecision(state, decision, "Bid decision")) return;

    EngagementJob job(Route::Current(), decision);
    job.seat = GameData::CurrentPlayer().value_or(1);
    job.waitingTime = state.botPlayWaitingTime;
    try {
        job.offered = MatchRules::PossibleEngagementMoves();
        job.gameState = CreateGameStateFromGameData();
        job.inputs = PrepareEngagementDecision(state.infoSetManager.Inner(), job.seat, job.offered);
        // Taken after the constraint pass, so the search sees its constraints.
        job.infoSet = PrivateCopy(state, false);
    } catch (...) {
        HandBackFallbackEngagement(job, Describe(std::current_exception()));
        return;
    }
    job.route.Start([job] { RunEngagementWorker(job); },
                    [job] { HandBackFallbackEngagement(job, "the worker did not start"); });
}

void KelvoBot::DecideFire(BotDecision decision) {
    State& state = CurrentBotState();
    if (!BeginDecision(state, decision, "Trump decision")) return;

    FireJob job(Route::Current(), decision);
    job.waitingTime = state.botPlayWaitingTime;
    try {
        const std::optional<int>& engaged = GameData::EngagedPlayer();
        if (!engaged || *engaged - 1 < 0) {
            job.trump = 'O';
        } else {
            job.engagedIndex = *engaged - 1;
            job.fallback = SuitMostHeld(job.engagedIndex);
            job.trump = EngagementBuffer::GetChosenTrump(job.engagedIndex);
            if (!job.trump) job.gameState = CreateGameStateFromGameData();
        }
    } catch (...) {
        job.trump = job.fallback;
        Log::Error(Format("[KelvoBot] Trump decision for seat {0} failed: {1} - choosing {2}", job.engagedIndex + 1,
                          Describe(std::current_exception()), job.fallback));
    }
    job.route.Start([job] { RunFireWorker(job); }, [job] { HandBackFire(job, job.trump.value_or(job.fallback)); });
}

EngagementDecision KelvoBot::ComputeEngagementDecision(const mcts_kelvo_core::GameState& state, int seat,
                                                       const std::vector<std::string>& offered) {
    State& bot = CurrentBotState();
    InformationSetManager& infoSet = bot.infoSetManager.Inner();
    const EngagementInputs inputs = PrepareEngagementDecision(infoSet, seat, offered);
    std::lock_guard lock(bot.workerMutex);
    return SearchEngagementDecision(*bot.engagementEngine, state, inputs, offered, infoSet);
}

void KelvoBot::ApplyEngagementDecision(IBotMatch& match, const EngagementDecision& decision, int seat,
                                       int seatIndex) {
    match.ProcessEngagementMove(seat, decision.Move);
    const std::optional<char> trump = decision.TrumpSuit ? decision.TrumpSuit : GetBufferedTrumpFromMove(decision.Move);
    EngagementBuffer::SetChosenTrump(seatIndex, trump);
}

void KelvoBot::ProcessCardPlay(IBotMatch& match, const kelvo_game_logic::Card& card, const SingingChoice& singing,
                               int seat, const std::string& strategy, int64_t elapsedMilliseconds) {
    if (singing.first > 0) {
        const char suit = singing.second.value_or(GameData::PartFire().value_or('O'));
        match.ProcessSingRequest(seat, Format("11{0}", suit));
        Log::Info(Format("Bot singing {0} with suit {1} before playing {2}", singing.first, suit, card.CardName()));
    }
    match.ProcessPlayerMove(card.CardName(), seat);
    kelvo_infrastructure::Logging::GameLogExporter::WriteMarker(
        Format("Play: {0}, Card={1}, ElapsedMs={2}", strategy, card.CardName(), elapsedMilliseconds));
}

std::optional<char> KelvoBot::GetBufferedTrumpFromMove(std::string_view move) {
    const std::string_view trimmed = kelvo::platform::TrimView(move);
    if (trimmed.empty()) return std::nullopt;
    const char last = trimmed.back();
    return IsSuit(last) ? std::optional<char>(last) : std::nullopt;
}

void KelvoBot::LogPreISMCTS(const mcts_kelvo_core::GameState& state, const InformationSetManager& infoSet,
                            int perspective, const std::string& entryPoint) {
    LogPreSearch(CurrentBotState(), state, infoSet, perspective, entryPoint);
}

}  // namespace kelvo_ai
