// The scoreboard of the view model.
#include "table/scoreboard_controller.h"

namespace kelvo_ui::GameTable {

using namespace Commands;

void ScoreboardController::Apply(const ScoreboardUpdatedCommand& command) {
    // A missing part score empties the list instead of leaving the previous points standing.
    currentPartScore_ = command.PartScore() ? *command.PartScore() : std::vector<int32_t>{};
    lastTotalSungPoints_ = command.TotalSungPoints();
    hasSungThisTurn_ = command.HasSungThisTurn();
    displayMode_ = command.Mode();
    // Only Reset puts this back to match totals. After a part-totals update, a later match-totals
    // update changes just the current mode, and the next summary still returns to part totals.
    if (command.Mode() == ScoreDisplayMode::PartTotals) postSummaryDisplayMode_ = ScoreDisplayMode::PartTotals;
}

void ScoreboardController::Apply(const ScoreSummaryUpdatedCommand& command) {
    matchScores_.clear();
    cumulativeMatchTotals_ = {0, 0};
    for (const std::vector<int32_t>& row : *command.MatchScores()) {
        // Short rows stay out of the sheet as well as the sums, so the totals match the kept rows:
        // {10, 20}, {5}, {30, 0} leave two rows and 40 to 20.
        if (row.size() < 2) continue;
        matchScores_.push_back(row);
        cumulativeMatchTotals_[0] += row[0];
        cumulativeMatchTotals_[1] += row[1];
    }
    displayMode_ = postSummaryDisplayMode_;
}

void ScoreboardController::Reset() {
    currentPartScore_.clear();
    matchScores_.clear();
    cumulativeMatchTotals_ = {0, 0};
    displayMode_ = ScoreDisplayMode::MatchTotals;
    postSummaryDisplayMode_ = ScoreDisplayMode::MatchTotals;
    lastTotalSungPoints_ = 0;
    hasSungThisTurn_ = false;
}

}  // namespace kelvo_ui::GameTable
