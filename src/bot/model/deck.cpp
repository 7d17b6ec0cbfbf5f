// The bots' deck operations.
#include "bot/model/deck.h"

#include <algorithm>

#include "bot/model/card_visualizer.h"
#include "bot/model/performance_profiler.h"
#include "platform/core/errors.h"
#include "platform/core/parse.h"
#include "platform/core/random.h"
#include "platform/core/text.h"

namespace mcts_kelvo_core {

// From A B C D, removing B leaves A D C. CompactDeal::TakeAt reorders a hand in the same way, so
// both must change together or their legal moves come out in different orders.
void Deck::RemoveCard(const Card& card) {
    const auto it = std::find(cards_.begin(), cards_.end(), card);
    if (it == cards_.end()) return;
    if (it != cards_.end() - 1) *it = cards_.back();
    cards_.pop_back();
}

bool Deck::Contains(const Card& card) const { return std::find(cards_.begin(), cards_.end(), card) != cards_.end(); }

// The reference points into the deck's own list, so a later add or removal can leave it dangling.
// Copy the card if it must outlive such a change.
const Card& Deck::GetCardAt(int index) const {
    if (index < 0 || index >= Count()) {
        throw kelvo::platform::ArgumentOutOfRangeException(
            "index", "Specified argument was out of the range of valid values. (Parameter 'index')");
    }
    return cards_[static_cast<std::size_t>(index)];
}

// Erasing shifts the later cards down, so A B C D without B becomes A C D, unlike RemoveCard. A
// card listed once takes out one copy, and an absent card is skipped.
void Deck::RemoveCards(const Deck& cardsToRemove) {
    for (const Card& card : cardsToRemove.cards_) {
        const auto it = std::find(cards_.begin(), cards_.end(), card);
        if (it != cards_.end()) cards_.erase(it);
    }
}

Card Deck::GetRandomCard() const {
    // This test comes first because an empty deck has no index to draw. Each call then makes its
    // own generator, so the draws do not come from a sequence the caller controls.
    if (cards_.empty()) throw kelvo::platform::InvalidOperationException("Deck is empty");
    kelvo::platform::Random random = kelvo::platform::NewRandom();
    return cards_[static_cast<std::size_t>(random.Next(Count()))];
}

void Deck::Sort(bool descending) {
    const auto less = [](const Card& a, const Card& b) { return a.CompareTo(b) < 0; };
    if (!descending) {
        std::stable_sort(cards_.begin(), cards_.end(), less);
        return;
    }
    std::vector<Card> sorted = cards_;
    // Sorting stably with the opposite test keeps cards that compare equal in their old order;
    // reversing an ascending result would flip them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Card& a, const Card& b) { return a.CompareTo(b) > 0; });
    cards_ = std::move(sorted);
}

Deck Deck::GetCardsColor(char color) const {
    Deck result;
    for (const Card& card : cards_) {
        if (card.CardColor() == color) result.AddCard(card);
    }
    return result;
}

Deck Deck::GetBiggerCards(const Card& referenceCard) const {
    Deck result;
    for (const Card& card : cards_) {
        // The comparison is strict, so a card equal to the reference is left out.
        if (card.CompareTo(referenceCard) > 0) result.AddCard(card);
    }
    return result;
}

std::string Deck::Serialize() const {
    std::string text;
    for (const Card& card : cards_) kelvo::platform::AppendJoined(text, "-", card.CardName());
    return text.empty() ? "null" : text;  // a card name is never empty
}

Deck Deck::Deserialize(std::string_view serializedDeck) {
    Deck deck;
    // Serialize writes this word for an empty deck, so it has to be caught before the split, which
    // would pass it to Card::FromString as a card name.
    if (serializedDeck == "null") return deck;
    for (const std::string& piece : kelvo::platform::Split(serializedDeck, '-')) deck.AddCard(Card::FromString(piece));
    return deck;
}

Deck Deck::CreateNewDeck() {
    Deck deck;
    for (char color : Card::PossibleColors) {
        for (int value : Card::PossibleValues) deck.AddCard(Card(value, color));
    }
    return deck;
}

Deck Deck::FromCardNames(const std::vector<std::string>& cardNames) {
    Deck deck;
    for (const std::string& name : cardNames) deck.AddCard(Card::FromString(name));
    return deck;
}

Deck Deck::Clone() const {
    [[maybe_unused]] const NullScope& scope = PerformanceProfiler::Instance.BeginScope("Deck.Clone");
    return *this;
}

std::string Deck::ToString() const {
    if (cards_.empty()) return "Empty";
    std::string text;
    for (const Card& card : cards_) kelvo::platform::AppendJoined(text, " ", CardVisualizer::GetCompactCard(card));
    return text;
}

}  // namespace mcts_kelvo_core
