// One seat row of the room page: its displays, its taps (seat changes) and the master's holds (kick, bot
// lock). The row keeps its seat number and a copy of the record; when it acts it reads the seat's record
// from the match state as it stands then, since a snapshot load replaces the seat list.
#include "online/player_list_item.h"

#include <cmath>

#include "presentation/messages/message_provider.h"
#include "game_model/game_data.h"
#include "game_model/game_lifecycle_state.h"
#include "game_model/room_seating_logic.h"
#include "match/network_kelvo.h"
#include "online/hold_to_kick_handler.h"
#include "online/i_room_rows_lobby.h"
#include "online/lobby_rules.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/frame_clock.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/ui/rich_text.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo_game_logic::BotStatus;
using kelvo_game_logic::GameData;
using kelvo_game_logic::GameLifecycleState;
using kelvo_game_logic::RoomSeatingLogic;
using Palette = KelvoColorPalette;

namespace {

// The IsBot test is needed because BotStatus alone says nothing about a seat held by a person.
bool IsUnlockedBot(const PlayerListItem::Assignment& a) { return a.IsBot && a.BotStatus == BotStatus::Unlocked; }

// The new-game phase, in which no deal of the match is under way; no phase is not it.
bool AtPhaseZero() { return GameData::GamePhase().has_value() && *GameData::GamePhase() == 0; }

// Player names are free text, so they are escaped before they reach a label that understands rich
// text.
std::string Shown(const std::string& name) { return ui::RichText::Escape(name); }

}  // namespace

// Takes over the references and assets but not the running state: the seat, the record, the kick
// handler and the started mark stay behind. A cloned row therefore starts itself through
// EnsureStarted.
PlayerListItem::PlayerListItem(const PlayerListItem& other)
    : Cloneable(other),
      playerNameText(other.playerNameText),
      playerButton(other.playerButton),
      actionIcon(other.actionIcon),
      lockSprite(other.lockSprite),
      unlockSprite(other.unlockSprite),
      pendingSprite(other.pendingSprite),
      goldenMaterial(other.goldenMaterial) {}

// Right after cloning, these references still point at the template's objects; this moves them to
// the clone's own. The sprites and the golden material are shared assets and need no change.
void PlayerListItem::RemapReferences(const host::ReferenceRemap& remap) {
    remap.Remap(playerNameText);
    remap.Remap(playerButton);
    remap.Remap(actionIcon);
}

void PlayerListItem::Start() { EnsureStarted(); }

// A row hidden in the middle of a press may not get the release, so its holds are ended here as
// well.
void PlayerListItem::OnDisable() { CancelAllHolds(); }

// What the row does when it starts; the room page sets rows up right after making them, before the host
// starts them, so each set-up makes sure of it first (the references are set by then).
void PlayerListItem::EnsureStarted() {
    // Start and the set-ups all call this, and the first call that finds a game object does the
    // work. Without one the mark stays unset, so a later call can still do it.
    if (started_ || !GetGameObject()) return;
    started_ = true;
    // Remembered before any set-up can apply the golden material, since SetBackground returns to
    // it. Null means the image had no material of its own.
    if (ui::Image* background = Background()) defaultMaterial_ = background->HasOwnMaterial() ? background->GetMaterial() : nullptr;
    if (actionIcon) actionIcon->SetPreserveAspect(true);
    // A handler already on the object is reused, so the row does not end up with two.
    HoldToKickHandler* handler = GetGameObject()->GetComponent<HoldToKickHandler>();
    if (!handler) handler = GetGameObject()->AddComponent<HoldToKickHandler>();
    handler->Initialize(playerNameText.Get());
    // The row receives the pointer events itself and decides in OnPointerDown whether a hold may
    // start. If the handler listened too, it could start one that the row has ruled out.
    handler->HandlePointerEvents = false;
    kickHandler_ = handler;
}

HoldToKickHandler* PlayerListItem::KickHandler() const { return kickHandler_.Get(); }

// Prefers the graphic the button tints and falls back to an image on the button's own object. The
// result can be null, so callers have to test it.
ui::Image* PlayerListItem::Background() const {
    if (ui::Button* button = playerButton.Get()) {
        if (auto* image = dynamic_cast<ui::Image*>(button->targetGraphic.Get())) return image;
        if (auto* image = button->GetComponent<ui::Image>()) return image;
    }
    return nullptr;
}

void PlayerListItem::SetBackground(host::Color color, bool golden) {
    ui::Image* background = Background();
    if (!background) return;
    background->SetColor(color);
    // The material is set on each call, not just for gold, so a row that is used again loses an
    // earlier golden look. Without a golden material the default one is used.
    background->SetMaterial(golden && goldenMaterial ? goldenMaterial : defaultMaterial_);
}

void PlayerListItem::SetName(const std::string& name, host::Color color) {
    // Kept in escaped form and even when there is no label, so RestoreDisplayName can put it back
    // as it is.
    originalDisplayName_ = Shown(name);
    if (!playerNameText) return;
    playerNameText->SetText(originalDisplayName_);
    playerNameText->SetColor(color);
}

void PlayerListItem::SaveNameColor() {
    // RestoreDisplayName returns to this colour, so it must be saved once the set-up has chosen
    // its colours and before a hold changes them.
    if (playerNameText) originalTextColor_ = playerNameText->GetColor();
}

// Returns a copy, so the caller's record stays valid if the seat list is replaced. When no seat
// has this number, the copy from the last set-up is used; that is empty for an empty row or one
// with a name alone.
std::optional<PlayerListItem::Assignment> PlayerListItem::SeatRecordNow() const {
    for (const auto& seat : GameData::PlayerAssignments()) {
        if (seat.LogicalPlayerId == logicalPlayerId_) return seat;
    }
    return currentAssignment_;
}

// ---- set-ups ----

void PlayerListItem::Setup(const Assignment& assignment, bool isLocalPlayer, bool isMasterClient, bool isLocalPending) {
    EnsureStarted();
    currentAssignment_ = assignment;
    isMasterClient_ = isMasterClient;
    logicalPlayerId_ = assignment.LogicalPlayerId;
    isEmptySlot_ = false;

    // Probation goes before the other looks: the row shows the countdown, and neither a waiting
    // player nor a bot icon is drawn over it.
    if (TrySetProbationVisualState(assignment)) {
        isPendingViewMode_ = false;
        SaveNameColor();
        return;
    }

    IRoomRowsLobby* lobby = GetGameObject() ? FindRoomRowsLobby(GetScene()) : nullptr;
    // -1: no local player (actor numbers are positive).
    int localActor = lobby ? lobby->LocalActorNumber().value_or(-1) : -1;
    bool hasPending = assignment.HasPending();
    bool reservedForMe = isLocalPending && hasPending && localActor >= 0 && *assignment.PendingActorNumber == localActor;

    // Describes the local player, not this seat. While that player is waiting, rows without
    // anybody pending also treat a tap as a wish to move the reserved place.
    isPendingViewMode_ = isLocalPending;
    // A waiting player's name takes the place of the seat's present holder.
    std::string name = hasPending ? assignment.PendingDisplayName().value_or(std::string()) : assignment.DisplayName();

    if (hasPending) {
        SetBackground(Palette::Background::Default, reservedForMe);
        SetName(name, Palette::Text::Primary);
        HideActionIcon();
        if (actionIcon && pendingSprite) {
            actionIcon->SetSprite(pendingSprite);
            actionIcon->SetColor(Palette::Text::Primary);
            actionIcon->GetGameObject()->SetActive(true);
        }
    } else {
        originalDisplayName_ = Shown(name);
        if (playerNameText) playerNameText->SetText(originalDisplayName_);
        UpdateVisualState(assignment, isLocalPlayer);
        // Has to follow UpdateVisualState, because the icon of an unlocked bot borrows the colour
        // the name has just been given.
        UpdateActionIcon(assignment, isLocalPlayer, isMasterClient);
    }
    SaveNameColor();
    if (HoldToKickHandler* handler = kickHandler_.Get()) handler->UpdateContext(assignment, isMasterClient, localActor);
}

void PlayerListItem::SetupEmpty(int logicalPlayerId) {
    EnsureStarted();
    if (playerNameText) playerNameText->SetText("");
    SetBackground(Palette::Background::Disabled, false);
    logicalPlayerId_ = logicalPlayerId;
    // The flag sends a tap to the empty-seat branch of OnPointerClick, while the cleared record
    // keeps OnPointerDown from starting a hold on a seat with nobody in it.
    isEmptySlot_ = true;
    currentAssignment_.reset();
    originalDisplayName_.clear();
    HideActionIcon();
}

void PlayerListItem::Setup(const std::string& displayName, int logicalPlayerId, bool isLocalPlayer) {
    EnsureStarted();
    logicalPlayerId_ = logicalPlayerId;
    isEmptySlot_ = false;
    // With no record and the empty flag off, neither seat branch of OnPointerClick applies and
    // OnPointerDown returns early: the row is for display alone.
    currentAssignment_.reset();
    isPendingViewMode_ = false;
    SetBackground(Palette::Background::Default, isLocalPlayer);
    SetName(displayName, isLocalPlayer ? Palette::Text::Black : Palette::Text::Primary);
    HideActionIcon();
}

void PlayerListItem::SetupForPendingView(const Assignment& assignment, bool isPendingTarget) {
    EnsureStarted();
    currentAssignment_ = assignment;
    logicalPlayerId_ = assignment.LogicalPlayerId;
    isEmptySlot_ = false;
    // Set for target and other rows alike, so that a tap on any of them goes through the pending
    // branch of OnPointerClick.
    isPendingViewMode_ = true;
    // The waiting player's name appears on the target row alone. Another row that also has
    // somebody pending keeps showing its present holder.
    bool showPending = isPendingTarget && assignment.HasPending();
    std::string name = showPending ? assignment.PendingDisplayName().value_or(std::string()) : assignment.DisplayName();
    HideActionIcon();
    if (isPendingTarget) {
        SetBackground(Palette::Background::Default, true);
        SetName(name, Palette::Text::Primary);
        if (actionIcon && pendingSprite) {
            actionIcon->SetSprite(pendingSprite);
            actionIcon->SetColor(Palette::Text::Primary);
            actionIcon->GetGameObject()->SetActive(true);
        }
    } else if (IsUnlockedBot(assignment)) {
        SetBackground(Palette::Background::Disabled, false);
        SetName(name, Palette::Text::Secondary);
    } else {
        SetBackground(Palette::Background::Default, false);
        SetName(name, Palette::Text::Primary);
    }
    SaveNameColor();
}

// ---- display steps ----

void PlayerListItem::UpdateVisualState(const Assignment& assignment, bool isLocalPlayer) {
    host::Color color;
    // The local player is tested first, so that look wins over the bot look. Its text is black
    // because it stands on the golden background.
    if (isLocalPlayer) {
        SetBackground(Palette::Background::Default, true);
        color = Palette::Text::Black;
    } else if (IsUnlockedBot(assignment)) {
        SetBackground(Palette::Background::Disabled, false);
        color = Palette::Text::Secondary;
    } else {
        SetBackground(Palette::Background::Default, false);
        color = Palette::Text::Primary;
    }
    if (playerNameText) playerNameText->SetColor(color);
}

// A locked bot shows its lock to everybody. The unlocked sign is for the master alone, who can
// hold the row to change it; seats held by people get no icon.
void PlayerListItem::UpdateActionIcon(const Assignment& assignment, bool /*isLocalPlayer*/, bool isMasterClient) {
    HideActionIcon();
    if (!actionIcon || !assignment.IsBot) return;
    if (assignment.BotStatus == BotStatus::Locked) {
        ShowActionIcon(lockSprite, false);
    } else if (isMasterClient) {
        ShowActionIcon(unlockSprite, true);
    }
}

void PlayerListItem::ShowActionIcon(const std::shared_ptr<const Sprite>& sprite, bool isUnlockedBot) {
    ui::Image* icon = actionIcon.Get();
    // With no sprite the icon stays hidden, since UpdateActionIcon has switched it off before
    // calling.
    if (!icon || !sprite) return;
    icon->SetSprite(sprite);
    if (isUnlockedBot) {
        // Half transparent and in the name's colour, so an open lock looks fainter than a closed
        // one; white serves if there is no label.
        host::Color color = playerNameText ? playerNameText->GetColor() : Palette::Text::White;
        color.a = 0.5f;
        icon->SetColor(color);
    } else {
        icon->SetColor(Palette::Icon::Default);
    }
    icon->GetGameObject()->SetActive(true);
}

void PlayerListItem::HideActionIcon() {
    if (actionIcon) actionIcon->GetGameObject()->SetActive(false);
}

bool PlayerListItem::TrySetProbationVisualState(const Assignment& assignment) {
    if (!assignment.HasActiveProbation()) return false;
    // An active probation can have no seconds left. It then counts as over for the display, and
    // false lets Setup draw the ordinary row.
    int seconds = assignment.GetProbationSecondsRemaining();
    if (seconds <= 0) return false;
    SetProbationState(assignment.ProbationNickname.value_or("Player"), seconds);
    return true;
}

namespace {
// "Ana" with 12 seconds gives "Ana (12)"; with 0 or fewer it gives plain "Ana". The first display
// and the countdown both use it, so their format cannot drift apart.
std::string ProbationText(const std::string& shownNickname, int secondsRemaining) {
    return secondsRemaining > 0 ? Format("{0} ({1})", shownNickname, secondsRemaining) : shownNickname;
}
}  // namespace

void PlayerListItem::SetProbationState(const std::string& nickname, int secondsRemaining) {
    std::string shown = Shown(nickname.empty() ? std::string("Player") : nickname);
    SetBackground(Palette::Background::Disabled, false);
    if (playerNameText) {
        playerNameText->SetText(ProbationText(shown, secondsRemaining));
        playerNameText->SetColor(Palette::Text::Secondary);
    }
    // Saved without the seconds, so restoring the name does not bring back an old count.
    originalDisplayName_ = shown;
    HideActionIcon();
}

// Changes just the text; the dimmed background, the colour and the hidden icon stay as
// SetProbationState left them.
void PlayerListItem::UpdateProbationCountdown(const std::string& nickname, int secondsRemaining) {
    std::string shown = Shown(nickname.empty() ? std::string("Player") : nickname);
    if (playerNameText) playerNameText->SetText(ProbationText(shown, secondsRemaining));
    originalDisplayName_ = shown;
}

// Resets colours alone. The name and the icon stay as they are until the next set-up of the row.
void PlayerListItem::ClearProbationState() {
    if (ui::Image* background = Background()) background->SetColor(Palette::Background::Default);
    if (playerNameText) playerNameText->SetColor(Palette::Text::Primary);
}

// ---- tap ----

void PlayerListItem::OnPointerClick(ui::PointerEventData&) {
    IRoomRowsLobby* lobby = FindRoomRowsLobby(GetScene());
    // A waiting player can move the reserved place in any phase, but just to a seat held by an
    // unlocked bot. The seat is read afresh, since the bot may have been locked or replaced since
    // the row was drawn.
    if (isPendingViewMode_) {
        std::optional<Assignment> seat = SeatRecordNow();
        if (!seat || !IsUnlockedBot(*seat) || !lobby) return;
        std::optional<int> localActor = lobby->LocalActorNumber();
        // The place is already reserved here, so there is nothing to move.
        if (localActor && seat->PendingActorNumber == localActor) return;
        // The master changes the match directly through its controller; any other client sends a
        // request.
        if (lobby->IsMasterClient()) {
            if (auto* controller = lobby->networkKelvo()) controller->TrySwapPendingSeat(localActor.value_or(-1), logicalPlayerId_);
        } else {
            lobby->SendPendingSeatSwapRequest(logicalPlayerId_);
        }
        return;
    }
    // Outside the pending view seats change just in the new-game phase, so a tap cannot move
    // players during a deal.
    if (!AtPhaseZero() || !lobby) return;
    if (!isEmptySlot_ && currentAssignment_) {
        std::optional<Assignment> seat = SeatRecordNow();
        auto* controller = lobby->networkKelvo();
        // Of the occupied seats, just those with an unlocked bot can be taken; a person or a
        // locked bot keeps the seat.
        if (!seat || !IsUnlockedBot(*seat) || !controller) return;
        if (lobby->IsMasterClient()) {
            controller->TrySwapPlayerToSeat(lobby->LocalActorNumber().value_or(-1), logicalPlayerId_);
        } else {
            lobby->SendAssignmentRequest(logicalPlayerId_);
        }
        return;
    }
    if (isEmptySlot_) {
        if (lobby->IsMasterClient()) {
            if (auto* controller = lobby->networkKelvo()) {
                controller->ChangeLogicalPlayerId(lobby->LocalActorNumber().value_or(-1), logicalPlayerId_, true);
            }
        } else {
            lobby->SendAssignmentRequest(logicalPlayerId_);
        }
    }
}

// ---- press, release and the bot-lock hold ----

void PlayerListItem::OnPointerDown(ui::PointerEventData&) {
    // Kicking and locking belong to the master, and without a record there is nobody to act on.
    if (!isMasterClient_ || !currentAssignment_) return;
    // A new press ends what an earlier one left running. Without this the routine handle below
    // would be overwritten and the old hold could no longer be stopped.
    CancelAllHolds();
    std::optional<Assignment> seat = SeatRecordNow();
    if (!seat) return;
    HoldToKickHandler* handler = kickHandler_.Get();
    if (seat->HasPending()) {
        // A waiting player can be removed while the game is paused as well as in the new-game
        // phase; for those already seated the test below allows the new-game phase alone. The
        // argument tells the handler which of the two it is.
        if ((AtPhaseZero() || GameData::LifecycleState() == GameLifecycleState::GamePaused) && handler) {
            handler->StartKickHold(true);
        }
        return;
    }
    if (!AtPhaseZero()) return;
    IRoomRowsLobby* lobby = FindRoomRowsLobby(GetScene());
    if (seat->IsBot) {
        // In a persistent room bots cannot be locked by holding.
        if (lobby && LobbyRules::IsPersistentRoomName(lobby->CurrentRoomName())) return;
        botLockHold_ = StartRoutine(BotLockHoldRoutine());
        return;
    }
    std::optional<int> localActor = lobby ? lobby->LocalActorNumber() : std::nullopt;
    // The master's own row starts no hold, so masters cannot kick themselves.
    if (localActor && seat->ActorNumber == localActor) return;
    if (handler) handler->StartKickHold(false);
}

void PlayerListItem::OnPointerUp(ui::PointerEventData&) { CancelAllHolds(); }

void PlayerListItem::CancelAllHolds() {
    // The name is restored just when a lock hold was running, so an ordinary tap does not rewrite
    // the label. The kick handler is cancelled in either case.
    if (botLockHold_) {
        StopRoutine(botLockHold_);
        botLockHold_ = {};
        RestoreDisplayName();
    }
    if (HoldToKickHandler* handler = kickHandler_.Get()) handler->CancelKickHold();
}

void PlayerListItem::RestoreDisplayName() {
    // An empty saved name means there is nothing to put back, as after SetupEmpty.
    if (!playerNameText || originalDisplayName_.empty()) return;
    playerNameText->SetText(originalDisplayName_);
    playerNameText->SetColor(originalTextColor_);
}

// Runs in four steps: the limit check, a quiet delay that lets a short tap pass unnoticed, a
// visible countdown, and the toggle. A release stops it at any wait, through the handle in
// botLockHold_, and then nothing has changed.
host::Routine PlayerListItem::BotLockHoldRoutine() {
    // Reads the seat anew each time, because the record can change during the hold; the countdown
    // label then follows the current state.
    auto isLocked = [this] {
        std::optional<Assignment> seat = SeatRecordNow();
        return seat && seat->BotStatus == BotStatus::Locked;
    };
    // With two bots locked, 2 > 1 refuses a third. The limit is not applied to a bot that is
    // already locked, since holding that one unlocks it.
    if (!isLocked() && RoomSeatingLogic::CountLockedBots(GameData::PlayerAssignments()) > 1) {
        Log::Info(Format("Cannot lock bot at seat {0} - max locked bots reached", logicalPlayerId_));
        botLockHold_ = {};
        co_return;
    }
    co_await host::WaitForSeconds{HOLD_DELAY_BEFORE_COUNTDOWN};
    // The colour is saved before the emphasis goes on, so that a release during the countdown
    // brings back the right one.
    SaveNameColor();
    if (playerNameText) playerNameText->SetColor(Palette::Text::Emphasis);
    double elapsed = 0;
    while (true) {
        co_await host::WaitForNextFrame{};
        elapsed += host::FrameClock::Current().DeltaTime();
        // Tested before the label is written, so the countdown stops at 1: with 1.2 seconds left
        // it rounds up to 2, with 0.3 to 1, and 0 is not shown.
        if (elapsed >= BOT_LOCK_HOLD_DURATION) break;
        if (playerNameText) {
            playerNameText->SetText(Format(
                "{0} {1}",
                MessageProvider::GetShapedTemplate(isLocked() ? MessageKey::Label_Unlock : MessageKey::Label_Lock),
                static_cast<int>(std::ceil(BOT_LOCK_HOLD_DURATION - elapsed))));
        }
    }
    // Cleared before the toggle, so that if it leads to CancelAllHolds, that call does not try to
    // stop the routine it is running in.
    botLockHold_ = {};
    IRoomRowsLobby* lobby = FindRoomRowsLobby(GetScene());
    // The limit can be reached by another change while this hold was running, so the toggle may
    // still refuse; that is logged and the row is left alone.
    if (lobby && lobby->networkKelvo() && !lobby->ToggleBotLockStatus(logicalPlayerId_)) {
        Log::Info(Format("Cannot lock bot at seat {0} - max locked bots reached", logicalPlayerId_));
    }
}

}  // namespace kelvo_ui
