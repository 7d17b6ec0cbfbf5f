// The table's view model: a plain object that folds table commands, in the order it is given them, into
// what the screen shows, through seven small controllers (hands, trick on the table, trick history,
// scoreboard, players, round state, turn) and the leader of the current trick. It knows nothing of the
// match, the network or the screen. A new one is made at every attachment of the table to a match.
#pragma once

#include "table/game_table_command.h"
#include "table/hand_view_controller.h"
#include "table/player_status_controller.h"
#include "table/round_state_controller.h"
#include "table/scoreboard_controller.h"
#include "table/trick_history_controller.h"
#include "table/trick_pile_controller.h"
#include "table/turn_state_controller.h"

namespace kelvo_ui::GameTable {

class GameTableController {
public:
    GameTableController() = default;
    GameTableController(const GameTableController&) = delete;
    GameTableController& operator=(const GameTableController&) = delete;

    // Dispatches on the command's exact kind; a null command and the kinds the model does not keep (a
    // popup notice) change nothing.
    void Apply(const Commands::GameTableCommand* command);
    void Apply(const Commands::CommandPtr& command) { Apply(command.get()); }
    // Every controller back to its start; no trick leader.
    void Reset();

    HandViewController HandController;
    TrickPileController TrickController;
    ScoreboardController ScoreController;
    GameTable::PlayerStatusController PlayerStatusController;
    GameTable::RoundStateController RoundStateController;
    GameTable::TrickHistoryController TrickHistoryController;
    GameTable::TurnStateController TurnStateController;
    // The seat that led the current trick; 0 when not known.
    int TrickLeaderId = 0;
};

}  // namespace kelvo_ui::GameTable
