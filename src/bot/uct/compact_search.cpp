// The compact search loop.
#include "bot/uct/compact_search.h"

#include <cmath>
#include <limits>

#include "bot/trace/mcts_trace_helper.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_ai {

using mcts_kelvo_core::CompactCard;

namespace {
constexpr int MaxPath = 48;  // the root and at most forty moves

CompactSearch::Outcome Judge(const CompactDeal& deal, const MCTSPerspectiveContext& context) {
    const int team = context.PerspectiveTeam();
    const int own = deal.PartScore[team];
    const int opp = deal.PartScore[1 - team];
    const bool weWon = context.IsAttacker() ? own >= context.PartValue() : opp < context.PartValue();
    return {weWon, own, opp};
}
}  // namespace

CompactSearch::Outcome CompactSearch::Playout(CompactDeal& deal, const CompactRules& rules,
                                              const MCTSPerspectiveContext& context, kelvo::platform::IRandom& singing,
                                              kelvo::platform::IRandom& playout) {
    uint8_t moves[CompactDeal::MaxHand];
    int suit;
    while (!deal.IsTerminal()) {
        deal.ApplySingingIfAvailable(rules, singing, suit);
        const int count = deal.LegalPositions(rules, moves);
        if (count == 0) break;
        deal.PlayMoveAt(rules, moves[playout.Next(count)]);
    }
    return Judge(deal, context);
}

CompactSearch::Outcome CompactSearch::PlayoutDetailed(CompactDeal& deal, const CompactRules& rules,
                                                      const MCTSPerspectiveContext& context,
                                                      kelvo::platform::IRandom& singing,
                                                      kelvo::platform::IRandom& playout, int (&ownEvents)[4],
                                                      int& ownEventCount) {
    uint8_t moves[CompactDeal::MaxHand];
    int suit;
    ownEventCount = 0;
    while (!deal.IsTerminal()) {
        const int singer = deal.CurrentPlayer;
        const int points = deal.ApplySingingIfAvailable(rules, singing, suit);
        // Each suit is sung at most once, so four entries always suffice.
        if (points > 0 && singer % 2 == context.PerspectiveTeam()) ownEvents[ownEventCount++] = points;
        const int count = deal.LegalPositions(rules, moves);
        if (count == 0) break;
        deal.PlayMoveAt(rules, moves[playout.Next(count)]);
    }
    return Judge(deal, context);
}

int CompactSearch::NewNode(const CompactDeal& state, const CompactRules& rules, int move, int mover) {
    Node node{};
    node.Move = static_cast<uint8_t>(move < 0 ? 0 : move);
    node.MovePlayerId = static_cast<int8_t>(mover);
    node.SingSuit = -1;
    if (!state.IsTerminal()) {
        node.LegalCount = static_cast<uint8_t>(state.LegalMoves(rules, node.Legal));
        node.Unexplored = node.LegalCount;
        node.HasMoveLists = true;
    }
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
}

int CompactSearch::SelectChild(const Node& node, const MCTSConfigV2& config) const {
    const double logParent = std::log(node.TotalSimulations + 1);
    int best = -1;
    double bestValue = std::numeric_limits<double>::lowest();
    for (int i = 0; i < node.ChildCount; ++i) {
        const Node& child = nodes_[static_cast<std::size_t>(node.Children[i])];
        const double value = config.SelectionValue(child.WinCount, child.TotalSimulations, child.SumOwnScore, logParent);
        if (value > bestValue) {
            best = node.Children[i];
            bestValue = value;
        }
    }
    return best >= 0 ? best : node.Children[0];
}

std::vector<MCTSMoveStatV2> CompactSearch::Run(const CompactDeal& root, const CompactRules& rules,
                                               const MCTSPerspectiveContext& context, const MCTSConfigV2& config,
                                               SingingAwareDistribution* singingCollector,
                                               kelvo::platform::IRandom& singing, kelvo::platform::IRandom& playout) {
    nodes_.clear();
    // At most one node per iteration: nothing grows inside the loop.
    nodes_.reserve(static_cast<std::size_t>(std::max(config.Iterations, 0)) + 1);
    NewNode(root, rules, -1, -1);

    int path[MaxPath];
    for (int iteration = 0; iteration < config.Iterations; ++iteration) {
        MCTSTraceHelper::SetCurrentIteration(iteration);
        CompactDeal state = root;
        int depth = 0;
        path[depth++] = 0;
        int current = 0;

        // Selection: through fully expanded nodes, no singing on these steps.
        while (!state.IsTerminal()) {
            const Node& node = nodes_[static_cast<std::size_t>(current)];
            if (!node.HasMoveLists || node.Unexplored != 0 || node.ChildCount == 0) break;
            current = SelectChild(node, config);
            path[depth++] = current;
            state.PlayMove(rules, nodes_[static_cast<std::size_t>(current)].Move);
        }

        // Expansion of the last unexplored move, with the mover's singing first.
        if (!state.IsTerminal() && nodes_[static_cast<std::size_t>(current)].HasMoveLists &&
            nodes_[static_cast<std::size_t>(current)].Unexplored > 0) {
            Node& parent = nodes_[static_cast<std::size_t>(current)];
            const int move = parent.Legal[--parent.Unexplored];
            const int mover = state.CurrentPlayer;
            int suit;
            const int points = state.ApplySingingIfAvailable(rules, singing, suit);
            state.PlayMove(rules, move);
            const int child = NewNode(state, rules, move, mover);
            Node& created = nodes_[static_cast<std::size_t>(child)];
            created.SingPoints = static_cast<int16_t>(points);
            created.SingSuit = static_cast<int8_t>(suit);
            Node& owner = nodes_[static_cast<std::size_t>(current)];
            owner.Children[owner.ChildCount++] = child;
            path[depth++] = child;
        }

        Outcome outcome;
        if (singingCollector != nullptr) {
            int ownEvents[4];
            int ownEventCount = 0;
            outcome = PlayoutDetailed(state, rules, context, singing, playout, ownEvents, ownEventCount);
            int sung = 0;
            for (int i = 0; i < ownEventCount; ++i) sung += ownEvents[i];
            const int ownBase = outcome.Own - sung;
            singingCollector->AddSample(ownBase, std::span<const int>(ownEvents, static_cast<std::size_t>(ownEventCount)));
            if (singingCollector->SampleCount() <= 3) {
                std::string events = "[";
                for (int i = 0; i < ownEventCount; ++i) events += (i > 0 ? "," : "") + std::to_string(ownEvents[i]);
                kelvo::platform::Log::Info(kelvo::platform::Format("[SingingAware] Sample #{0}: base={1}, sing={2}, total={3}",
                                                                   singingCollector->SampleCount(), ownBase, events + "]",
                                                                   ownBase + sung));
            }
        } else {
            outcome = Playout(state, rules, context, singing, playout);
        }

        for (int i = 0; i < depth; ++i) {
            Node& node = nodes_[static_cast<std::size_t>(path[i])];
            ++node.TotalSimulations;
            if (outcome.WeWon) ++node.WinCount;
            node.SumOwnScore += outcome.Own;
            node.SumOppScore += outcome.Opp;
        }
    }
    return CollectMoveStats();
}

std::vector<MCTSMoveStatV2> CompactSearch::CollectMoveStats() const {
    const Node& root = nodes_[0];
    std::vector<MCTSMoveStatV2> stats;
    stats.reserve(root.LegalCount);
    for (int i = 0; i < root.ChildCount; ++i) {
        const Node& child = nodes_[static_cast<std::size_t>(root.Children[i])];
        MCTSMoveStatV2 stat;
        stat.Move = CompactCard::ToCard(child.Move);
        stat.Visits = child.TotalSimulations;
        stat.WinCount = child.WinCount;
        stat.SumOwnScore = child.SumOwnScore;
        stat.SumOppScore = child.SumOppScore;
        stat.SingPoints = child.SingPoints;
        if (child.SingSuit >= 0) stat.SingSuit = CompactCard::SuitLetters[static_cast<std::size_t>(child.SingSuit)];
        stats.push_back(stat);
    }
    // Children take moves from the end of the list, so the moves never expanded are its first ones.
    for (int i = 0; i < root.Unexplored; ++i) {
        MCTSMoveStatV2 stat;
        stat.Move = CompactCard::ToCard(root.Legal[i]);
        stats.push_back(stat);
    }
    return stats;
}

}  // namespace kelvo_ai
