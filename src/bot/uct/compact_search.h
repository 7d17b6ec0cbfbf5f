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
#include <memory>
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

    // A node's counts.
    struct Stats {
        int32_t TotalSimulations;
        int32_t WinCount;
        double SumOwnScore;
        double SumOppScore;
    };
    // The selection's approximate terms of a node's children, by their place among its children and kept
    // up to date with their counts, so that a selection step reads one contiguous block: the exploitation
    // term, 1/sqrt(visits), and the visits.
    static constexpr int TermSlots = 12;  // MaxHand rounded up to whole vectors of four
    struct alignas(32) ChildTerms {
        double Exploitation[TermSlots];
        double InverseSqrt[TermSlots];
    };
    struct Node {
        int32_t Children[CompactDeal::MaxHand];
        uint8_t Legal[CompactDeal::MaxHand];
        uint8_t LegalCount;
        uint8_t Unexplored;  // the unexplored moves are Legal[0 .. Unexplored)
        uint8_t ChildCount;
        uint8_t VisitedChildren;  // the children with at least one visit
        bool HasMoveLists;
        uint8_t Move;
        uint8_t MovePosition;  // the move's place in the mover's hand
        uint8_t Slot;          // its place among its parent's children
        int8_t MovePlayerId;
        int8_t SingSuit;  // suit index, -1 for none
        int16_t SingPoints;
    };

    int NewNode(const CompactDeal& state, const CompactRules& rules, int move, int mover);
    int SelectChild(int parent, const MCTSConfigV2& config) const;
    int SelectAmongNearTies(int parent, const MCTSConfigV2& config, double explorationScale, bool inTables,
                            int parentVisits) const;
    std::vector<MCTSMoveStatV2> CollectMoveStats() const;

    std::vector<Node> nodes_;
    std::vector<Stats> stats_;        // by node
    // By node; left uninitialised (each child's slot is written when the child is first visited, and the
    // selection masks the slots past the last child).
    std::unique_ptr<ChildTerms[]> terms_;
    std::size_t termsCapacity_ = 0;
};

}  // namespace kelvo_ai
