// The bots' card: validation, names, and the two card orders.
#include "bot/model/card.h"

#include <optional>

#include "bot/model/card_visualizer.h"
#include "bot/model/deck.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/parse.h"

namespace mcts_kelvo_core {

namespace {
// Validates, parses and orders the bots' cards. Text goes through FromString into the constructor,
// whose value check also keeps the unchecked index into the points table within range. CompareTo
// gives a fixed order, while CompareWithContext depends on the trump and the suit led; both leave
// two cards of one suit to CompareRank.
bool IsCardValue(int value) {
    switch (value) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 12: return true;
        default: return false;
    }
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Within one suit: points first, face value when the points are equal.
int CompareRank(const Card& a, const Card& b) {
    // A 3 beats a 12 because 10 points exceed 4. A 7 and a 6 are both worth 0, so the face value
    // decides and the 7 wins.
    const int byPoints = Sign(a.GetPoints() - b.GetPoints());
    if (byPoints != 0) return byPoints;
    return Sign(a.CardValue() - b.CardValue());
}
}  // namespace

Card::Card(int cardValue, char cardColor) {
    if (!IsCardValue(cardValue)) throw kelvo::platform::ArgumentException("Invalid card value", "cardValue");
    if (SuitIndex(cardColor) < 0) throw kelvo::platform::ArgumentException("Invalid card color", "cardColor");
    value_ = cardValue;
    color_ = cardColor;
}

int Card::SuitIndex(char color) {
    switch (color) {
        case 'O': return 0;
        case 'C': return 1;
        case 'E': return 2;
        case 'B': return 3;
        default: return -1;
    }
}

std::string Card::CardName() const { return kelvo::platform::Format("{0}{1}", value_, color_); }

// Suit outranks points here: 1O sorts before 2C because suit index 0 is below 1, although the 1 is
// worth 11 points.
int Card::CompareTo(const Card* other) const {
    if (other == nullptr) return 1;
    const int bySuit = Sign(SuitIndex(color_) - SuitIndex(other->color_));
    if (bySuit != 0) return bySuit;
    return CompareRank(*this, *other);
}

int Card::CompareWithContext(const Card& other, char partFire, const Deck* playedDeck) const {
    std::optional<char> lead;
    if (playedDeck != nullptr && playedDeck->Count() > 0) lead = playedDeck->GetCardAt(0).CardColor();
    const bool thisTrump = color_ == partFire;
    const bool otherTrump = other.color_ == partFire;
    if (thisTrump && !otherTrump) return 1;
    if (otherTrump && !thisTrump) return -1;
    // Two trumps also arrive here, since the checks above only settle the case where exactly one
    // card is trump.
    if (color_ == other.color_) return CompareRank(*this, other);
    if (lead && color_ == *lead) return 1;
    if (lead && other.color_ == *lead) return -1;
    // Neither card is trump or of the suit led, so the suit index breaks the tie. This way only
    // equal cards compare as 0.
    return Sign(SuitIndex(color_) - SuitIndex(other.color_));
}

Card Card::FromString(std::string_view cardString) {
    if (cardString.size() < 2) throw kelvo::platform::ArgumentException("Invalid card string format", "cardString");
    // The last character is the suit and everything before it the number, so "12O" splits into 12
    // and 'O'. A number such as 8 gets past this step and is refused by the constructor.
    const std::optional<int> value = kelvo::platform::TryParseInt32(cardString.substr(0, cardString.size() - 1));
    if (!value) throw kelvo::platform::ArgumentException("Invalid card value", "cardString");
    return Card(*value, cardString.back());
}

std::string Card::ToString() const { return CardVisualizer::GetCompactCard(*this); }

std::string Card::Visualize(bool showpoints) const { return CardVisualizer::GetVisualCard(*this, showpoints); }

}  // namespace mcts_kelvo_core
