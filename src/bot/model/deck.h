// The bots' ordered list of cards: a hand or a trick. The order is the order in which legal moves are
// listed and so the order in which the search tries them; RemoveCard keeps it cheap by moving the last
// card into the removed card's slot.
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bot/model/card.h"

namespace mcts_kelvo_core {

class Deck {
public:
    Deck() = default;

    int Count() const { return static_cast<int>(cards_.size()); }
    // The deck's own list, not a copy.
    std::vector<Card>& GetCards() { return cards_; }
    const std::vector<Card>& GetCards() const { return cards_; }

    std::vector<Card>::const_iterator begin() const { return cards_.begin(); }
    std::vector<Card>::const_iterator end() const { return cards_.end(); }

    void AddCard(const Card& card) { cards_.push_back(card); }
    template <class Range>
    void AddCards(const Range& cards) {
        for (const Card& card : cards) cards_.push_back(card);
    }
    // Removes the first equal card by writing the last card into its slot; nothing when absent.
    void RemoveCard(const Card& card);
    void Clear() { cards_.clear(); }
    bool Contains(const Card& card) const;
    // ArgumentOutOfRangeException naming "index" outside 0 to Count - 1.
    const Card& GetCardAt(int index) const;

    // For each card of the argument, removes the first equal card keeping the order of the rest.
    void RemoveCards(const Deck& cardsToRemove);
    // A uniformly chosen card; InvalidOperationException "Deck is empty".
    Card GetRandomCard() const;
    void Sort(bool descending);
    Deck GetCardsColor(char color) const;
    Deck GetBiggerCards(const Card& referenceCard) const;

    // "null" when empty, else the card names joined by "-".
    std::string Serialize() const;
    static Deck Deserialize(std::string_view serializedDeck);
    static Deck CreateNewDeck();
    static Deck FromCardNames(const std::vector<std::string>& cardNames);
    Deck Clone() const;
    // "Empty", or the compact card texts joined by " ".
    std::string ToString() const;

private:
    std::vector<Card> cards_;
};

// A deck held by states: shared, because a copy of a state borrows its source's decks.
using DeckPtr = std::shared_ptr<Deck>;

}  // namespace mcts_kelvo_core
