// The seam through which the table drives a match: a local one on the device or an online one in a room.
// The table never talks to the match controller or the rooms service itself; it calls these 21
// operations, every frame (service, then advance) and for the local player's moves.
#pragma once

#include <memory>
#include <string>

#include "game_model/card.h"
#include "game_model/events/i_game_event_bus.h"

namespace kelvo_ui {

class IGameSession {
public:
    virtual ~IGameSession() = default;

    virtual bool IsOnline() const = 0;
    virtual std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> EventBus() const = 0;
    virtual bool IsWaitingForAction() const = 0;
    virtual void Initialize() = 0;
    virtual void StartGame() = 0;
    virtual void AdvanceGamePhase() = 0;
    virtual void ServiceClient() = 0;
    virtual bool IsMasterPlayer() const = 0;
    virtual void ProcessPlayerMove(const std::string& cardName, int playerId) = 0;
    virtual void ProcessEngagementMove(int playerId, const std::string& move) = 0;
    virtual void ProcessFireSelection(char color) = 0;
    virtual void HandleSingCardSelection(const kelvo_game_logic::Card& card) = 0;
    virtual void BotChange(bool isBot) = 0;
    virtual bool CanPlayerSing(int playerId) const = 0;
    virtual void SendCardNameToMaster(const std::string& cardName) = 0;
    virtual void SendEngagementMoveToMaster(const std::string& move) = 0;
    virtual void SendFireSelection(char color) = 0;
    virtual void SendSingRequest(const std::string& cardName) = 0;
    virtual std::string PrintGameData() const = 0;
    virtual void Log(const std::string& message) = 0;
    virtual void Cleanup() = 0;
};

}  // namespace kelvo_ui
