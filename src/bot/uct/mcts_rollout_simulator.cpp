// Random playouts over the public model.
#include "bot/uct/mcts_rollout_simulator.h"

#include <mutex>
#include <numeric>
#include <optional>

#include "bot/model/card_visualizer.h"
#include "bot/trace/mcts_trace_helper.h"
#include "bot/uct/simple_mcts_engine_v2.h"
#include "platform/core/process_state.h"

namespace kelvo_ai {

using mcts_kelvo_core::Card;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::GameState;
using mcts_kelvo_core::PooledGameState;

namespace {
// Plays a copy of a deal to its end with random legal cards and judges the final part score. Each
// turn offers singing, lists the legal moves, draws one card and applies it, then either closes
// the trick or passes the turn. The detailed form runs the same steps and draws but sets singing
// apart from base points. Callers that pass no playout stream share one process-wide generator,
// which is created on first use and can be reseeded.
std::optional<kelvo::platform::ConcurrentRandom>& PlayoutGenerator() {
    // The generator is held by a pointer that is never deleted, so it stays usable while other
    // statics are destroyed at exit. The initialiser runs once even if several threads arrive
    // together.
    static std::optional<kelvo::platform::ConcurrentRandom>* generator = [] {
        const kelvo::platform::RandomSeeds::FirstUse firstUse;
        auto* g = new std::optional<kelvo::platform::ConcurrentRandom>();
        g->emplace(kelvo::platform::RandomSeeds::Next());
        return g;
    }();
    return *generator;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("MCTSRolloutSimulator", ProcessState::Layer::BotSearch,
                                        [] { MCTSRolloutSimulator::ResetProcessState(); });

std::tuple<bool, int, int> Judge(const GameState& s, const MCTSPerspectiveContext& context) {
    const int own = context.GetOwnScore(s.PartScore);
    const int opp = context.GetOppScore(s.PartScore);
    // Reaching the part value exactly counts for the attacker. With a part value of 100, an
    // attacker's own score of 100 wins, and a defender facing an opponents' score of 100 loses.
    const bool weWon = context.IsAttacker() ? own >= context.PartValue() : opp < context.PartValue();
    return {weWon, own, opp};
}

// A seat without a deck counts as an empty hand.
int HandSize(const GameState& s, int seat) {
    const auto& hand = s.PlayerDecks[static_cast<std::size_t>(seat)];
    return hand ? hand->Count() : 0;
}
}  // namespace

kelvo::platform::IRandom& MCTSRolloutSimulator::PlayoutRandom() { return *PlayoutGenerator(); }

// Emplace rebuilds the generator in the same storage, so it must not run while a playout is
// drawing from it.
void MCTSRolloutSimulator::ResetProcessState() { PlayoutGenerator().emplace(kelvo::platform::RandomSeeds::Next()); }

std::tuple<bool, int, int> MCTSRolloutSimulator::Simulate(const GameState& state, const MCTSPerspectiveContext& context) {
    return Simulate(state, context, MCTSRandomStreams{});
}

std::tuple<bool, int, int> MCTSRolloutSimulator::Simulate(const GameState& state, const MCTSPerspectiveContext& context,
                                                          const MCTSRandomStreams& streams) {
    kelvo::platform::IRandom& singing = streams.SingingOrDefault();
    kelvo::platform::IRandom& playout = streams.PlayoutOrDefault();
    PooledGameState s = state.Clone();
    // Ten cards in seat 0's hand give trick 1, four cards give trick 7. The number is used for the
    // trace alone.
    int trickNumber = 11 - HandSize(*s, 0);
    Deck buffer;
    while (!s->IsGameOver()) {
        const auto [singPoints, singSuit] = s->ApplySingingIfAvailable(singing);
        const Deck& moves = GameState::GetPossibleMoves(*s->PlayerDecks.at(static_cast<std::size_t>(s->CurrentPlayer)),
                                                        s->PlayedCards->GetCards(), s->PartFire(), buffer);
        // A mover without a legal card ends the playout early, and the score reached so far is
        // judged.
        if (moves.Count() == 0) break;
        const int mover = s->CurrentPlayer;
        // The card is copied out before ApplyMove, because moves is only a reference to a deck.
        const Card card = moves.GetCardAt(playout.Next(moves.Count()));
        s->ApplyMove(card);

        // Read before HandleTrickCompletion empties PlayedCards; the trace block still needs the
        // four cards to add up their points.
        const bool trickComplete = s->PlayedCards->Count() == 4;
        if (MCTSTraceHelper::CollectTreeData() && MCTSTraceHelper::ShouldTraceIteration()) {
            std::string label;
            int trickPoints = 0;
            if (trickComplete && s->LastTrickWinner) {
                const int perspective = MCTSTraceHelper::PerspectivePlayer();
                // Adding 4 makes up for C++ keeping the sign of a remainder: winner 1 seen from
                // perspective 3 is -2, which becomes 2.
                label = MCTSTraceHelper::FormatPlayerLabel((((*s->LastTrickWinner - perspective) % 4) + 4) % 4, perspective);
                for (const Card& played : *s->PlayedCards) trickPoints += played.GetPoints();
            }
            MCTSTraceHelper::AddTreeNode(mover, card, *s, trickNumber, trickComplete, label, trickPoints, singPoints,
                                         singSuit);
        }

        if (trickComplete) {
            SimpleMCTSEngineV2::HandleTrickCompletion(*s);
            ++trickNumber;
        } else {
            s->AdvanceCurrentPlayer();
        }
    }
    return Judge(*s, context);
}

RolloutResultDetailed MCTSRolloutSimulator::SimulateDetailed(const GameState& state,
                                                             const MCTSPerspectiveContext& context) {
    return SimulateDetailed(state, context, MCTSRandomStreams{});
}

RolloutResultDetailed MCTSRolloutSimulator::SimulateDetailed(const GameState& state,
                                                             const MCTSPerspectiveContext& context,
                                                             const MCTSRandomStreams& streams) {
    kelvo::platform::IRandom& singing = streams.SingingOrDefault();
    kelvo::platform::IRandom& playout = streams.PlayoutOrDefault();
    RolloutResultDetailed result;
    PooledGameState s = state.Clone();
    Deck buffer;
    while (!s->IsGameOver()) {
        const int singer = s->CurrentPlayer;
        const auto [singPoints, singSuit] = s->ApplySingingIfAvailable(singing);
        // Seat parity is the team, so seats 0 and 2 sing for team 0. The singer was saved before
        // the call that applies the singing.
        if (singPoints > 0) {
            (singer % 2 == context.PerspectiveTeam() ? result.OwnSingEvents : result.OppSingEvents).push_back(singPoints);
        }
        const Deck& moves = GameState::GetPossibleMoves(*s->PlayerDecks.at(static_cast<std::size_t>(s->CurrentPlayer)),
                                                        s->PlayedCards->GetCards(), s->PartFire(), buffer);
        if (moves.Count() == 0) break;
        const Card card = moves.GetCardAt(playout.Next(moves.Count()));
        s->ApplyMove(card);
        if (s->PlayedCards->Count() == 4) {
            SimpleMCTSEngineV2::HandleTrickCompletion(*s);
        } else {
            s->AdvanceCurrentPlayer();
        }
    }
    const auto [weWon, own, opp] = Judge(*s, context);
    result.WeWon = weWon;
    // The final score already contains the singing, so it is taken off here: 130 with events 20
    // and 40 leaves a base of 70. Points sung before this playout began are not among the events
    // and stay in the base.
    result.OwnBaseScore = own - std::accumulate(result.OwnSingEvents.begin(), result.OwnSingEvents.end(), 0);
    result.OppBaseScore = opp - std::accumulate(result.OppSingEvents.begin(), result.OppSingEvents.end(), 0);
    return result;
}

}  // namespace kelvo_ai
