// The players of the view model.
#include "table/player_status_controller.h"

#include <algorithm>

namespace kelvo_ui::GameTable {

using namespace Commands;

// Holds the seats, the bidding trail and the sung suits, and tells listeners through events when
// commands change them. Seats and trail are announced as a whole, even when the new contents equal
// the old, while a sung suit is announced alone and only the first time.
void PlayerStatusController::Apply(const PlayerAssignmentsUpdatedCommand& command) {
    assignments_.clear();
    if (command.Assignments()) {
        for (const PlayerAssignmentView& view : *command.Assignments()) assignments_[view.LogicalPlayerId] = view;
    }
    NotifyAssignments();
}

void PlayerStatusController::Apply(const EngagementDecisionRecordedCommand& command) {
    const EngagementEntryView& entry = command.Entry();
    const auto sameSeat = std::find_if(engagementTrail_.begin(), engagementTrail_.end(),
                                       [&entry](const EngagementEntryView& e) { return e.PlayerId == entry.PlayerId; });
    if (sameSeat != engagementTrail_.end()) {
        *sameSeat = entry;
    } else {
        engagementTrail_.push_back(entry);
    }
    NotifyEngagementTrail();
}

void PlayerStatusController::ReplaceTrail(const ReadOnlyList<EngagementEntryView>& trail) {
    engagementTrail_ = trail ? *trail : Trail{};
    NotifyEngagementTrail();
}

void PlayerStatusController::Apply(const SingDeclaredCommand& command) {
    const SungPair pair{command.PlayerId(), command.SingColor()};
    // A repeated pair stops here, so listeners do not show or play it twice.
    if (std::find(sungColors_.begin(), sungColors_.end(), pair) != sungColors_.end()) return;
    sungColors_.push_back(pair);
    SingDeclared.Raise(pair.first, pair.second);
}

void PlayerStatusController::ClearRoundState() {
    engagementTrail_.clear();
    sungColors_.clear();
    // No event tells of the emptied sung suits, so listeners must clear theirs by another route.
    NotifyEngagementTrail();
}

void PlayerStatusController::NotifyAssignments() { AssignmentsChanged.Raise(assignments_); }

void PlayerStatusController::NotifyEngagementTrail() { EngagementTrailChanged.Raise(engagementTrail_); }

void PlayerStatusController::Reset() {
    assignments_.clear();
    engagementTrail_.clear();
    sungColors_.clear();
    // Raised only after everything is empty, so a listener that reads the other collections sees
    // no old contents.
    NotifyAssignments();
    NotifyEngagementTrail();
}

}  // namespace kelvo_ui::GameTable
