// A local game: one human and three bots on the device, run by a match controller that the session owns,
// made in Initialize with the bots' strength from the player's settings and registered with the table.
#pragma once

#include <memory>

#include "match/network_kelvo.h"
#include "table/i_game_session.h"

namespace kelvo_ui {

class GameManager;

class LocalGameSession final : public IGameSession {
public:
    explicit LocalGameSession(GameManager& gameManager) : gameManager_(gameManager) {}
    ~LocalGameSession() override;

    bool IsOnline() const override { return false; }
    std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> EventBus() const override;
    bool IsWaitingForAction() const override;
    void Initialize() override;
    void StartGame() override;
    // The match advances unless it waits for a decision.
    void AdvanceGamePhase() override;
    void ServiceClient() override {}
    bool IsMasterPlayer() const override { return true; }
    void ProcessPlayerMove(const std::string& cardName, int playerId) override;
    void ProcessEngagementMove(int playerId, const std::string& move) override;
    void ProcessFireSelection(char color) override;
    void HandleSingCardSelection(const kelvo_game_logic::Card& card) override;
    void BotChange(bool isBot) override;
    bool CanPlayerSing(int playerId) const override;
    // A local game sends nothing to a master.
    void SendCardNameToMaster(const std::string&) override {}
    void SendEngagementMoveToMaster(const std::string&) override {}
    void SendFireSelection(char) override {}
    void SendSingRequest(const std::string&) override {}
    std::string PrintGameData() const override;
    void Log(const std::string& message) override;
    // Disposes and drops the match controller.
    void Cleanup() override;

    kelvo_game_logic::NetworkKelvo* networkKelvo() const { return networkKelvo_.get(); }

private:
    GameManager& gameManager_;
    std::unique_ptr<kelvo_game_logic::NetworkKelvo> networkKelvo_;
};

}  // namespace kelvo_ui
