// Press-and-hold kick control on a player's name: after a short delay the name counts down ("Kick 5" to
// "1") and at the end the master's match controller kicks the seat's player, or the seat's pending joiner.
// Releasing, or disabling the component, before the end restores the name and its colour. The table's seat
// bars get one through the factory that Install puts in place; the room page's seat rows add their own and
// decide themselves when a hold starts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "game_model/kick_reason.h"
#include "game_model/player_assignment.h"
#include "platform/host/color.h"
#include "platform/host/ref.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/text.h"
#include "table/pieces/i_hold_to_kick_handler.h"

namespace kelvo::platform::host {
class Scene;
}

namespace kelvo_ui {

class HoldToKickHandler final : public GameTable::IHoldToKickHandler,
                                public kelvo::platform::ui::IPointerDownHandler,
                                public kelvo::platform::ui::IPointerUpHandler {
public:
    static constexpr double HOLD_DELAY_BEFORE_COUNTDOWN = 0.5;
    static constexpr double KICK_HOLD_DURATION = 5.0;

    using Assignment = kelvo_game_logic::PlayerAssignment;

    // Installs the seat bars' factory: every bar gets a handler of this type.
    static void InstallFactory();

    void Initialize(kelvo::platform::ui::Text* label) { textLabel = label; }
    void SetTextLabel(kelvo::platform::ui::Text* label) override { Initialize(label); }
    void UpdateContext(std::optional<Assignment> assignment, bool isMasterClient, int localActorNumber) override;

    static bool CanKickPlayer(const std::optional<Assignment>& assignment, bool isMasterClient, int localActorNumber);
    static bool CanKickPendingPlayer(const std::optional<Assignment>& assignment, bool isMasterClient);
    bool CanInitiateKick() const { return CanKickPlayer(currentAssignment, isMasterClient, localActorNumber); }
    bool CanInitiatePendingKick() const { return CanKickPendingPlayer(currentAssignment, isMasterClient); }

    void StartKickHold(bool isPending);
    void CancelKickHold();
    bool IsHoldInProgress() const { return static_cast<bool>(hold_); }

    // Through the scene's lobby object and its match controller; false (with a warning) without them.
    static bool ExecuteKick(kelvo::platform::host::Scene& scene, int actorNumber, kelvo_game_logic::KickReason reason);
    static bool ExecutePendingKick(kelvo::platform::host::Scene& scene, int actorNumber);

    // Whether the handler starts and cancels holds on its own presses (the seat bars) or the owner does.
    bool HandlePointerEvents = true;

    void OnPointerDown(kelvo::platform::ui::PointerEventData& data) override;
    void OnPointerUp(kelvo::platform::ui::PointerEventData& data) override;

    kelvo::platform::host::Ref<kelvo::platform::ui::Text> textLabel;
    std::optional<Assignment> currentAssignment;

    // A copy (of a row template) keeps the label and the pointer setting, not the context or a hold.
    std::unique_ptr<kelvo::platform::host::Component> Clone() const override;
    void RemapReferences(const kelvo::platform::host::ReferenceRemap& remap) override { remap.Remap(textLabel); }
    bool isMasterClient = false;
    int localActorNumber = -1;

protected:
    void OnDisable() override;

private:
    kelvo::platform::host::Routine KickHoldRoutine();
    // The seat's record as the match state holds it now (by seat number), else the context's copy.
    std::optional<Assignment> CurrentRecordOfSeat() const;

    kelvo::platform::host::RoutineHandle hold_;
    std::string originalText_;
    kelvo::platform::host::Color originalColor_;
    bool isPendingKick_ = false;
};

}  // namespace kelvo_ui
