// BarePlayout: the yardstick of the search loop. A uniformly random playout of one deal on bitboards, each
// hand one 64-bit mask, with the game's legal-move rules (follow suit and overtake, else trump and overtake,
// else anything) and trick scoring, and nothing else: no tree, no singing, no hand order.
#pragma once

#include <cstdint>

#include "platform/core/random.h"

namespace kelvo_bench {

struct BarePlayout {
    uint64_t Hands[4];  // card index = suit * 10 + rank, the rank rising with trick strength
    int Trump;          // suit index
    int Leader;

    // Plays the deal out from its start and returns team 0's points (the last trick's bonus included).
    int Run(kelvo::platform::Random& random) const;
};

}  // namespace kelvo_bench
