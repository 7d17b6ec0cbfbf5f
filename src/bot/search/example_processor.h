// What is left of the archived test scenarios: the scenario start of the match controller still calls in
// here, and gets only a warning; no scenario is loaded.
#pragma once

#include <memory>
#include <string>

#include "bot/model/game_state.h"

namespace MCTS2_Standalone::Examples {

class ExampleProcessor {
public:
    ExampleProcessor() = delete;

    // Logs that the scenarios are archived and loads nothing.
    static void LoadIntoHostedGameData(const std::string& scenarioName);
    // Logs a warning and returns a new empty state over a new context.
    static std::unique_ptr<mcts_kelvo_core::GameState> LoadGameState(const std::string& scenarioName);

private:
    // "[ExampleProcessor] " + message, as a warning.
    static void Log(const std::string& message);
};

}  // namespace MCTS2_Standalone::Examples
