// Seedable pseudo-random sources. The algorithm is our own (xoshiro256**), so a seed gives the same draws
// on every machine and standard library.
#pragma once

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

// Not thread-safe: one per thread or per task.
class Random final : public IRandom {
public:
    explicit Random(uint64_t seed);
    uint64_t NextUInt64() override;

private:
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
};

// A fresh source seeded from RandomSeeds.
Random NewRandom();

}  // namespace kelvo::platform
