// The online game's session.
#include "table/photon_game_session.h"

#include "game_model/game_data.h"
#include "match/network_kelvo.h"
#include "platform/core/log.h"
#include "table/game_manager.h"

namespace kelvo_ui {

using kelvo::platform::Log;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;

// Passes the table's calls to whichever match controller the lobby holds at that moment.
// Initialize binds the lobby and has to come before StartGame, which starts the lobby's client.
// The Process methods for cards, engagements and fire split by role: the master applies the move
// to the match, another client sends it on. With no lobby or no controller, actions have no effect
// on a match and queries return null, false or an empty string.
NetworkKelvo* PhotonGameSession::Instance() const { return matchMaking_ ? matchMaking_->networkKelvo() : nullptr; }

// The bus comes from the current controller, so one kept from an earlier call may belong to an
// earlier room.
std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> PhotonGameSession::EventBus() const {
    NetworkKelvo* instance = Instance();
    return instance ? instance->EventBus() : nullptr;
}

bool PhotonGameSession::IsWaitingForAction() const {
    NetworkKelvo* instance = Instance();
    return instance && instance->isWaitingForAction();
}

// The lobby pointer is copied once, so the table's matchMaking has to be set before this call, and
// a later change there is not seen until Initialize runs again.
void PhotonGameSession::Initialize() {
    matchMaking_ = gameManager_.matchMaking;
    if (!matchMaking_) {
        Log::Error("[PhotonGameSession] MatchMaking not assigned to GameManager!");
        return;
    }
    matchMaking_->SetGameManager(&gameManager_);
}

void PhotonGameSession::StartGame() {
    if (!matchMaking_) {
        Log::Error("[PhotonGameSession] Cannot start game: MatchMaking is null");
        return;
    }
    Log::Info("[PhotonGameSession] Starting Photon client...");
    matchMaking_->StartClient();
}

// The phase is tested before the controller's own state: 0 returns at once, while an unset phase
// or, say, 3 goes on to the tests for a pending action and for the master.
void PhotonGameSession::AdvanceGamePhase() {
    NetworkKelvo* instance = Instance();
    if (!instance) return;
    // A match whose end was acknowledged waits at phase 0 for the room's start; an unset phase starts one.
    if (GameData::GamePhase().has_value() && *GameData::GamePhase() == 0) return;
    if (instance->isWaitingForAction()) return;
    if (!instance->IsMasterPlayer()) return;
    instance->AdvanceGamePhase();
}

void PhotonGameSession::ServiceClient() {
    if (matchMaking_) matchMaking_->ServiceClient();
}

bool PhotonGameSession::IsMasterPlayer() const {
    NetworkKelvo* instance = Instance();
    return instance && instance->IsMasterPlayer();
}

void PhotonGameSession::ProcessPlayerMove(const std::string& cardName, int playerId) {
    NetworkKelvo* instance = Instance();
    if (!instance) return;
    if (IsMasterPlayer()) {
        instance->ProcessPlayerMove(cardName, playerId);
    } else {
        // The master takes the sender's seat from its own seat records.
        instance->SendCardNameToMaster(cardName);
    }
}

void PhotonGameSession::ProcessEngagementMove(int playerId, const std::string& move) {
    NetworkKelvo* instance = Instance();
    if (!instance) return;
    if (IsMasterPlayer()) {
        instance->ProcessEngagementMove(playerId, move);
    } else {
        // The playerId is dropped here; only the master's branch uses it.
        instance->SendEngagementMoveToMaster(move);
    }
}

void PhotonGameSession::ProcessFireSelection(char color) {
    NetworkKelvo* instance = Instance();
    if (!instance) return;
    if (IsMasterPlayer()) {
        instance->ProcessFireSelection(color);
    } else {
        instance->SendFireSelection(color);
    }
}

// Unlike the moves above there is no split by role: master and client both hand the card to their
// controller.
void PhotonGameSession::HandleSingCardSelection(const kelvo_game_logic::Card& card) {
    if (NetworkKelvo* instance = Instance()) instance->HandleSingCardSelection(card);
}

void PhotonGameSession::BotChange(bool isBot) {
    if (NetworkKelvo* instance = Instance()) instance->BotChange(isBot);
}

bool PhotonGameSession::CanPlayerSing(int playerId) const {
    NetworkKelvo* instance = Instance();
    return instance && instance->CanPlayerSing(playerId);
}

// This and the other Send methods do not check the role; the choice between applying and sending
// is made in the Process methods.
void PhotonGameSession::SendCardNameToMaster(const std::string& cardName) {
    if (NetworkKelvo* instance = Instance()) instance->SendCardNameToMaster(cardName);
}

void PhotonGameSession::SendEngagementMoveToMaster(const std::string& move) {
    if (NetworkKelvo* instance = Instance()) instance->SendEngagementMoveToMaster(move);
}

void PhotonGameSession::SendFireSelection(char color) {
    if (NetworkKelvo* instance = Instance()) instance->SendFireSelection(color);
}

void PhotonGameSession::SendSingRequest(const std::string& cardName) {
    if (NetworkKelvo* instance = Instance()) instance->SendSingRequest(cardName);
}

std::string PhotonGameSession::PrintGameData() const {
    NetworkKelvo* instance = Instance();
    return instance ? instance->PrintGameData() : "";
}

// This member shares its name with the logger class. Log::Info in the other methods still reaches
// the logger, because name lookup before "::" ignores functions.
void PhotonGameSession::Log(const std::string& message) {
    if (NetworkKelvo* instance = Instance()) instance->Log(message);
}

// The lobby pointer is kept, so calls after this still reach any controller the lobby has.
void PhotonGameSession::Cleanup() {
    Log::Info("[PhotonGameSession] Cleaning up...");
    if (matchMaking_) {
        // The room is tested first, because a client that is in a room and connected would
        // otherwise take the disconnect branch and lose the connection it is meant to keep.
        if (matchMaking_->InRoom()) {
            Log::Info("[PhotonGameSession] Leaving room and returning to lobby (staying connected)");
            matchMaking_->QuitGameAndLeaveRoom();
        } else if (matchMaking_->IsConnected()) {
            Log::Info("[PhotonGameSession] Not in room but connected - disconnecting");
            matchMaking_->DisconnectIntentionally();
        } else {
            Log::Info("[PhotonGameSession] Not connected - skipping network cleanup");
        }
    }
    Log::Info("[PhotonGameSession] Cleanup complete.");
}

}  // namespace kelvo_ui
