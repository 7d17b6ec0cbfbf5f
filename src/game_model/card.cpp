// Card construction, its name, and the two card orders of the match.
#include "game_model/card.h"

#include <algorithm>

#include "game_model/deck.h"
#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "platform/core/errors.h"
#include "platform/core/parse.h"

namespace kelvo_game_logic {

namespace {

// Validates, parses and ranks cards. The constructor refuses any value or suit outside the tables,
// so the comparisons need no check of their own. CompareTo and CompareWithContext look at trump
// first, then the led suit, then suit position, and leave cards of one suit to CompareRank, which
// works from PointsOf. CompareTo takes phase, trump and trick from GameData, so its answer for the
// same two cards can change as the match moves on.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

Card::Card(int value, char color) : value_(value), color_(color) {
    if (std::find(PossibleValues.begin(), PossibleValues.end(), value) == PossibleValues.end()) {
        throw kelvo::platform::ArgumentException("Invalid card value", "value");
    }
    if (SuitIndex(color) < 0) {
        throw kelvo::platform::ArgumentException("Invalid card color", "color");
    }
}

std::string Card::CardName() const { return std::to_string(value_) + color_; }

Card Card::Deserialize(std::string_view name) {
    std::string_view trimmed = kelvo::platform::TrimView(name);
    if (trimmed.size() < 2) {
        throw kelvo::platform::ArgumentException("Invalid card name", "name");
    }
    // The last character is the suit and all before it the value: "12B" splits into 12 and 'B'.
    const int value = kelvo::platform::ParseInt32(trimmed.substr(0, trimmed.size() - 1));
    return Card(value, trimmed.back());
}

int Card::SuitIndex(char color) {
    for (size_t i = 0; i < PossibleColors.size(); ++i) {
        if (PossibleColors[i] == color) return static_cast<int>(i);
    }
    return -1;
}

int Card::PointsOf(int value) {
    auto it = CardPoints.find(value);
    return it == CardPoints.end() ? 0 : it->second;
}

// Points decide as soon as either card has some, so 3 (10 points) beats 12 (4), and 10 (2) beats 7
// (0). Between two cards without points the face value decides, so 7 beats 6. No two values share
// a nonzero point count, so 0 means equal values.
int Card::CompareRank(const Card& other) const {
    const int mine = PointsOf(value_);
    const int theirs = PointsOf(other.value_);
    if (mine != 0 || theirs != 0) return Sign(mine - theirs);
    return Sign(value_ - other.value_);
}

int Card::CompareTo(const Card* other) const {
    if (other == nullptr) return 1;
    const std::optional<int>& phase = GameData::GamePhase();
    // Outside these two phases trump and led suit are ignored, and cards order by suit, then rank.
    if (phase && (*phase == GamePhases::CardPlay || *phase == GamePhases::EndOfTrick)) {
        const std::optional<char>& fire = GameData::PartFire();
        if (fire) {
            const bool mineTrump = color_ == *fire;
            const bool theirsTrump = other->color_ == *fire;
            if (mineTrump && theirsTrump) return CompareRank(*other);
            if (mineTrump) return 1;
            if (theirsTrump) return -1;
        }
        // Neither card is trump here. With C led, 2C beats 1E although the 1 has more points.
        const Deck& played = GameData::PlayedDeck();
        if (played.Count() > 0) {
            const char led = played[0].CardColor();
            const bool mineLed = color_ == led;
            const bool theirsLed = other->color_ == led;
            if (mineLed && theirsLed) return CompareRank(*other);
            if (mineLed) return 1;
            if (theirsLed) return -1;
        }
    }
    if (color_ != other->color_) return Sign(SuitIndex(color_) - SuitIndex(other->color_));
    return CompareRank(*other);
}

int Card::CompareWithContext(const Card& other, char partFire, const Deck* playedDeck) const {
    const bool mineTrump = color_ == partFire;
    const bool theirsTrump = other.color_ == partFire;
    if (mineTrump && !theirsTrump) return 1;
    if (theirsTrump && !mineTrump) return -1;
    // Two trumps share a suit, so they skip this block and go straight to CompareRank.
    if (color_ != other.color_) {
        if (playedDeck != nullptr && playedDeck->Count() > 0) {
            const char led = (*playedDeck)[0].CardColor();
            if (color_ == led) return 1;
            if (other.color_ == led) return -1;
        }
        return Sign(SuitIndex(color_) - SuitIndex(other.color_));
    }
    return CompareRank(other);
}

int Card::GetHashCode() const {
    // The suit takes the low byte, so no two cards share a hash.
    return (value_ << 8) | static_cast<int>(static_cast<unsigned char>(color_));
}

}  // namespace kelvo_game_logic
