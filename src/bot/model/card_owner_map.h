// The concurrent card -> seat record of a deal (GameContext::RootCardOwner). Every simulated move of every
// copy writes it, from any thread, so it is one lock-free slot per card of the 40-card deck.
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "bot/model/card.h"
#include "bot/model/compact_card.h"

namespace mcts_kelvo_core {

class CardOwnerMap {
public:
    CardOwnerMap();
    CardOwnerMap(const CardOwnerMap& other);
    CardOwnerMap& operator=(const CardOwnerMap& other);

    // Adds or replaces the seat recorded for the card.
    void Set(const Card& card, int seat) { SetByIndex(CompactCard::IndexOf(card), seat); }
    // An unchanged owner is not written again, so copies searched on several threads at once do not keep
    // taking the record's cache lines from each other.
    void SetByIndex(int cardIndex, int seat) {
        std::atomic<int>& slot = slots_[static_cast<std::size_t>(cardIndex)];
        if (slot.load(std::memory_order_relaxed) != seat) slot.store(seat, std::memory_order_relaxed);
    }
    std::optional<int> TryGet(const Card& card) const;
    bool ContainsKey(const Card& card) const { return TryGet(card).has_value(); }
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }
    void Clear();
    // The recorded entries in compact card order (suit by suit, rising strength).
    std::vector<std::pair<Card, int>> Entries() const;

private:
    static constexpr int Absent = INT_MIN;
    std::array<std::atomic<int>, CompactCard::Count> slots_;
};

}  // namespace mcts_kelvo_core
