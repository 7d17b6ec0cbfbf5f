// The local game's session.
#include "table/local_game_session.h"

#include "presentation/settings/bot_strength_presets.h"
#include "presentation/settings/player_settings.h"
#include "bot_front/kelvo_bot.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "table/game_manager.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo_game_logic::NetworkKelvo;

// Runs a local game through one match controller that the session owns and to which it forwards
// the table's calls. Initialize makes the controller and registers it with the table, StartGame
// starts the match, AdvanceGamePhase moves it along, and Cleanup takes it down. Outside the span
// from Initialize to Cleanup there is no controller: actions then do nothing, and queries return
// null, false or an empty string.
LocalGameSession::~LocalGameSession() = default;

std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> LocalGameSession::EventBus() const {
    return networkKelvo_ ? networkKelvo_->EventBus() : nullptr;
}

// False also covers the case of no controller, so it does not by itself mean that a match can go
// on.
bool LocalGameSession::IsWaitingForAction() const { return networkKelvo_ && networkKelvo_->isWaitingForAction(); }

void LocalGameSession::Initialize() {
    kelvo::platform::Log::Info("[LocalGameSession] Initializing new local session...");
    const int32_t level = PlayerSettings::Default().BotPerformanceLevel;
    const auto [determinizations, iterations] = BotStrengthPresets::ForLevel(level);
    // The strength is applied through a static call before the controller is made, so it is in
    // place when the match begins.
    kelvo_ai::KelvoBot::ApplyPerformanceSettings(determinizations, iterations);
    kelvo::platform::Log::Info(
        Format("[LocalGameSession] Applied bot performance: Level {0} ({1}x{2})", level, determinizations, iterations));
    networkKelvo_ = std::make_unique<NetworkKelvo>(true, 1, &gameManager_, nullptr);
    kelvo::platform::Log::Info("[LocalGameSession] NetworkKelvo created, registering with GameManager...");
    // The table gets a bare pointer while ownership stays here, which is why Cleanup has to tell
    // the table before the controller is destroyed.
    gameManager_.RegisterNetworkInstance(networkKelvo_.get());
    kelvo::platform::Log::Info("[LocalGameSession] Initialization complete.");
}

void LocalGameSession::StartGame() {
    if (networkKelvo_) networkKelvo_->StartGameHosted();
}

void LocalGameSession::AdvanceGamePhase() {
    if (!networkKelvo_ || networkKelvo_->isWaitingForAction()) return;
    networkKelvo_->AdvanceGamePhase();
}

void LocalGameSession::ProcessPlayerMove(const std::string& cardName, int playerId) {
    if (networkKelvo_) networkKelvo_->ProcessPlayerMove(cardName, playerId);
}

void LocalGameSession::ProcessEngagementMove(int playerId, const std::string& move) {
    if (networkKelvo_) networkKelvo_->ProcessEngagementMove(playerId, move);
}

void LocalGameSession::ProcessFireSelection(char color) {
    if (networkKelvo_) networkKelvo_->ProcessFireSelection(color);
}

void LocalGameSession::HandleSingCardSelection(const kelvo_game_logic::Card& card) {
    if (networkKelvo_) networkKelvo_->HandleSingCardSelection(card);
}

void LocalGameSession::BotChange(bool isBot) {
    if (networkKelvo_) networkKelvo_->BotChange(isBot);
}

bool LocalGameSession::CanPlayerSing(int playerId) const {
    return networkKelvo_ && networkKelvo_->CanPlayerSing(playerId);
}

std::string LocalGameSession::PrintGameData() const { return networkKelvo_ ? networkKelvo_->PrintGameData() : ""; }

void LocalGameSession::Log(const std::string& message) {
    if (networkKelvo_) networkKelvo_->Log(message);
}

// A second call finds no controller and only logs. The order matters: the controller is disposed,
// then the table is told with a pointer that is still valid, and only then is the object
// destroyed.
void LocalGameSession::Cleanup() {
    kelvo::platform::Log::Info("[LocalGameSession] Cleaning up...");
    if (networkKelvo_) {
        networkKelvo_->Dispose();
        // The table must not reach a match controller that is gone.
        gameManager_.OnNetworkInstanceDisposed(networkKelvo_.get());
    }
    networkKelvo_.reset();
    kelvo::platform::Log::Info("[LocalGameSession] Cleanup complete.");
}

}  // namespace kelvo_ui
