// The switches of the search trace and the hooks the single-deal search calls at fixed points. Both switches
// are off unless something turns them on; with them off every hook returns at once and the search runs
// untouched. The trace state is one per process: its data sits in a context object that tests reset.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "bot/card.h"
#include "bot/game_state.h"

namespace kelvo_ai {

class MCTSTraceHelper {
public:
    // One row of the selection values: card text, visits, mean own score, selection value.
    struct UcbRow {
        std::string Card;
        int Visits = 0;
        double Mean = 0;
        double Ucb = 0;
    };
    // One row of the final statistics: card text, visits, mean own, mean opponent, win rate.
    struct MoveStatsRow {
        std::string Card;
        int Visits = 0;
        double Mean = 0;
        double MeanThem = 0;
        double WinProb = 0;
    };

    MCTSTraceHelper() = delete;

    static bool& IsEnabled();
    static std::optional<int>& TraceDeterminizationIndex();
    static int& MaxIterationsToTrace();
    static int& CurrentDeterminizationIndex();
    static int& PerspectivePlayer();
    static bool& CollectTreeData();
    static std::optional<std::string>& TreeOutputPath();
    // Written by every search iteration, possibly from several workers at once: a relaxed atomic.
    static int CurrentIteration() { return currentIteration_.load(std::memory_order_relaxed); }
    static void SetCurrentIteration(int iteration) { currentIteration_.store(iteration, std::memory_order_relaxed); }

    static bool ShouldTrace();
    static bool ShouldTraceIteration();

    static void TraceIterationStart(int iteration, int maxIterations, const std::string& moveCard, bool isExpand,
                                    const std::vector<UcbRow>* rows);
    static void TraceRolloutStart(const std::string& moveCard);
    static void TraceRolloutEnd(int team0Score, int team1Score, bool engagedWon, int partValue);
    static void TraceBackprop(const std::string& moveCard, int visits, double meanScore);
    static void TraceSummary(int totalIterations, const std::vector<UcbRow>& rows);
    static void BeginRollout(int iteration, const std::string& moveCard, const mcts_kelvo_core::GameState& stateAfterMove);
    static void EndRollout(int iteration, bool engagedWon, int finalScoreUs, int finalScoreThem);
    static void AddTreeNode(int absolutePlayer, const mcts_kelvo_core::Card& card,
                            const mcts_kelvo_core::GameState& stateAfterMove, int trickNumber, bool isEndOfTrick,
                            const std::string& trickWinner, int trickPoints, int singPoints,
                            std::optional<char> singSuit);
    static void UpdateMoveStats(const std::vector<MoveStatsRow>& rows);
    static void ExportTreeToHtml(const std::string& outputPath = "");

    // "P{0} (Player)" for offset 0, else "P{0}/" and "Opp_R", "Partner" or "Opp_L".
    static std::string FormatPlayerLabel(int offset, int perspectivePlayer);

    // CurrentDeterminizationIndex and CurrentIteration back to 0.
    static void Reset();
    // Every switch and counter back to its initial value. For test fixtures.
    static void ResetContext();

private:
    static std::atomic<int> currentIteration_;
};

}  // namespace kelvo_ai
