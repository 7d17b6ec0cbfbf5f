// The one table of legal-move cases: a trick, a hand and a trump, and the cards the hand may play, in hand
// order. The match controller's tests and the bots' model tests both run it against their own rules, so a
// case added here holds for both.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kelvo::testing_support {

struct LegalMoveCase {
    const char* what;
    std::optional<char> trump;  // absent: the deal has no trump
    const char* trick;          // card names in play order, separated by spaces
    const char* hand;
    const char* legal;          // in hand order
};

inline const std::vector<LegalMoveCase>& LegalMoveCases() {
    static const std::vector<LegalMoveCase> cases{
        {"an empty trick allows the whole hand", 'O', "", "7C 1O", "7C 1O"},
        {"follows and beats", 'O', "7C", "10C 2C 1O", "10C"},
        {"must beat the led card", 'C', "12O", "5O 1O 3C", "1O"},
        {"follows without beating", 'O', "7C", "2C 1O", "2C"},
        {"cannot beat in the lead suit: any lead card", 'O', "1O", "2O 4E 3O", "2O 3O"},
        {"a led trump is followed and beaten", 'O', "4O", "2O 5O 1C", "5O"},
        {"trump led: beat it in trump", 'C', "5C", "2C 1O 7C", "7C"},
        {"overtake even the partner's winning card", 'O', "10O 3O", "4O 1O 12E", "1O"},
        {"a trumped trick takes any card of the led suit", 'O', "7C 4O", "1C 5O 3O", "1C"},
        {"lead suit without beating a trump", 'C', "3O 1C", "1O 7O 2C", "1O 7O"},
        {"void in the led suit trumps", 'O', "7C", "1O 4B", "1O"},
        {"void trumps even when the partner wins", 'O', "1C 4C", "2O 5B", "2O"},
        {"void over-trumps", 'O', "7C 4O", "5O 3O 2B", "5O 3O"},
        {"void: must overtake a winning trump when possible", 'C', "4O 10C", "5E 2C 12C", "12C"},
        {"void under-trumps when it cannot over-trump", 'O', "7C 4O", "2O 6B", "2O"},
        {"void: trumps that cannot beat still must be played", 'C', "7E 11C", "2C 10C 4O", "2C 10C"},
        {"without the led suit or a trump, any card", 'O', "7C", "4B 2E", "4B 2E"},
        {"no lead card, no trump: anything", 'C', "7E", "1O 3B 12O", "1O 3B 12O"},
        {"one card is the only move", 'C', "7E", "1O", "1O"},
        {"no trump set, any card when void", std::nullopt, "7C", "1O 4B", "1O 4B"},
        {"no trump suit at all", std::nullopt, "7E", "1O 2C", "1O 2C"},
    };
    return cases;
}

// "1O 3O 7C" -> {"1O", "3O", "7C"}.
inline std::vector<std::string> SplitNames(const char* names) {
    std::vector<std::string> split;
    std::istringstream in(names);
    std::string name;
    while (in >> name) split.push_back(name);
    return split;
}

}  // namespace kelvo::testing_support
