// The hands of the view model.
#include "table/hand_view_controller.h"

#include <algorithm>

namespace kelvo_ui::GameTable {

using namespace Commands;

// The shared static empty hand lets a missing seat return a valid reference without adding an
// entry to the map.
const HandViewController::Hand& HandViewController::GetHand(int seat) const {
    static const Hand empty;
    const auto found = hands_.find(seat);
    return found == hands_.end() ? empty : found->second;
}

void HandViewController::Notify(int seat) { HandChanged.Raise(seat, GetHand(seat)); }

void HandViewController::NotifyAll() {
    // The seats are copied first because a HandChanged handler may change hands_ and invalidate
    // the iterator.
    std::vector<int> seats;
    for (const auto& [seat, hand] : hands_) seats.push_back(seat);
    for (int seat : seats) Notify(seat);
}

void HandViewController::Reset() {
    hands_.clear();
    NotifyAll();
}

void HandViewController::Apply(const InitializeHandsCommand& command) {
    hands_.clear();
    if (!command.Hands()) return;
    for (const PlayerHandView& view : *command.Hands()) {
        // Null card ids give the seat an empty hand, which still counts for HasHand. A seat listed
        // twice keeps the later hand.
        hands_[view.PlayerId] = view.CardIds ? *view.CardIds : Hand{};
        Notify(view.PlayerId);
    }
}

void HandViewController::Apply(const UpdateHandCardCommand& command) {
    // Creates an empty hand for an unknown seat, even on a Remove.
    Hand& hand = hands_[command.PlayerId()];
    if (command.Action() == HandUpdateAction::Remove) {
        const auto found = std::find(hand.begin(), hand.end(), command.CardId());
        if (found != hand.end()) hand.erase(found);
    } else if (command.Action() == HandUpdateAction::Add) {
        if (std::find(hand.begin(), hand.end(), command.CardId()) == hand.end()) {
            const int length = static_cast<int>(hand.size());
            // With three cards, index 7 becomes 3, -2 becomes 0, and no index gives 3.
            const int at = std::clamp(command.HandIndex().value_or(length), 0, length);
            hand.insert(hand.begin() + at, command.CardId());
        }
    }
    if (command.RemainingHandCount() >= 0) {
        while (static_cast<int>(hand.size()) > command.RemainingHandCount()) hand.pop_back();
    }
    Notify(command.PlayerId());
}

void HandViewController::Apply(const ClearHandCommand& command) {
    // The erase comes first, so listeners receive the empty hand.
    if (hands_.erase(command.PlayerId()) > 0) Notify(command.PlayerId());
}

}  // namespace kelvo_ui::GameTable
