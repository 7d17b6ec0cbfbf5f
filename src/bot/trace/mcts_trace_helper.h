// The search trace: an opt-in console trace of one sampled deal's UCT search (iterations, playouts,
// back-propagation, final ranking) and a capture of the explored moves as a tree for a web page. The
// searches call its hooks at fixed points; every hook asks the switches first and returns at once when they
// are off, which is how the app always runs. The switches are read inline, so a search with the trace off
// pays a load and a branch per hook. One trace state per process; tests reset it.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/model/card.h"
#include "bot/model/deck.h"
#include "bot/model/game_state.h"
#include "bot/trace/mcts_tree_data.h"
#include "bot/trace/mcts_tree_node.h"

namespace kelvo_ai {

// The trace's switches and counters with their initial values.
struct MCTSTraceSwitches {
    bool IsEnabled = false;
    std::optional<int> TraceDeterminizationIndex = 0;
    int MaxIterationsToTrace = 50;
    int CurrentDeterminizationIndex = 0;
    int PerspectivePlayer = 0;
    bool CollectTreeData = false;
};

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

    // Switches and counters.
    static bool& IsEnabled() { return switches_.IsEnabled; }
    // Only the sampled deal with this index is traced; no value traces all.
    static std::optional<int>& TraceDeterminizationIndex() { return switches_.TraceDeterminizationIndex; }
    static int& MaxIterationsToTrace() { return switches_.MaxIterationsToTrace; }
    // Set by the voting search before each sampled deal.
    static int& CurrentDeterminizationIndex() { return switches_.CurrentDeterminizationIndex; }
    // The seat (0 to 3) from which seat labels are written; set at the start of a traced deal.
    static int& PerspectivePlayer() { return switches_.PerspectivePlayer; }
    static bool& CollectTreeData() { return switches_.CollectTreeData; }
    // Nothing reads it.
    static std::optional<std::string>& TreeOutputPath();
    // Written by every search iteration, possibly from several workers at once: a relaxed atomic.
    static int CurrentIteration() { return currentIteration_.load(std::memory_order_relaxed); }
    static void SetCurrentIteration(int iteration) { currentIteration_.store(iteration, std::memory_order_relaxed); }

    static bool ShouldTrace() {
        if (!switches_.IsEnabled) return false;
        return !switches_.TraceDeterminizationIndex ||
               switches_.CurrentDeterminizationIndex == *switches_.TraceDeterminizationIndex;
    }
    static bool ShouldTraceIteration() { return ShouldTrace() && CurrentIteration() < switches_.MaxIterationsToTrace; }

    // Console hooks: they write to the process's standard output, not to the engine log.
    // At the start of a sampled deal (after CurrentDeterminizationIndex is set); the perspective becomes the
    // state's current seat.
    static void TraceDeterminizationStart(const mcts_kelvo_core::GameState& state, int detIndex, int totalDets);
    // Rows may be absent (the single-deal search passes none): then only the header line is written.
    static void TraceIterationStart(int iteration, int maxIterations, const std::string& moveCard, bool isExpand,
                                    const std::vector<UcbRow>* rows);
    static void TraceRolloutStart(const std::string& moveCard);
    static void TraceRolloutEnd(int team0Score, int team1Score, bool engagedWon, int partValue);
    static void TraceBackprop(const std::string& moveCard, int visits, double meanScore);
    static void TraceSummary(int totalIterations, const std::vector<UcbRow>& rows);
    static void TraceTrick(int trickNumber, const mcts_kelvo_core::GameState& stateBeforeTrick,
                           const std::vector<std::pair<int, mcts_kelvo_core::Card>>& plays, int winnerPlayer,
                           const mcts_kelvo_core::Card& winningCard, int trickPoints, int winnerTeam,
                           const std::array<int, 2>& scoresAfter);
    // CurrentDeterminizationIndex and CurrentIteration back to 0.
    static void Reset();

    // Tree hooks: each does nothing unless CollectTreeData.
    // A new tree for a sampled deal; it replaces the previous one.
    static void InitializeTreeData(const mcts_kelvo_core::GameState& state, int detIndex, int totalDets);
    static void BeginRollout(int iteration, const std::string& moveCard, const mcts_kelvo_core::GameState& stateAfterMove);
    static void EndRollout(int iteration, bool engagedWon, int finalScoreUs, int finalScoreThem);
    static void AddTreeNode(int absolutePlayer, const mcts_kelvo_core::Card& card,
                            const mcts_kelvo_core::GameState& stateAfterMove, int trickNumber, bool isEndOfTrick,
                            const std::string& trickWinner, int trickPoints, int singPoints,
                            std::optional<char> singSuit);
    static void UpdateMoveStats(const std::vector<MoveStatsRow>& rows);
    // Does nothing: no page is written.
    static void ExportTreeToHtml(const std::string& outputPath = "");
    // The tree page around a JSON text of the tree. The JSON is embedded in a script element with '<', '>',
    // '&' and the two JavaScript line separators escaped, so no text in the tree can end the script early.
    static std::string GenerateHtmlTemplate(const std::string& jsonData);
    static void ResetTreeData();

    // What the capture holds, for inspection.
    static const MCTSTreeData* CurrentTree();
    static const MCTSTreeNode* IterationRoot(int iteration);
    static const MCTSTreeNode* CurrentPlayoutNode();
    static const std::string& CurrentIterationCard();

    // Formatting.
    // "P{0} (Player)" for offset 0, else "P{0}/" and "Opp_R", "Partner" or "Opp_L"; the seat is
    // (offset + perspectivePlayer) mod 4.
    static std::string FormatPlayerLabel(int offset, int perspectivePlayer);
    // By suit letter, then by falling strength; coloured compact cards joined by two blanks, "(empty)" for an
    // absent or empty hand.
    static std::string FormatHand(const mcts_kelvo_core::Deck* hand);
    // The same order, "{value}{suit}" joined by one blank.
    static std::string FormatHandPlain(const mcts_kelvo_core::Deck* hand);
    static std::string FormatCard(const mcts_kelvo_core::Card& card);
    // The trick-strength rank of a card value (2 -> 0 up to 1 -> 9); a number that is no card value is itself.
    static int GetCardSortOrder(int value);
    // Seat label -> plain hand, for the four seats seen from PerspectivePlayer.
    static std::map<std::string, std::string> GetAllHandsFormatted(const mcts_kelvo_core::GameState& state);
    // None without points or without a suit; else "♪ {points}pts ({suit name})".
    static std::optional<std::string> FormatSingAnnotation(int points, std::optional<char> suit);
    // Removes every terminal colour sequence: ESC '[' digits and semicolons 'm'.
    static std::string StripAnsiCodes(const std::string& text);

    // Every switch, counter and the captured tree back to their initial values. For test fixtures.
    static void ResetContext();

private:
    using Switches = MCTSTraceSwitches;
    inline static Switches switches_{};
    inline static std::atomic<int> currentIteration_{0};
};

}  // namespace kelvo_ai
