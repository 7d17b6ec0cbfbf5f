// The archived-scenario stub.
#include "bot/search/example_processor.h"

#include "bot/model/game_context.h"
#include "platform/core/log.h"

namespace MCTS2_Standalone::Examples {

// The name is used only in the warning text and never looked up, so an unknown or empty one
// behaves the same.
void ExampleProcessor::LoadIntoHostedGameData(const std::string& scenarioName) {
    Log("Stub invoked for scenario '" + scenarioName + "'. MCTS2 examples are archived.");
}

std::unique_ptr<mcts_kelvo_core::GameState> ExampleProcessor::LoadGameState(const std::string& scenarioName) {
    Log("Returning empty state for scenario '" + scenarioName + "' (MCTS2 archived).");
    // Each call makes its own context, so states from two calls do not share one; the caller owns
    // the result, which is never null.
    return std::make_unique<mcts_kelvo_core::GameState>(std::make_shared<mcts_kelvo_core::GameContext>());
}

void ExampleProcessor::Log(const std::string& message) { kelvo::platform::Log::Warning("[ExampleProcessor] " + message); }

}  // namespace MCTS2_Standalone::Examples
