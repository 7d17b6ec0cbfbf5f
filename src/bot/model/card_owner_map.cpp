// The lock-free card -> seat record.
#include "bot/model/card_owner_map.h"

namespace mcts_kelvo_core {

// Stores one seat per card index, with Absent marking a card that has no record. Every access is a
// relaxed atomic on a single slot, so a copy, count or listing taken while other threads write may
// combine slots from different moments.
CardOwnerMap::CardOwnerMap() {
    for (auto& slot : slots_) slot.store(Absent, std::memory_order_relaxed);
}

// Atomics cannot be copied as a whole, so the assignment transfers them one by one. It writes
// every slot, which makes a prior fill with Absent unnecessary.
CardOwnerMap::CardOwnerMap(const CardOwnerMap& other) { *this = other; }

CardOwnerMap& CardOwnerMap::operator=(const CardOwnerMap& other) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].store(other.slots_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    return *this;
}

std::optional<int> CardOwnerMap::TryGet(const Card& card) const {
    const int seat = slots_[static_cast<std::size_t>(CompactCard::IndexOf(card))].load(std::memory_order_relaxed);
    if (seat == Absent) return std::nullopt;
    return seat;
}

// No running total is kept; each call scans all 40 slots.
int CardOwnerMap::Count() const {
    int count = 0;
    for (const auto& slot : slots_) count += slot.load(std::memory_order_relaxed) != Absent ? 1 : 0;
    return count;
}

void CardOwnerMap::Clear() {
    for (auto& slot : slots_) slot.store(Absent, std::memory_order_relaxed);
}

std::vector<std::pair<Card, int>> CardOwnerMap::Entries() const {
    std::vector<std::pair<Card, int>> entries;
    for (int i = 0; i < CompactCard::Count; ++i) {
        const int seat = slots_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
        if (seat != Absent) entries.emplace_back(CompactCard::ToCard(i), seat);
    }
    return entries;
}

}  // namespace mcts_kelvo_core
