// The view model's hands: the card ids in each seat's hand, in hand order, as the table commands leave them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "table/game_table_commands.h"
#include "table/table_event.h"

namespace kelvo_ui::GameTable {

class HandViewController {
public:
    using Hand = std::vector<std::string>;

    // The seat's hand, or an empty one when it has none.
    const Hand& GetHand(int seat) const;
    bool HasHand(int seat) const { return hands_.count(seat) > 0; }
    const std::map<int, Hand>& Hands() const { return hands_; }

    void Notify(int seat);
    // For every seat that has a hand, in seat order.
    void NotifyAll();
    void Reset();

    // A deal's hands replace all of them; seats the command leaves out have none and are not notified.
    void Apply(const Commands::InitializeHandsCommand& command);
    // Remove takes the card's first occurrence; Add inserts a card not yet held at the clamped index (at the
    // end without one); then a hand longer than a non-negative remaining count is cut from the end.
    void Apply(const Commands::UpdateHandCardCommand& command);
    void Apply(const Commands::ClearHandCommand& command);

    TableEvent<int, const Hand&> HandChanged;

private:
    std::map<int, Hand> hands_;
};

}  // namespace kelvo_ui::GameTable
