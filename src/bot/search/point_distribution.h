// Samples of a team's points per sampled deal, counted in buckets of ten points, with the statistics and
// success probabilities the bidding engine reads.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvo_ai {

class PointDistribution {
public:
    static constexpr int BucketCount = 24;

    void AddSample(int points) { AddSampleWithSinging(points, 0); }
    // Total = base + sung; bucket total / 10 within 0 to 23.
    void AddSampleWithSinging(int base, int sung);

    int SampleCount() const { return count; }
    double Mean() const;
    double StandardDeviation() const;
    // The largest double without samples.
    double StandardError() const;
    int MinPoints() const { return count == 0 ? 0 : minPoints; }
    int MaxPoints() const { return count == 0 ? 0 : maxPoints; }
    double CertaintyScore() const;
    // Share of samples in the buckets from threshold / 10 up; 0 from 240.
    double GetSuccessProbability(int threshold) const;
    // Share of raw samples whose total reaches the level.
    double GetBidLevelSuccessProbability(int bidLevel) const;
    int GetPercentile(int percentile) const;
    void Reset();
    // "Mean:{0:F0}±{1:F0} [{2}-{3}] n={4}"
    std::string ToString() const;

    const std::array<int, BucketCount>& Buckets() const { return buckets; }
    const std::vector<std::pair<int, int>>& RawSamples() const { return rawSamples; }

private:
    std::array<int, BucketCount> buckets{};
    std::vector<std::pair<int, int>> rawSamples;
    int count = 0;
    int64_t sum = 0;
    int64_t sumSquared = 0;
    int minPoints = INT_MAX;
    int maxPoints = INT_MIN;
};

}  // namespace kelvo_ai
