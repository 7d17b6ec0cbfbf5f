// The table screen's controller as the match controller sees it: what the match asks the table to show
// (the trump selector, sung suits, fresh indicators for a deal, the message log, full redraws). The table's
// GameManager implements it; every call arrives on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "match/i_player_indicators_controller.h"
#include "platform/host/host_object.h"

namespace kelvo_game_logic {

class IGameManager {
public:
    virtual ~IGameManager() = default;

    // The table's player indicators, or none.
    virtual IPlayerIndicatorsController* playerIndicatorsController() = 0;
    // Shows the suit selector with these suits; a pick calls onSuitPicked with the suit letter.
    virtual void ShowFireSelector(const std::vector<char>& suitsInOrder, std::function<void(char)> onSuitPicked) = 0;
    virtual void ResetIndicatorsForNewPart() = 0;
    virtual void OnPlayerSangColor(int seat, char suit) = 0;
    virtual void AppendGameMessage(const std::string& message) = 0;
    virtual void ClearGameMessages() = 0;
    // Redraws the whole table from the match state.
    virtual void DrawGameData(const std::string& caller, const std::string& reason) = 0;
    virtual void RefreshAllControllersFromSnapshot(const std::string& reason) = 0;
    // The scene object on which work for this table runs its timed routines.
    virtual kelvo::platform::host::IHostObject& HostObject() = 0;
};

}  // namespace kelvo_game_logic
