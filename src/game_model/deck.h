// An ordered list of cards: a hand, a trick, a won pile or the full deck. Order matters (deal order,
// play order, display order), and the text form is the card names joined by "-", or "null" when empty.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game_model/card.h"

namespace kelvo_game_logic {

class Deck {
public:
    Deck() = default;

    // A copy of the cards in order; changing it leaves the deck alone.
    std::vector<Card> GetCards() const { return cards_; }
    std::size_t Count() const { return cards_.size(); }
    const Card& operator[](std::size_t index) const { return cards_[index]; }
    std::vector<Card>::const_iterator begin() const { return cards_.begin(); }
    std::vector<Card>::const_iterator end() const { return cards_.end(); }

    void AddCard(const Card& card) { cards_.push_back(card); }
    template <class Range>
    void AddCards(const Range& cards) {
        // Copied first so that a deck may append itself.
        std::vector<Card> copy(std::begin(cards), std::end(cards));
        cards_.insert(cards_.end(), copy.begin(), copy.end());
    }
    // Removes the first equal card; nothing when there is none.
    void RemoveCard(const Card& card);
    void RemoveCards(const Deck& other);
    void Clear() { cards_.clear(); }

    Deck GetCardsColor(char color) const;
    // The cards that Card::CompareTo ranks above the reference, in this deck's order.
    Deck GetBiggerCards(const Card& referenceCard) const;
    // Ascending by Card::CompareTo (which reads the match state), then reversed when descending.
    void Sort(bool descending);
    // Fisher-Yates with a fresh source seeded by the platform on every call.
    void Shuffle();

    std::string Serialize() const;
    // Never raises: bad entries are logged as warnings and left out.
    static Deck Deserialize(std::string_view text);
    // The 40 cards, suit by suit in PossibleColors order, values in PossibleValues order.
    static Deck CreateNewDeck();
    Deck Clone() const { return *this; }
    // Lenient bulk parse: short or non-numeric entries are skipped, but a number that is no card value or a
    // letter that is no suit raises the constructor's error.
    static Deck FromCardNames(const std::vector<std::string>& names);

    bool operator==(const Deck& other) const { return cards_ == other.cards_; }

private:
    std::vector<Card> cards_;
};

}  // namespace kelvo_game_logic
