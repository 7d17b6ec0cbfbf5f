// Seedable pseudo-random sources.
#include "platform/core/random.h"

#include <atomic>

#include "platform/core/hashing.h"

namespace kelvo::platform {

namespace {
// Produces seeded random draws and hands out the seeds for new sources. NewRandom takes a seed
// from RandomSeeds::Next, and Random's constructor stretches it through SplitMix into the
// generator's four state words. The bounded and fractional draws here are all built on NextUInt64.
// ConcurrentRandom repeats them under its mutex, while the seed state is shared by the process and
// guarded by seedMutex.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

int IRandom::Next(int maxExclusive) {
    if (maxExclusive <= 0) return 0;
    // Lemire's multiply-and-reject: unbiased for every bound.
    const uint32_t bound = static_cast<uint32_t>(maxExclusive);
    // Equals 2^32 mod bound, computed in 32 bits: for bound 6 it is 4, so a product whose low half
    // is 0 to 3 is drawn again.
    const uint32_t threshold = (0u - bound) % bound;
    while (true) {
        const uint64_t m = (NextUInt64() >> 32) * bound;
        if (static_cast<uint32_t>(m) >= threshold) return static_cast<int>(m >> 32);
    }
}

int IRandom::Next(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, since a span such as -2000000000 to 2000000000 does not fit an int.
    int64_t range = static_cast<int64_t>(maxExclusive) - minInclusive;
    if (range <= 0x7FFFFFFF) return minInclusive + Next(static_cast<int>(range));
    return static_cast<int>(minInclusive + static_cast<int64_t>(NextUInt64() % static_cast<uint64_t>(range)));
}

double IRandom::NextDouble() { return static_cast<double>(NextUInt64() >> 11) * 0x1.0p-53; }

Random::Random(uint64_t seed) {
    uint64_t x = seed;
    // SplitMix maps distinct states to distinct outputs, so at most one word is zero; an all-zero
    // state would yield zeros forever.
    for (auto& s : s_) s = SplitMix(x);
}

uint64_t ConcurrentRandom::NextUInt64() {
    std::lock_guard lock(mutex_);
    return inner_.NextUInt64();
}
int ConcurrentRandom::Next(int maxExclusive) {
    std::lock_guard lock(mutex_);
    return inner_.Next(maxExclusive);
}
int ConcurrentRandom::Next(int minInclusive, int maxExclusive) {
    std::lock_guard lock(mutex_);
    // The inner source calls its own Next(int), not the locking one, so the mutex is not taken
    // twice.
    return inner_.Next(minInclusive, maxExclusive);
}
double ConcurrentRandom::NextDouble() {
    std::lock_guard lock(mutex_);
    return inner_.NextDouble();
}

namespace {
std::mutex seedMutex;
bool seedFixed = false;
uint64_t seedState = 0;
uint64_t firstUseState = 0;
// A depth rather than a flag, so nested FirstUse scopes end correctly.
thread_local int firstUseDepth = 0;
// Keeps the first-use sequence apart from the main one.
constexpr uint64_t FirstUseOffset = 0x6A09E667F3BCC909ull;
}  // namespace

uint64_t RandomSeeds::Next() {
    std::lock_guard lock(seedMutex);
    if (!seedFixed) return SecureRandomUInt64();
    return SplitMix(firstUseDepth > 0 ? firstUseState : seedState);
}

void RandomSeeds::SetFixed(std::optional<uint64_t> seed) {
    std::lock_guard lock(seedMutex);
    seedFixed = seed.has_value();
    seedState = seed.value_or(0);
    // Giving the same seed again restarts both sequences.
    firstUseState = seedState ^ FirstUseOffset;
}

RandomSeeds::FirstUse::FirstUse() { ++firstUseDepth; }
RandomSeeds::FirstUse::~FirstUse() { --firstUseDepth; }

Random NewRandom() { return Random(RandomSeeds::Next()); }

}  // namespace kelvo::platform
