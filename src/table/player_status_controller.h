// The view model's players: the seat records, the deal's bidding trail and the suits sung in the deal.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "table/game_table_commands.h"
#include "table/table_event.h"

namespace kelvo_ui::GameTable {

class PlayerStatusController {
public:
    using Assignments = std::map<int, Commands::PlayerAssignmentView>;
    using Trail = std::vector<Commands::EngagementEntryView>;
    using SungPair = std::pair<int, char>;  // (seat, suit letter)

    const Assignments& GetAssignments() const { return assignments_; }
    const Trail& EngagementTrail() const { return engagementTrail_; }
    // In the order they were first sung.
    const std::vector<SungPair>& SungColors() const { return sungColors_; }

    // The seat records replace all (a later record of a seat wins).
    void Apply(const Commands::PlayerAssignmentsUpdatedCommand& command);
    // A bid replaces the trail entry of the same seat when it has one, else it is appended: each seat keeps
    // its latest decision, and a rebuild (one bid per seat on an empty trail) comes out in its own order.
    void Apply(const Commands::EngagementDecisionRecordedCommand& command);
    // The trail becomes the resolved one.
    void ReplaceTrail(const Commands::ReadOnlyList<Commands::EngagementEntryView>& trail);
    // SingDeclared only for a pair not sung yet.
    void Apply(const Commands::SingDeclaredCommand& command);

    // The trail and the sung suits emptied; the seats stay.
    void ClearRoundState();
    void NotifyAssignments();
    void NotifyEngagementTrail();
    void Reset();

    TableEvent<const Assignments&> AssignmentsChanged;
    TableEvent<const Trail&> EngagementTrailChanged;
    TableEvent<int, char> SingDeclared;

private:
    Assignments assignments_;
    Trail engagementTrail_;
    std::vector<SungPair> sungColors_;
};

}  // namespace kelvo_ui::GameTable
