// Adding, settling, checking and the text form of the bidding constraints.
#include "bot/infoset/determinization_constraints.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"

namespace MCTS2_Standalone::InformationSet {

using kelvo::platform::Format;

namespace {
// Keeps a list of constraints per seat, indexed directly by seat number, so each access by seat is
// guarded by IsSeat or a loop from 1 to 4. The auction adds to the lists, a played card thins
// them, and Serialize and Deserialize carry them through text. Adding checks for a repeated type,
// while reading from text appends straight to the lists.
bool IsSeat(int seat) { return seat >= 1 && seat <= 4; }

// The integer after the first character of a field such as "P3".
int32_t SeatField(const std::string& field) {
    // The first character is dropped without looking at it, so "P3" gives 3. The empty check is
    // needed because substr(1) on an empty view would throw.
    return kelvo::platform::ParseInt32(field.empty() ? std::string_view{} : std::string_view(field).substr(1));
}
}  // namespace

void DeterminizationConstraints::AddConstraint(int seat, CardConstraint::ConstraintType type, int64_t eventId) {
    if (!IsSeat(seat)) return;
    std::vector<CardConstraint>& list = _constraints[static_cast<std::size_t>(seat)];
    // Only the type is compared, so a second announcement with another event id is dropped as
    // well.
    if (std::any_of(list.begin(), list.end(), [type](const CardConstraint& c) { return c.Type == type; })) return;
    list.push_back(CardConstraint{type, seat, eventId});
    Log(Format("Added constraint: P{0} {1}", seat - 1, ToString(type)));
}

std::vector<ConstraintRemovalEvent> DeterminizationConstraints::RemoveConstraintsSatisfiedBy(
    int seat, const kelvo_game_logic::Card& card) {
    std::vector<ConstraintRemovalEvent> events;
    if (!IsSeat(seat)) return events;
    std::vector<CardConstraint>& list = _constraints[static_cast<std::size_t>(seat)];
    std::vector<CardConstraint> kept;
    for (const CardConstraint& constraint : list) {
        if (!constraint.IsSatisfiedBy(card)) {
            kept.push_back(constraint);
            continue;
        }
        // The event is recorded before the list is replaced, while the constraint it describes
        // still exists.
        events.push_back(ConstraintRemovalEvent{seat, constraint.Type, ConstraintRemovalReason::Satisfied,
                                                Format("played {0}{1}", card.CardValue(), card.CardColor())});
        Log(Format("Constraint removed: P{0} {1} - satisfied by playing {2}{3}", seat - 1, ToString(constraint.Type),
                   card.CardValue(), card.CardColor()));
    }
    // Replaced only after the loop, which is still reading the old list. What is kept stays in its
    // order.
    list = std::move(kept);
    return events;
}

const std::vector<CardConstraint>& DeterminizationConstraints::GetConstraintsForPlayer(int seat) const {
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<CardConstraint> none;
    return IsSeat(seat) ? _constraints[static_cast<std::size_t>(seat)] : none;
}

bool DeterminizationConstraints::HasConstraints(int seat) const {
    return IsSeat(seat) && !_constraints[static_cast<std::size_t>(seat)].empty();
}

void DeterminizationConstraints::Clear() {
    for (auto& list : _constraints) list.clear();
    Log("All constraints cleared");
}

bool DeterminizationConstraints::ValidateHand(int seat, const std::vector<kelvo_game_logic::Card>& cards) const {
    if (!IsSeat(seat)) return true;
    for (const CardConstraint& constraint : _constraints[static_cast<std::size_t>(seat)]) {
        const bool settled = std::any_of(cards.begin(), cards.end(),
                                         [&constraint](const kelvo_game_logic::Card& c) { return constraint.IsSatisfiedBy(c); });
        if (!settled) return false;
    }
    return true;
}

std::string DeterminizationConstraints::Serialize() const {
    std::string text;
    for (int seat = 1; seat <= 4; ++seat) {
        for (const CardConstraint& constraint : _constraints[static_cast<std::size_t>(seat)]) {
            if (!text.empty()) text += ';';
            // The seat is written 1-based here, unlike the P labels in the log lines: seat 2 with
            // type 0 and event 57 becomes "P2:0:57".
            text += Format("P{0}:{1}:{2}", seat, static_cast<int32_t>(constraint.Type), constraint.SourceEventId);
        }
    }
    return text;
}

void DeterminizationConstraints::Deserialize(std::string_view text) {
    // Clearing comes first, so an empty text also leaves the set without constraints.
    Clear();
    if (text.empty()) return;
    // The plain form holds no such marker, so finding one anywhere decides how the whole text is
    // read.
    const bool enveloped = text.find("V0[") != std::string_view::npos || text.find("V1[") != std::string_view::npos ||
                           text.find("V2[") != std::string_view::npos || text.find("V3[") != std::string_view::npos;
    if (!enveloped) {
        DeserializeConstraints(text);
        return;
    }
    for (const std::string& item : kelvo::platform::Split(text, '|', false)) {
        const std::size_t open = item.find('[');
        const std::size_t close = item.find(']');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        // In "V0[P1:0:5]" the brackets are at 2 and 9, so six characters from position 3 give
        // "P1:0:5".
        const std::string inner = item.substr(open + 1, close - open - 1);
        if (inner.empty()) continue;
        DeserializeConstraints(inner);
        // One filled envelope is enough, because the perspectives share the same constraints;
        // reading the others too would append duplicates.
        return;
    }
}

void DeterminizationConstraints::DeserializeConstraints(std::string_view text) {
    for (const std::string& item : kelvo::platform::Split(text, ';', false)) {
        const std::vector<std::string> parts = kelvo::platform::Split(item, ':');
        if (parts.size() < 2) continue;
        // All the numbers are parsed before the seat is checked, so an unreadable number raises
        // even in an item whose seat would be skipped.
        const int32_t seat = SeatField(parts[0]);
        const int32_t type = kelvo::platform::ParseInt32(parts[1]);
        // An item without a third field is accepted with event id 0.
        const int64_t eventId = parts.size() > 2 ? kelvo::platform::ParseInt64(parts[2]) : 0;
        if (!IsSeat(seat)) continue;
        _constraints[static_cast<std::size_t>(seat)].push_back(
            CardConstraint{static_cast<CardConstraint::ConstraintType>(type), seat, eventId});
    }
}

void DeterminizationConstraints::Log(std::string_view message) const {
    if (!EnableVerboseLogging) return;
    kelvo::platform::Log::Info("[Constraints] " + std::string(message));
}

}  // namespace MCTS2_Standalone::InformationSet
