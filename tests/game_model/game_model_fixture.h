// Common fixture of the game-model tests: a virtual clock and a log capture over the fresh process-wide state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_model/game_data.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

namespace kelvo_game_logic::testing {

class GameModelTest : public ::testing::Test {
protected:
    void SetUp() override { kelvo::platform::Clock::SetCurrent(&clock); }

    std::vector<std::string> Warnings() const { return log.Messages(kelvo::platform::LogType::Warning); }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::LogCapture log;
};

inline std::vector<std::string> Names(const Deck& deck) {
    std::vector<std::string> names;
    for (const Card& card : deck) names.push_back(card.CardName());
    return names;
}

inline Deck DeckOf(const std::vector<std::string>& names) {
    Deck deck;
    for (const std::string& name : names) deck.AddCard(Card::Deserialize(name));
    return deck;
}

}  // namespace kelvo_game_logic::testing
