// The press-and-hold kick control: a delay, a countdown written into the name, then the kick of whoever
// holds the seat at that moment.
#include "online/hold_to_kick_handler.h"

#include <cmath>

#include "presentation/messages/ui_text.h"
#include "game_model/game_data.h"
#include "match/network_kelvo.h"
#include "online/i_room_rows_lobby.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/frame_clock.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "table/pieces/hold_to_kick_handler_factory.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui {

namespace host = kelvo::platform::host;
using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo_game_logic::GameData;
using kelvo_game_logic::KickReason;

// Runs a timed hold on a seat's name and ends it with a kick through the scene's match controller.
// A press checks the stored context and starts a routine, which waits, rewrites the label each
// frame and finally looks the seat up again in the match state. The routine handle doubles as the
// in-progress flag: a cancel stops the routine and restores the saved label, and does nothing once
// the handle is empty.
void HoldToKickHandler::InstallFactory() {
    GameTable::HoldToKickHandlerFactory::Install([](host::GameObject& target) -> GameTable::IHoldToKickHandler* {
        if (auto* existing = target.GetComponent<HoldToKickHandler>()) return existing;
        return target.AddComponent<HoldToKickHandler>();
    });
}

std::unique_ptr<host::Component> HoldToKickHandler::Clone() const {
    auto copy = std::make_unique<HoldToKickHandler>();
    copy->textLabel = textLabel;
    copy->HandlePointerEvents = HandlePointerEvents;
    return copy;
}

// Replaces the context that the next press is judged by. A hold already running goes on, and takes
// only the seat number from here when it ends.
void HoldToKickHandler::UpdateContext(std::optional<Assignment> assignment, bool master, int localActor) {
    currentAssignment = std::move(assignment);
    isMasterClient = master;
    localActorNumber = localActor;
}

// A bot, a seat without an actor number and the master's own seat are all refused. With local
// actor 1, a human seat of actor 3 passes and one of actor 1 does not.
bool HoldToKickHandler::CanKickPlayer(const std::optional<Assignment>& assignment, bool master, int localActor) {
    return assignment && master && !assignment->IsBot && assignment->ActorNumber &&
           *assignment->ActorNumber != localActor;
}

bool HoldToKickHandler::CanKickPendingPlayer(const std::optional<Assignment>& assignment, bool master) {
    return assignment && master && assignment->HasPending();
}

void HoldToKickHandler::OnPointerDown(kelvo::platform::ui::PointerEventData&) {
    if (!HandlePointerEvents) return;
    // The pending joiner comes first: on a seat with both a player and a joiner, the hold is aimed
    // at the joiner.
    bool isPending = CanInitiatePendingKick();
    if (isPending || CanInitiateKick()) StartKickHold(isPending);
}

void HoldToKickHandler::OnPointerUp(kelvo::platform::ui::PointerEventData&) {
    if (HandlePointerEvents) CancelKickHold();
}

void HoldToKickHandler::OnDisable() { CancelKickHold(); }

void HoldToKickHandler::StartKickHold(bool isPending) {
    // Cancel before saving the label. A running hold has countdown text in it, which would
    // otherwise be saved as the original name.
    CancelKickHold();
    if (kelvo::platform::ui::Text* label = textLabel.Get()) {
        originalText_ = label->GetText();
        originalColor_ = label->GetColor();
    }
    isPendingKick_ = isPending;
    hold_ = StartRoutine(KickHoldRoutine());
}

void HoldToKickHandler::CancelKickHold() {
    if (!hold_) return;
    StopRoutine(hold_);
    hold_ = {};
    kelvo::platform::ui::Text* label = textLabel.Get();
    // An empty saved text means there is no name to put back, so the label is left alone.
    if (label && !originalText_.empty()) {
        label->SetText(originalText_);
        label->SetColor(originalColor_);
    }
}

std::optional<HoldToKickHandler::Assignment> HoldToKickHandler::CurrentRecordOfSeat() const {
    // The context supplies just the seat number; the returned record comes from the match state,
    // and there is none when no seat there has that number.
    if (!currentAssignment) return std::nullopt;
    for (const auto& seat : GameData::PlayerAssignments()) {
        if (seat.LogicalPlayerId == currentAssignment->LogicalPlayerId) return seat;
    }
    return std::nullopt;
}

host::Routine HoldToKickHandler::KickHoldRoutine() {
    // A release within this first half second stops the routine before the label has been changed.
    co_await host::WaitForSeconds{HOLD_DELAY_BEFORE_COUNTDOWN};
    if (!textLabel) {
        // Clear the handle on this early exit too, or IsHoldInProgress would go on reporting a
        // hold that has ended.
        hold_ = {};
        co_return;
    }
    textLabel->SetColor(KelvoColorPalette::Text::Emphasis);
    double elapsed = 0;
    while (true) {
        co_await host::WaitForNextFrame{};
        elapsed += host::FrameClock::Current().DeltaTime();
        // Leaving the loop before the text is written keeps the countdown from reaching 0. At 0.2
        // seconds elapsed the rounded-up rest is 5, at 4.2 it is 1, and at 5.0 the loop ends.
        if (elapsed >= KICK_HOLD_DURATION) break;
        // The label is fetched anew each frame because it may go away during the wait; the
        // countdown then runs on without text.
        if (kelvo::platform::ui::Text* label = textLabel.Get()) {
            label->SetText(Format(UiText::Get(UiTextKey::Room_KickCountdown),
                                  static_cast<int>(std::ceil(KICK_HOLD_DURATION - elapsed))));
        }
    }
    // Whoever holds the seat now: the record may have changed, or lost its player, during the hold.
    hold_ = {};
    std::optional<Assignment> record = CurrentRecordOfSeat();
    if (!record) {
        Log::Warning("[HoldToKickHandler] Hold ended - the seat has no record any more, nobody kicked");
    } else if (isPendingKick_) {
        // The kind of kick was fixed when the hold began. If the joiner has left or been seated
        // meanwhile, nobody is kicked, rather than the seat's player instead.
        if (record->PendingActorNumber) ExecutePendingKick(GetScene(), *record->PendingActorNumber);
    } else if (record->ActorNumber) {
        ExecuteKick(GetScene(), *record->ActorNumber, KickReason::ManualKick);
    }
}

bool HoldToKickHandler::ExecuteKick(host::Scene& scene, int actorNumber, KickReason reason) {
    IRoomRowsLobby* lobby = FindRoomRowsLobby(scene);
    // A missing lobby and a lobby without a controller end in the same warning. Otherwise the
    // controller's own answer is returned.
    kelvo_game_logic::NetworkKelvo* controller = lobby ? lobby->networkKelvo() : nullptr;
    if (!controller) {
        Log::Warning("[HoldToKickHandler] Cannot execute kick - MatchMaking or NetworkKelvo not found");
        return false;
    }
    return controller->KickPlayer(actorNumber, reason);
}

bool HoldToKickHandler::ExecutePendingKick(host::Scene& scene, int actorNumber) {
    IRoomRowsLobby* lobby = FindRoomRowsLobby(scene);
    kelvo_game_logic::NetworkKelvo* controller = lobby ? lobby->networkKelvo() : nullptr;
    if (!controller) {
        Log::Warning("[HoldToKickHandler] Cannot execute pending kick - MatchMaking or NetworkKelvo not found");
        return false;
    }
    return controller->KickPendingPlayer(actorNumber);
}

}  // namespace kelvo_ui
