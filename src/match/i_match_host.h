// The match controller as its collaborators (the seats of a room, the room event protocol) reach it: the
// moves and steps they hand on, the wait flag and the pause of an online match, the state publication and
// the table. NetworkKelvo implements it; every call arrives on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kelvo_game_logic {

class IGameManager;

class IMatchHost {
public:
    virtual ~IMatchHost() = default;

    // --- The wait and the pause -------------------------------------------------------------------------
    virtual bool isWaitingForAction() const = 0;
    virtual void SetWaitingForAction(bool waiting) = 0;
    virtual void SetLocalPauseState(bool isPaused) = 0;
    virtual bool IsBotDecisionInFlight() const = 0;
    // The controller waits for this seat's own human decision in the bidding (before the award) or in card
    // play: the seat is current and human, the loop waits, and no bot decides.
    virtual bool AwaitsHumanDecisionOf(int seat) const = 0;

    // --- Moves and steps ----------------------------------------------------------------------------------
    virtual void BotPlayCard() = 0;
    virtual void ProcessPlayerMove(const std::string& cardName, int seat) = 0;
    virtual void ProcessEngagementMove(int seat, const std::string& move) = 0;
    virtual void ProcessFireSelection(char suit) = 0;
    virtual void ProcessSingRequest(int seat, const std::string& cardName) = 0;
    virtual void PlayerInputCard() = 0;
    virtual void PromptPlayerToChooseFireHosted() = 0;
    virtual void InitializeTrickTrackingFromSnapshot() = 0;

    // --- Publication and the table ------------------------------------------------------------------------
    virtual void PublishStateChange(const std::optional<std::string>& caller) = 0;
    virtual void AppendMessageToUI(const std::string& message) = 0;
    virtual void ClearMessagesUI() = 0;
    virtual IGameManager* TableOrScene() const = 0;
    virtual void QueueTableCall(std::function<void(IGameManager&)> call) = 0;
};

}  // namespace kelvo_game_logic
