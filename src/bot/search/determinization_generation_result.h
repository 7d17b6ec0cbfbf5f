// What one run of the hand sampler hands back: the sampled deals (owned by the caller) and the counts that
// describe how the run went, with the reason a run ended short of its target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bot/model/game_state.h"

namespace MCTS2_Standalone::Core::ISMCTS {

enum class DeterminizationShortfallReason : int32_t { None = 0, SpaceExhausted = 1, MaxAttemptsReached = 2 };

std::string ToString(DeterminizationShortfallReason reason);

class DeterminizationGenerationResult {
public:
    // In the order drawn.
    std::vector<mcts_kelvo_core::PooledGameState> Determinizations;
    int ActualCount = 0;
    int TargetCount = 0;
    // How many distinct deals the position seems to allow.
    int EstimatedTotalPossible = 0;
    int Attempts = 0;
    // Deals whose hash repeated an earlier one: kept in the list in batch mode and with duplicates allowed,
    // given back to the state pool otherwise.
    int DuplicatesEncountered = 0;
    DeterminizationShortfallReason ShortfallReason = DeterminizationShortfallReason::None;
    // 0 to 1.
    double ExhaustionConfidence = 0.0;

    bool ReachedTarget() const { return ActualCount >= TargetCount; }
    int UniqueCount() const { return ActualCount - DuplicatesEncountered; }
};

}  // namespace MCTS2_Standalone::Core::ISMCTS
