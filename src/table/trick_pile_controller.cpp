// The trick on the table.
#include "table/trick_pile_controller.h"

namespace kelvo_ui::GameTable {

// Each change stores the cards and the seat before Notify raises TrickUpdated, so a handler that
// reads the controller back finds the state that belongs to the event.
void TrickPileController::Place(Trick trick, int playerId) {
    currentTrick_ = std::move(trick);
    currentPlayerId_ = playerId;
    Notify();
}

void TrickPileController::Collect(int winnerPlayerId) {
    currentTrick_.clear();
    currentPlayerId_ = winnerPlayerId;
    Notify();
}

void TrickPileController::Notify() { TrickUpdated.Raise(currentTrick_); }

void TrickPileController::Reset() {
    currentTrick_.clear();
    currentPlayerId_ = 0;
    Notify();
}

}  // namespace kelvo_ui::GameTable
