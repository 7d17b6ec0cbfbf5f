// Deck operations: removal, filters, sorting and shuffling, and the "-"-joined text form.
#include "game_model/deck.h"

#include <algorithm>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/random.h"
#include "platform/core/text.h"

namespace kelvo_game_logic {

// Edits, filters, orders and converts a list of cards. Removal matches by value and suit, while
// GetBiggerCards and Sort rank through Card::CompareTo and so depend on the phase, trump and trick
// at the time of the call. Serialize and Deserialize mirror each other, with "null" standing for
// the empty deck. FromCardNames is a separate, stricter way in from a list of names.
void Deck::RemoveCard(const Card& card) {
    auto it = std::find(cards_.begin(), cards_.end(), card);
    if (it != cards_.end()) cards_.erase(it);
}

void Deck::RemoveCards(const Deck& other) {
    // Iterate a copy: other may be this deck.
    const std::vector<Card> toRemove = other.cards_;
    // Each listed card takes out one match at most, so a duplicate in this deck stays unless it is
    // listed twice.
    for (const Card& card : toRemove) RemoveCard(card);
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
        // Strictly above: a card equal to the reference is left out. During card play with trump
        // O, 2O counts as bigger than 1C.
        if (card.CompareTo(&referenceCard) > 0) result.AddCard(card);
    }
    return result;
}

void Deck::Sort(bool descending) {
    if (cards_.size() < 2) return;
    std::stable_sort(cards_.begin(), cards_.end(),
                     [](const Card& a, const Card& b) { return a.CompareTo(&b) < 0; });
    if (descending) std::reverse(cards_.begin(), cards_.end());
}

void Deck::Shuffle() {
    kelvo::platform::Random random = kelvo::platform::NewRandom();
    // Works from the back: once position i is swapped it is final, and later passes touch only the
    // positions before it.
    for (int i = static_cast<int>(cards_.size()) - 1; i >= 1; --i) {
        const int j = random.Next(i + 1);
        std::swap(cards_[j], cards_[i]);
    }
}

std::string Deck::Serialize() const {
    std::string text;
    for (const Card& card : cards_) kelvo::platform::AppendJoined(text, "-", card.CardName());
    return text.empty() ? "null" : text;  // a card name is never empty
}

Deck Deck::Deserialize(std::string_view text) {
    Deck deck;
    // "null" is the normal form of an empty deck and passes silently; an empty text gives the same
    // deck but logs a warning.
    if (text == "null") return deck;
    if (text.empty()) {
        kelvo::platform::Log::Warning("[Deck.Deserialize] Serialized deck string empty");
        return deck;
    }
    for (const std::string& entry : kelvo::platform::Split(text, '-', true)) {
        if (kelvo::platform::IsNullOrWhiteSpace(entry)) {
            kelvo::platform::Log::Warning("[Deck.Deserialize] Encountered empty card entry in serialized deck");
            continue;
        }
        // Caught per entry, so "1O-9C-12B" still yields 1O and 12B; 9 is no card value.
        try {
            deck.AddCard(Card::Deserialize(entry));
        } catch (const std::exception& e) {
            kelvo::platform::Log::Warning("[Deck.Deserialize] Failed to deserialize card '" + entry + "': " +
                                          e.what());
        }
    }
    return deck;
}

Deck Deck::CreateNewDeck() {
    Deck deck;
    for (char color : Card::PossibleColors) {
        for (int value : Card::PossibleValues) deck.AddCard(Card(value, color));
    }
    return deck;
}

Deck Deck::FromCardNames(const std::vector<std::string>& names) {
    Deck deck;
    for (const std::string& name : names) {
        if (name.size() <= 1) continue;
        int value = 0;
        // Names are not trimmed here, so a trailing blank is taken as the suit letter and the
        // entry is skipped.
        if (!kelvo::platform::TryParseInt32(std::string_view(name).substr(0, name.size() - 1), value)) continue;
        deck.AddCard(Card(value, name.back()));
    }
    return deck;
}

}  // namespace kelvo_game_logic
