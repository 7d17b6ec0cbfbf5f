// The view model's trick on the table: its cards in playing order and the seat that played its last card
// or won it.
#pragma once

#include <vector>

#include "table/table_command_values.h"
#include "table/table_event.h"

namespace kelvo_ui::GameTable {

class TrickPileController {
public:
    using Trick = std::vector<Commands::TrickCardView>;

    const Trick& CurrentTrick() const { return currentTrick_; }
    int CurrentPlayerId() const { return currentPlayerId_; }

    // The trick becomes these cards (a card was placed); the event is raised.
    void Place(Trick trick, int playerId);
    // The trick was won: empty, the winner noted; the event is raised.
    void Collect(int winnerPlayerId);
    void Notify();
    void Reset();

    TableEvent<const Trick&> TrickUpdated;

private:
    Trick currentTrick_;
    int currentPlayerId_ = 0;
};

}  // namespace kelvo_ui::GameTable
