// One seat row of the room page: who holds the seat (the local player, a human, a locked or unlocked bot,
// a pending joiner, a player on probation, or nobody), with its lock, unlock or pending mark. A tap asks the
// match controller (master) or the master (others) for a seat change; the master's press and hold kicks a
// player or a pending joiner, or locks or unlocks a bot. A row keeps its seat number and a copy of the
// seat's record, and looks the seat up in the match state when it acts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "game_model/player_assignment.h"
#include "platform/host/color.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/resources/sprite.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/text.h"

namespace kelvo_ui {

class HoldToKickHandler;
class IRoomRowsLobby;

class PlayerListItem final : public kelvo::platform::host::Cloneable<PlayerListItem>,
                             public kelvo::platform::ui::IPointerClickHandler,
                             public kelvo::platform::ui::IPointerDownHandler,
                             public kelvo::platform::ui::IPointerUpHandler {
public:
    using Assignment = kelvo_game_logic::PlayerAssignment;
    using Sprite = kelvo::platform::Sprite;

    static constexpr double HOLD_DELAY_BEFORE_COUNTDOWN = 0.5;
    static constexpr double BOT_LOCK_HOLD_DURATION = 3.0;

    // Scene references.
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> playerNameText;
    kelvo::platform::host::Ref<kelvo::platform::ui::Button> playerButton;  // its image is the background
    kelvo::platform::host::Ref<kelvo::platform::ui::Image> actionIcon;     // optional
    std::shared_ptr<const Sprite> lockSprite;
    std::shared_ptr<const Sprite> unlockSprite;
    std::shared_ptr<const Sprite> pendingSprite;
    std::shared_ptr<kelvo::platform::ui::Material> goldenMaterial;  // optional; the local player's background

    // Set-ups; each replaces the whole display.
    void Setup(const Assignment& assignment, bool isLocalPlayer, bool isMasterClient, bool isLocalPending);
    void Setup(const Assignment& assignment, bool isLocalPlayer, bool isMasterClient) {
        Setup(assignment, isLocalPlayer, isMasterClient, false);
    }
    void SetupEmpty(int logicalPlayerId);
    void Setup(const std::string& displayName, int logicalPlayerId, bool isLocalPlayer);
    void SetupForPendingView(const Assignment& assignment, bool isPendingTarget);

    // Display steps.
    void UpdateProbationCountdown(const std::string& nickname, int secondsRemaining);
    void SetProbationState(const std::string& nickname, int secondsRemaining);
    void ClearProbationState();
    bool TrySetProbationVisualState(const Assignment& assignment);
    void UpdateVisualState(const Assignment& assignment, bool isLocalPlayer);
    void UpdateActionIcon(const Assignment& assignment, bool isLocalPlayer, bool isMasterClient);
    void ShowActionIcon(const std::shared_ptr<const Sprite>& sprite, bool isUnlockedBot);
    void HideActionIcon();

    // Holds.
    void CancelAllHolds();
    void RestoreDisplayName();
    bool IsBotLockHoldInProgress() const { return static_cast<bool>(botLockHold_); }

    // Pointer handlers: tap, press, release.
    void OnPointerClick(kelvo::platform::ui::PointerEventData& data) override;
    void OnPointerDown(kelvo::platform::ui::PointerEventData& data) override;
    void OnPointerUp(kelvo::platform::ui::PointerEventData& data) override;

    int LogicalPlayerId() const { return logicalPlayerId_; }
    bool IsEmptySlot() const { return isEmptySlot_; }
    bool IsPendingViewMode() const { return isPendingViewMode_; }
    bool IsMasterClient() const { return isMasterClient_; }
    const std::optional<Assignment>& CurrentAssignment() const { return currentAssignment_; }
    const std::string& OriginalDisplayName() const { return originalDisplayName_; }
    kelvo::platform::host::Color OriginalTextColor() const { return originalTextColor_; }
    HoldToKickHandler* KickHandler() const;

    PlayerListItem() = default;
    PlayerListItem(const PlayerListItem& other);
    void RemapReferences(const kelvo::platform::host::ReferenceRemap& remap) override;

protected:
    void Start() override;
    void OnDisable() override;

private:
    void EnsureStarted();
    kelvo::platform::ui::Image* Background() const;
    void SetBackground(kelvo::platform::host::Color color, bool golden);
    void SetName(const std::string& name, kelvo::platform::host::Color color);
    void SaveNameColor();
    // The seat's record in the match state now, else the row's copy.
    std::optional<Assignment> SeatRecordNow() const;
    kelvo::platform::host::Routine BotLockHoldRoutine();

    std::shared_ptr<kelvo::platform::ui::Material> defaultMaterial_;
    bool started_ = false;
    int logicalPlayerId_ = 0;
    bool isEmptySlot_ = true;
    std::optional<Assignment> currentAssignment_;
    bool isMasterClient_ = false;
    bool isPendingViewMode_ = false;
    std::string originalDisplayName_;
    kelvo::platform::host::Color originalTextColor_;
    kelvo::platform::host::RoutineHandle botLockHold_;
    kelvo::platform::host::Ref<HoldToKickHandler> kickHandler_;
};

}  // namespace kelvo_ui
