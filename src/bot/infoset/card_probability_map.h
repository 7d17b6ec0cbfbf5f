// One seat's probabilities as a perspective of the information set sees them: card -> probability that the
// seat holds it. Entries keep the order in which they were added (the samplers walk them in that order, so a
// seeded run repeats exactly), and a card finds its entry in constant time through its slot in the deck.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "game_model/card.h"

namespace MCTS2_Standalone::InformationSet {

class CardProbabilityMap {
public:
    using Entry = std::pair<kelvo_game_logic::Card, float>;

    // The card's slot among the 40 cards: suit index × 10 + the value's position in PossibleValues.
    static int CardSlot(const kelvo_game_logic::Card& card);
    static int CardSlot(int value, char suit);

    CardProbabilityMap() { index_.fill(-1); }

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    bool Contains(const kelvo_game_logic::Card& card) const { return index_[Slot(card)] >= 0; }
    // Null when the card has no entry.
    const float* Find(const kelvo_game_logic::Card& card) const;
    float* Find(const kelvo_game_logic::Card& card);
    // Adds the card at the end, or changes its value in place.
    void Set(const kelvo_game_logic::Card& card, float probability);
    void Clear();

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    const std::vector<Entry>& Entries() const { return entries_; }

    bool operator==(const CardProbabilityMap& other) const { return entries_ == other.entries_; }

private:
    static std::size_t Slot(const kelvo_game_logic::Card& card) { return static_cast<std::size_t>(CardSlot(card)); }

    std::vector<Entry> entries_;
    std::array<int8_t, 40> index_;
};

// Seat key 1 to 4 -> that seat's probabilities.
using CardProbabilitiesBySeat = std::map<int, CardProbabilityMap>;

}  // namespace MCTS2_Standalone::InformationSet
