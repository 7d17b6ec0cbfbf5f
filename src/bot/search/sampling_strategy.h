// How the hand sampler is asked to draw. Accepted for the callers' sake; no strategy changes a result, and
// every caller passes Uniform.
#pragma once

#include <cstdint>

namespace MCTS2_Standalone::Core::ISMCTS {

enum class SamplingStrategy : int32_t { Uniform = 0, Probabilistic = 1, Stratified = 2 };

}  // namespace MCTS2_Standalone::Core::ISMCTS
