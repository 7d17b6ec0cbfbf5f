// The view model's scoreboard: the deal's points per team as last reported, the score sheet with its
// per-team totals, and whether the board shows the deal's points or the match totals.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "table/game_table_commands.h"

namespace kelvo_ui::GameTable {

class ScoreboardController {
public:
    const std::vector<int32_t>& PartScore() const { return currentPartScore_; }
    const std::vector<std::vector<int32_t>>& MatchScoreSheet() const { return matchScores_; }
    // Per team the sum of the score sheet; a live view.
    std::span<const int32_t, 2> MatchTotals() const { return cumulativeMatchTotals_; }
    Commands::ScoreDisplayMode DisplayMode() const { return displayMode_; }
    int32_t LastTotalSungPoints() const { return lastTotalSungPoints_; }
    bool HasSungThisTurn() const { return hasSungThisTurn_; }

    // A part-totals update also makes part totals the mode shown after the next summary.
    void Apply(const Commands::ScoreboardUpdatedCommand& command);
    // The sheet is summed afresh (rows with fewer than two entries skipped); the mode goes back to the one
    // kept for after a summary.
    void Apply(const Commands::ScoreSummaryUpdatedCommand& command);
    void Reset();

private:
    std::vector<int32_t> currentPartScore_;
    std::vector<std::vector<int32_t>> matchScores_;
    std::array<int32_t, 2> cumulativeMatchTotals_{0, 0};
    Commands::ScoreDisplayMode displayMode_ = Commands::ScoreDisplayMode::MatchTotals;
    Commands::ScoreDisplayMode postSummaryDisplayMode_ = Commands::ScoreDisplayMode::MatchTotals;
    int32_t lastTotalSungPoints_ = 0;
    bool hasSungThisTurn_ = false;
};

}  // namespace kelvo_ui::GameTable
