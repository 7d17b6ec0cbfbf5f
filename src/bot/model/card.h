// The bots' own card: a face value and a suit letter, never changed once made. Two cards with the same
// value and suit are the same card for every lookup of the bots' model, whatever object holds them.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mcts_kelvo_core {

class Deck;

class Card {
public:
    inline static const std::vector<int> PossibleValues{1, 2, 3, 4, 5, 6, 7, 10, 11, 12};
    // A suit's position in this list is its suit index.
    inline static const std::vector<char> PossibleColors{'O', 'C', 'E', 'B'};
    inline static constexpr std::array<int, 13> PointsLookup{0, 11, 0, 10, 0, 0, 0, 0, 0, 0, 2, 3, 4};
    inline static const std::map<int, int> CardPoints{{1, 11}, {2, 0}, {3, 10}, {4, 0},  {5, 0},
                                                      {6, 0},  {7, 0}, {10, 2}, {11, 3}, {12, 4}};

    // ArgumentException "Invalid card value" (checked first), then "Invalid card color".
    Card(int cardValue, char cardColor);

    int CardValue() const { return value_; }
    char CardColor() const { return color_; }

    std::string CardName() const;
    int GetPoints() const { return PointsLookup[static_cast<std::size_t>(value_)]; }

    // Suit index first, then points, then value; 1 for a null other card.
    int CompareTo(const Card* other) const;
    int CompareTo(const Card& other) const { return CompareTo(&other); }
    // Trick-aware order: trump first, then the suit led by the first card of playedDeck (none when null/empty).
    int CompareWithContext(const Card& other, char partFire, const Deck* playedDeck) const;

    // "Invalid card string format" under two characters, "Invalid card value" for a non-numeric value,
    // then the constructor's checks.
    static Card FromString(std::string_view cardString);
    static std::string Serialize(const Card& card) { return card.CardName(); }
    static Card Deserialize(std::string_view cardString) { return FromString(cardString); }

    // Coloured compact text of CardVisualizer.
    std::string ToString() const;
    std::string Visualize(bool showpoints) const;

    bool Equals(const Card& other) const { return value_ == other.value_ && color_ == other.color_; }
    bool Equals(const Card* other) const { return other != nullptr && Equals(*other); }
    int GetHashCode() const { return value_ * 31 + static_cast<unsigned char>(color_); }

    friend bool operator==(const Card& left, const Card& right) { return left.Equals(right); }
    friend bool operator!=(const Card& left, const Card& right) { return !left.Equals(right); }
    friend bool operator<(const Card& left, const Card& right) { return left.CompareTo(right) < 0; }
    friend bool operator>(const Card& left, const Card& right) { return left.CompareTo(right) > 0; }
    friend bool operator<=(const Card& left, const Card& right) { return left.CompareTo(right) <= 0; }
    friend bool operator>=(const Card& left, const Card& right) { return left.CompareTo(right) >= 0; }

    // Position of a suit letter in PossibleColors, or -1.
    static int SuitIndex(char color);

private:
    int value_;
    char color_;
};

}  // namespace mcts_kelvo_core

template <>
struct std::hash<mcts_kelvo_core::Card> {
    std::size_t operator()(const mcts_kelvo_core::Card& card) const noexcept {
        return static_cast<std::size_t>(card.GetHashCode());
    }
};
