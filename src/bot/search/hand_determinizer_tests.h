// The sampler's built-in self-check routines, carried in the program (the app never calls them): whole and
// duplicate-free deals in a worked end game, the card-play search choosing the right card in that end game,
// and the trump bias showing in a batch of deals. They write their findings to the engine log; a failed
// hard expectation raises an error.
//
// The biased probabilities read the match's trump and engaged seat, so a caller sets those (GameData) to
// the position's before running a routine: trump 'B' and engaged seat 2 (1-based) for the end game, trump
// 'E' and engaged seat 1 for the trump-bias deal.
#pragma once

#include <string>
#include <vector>

#include "bot/model/deck.h"
#include "bot/model/game_state.h"
#include "game_model/card.h"
#include "game_model/deck.h"

namespace MCTS2_Standalone::Core::ISMCTS::Tests {

class HandDeterminizerTests {
public:
    HandDeterminizerTests() = delete;

    // The two sampler checks and the end-game search, then "All tests passed!". A failure is logged after
    // "TEST FAILED: " and raised again.
    static void RunAll();
    static void Test_DeterminizationDoesNotDuplicateCards();
    static void Test_EndgameScenario_2E_vs_2B();
    // Only logs, whichever card is chosen.
    static void Test_ISMCTS_EndgameScenario();
    // Not part of RunAll; only logs.
    static void Test_TrumpBiasDistribution();

    static mcts_kelvo_core::Deck CreateDeck(const std::vector<std::string>& cardNames);
    static kelvo_game_logic::Deck CreateKelvoDeck(const std::vector<std::string>& cardNames);
    // "12C": the value written before the suit letter, which is the last character.
    static kelvo_game_logic::Card ParseCard(const std::string& cardName);
    static mcts_kelvo_core::Card ParseMCTSCard(const std::string& cardName);
    // The same suit and value twice across the four hands.
    static bool HasDuplicateCards(const mcts_kelvo_core::GameState& state);
    static void Log(const std::string& message);
};

}  // namespace MCTS2_Standalone::Core::ISMCTS::Tests
