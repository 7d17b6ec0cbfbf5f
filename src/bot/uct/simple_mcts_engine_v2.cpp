// The single-deal search over the public model, and the hand-over to the compact copy.
#include "bot/uct/simple_mcts_engine_v2.h"

#include <cmath>
#include <limits>
#include <numeric>

#include "bot/model/card_visualizer.h"
#include "bot/model/compact_deal.h"
#include "bot/uct/compact_search.h"
#include "bot/uct/mcts_rollout_simulator.h"
#include "bot/trace/mcts_trace_helper.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_ai {

using mcts_kelvo_core::Card;
using mcts_kelvo_core::CardVisualizer;
using mcts_kelvo_core::GameState;
using mcts_kelvo_core::PooledGameState;

// Searches one fixed deal with UCT and returns statistics for each root move. RunSearch settles a
// single legal move with one playout; otherwise it hands the deal to the compact search or loops
// over the public model. An iteration descends through fully expanded nodes, adds at most one
// child, plays the deal out from there and credits the result to the whole path. The path buffer
// and the random streams are members reused by every iteration, so one engine must not run two
// searches at once.
SimpleMCTSEngineV2::SimpleMCTSEngineV2(std::optional<int> randomSeed)
    : _random(randomSeed ? static_cast<uint64_t>(static_cast<uint32_t>(*randomSeed)) : kelvo::platform::RandomSeeds::Next()),
      compact_(std::make_unique<CompactSearch>()) {
    // Clearing the buffer keeps its capacity, so paths of up to 32 nodes need no further
    // allocation.
    _pathBuffer.reserve(32);
}

SimpleMCTSEngineV2::~SimpleMCTSEngineV2() = default;

void SimpleMCTSEngineV2::HandleTrickCompletion(GameState& state) {
    // The played cards may be shared with another state, so they are detached before Clear;
    // otherwise the other state would lose its trick too.
    state.EnsurePlayedCardsNotShared();
    state.PlayedCards->Clear();
    state.HasSungThisTurn = false;
    // The trick's winner leads the next one. Without a recorded winner both seats stay as they
    // were.
    if (state.LastTrickWinner) {
        state.CurrentPlayer = *state.LastTrickWinner;
        state.TrickStartPlayer = *state.LastTrickWinner;
    }
}

// Plays the card and settles whose turn is next, but never sings. A caller that wants singing must
// apply it first, while the mover is still the current player.
void SimpleMCTSEngineV2::MoveStep(GameState& state, const Card& card) const {
    state.ApplyMove(card);
    if (state.PlayedCards->Count() == 4) {
        HandleTrickCompletion(state);
    } else {
        state.AdvanceCurrentPlayer();
    }
}

std::vector<MCTSMoveStatV2> SimpleMCTSEngineV2::RunSearch(const GameState& rootState,
                                                          const MCTSPerspectiveContext& context,
                                                          const MCTSConfigV2& config,
                                                          SingingAwareDistribution* singingCollector) {
    // Reset before the early returns, so an empty or single-move search does not report the path
    // of the search before it.
    lastSearchUsedCompactPath_ = false;
    MCTSNodeV2 root(std::nullopt, -1, nullptr);
    const PooledGameState copy = rootState.Clone();
    root.InitializeLegalMoves(*copy);
    const std::vector<Card>& legalMoves = root.LegalMoves();
    if (legalMoves.empty()) return {};
    // With nothing to choose, the iteration budget is ignored and the singing collector receives
    // no sample.
    if (legalMoves.size() == 1) return HandleSingleMove(legalMoves[0], *copy, context);

    // The collector may already hold samples: 200 held and 500 iterations reserve 700. A negative
    // budget adds nothing.
    if (singingCollector != nullptr) singingCollector->Reserve(singingCollector->SampleCount() + std::max(config.Iterations, 0));

    // Tracing needs the public loop, which makes the trace calls at each step.
    if (compactPathEnabled_ && !MCTSTraceHelper::ShouldTrace()) {
        CompactDeal deal;
        CompactRules rules;
        // A deal that cannot be converted falls through to the public loop below.
        if (CompactDeal::TryCreate(*copy, deal, rules)) {
            lastSearchUsedCompactPath_ = true;
            return compact_->Run(deal, rules, context, config, singingCollector, streams_.SingingOrDefault(),
                                 streams_.PlayoutOrDefault());
        }
    }

    // The trace reads the current iteration while it is on; otherwise only the last one is left behind.
    const bool tracing = MCTSTraceHelper::ShouldTrace();
    for (int i = 0; i < config.Iterations; ++i) {
        if (tracing) MCTSTraceHelper::SetCurrentIteration(i);
        RunOneIteration(root, *copy, context, config, singingCollector);
    }
    if (!tracing && config.Iterations > 0) MCTSTraceHelper::SetCurrentIteration(config.Iterations - 1);

    if (MCTSTraceHelper::ShouldTrace()) {
        std::vector<MCTSTraceHelper::UcbRow> rows;
        // The same logarithm as in SelectChild, so the summary shows the values that selection
        // would use next.
        const double logParent = std::log(root.TotalSimulations + 1);
        for (const auto& child : root.Children) {
            if (!child->Move) continue;
            rows.push_back({CardVisualizer::FormatCardCompact(*child->Move, true), child->TotalSimulations,
                            child->TotalSimulations > 0 ? child->MeanOwnScore() : 0.0,
                            config.SelectionValue(child->WinCount, child->TotalSimulations, child->SumOwnScore, logParent)});
        }
        MCTSTraceHelper::TraceSummary(config.Iterations, rows);
        if (MCTSTraceHelper::CollectTreeData()) {
            std::vector<MCTSTraceHelper::MoveStatsRow> stats;
            for (const auto& child : root.Children) {
                if (!child->Move) continue;
                const bool visited = child->TotalSimulations > 0;
                stats.push_back({CardVisualizer::FormatCardCompact(*child->Move, true), child->TotalSimulations,
                                 visited ? child->MeanOwnScore() : 0.0, visited ? child->MeanOppScore() : 0.0,
                                 visited ? child->PWin() : 0.5});
            }
            MCTSTraceHelper::UpdateMoveStats(stats);
            MCTSTraceHelper::ExportTreeToHtml();
        }
    }
    return CollectMoveStats(root);
}

void SimpleMCTSEngineV2::RunOneIteration(MCTSNodeV2& root, const GameState& rootState,
                                         const MCTSPerspectiveContext& context, const MCTSConfigV2& config,
                                         SingingAwareDistribution* singingCollector) {
    _pathBuffer.clear();
    // The root is part of the path, so its TotalSimulations counts every iteration and feeds the
    // logarithm in SelectChild.
    _pathBuffer.push_back(&root);
    // Each iteration plays on its own clone, which leaves the root state untouched for the next
    // one.
    const PooledGameState state = rootState.Clone();

    MCTSNodeV2* node = &root;
    // The descent stops at the first node that still has an unexplored move, so every move of a
    // node is tried once before any of its children is chosen again.
    while (!IsTerminal(*state) && node->IsFullyExpanded() && !node->Children.empty()) {
        node = SelectChild(*node, config);
        _pathBuffer.push_back(node);
        // Only the card is replayed. The singing stored in the node belongs to the iteration that
        // created it and is not applied again here.
        MoveStep(*state, *node->Move);
    }

    bool expanded = false;
    if (!IsTerminal(*state) && node->HasUnexploredMoves()) {
        node = Expand(*node, *state);
        _pathBuffer.push_back(node);
        expanded = true;
    }

    std::optional<std::string> cardText;
    // The trace names an iteration by its root move, the second entry of the path; a path holding
    // only the root has none.
    if (MCTSTraceHelper::ShouldTraceIteration() && _pathBuffer.size() > 1 && _pathBuffer[1]->Move) {
        cardText = CardVisualizer::FormatCardCompact(*_pathBuffer[1]->Move, true);
        MCTSTraceHelper::TraceIterationStart(MCTSTraceHelper::CurrentIteration(), config.Iterations, *cardText, expanded,
                                             nullptr);
        MCTSTraceHelper::TraceRolloutStart(*cardText);
        if (MCTSTraceHelper::CollectTreeData()) {
            MCTSTraceHelper::BeginRollout(MCTSTraceHelper::CurrentIteration(), *cardText, *state);
        }
    }

    bool weWon = false;
    int own = 0;
    int opp = 0;
    // Both playout forms draw from the two streams in the same order, so having a collector does
    // not change the random sequence.
    if (singingCollector != nullptr) {
        const RolloutResultDetailed result = MCTSRolloutSimulator::SimulateDetailed(*state, context, streams_);
        singingCollector->AddSample(result.OwnBaseScore, result.OwnSingEvents);
        own = result.OwnTotalScore();
        opp = result.OppTotalScore();
        weWon = result.WeWon;
        // The count belongs to the collector, not to this search, so a collector that already
        // holds three samples logs nothing more.
        if (singingCollector->SampleCount() <= 3) {
            kelvo::platform::Log::Info(kelvo::platform::Format(
                "[SingingAware] Sample #{0}: base={1}, sing={2}, total={3}", singingCollector->SampleCount(),
                result.OwnBaseScore, RolloutResultDetailed::FormatEvents(result.OwnSingEvents), own));
        }
    } else {
        std::tie(weWon, own, opp) = MCTSRolloutSimulator::Simulate(*state, context, streams_);
    }

    if (MCTSTraceHelper::ShouldTraceIteration() && cardText) {
        // The line names team 0, team 1 and the engaged side; the playout's values are the perspective's.
        const bool perspectiveIsTeam0 = context.PerspectiveTeam() == 0;
        // For perspective team 1 with own 90 and opponents 140, the line shows 140 then 90. The
        // win flag is inverted for a defender because the line reports on the engaged side.
        MCTSTraceHelper::TraceRolloutEnd(perspectiveIsTeam0 ? own : opp, perspectiveIsTeam0 ? opp : own,
                                         context.IsAttacker() ? weWon : !weWon, context.PartValue());
        if (MCTSTraceHelper::CollectTreeData()) MCTSTraceHelper::EndRollout(MCTSTraceHelper::CurrentIteration(), weWon, own, opp);
    }

    Backpropagate(_pathBuffer, weWon, own, opp);

    if (MCTSTraceHelper::ShouldTraceIteration() && _pathBuffer.size() >= 2 && cardText) {
        const MCTSNodeV2& first = *_pathBuffer[1];
        MCTSTraceHelper::TraceBackprop(*cardText, first.TotalSimulations,
                                       first.TotalSimulations > 0 ? first.MeanOwnScore() : 0.0);
    }
}

MCTSNodeV2* SimpleMCTSEngineV2::SelectChild(MCTSNodeV2& node, const MCTSConfigV2& config) const {
    // Adding 1 keeps the argument above zero, so a node without visits gives 0 instead of minus
    // infinity.
    const double logParent = std::log(node.TotalSimulations + 1);
    MCTSNodeV2* best = nullptr;
    double bestValue = std::numeric_limits<double>::lowest();
    for (const auto& child : node.Children) {
        const double value = config.SelectionValue(child->WinCount, child->TotalSimulations, child->SumOwnScore, logParent);
        // The strict comparison lets the child that was expanded first win a tie.
        if (value > bestValue) {
            best = child.get();
            bestValue = value;
        }
    }
    // If every value were NaN, no comparison would succeed and the first child is taken. Children
    // must not be empty, which the descent loop checks.
    return best != nullptr ? best : node.Children.front().get();
}

MCTSNodeV2* SimpleMCTSEngineV2::Expand(MCTSNodeV2& node, GameState& state) {
    // Moves come off the end of the list: legal moves A, B, C are expanded as C, B, A.
    const std::optional<Card> move = node.PopUnexploredMove();
    if (!move) throw kelvo::platform::InvalidOperationException("Expand called but no unexplored moves available");
    // Saved now because MoveStep changes the current player.
    const int mover = state.CurrentPlayer;
    // Singing comes before the card, as in the playouts. Its points go into this state's score and
    // are noted on the child.
    const auto [points, suit] = state.ApplySingingIfAvailable(streams_.SingingOrDefault());
    MoveStep(state, *move);
    auto child = std::make_unique<MCTSNodeV2>(*move, mover, &node);
    child->SingPoints = points;
    child->SingSuit = suit;
    // A terminal child gets no move lists, so it counts neither as fully expanded nor as having
    // unexplored moves.
    if (!IsTerminal(state)) child->InitializeLegalMoves(state);
    return node.AddChild(std::move(child));
}

void SimpleMCTSEngineV2::Backpropagate(const std::vector<MCTSNodeV2*>& path, bool weWon, int ownScore, int oppScore) {
    // Every node receives the same result in the perspective team's frame, whichever seat made the
    // move.
    for (MCTSNodeV2* node : path) node->RecordResult(weWon, ownScore, oppScore);
}

std::vector<MCTSMoveStatV2> SimpleMCTSEngineV2::CollectMoveStats(const MCTSNodeV2& root) const {
    std::vector<MCTSMoveStatV2> stats;
    if (!root.HasMoveLists()) return stats;
    stats.reserve(root.LegalMoves().size());
    // Visited moves come first, in expansion order, and untried ones follow in legal order with
    // zero visits. With legal moves A, B, C and two iterations the result is C, B, A.
    for (const auto& child : root.Children) {
        if (child->Move) stats.push_back(MCTSMoveStatV2::FromNode(*child));
    }
    for (const Card& move : root.LegalMoves()) {
        if (root.FindChild(move) != nullptr) continue;
        MCTSMoveStatV2 stat;
        stat.Move = move;
        stats.push_back(stat);
    }
    return stats;
}

std::vector<MCTSMoveStatV2> SimpleMCTSEngineV2::HandleSingleMove(const Card& move, const GameState& rootState,
                                                                 const MCTSPerspectiveContext& context) {
    // Sings, plays the card and runs one playout on a clone, the same order as Expand, so the root
    // state is unchanged and the sums are that playout's scores.
    const PooledGameState state = rootState.Clone();
    const auto [points, suit] = state->ApplySingingIfAvailable(streams_.SingingOrDefault());
    MoveStep(*state, move);
    const auto [weWon, own, opp] = MCTSRolloutSimulator::Simulate(*state, context, streams_);
    MCTSMoveStatV2 stat;
    stat.Move = move;
    stat.Visits = 1;
    stat.WinCount = weWon ? 1 : 0;
    stat.SumOwnScore = own;
    stat.SumOppScore = opp;
    stat.SingPoints = points;
    stat.SingSuit = suit;
    return {stat};
}

}  // namespace kelvo_ai
