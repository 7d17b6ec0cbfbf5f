// Fixture and helpers of the information-set and sampler tests: the bot fixture (whose fresh start includes
// the match state, from which the biased probabilities read the trump and the engaged seat) with a capture
// of the standard output, and game-card builders.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bot/bot_fixture.h"
#include "bot/infoset/information_set_manager.h"
#include "game_model/card.h"
#include "game_model/deck.h"
#include "game_model/game_data.h"
#include "platform/core/standard_output.h"

namespace kelvo_bot_tests {

using MCTS2_Standalone::InformationSet::InformationSetManager;
using GameCard = kelvo_game_logic::Card;
using GameDeck = kelvo_game_logic::Deck;

class InformationSetTest : public BotTest {
protected:
    kelvo::platform::StandardOutputCapture out;
};

inline GameCard GC(const std::string& name) { return GameCard::Deserialize(name); }

// "1O 3O 7C" -> a game deck of those cards in that order.
inline GameDeck GDeck(const std::string& names) {
    GameDeck deck;
    std::istringstream in(names);
    std::string name;
    while (in >> name) deck.AddCard(GameCard::Deserialize(name));
    return deck;
}

inline std::vector<GameCard> GCards(const std::string& names) { return GDeck(names).GetCards(); }

inline std::string GNames(const GameDeck& deck) {
    std::string text;
    for (const GameCard& card : deck) text += (text.empty() ? "" : " ") + card.CardName();
    return text;
}

inline GameCard ToGame(const Card& card) { return GameCard(card.CardValue(), card.CardColor()); }

inline GameDeck ToGame(const Deck& deck) {
    GameDeck result;
    for (const Card& card : deck) result.AddCard(ToGame(card));
    return result;
}

inline bool HasCard(const GameDeck& deck, const GameCard& card) {
    for (const GameCard& c : deck) {
        if (c == card) return true;
    }
    return false;
}

inline bool HasSuit(const GameDeck& deck, char suit) {
    for (const GameCard& c : deck) {
        if (c.CardColor() == suit) return true;
    }
    return false;
}

}  // namespace kelvo_bot_tests
