// The single-deal UCT search over a CompactDeal: the loop of SimpleMCTSEngineV2 on the compact copy, with
// tree nodes in an arena that is reused from search to search and the path on the stack, so an iteration
// allocates nothing. Selection, expansion order, singing (at expansion and in playouts only), the draws and
// the results are those of the public path, step for step.
//
// The loop writes nothing shared: the card-owner record of the deal's context is written once when the
// search ends (each card is only ever played by the seat that holds it, so the record ends the same), and
// so is the trace's current iteration. With concrete generators (kelvo::platform::Random) the loop draws
// without virtual calls.
#pragma once

#include <cstdint>
#include <vector>

#include "bot/model/compact_deal.h"
#include "bot/uct/mcts_config_v2.h"
#include "bot/uct/mcts_move_stat_v2.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/uct/singing_aware_distribution.h"
#include "platform/core/random.h"

namespace kelvo_ai {

class CompactSearch {
public:
    struct Outcome {
        bool WeWon;
        int Own;
        int Opp;
    };

    // The search from a root with at least one legal move; one entry per root move, in the public order.
    std::vector<MCTSMoveStatV2> Run(const CompactDeal& root, const CompactRules& rules,
                                    const MCTSPerspectiveContext& context, const MCTSConfigV2& config,
                                    SingingAwareDistribution* singingCollector, kelvo::platform::IRandom& singing,
                                    kelvo::platform::IRandom& playout);

    // MCTSRolloutSimulator::Simulate on the compact copy; the deal is played out in place.
    static Outcome Playout(CompactDeal& deal, const CompactRules& rules, const MCTSPerspectiveContext& context,
                           kelvo::platform::IRandom& singing, kelvo::platform::IRandom& playout);
    // SimulateDetailed: also the perspective team's singing, in order (at most one per suit).
    static Outcome PlayoutDetailed(CompactDeal& deal, const CompactRules& rules, const MCTSPerspectiveContext& context,
                                   kelvo::platform::IRandom& singing, kelvo::platform::IRandom& playout,
                                   int (&ownEvents)[4], int& ownEventCount);

private:
    template <class Source>
    std::vector<MCTSMoveStatV2> RunWith(const CompactDeal& root, const CompactRules& rules,
                                        const MCTSPerspectiveContext& context, const MCTSConfigV2& config,
                                        SingingAwareDistribution* singingCollector, Source& singing, Source& playout);
    template <class Source>
    static Outcome PlayoutWith(CompactDeal& deal, const CompactRules& rules, const MCTSPerspectiveContext& context,
                               Source& singing, Source& playout);
    template <class Source, class Moves>
    static Outcome PlayoutLoop(CompactDeal& deal, const CompactRules& rules, const MCTSPerspectiveContext& context,
                               Source& singing, Moves& playout);
    template <class Source>
    static Outcome PlayoutDetailedWith(CompactDeal& deal, const CompactRules& rules,
                                       const MCTSPerspectiveContext& context, Source& singing, Source& playout,
                                       int (&ownEvents)[4], int& ownEventCount);

    // A node's counts, apart from the rest so that the selection's reads of the children stay in a small,
    // dense array.
    struct Stats {
        int32_t TotalSimulations;
        int32_t WinCount;
        double SumOwnScore;
        double SumOppScore;
        // The selection's approximate terms, kept up to date with the counts: the exploitation term and
        // 1/sqrt(TotalSimulations).
        double Exploitation;
        double InverseSqrt;
    };
    struct Node {
        int32_t Children[CompactDeal::MaxHand];
        uint8_t Legal[CompactDeal::MaxHand];
        uint8_t LegalCount;
        uint8_t Unexplored;  // the unexplored moves are Legal[0 .. Unexplored)
        uint8_t ChildCount;
        bool HasMoveLists;
        uint8_t Move;
        uint8_t MovePosition;  // the move's place in the mover's hand
        int8_t MovePlayerId;
        int8_t SingSuit;  // suit index, -1 for none
        int16_t SingPoints;
    };

    int NewNode(const CompactDeal& state, const CompactRules& rules, int move, int mover);
    int SelectChild(int parent, const MCTSConfigV2& config) const;
    int SelectChildFully(int parent, const MCTSConfigV2& config) const;
    std::vector<MCTSMoveStatV2> CollectMoveStats() const;

    std::vector<Node> nodes_;
    std::vector<Stats> stats_;  // by node
};

}  // namespace kelvo_ai
