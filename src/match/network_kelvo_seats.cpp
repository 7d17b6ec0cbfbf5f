// The seats of the match controller: the local game's seating, and resuming an online match.
#include "app/settings/preference_keys.h"
#include "game_model/game_data.h"
#include "match/message_banner_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/prefs/preferences.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;

// Fills the shared seat list for a local game and puts a paused online match back in progress.
// Seating rebuilds all four records, people in the low seats and bots in the rest, before it
// queues the change event: with humanplayers 2, seats 1 and 2 are LocalUser1 and LocalUser2, seats
// 3 and 4 bots. Resuming is left to the master and needs a current room, whose pause property it
// turns off.
void NetworkKelvo::InitializeOfflineAssignments(int humanplayers) {
    const std::string nickname = kelvo::platform::Preferences::Current()
                                     .FindString(kelvo_ui::PreferenceKeys::UserNickname)
                                     .value_or(kelvo_ui::PreferenceKeys::DefaultUserNickname);
    auto& seats = GameData::PlayerAssignments();
    // Without this, a second call would append four more records to the old ones.
    seats.clear();
    for (int seat = 1; seat <= 4; ++seat) {
        PlayerAssignment record;
        record.LogicalPlayerId = seat;
        if (seat <= humanplayers) {
            record.IsBot = false;
            record.UserId = Format("LocalUser{0}", seat);
            record.Nickname = nickname;
        } else {
            record.IsBot = true;
            record.UserId = "Bot";
            record.Nickname = Format("Bot {0}", seat);
            record.BotStatus = BotStatus::Unlocked;
        }
        // Pushed in seat order, so seat n sits at index n - 1.
        seats.push_back(std::move(record));
    }
    BotFront().SetMyLogicalPlayerId(1);
    EnqueuePlayerAssignmentsChangedEvent("OfflineInitialized");
}

void NetworkKelvo::ResumeGame() {
    if (!IsMasterPlayer()) return;
    localGamePaused = false;
    kelvo::platform::IRoom* room = roomsClient_ ? roomsClient_->CurrentRoom() : nullptr;
    if (!room) {
        Log("[WARNING] ResumeGame() skipped - not in room");
        return;
    }
    // Set ahead of PublishStateChange, so the match already counts as in progress when the change
    // goes out.
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    Log("[ResumeGame] Game resumed - lifecycle state updated to GameInProgress");
    PublishStateChange("ResumeGame");
    kelvo::platform::RoomTable paused;
    paused.emplace("GamePaused", kelvo::platform::RoomValue(false));
    room->SetCustomProperties(paused);
    if (IMessageBanner* banner = MessageBannerLocator::Instance()) banner->ClearAll();
    Log("[ResumeGame] Completed");
}

}  // namespace kelvo_game_logic
