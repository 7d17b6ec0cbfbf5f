// An online game: the match controller belongs to the lobby (read at every call, so a new room's controller
// is picked up at once); a client that is not the master sends its moves to the master instead of
// applying them, and only the master advances the match.
#pragma once

#include "table/i_game_session.h"
#include "table/i_table_match_making.h"

namespace kelvo_ui {

class GameManager;

class PhotonGameSession final : public IGameSession {
public:
    explicit PhotonGameSession(GameManager& gameManager) : gameManager_(gameManager) {}

    bool IsOnline() const override { return true; }
    std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> EventBus() const override;
    bool IsWaitingForAction() const override;
    // Binds to the table's lobby (none: an error, and every later call does nothing).
    void Initialize() override;
    // Starts the rooms-service client; the match starts later from the room page.
    void StartGame() override;
    // Only on the master, never while a set phase holds 0, never while the match waits.
    void AdvanceGamePhase() override;
    void ServiceClient() override;
    bool IsMasterPlayer() const override;
    void ProcessPlayerMove(const std::string& cardName, int playerId) override;
    void ProcessEngagementMove(int playerId, const std::string& move) override;
    void ProcessFireSelection(char color) override;
    void HandleSingCardSelection(const kelvo_game_logic::Card& card) override;
    void BotChange(bool isBot) override;
    bool CanPlayerSing(int playerId) const override;
    void SendCardNameToMaster(const std::string& cardName) override;
    void SendEngagementMoveToMaster(const std::string& move) override;
    void SendFireSelection(char color) override;
    void SendSingRequest(const std::string& cardName) override;
    std::string PrintGameData() const override;
    void Log(const std::string& message) override;
    // Leaves the room, or disconnects, or only logs; the lobby disposes its controller.
    void Cleanup() override;

    ITableMatchMaking* matchMaking() const { return matchMaking_; }

private:
    kelvo_game_logic::NetworkKelvo* Instance() const;

    GameManager& gameManager_;
    ITableMatchMaking* matchMaking_ = nullptr;
};

}  // namespace kelvo_ui
