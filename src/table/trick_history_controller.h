// The view model's trick history: the trick in play and the last completed trick, which the table draws
// in the trick and last-trick areas.
#pragma once

#include <vector>

#include "table/table_command_values.h"

namespace kelvo_ui::GameTable {

class TrickHistoryController {
public:
    using Trick = std::vector<Commands::TrickCardView>;

    const Trick& CurrentTrick() const { return currentTrick_; }
    const Trick& LastCompletedTrick() const { return lastCompletedTrick_; }

    void SetCurrentTrick(Trick trick) { currentTrick_ = std::move(trick); }
    // The collected trick becomes the last one and the current one is emptied.
    void Complete(Trick collected) {
        lastCompletedTrick_ = std::move(collected);
        currentTrick_.clear();
    }
    void Reset() {
        currentTrick_.clear();
        lastCompletedTrick_.clear();
    }

private:
    Trick currentTrick_;
    Trick lastCompletedTrick_;
};

}  // namespace kelvo_ui::GameTable
