// One card of the 40-card Spanish deck: a face value and a suit letter, immutable once made.
// Its name ("12B") is its identity in every text form of the game.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo_game_logic {

class Deck;

class Card {
public:
    // Face values in order; the suits in suit-index order (O, C, E, B); points of each face value.
    inline static const std::vector<int> PossibleValues{1, 2, 3, 4, 5, 6, 7, 10, 11, 12};
    inline static const std::vector<char> PossibleColors{'O', 'C', 'E', 'B'};
    inline static const std::map<int, int> CardPoints{{1, 11}, {3, 10}, {12, 4}, {11, 3}, {10, 2},
                                                      {7, 0},  {6, 0},  {5, 0},  {4, 0},  {2, 0}};

    // Raises ArgumentException "Invalid card value" or "Invalid card color" (the value is checked first).
    Card(int value, char color);

    int CardValue() const { return value_; }
    char CardColor() const { return color_; }
    std::string CardName() const;
    std::string Serialize() const { return CardName(); }

    // Reads a card name such as "12B" (surrounding blanks allowed). Raises ArgumentException
    // "Invalid card name" for fewer than two characters, FormatException for a non-numeric value,
    // and the constructor's errors.
    static Card Deserialize(std::string_view name);

    // Order during the match: reads the current phase, trump and trick of GameData. A null other gives 1.
    int CompareTo(const Card* other) const;
    int CompareTo(const Card& other) const { return CompareTo(&other); }
    // The same order with trump and trick given by the caller, whatever the phase. A partFire that is no
    // suit letter means no trump; a null or empty playedDeck means no led suit.
    int CompareWithContext(const Card& other, char partFire, const Deck* playedDeck) const;

    bool Equals(const Card* other) const { return other != nullptr && Equals(*other); }
    bool Equals(const Card& other) const { return value_ == other.value_ && color_ == other.color_; }
    int GetHashCode() const;

    bool operator==(const Card& other) const { return Equals(other); }
    bool operator>(const Card& other) const { return CompareTo(&other) > 0; }
    bool operator<(const Card& other) const { return CompareTo(&other) < 0; }
    bool operator>=(const Card& other) const { return CompareTo(&other) >= 0; }
    bool operator<=(const Card& other) const { return CompareTo(&other) <= 0; }

    // Position of a suit letter in PossibleColors, or -1.
    static int SuitIndex(char color);
    // Points of a face value (0 for a value outside the table).
    static int PointsOf(int value);

private:
    // Strength within one suit: points first, face value when neither card has points.
    int CompareRank(const Card& other) const;

    int value_;
    char color_;
};

}  // namespace kelvo_game_logic

template <>
struct std::hash<kelvo_game_logic::Card> {
    std::size_t operator()(const kelvo_game_logic::Card& card) const noexcept {
        return static_cast<std::size_t>(static_cast<unsigned>(card.GetHashCode()));
    }
};
