// The insertion-ordered card -> probability map.
#include "bot/infoset/card_probability_map.h"

namespace MCTS2_Standalone::InformationSet {

// Keeps the entries in a vector in insertion order, with index_ giving each card slot its position
// there, or -1 when it has none. Every change has to keep the two in step. The slot has no range
// check: value 12 in the suit with index 2 gives 2 * 10 + 9 = 29, while an 8 or 9 would land on
// another value's slot.
int CardProbabilityMap::CardSlot(int value, char suit) {
    const int valueIndex = value <= 7 ? value - 1 : value - 3;  // 1..7 -> 0..6, 10..12 -> 7..9
    return kelvo_game_logic::Card::SuitIndex(suit) * 10 + valueIndex;
}

int CardProbabilityMap::CardSlot(const kelvo_game_logic::Card& card) {
    return CardSlot(card.CardValue(), card.CardColor());
}

const float* CardProbabilityMap::Find(const kelvo_game_logic::Card& card) const {
    const int position = index_[Slot(card)];
    return position < 0 ? nullptr : &entries_[static_cast<std::size_t>(position)].second;
}

float* CardProbabilityMap::Find(const kelvo_game_logic::Card& card) {
    const int position = index_[Slot(card)];
    return position < 0 ? nullptr : &entries_[static_cast<std::size_t>(position)].second;
}

void CardProbabilityMap::Set(const kelvo_game_logic::Card& card, float probability) {
    int8_t& position = index_[Slot(card)];
    if (position >= 0) {
        entries_[static_cast<std::size_t>(position)].second = probability;
        return;
    }
    // Taken before the append, when the size is still the new entry's position.
    position = static_cast<int8_t>(entries_.size());
    entries_.emplace_back(card, probability);
}

void CardProbabilityMap::Clear() {
    // Must run before the entries go, since they tell which slots to reset.
    for (const Entry& entry : entries_) index_[Slot(entry.first)] = -1;
    entries_.clear();
}

}  // namespace MCTS2_Standalone::InformationSet
