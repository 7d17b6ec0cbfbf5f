// Seedable pseudo-random sources. The algorithm is our own (xoshiro256**), so a seed gives the same draws
// on every machine and standard library.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

namespace kelvo::platform {

class IRandom {
public:
    virtual ~IRandom() = default;
    virtual uint64_t NextUInt64() = 0;
    // Uniform in [0, maxExclusive); 0 when maxExclusive <= 0.
    virtual int Next(int maxExclusive);
    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    virtual int Next(int minInclusive, int maxExclusive);
    // Uniform in [0, 1).
    virtual double NextDouble();
};

namespace RandomDetail {
// The rejection thresholds (2^32 mod bound) of Lemire's method for small bounds.
constexpr uint32_t SmallBounds = 64;
constexpr std::array<uint32_t, SmallBounds> MakeThresholds() {
    std::array<uint32_t, SmallBounds> table{};
    for (uint32_t b = 1; b < SmallBounds; ++b) table[b] = (0u - b) % b;
    return table;
}
}  // namespace RandomDetail

// Not thread-safe: one per thread or per task. The draws are defined here so that a loop holding the
// concrete type calls them inline, without a virtual call; they give exactly the draws of IRandom.
class Random final : public IRandom {
public:
    explicit Random(uint64_t seed);
    uint64_t NextUInt64() override { return Step(); }
    int Next(int maxExclusive) override { return NextBelow(maxExclusive); }
    using IRandom::Next;

    uint64_t Step() {
        const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }
    // IRandom::Next(int) draw for draw; the rejection thresholds of small bounds come from a table.
    int NextBelow(int maxExclusive) {
        if (maxExclusive <= 0) return 0;
        const uint32_t bound = static_cast<uint32_t>(maxExclusive);
        const uint32_t threshold = bound < SmallBounds ? SmallThresholds[bound] : (0u - bound) % bound;
        while (true) {
            const uint64_t m = (Step() >> 32) * bound;
            if (static_cast<uint32_t>(m) >= threshold) return static_cast<int>(m >> 32);
        }
    }

private:
    static constexpr uint32_t SmallBounds = RandomDetail::SmallBounds;
    static constexpr std::array<uint32_t, SmallBounds> SmallThresholds = RandomDetail::MakeThresholds();
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t s_[4];
};

// A source shared between threads, each draw under a lock.
class ConcurrentRandom final : public IRandom {
public:
    explicit ConcurrentRandom(uint64_t seed) : inner_(seed) {}
    uint64_t NextUInt64() override;
    int Next(int maxExclusive) override;
    int Next(int minInclusive, int maxExclusive) override;
    double NextDouble() override;

private:
    std::mutex mutex_;
    Random inner_;
};

// Where fresh sources take their seeds: the secure source by default; with a fixed seed, a reproducible
// sequence of seeds, so a test can fix every shuffle that follows.
class RandomSeeds {
public:
    static uint64_t Next();
    static void SetFixed(std::optional<uint64_t> seed);  // nullopt restores the secure source

    // While one is alive on a thread, Next() there takes its seeds from a second sequence (also fixed by
    // SetFixed) and leaves the main one alone. Process-wide objects made on first use are built inside one,
    // so a seeded run draws the same seeds whether or not it is the first run of the process.
    class FirstUse {
    public:
        FirstUse();
        ~FirstUse();
        FirstUse(const FirstUse&) = delete;
        FirstUse& operator=(const FirstUse&) = delete;
    };
};

// A fresh source seeded from RandomSeeds.
Random NewRandom();

}  // namespace kelvo::platform
