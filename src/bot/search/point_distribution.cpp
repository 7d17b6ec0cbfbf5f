// Point samples and their statistics.
#include "bot/search/point_distribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/format.h"

namespace kelvo_ai {

// Collects point totals and answers statistical questions about them. Each sample updates running
// sums, the extremes, a ten-point bucket and the raw list together, so all views describe the same
// samples. Mean and deviation come from the sums, percentiles and GetSuccessProbability from the
// buckets, and the bid-level probability from the raw pairs.
void PointDistribution::AddSampleWithSinging(int base, int sung) {
    const int total = base + sung;
    ++count;
    sum += total;
    // Widening before the multiplication keeps the square from overflowing int.
    sumSquared += static_cast<int64_t>(total) * total;
    minPoints = std::min(minPoints, total);
    maxPoints = std::max(maxPoints, total);
    // Totals of 230 and more share bucket 23, and negative totals land in bucket 0.
    ++buckets[static_cast<std::size_t>(std::clamp(total / 10, 0, BucketCount - 1))];
    rawSamples.emplace_back(base, sung);
}

double PointDistribution::Mean() const { return count == 0 ? 0.0 : static_cast<double>(sum) / count; }

double PointDistribution::StandardDeviation() const {
    if (count == 0) return 0;
    const double mean = Mean();
    // Rounding can leave a tiny negative variance when all samples are equal; the floor at 0 keeps
    // the square root from giving NaN.
    return std::sqrt(std::max(0.0, static_cast<double>(sumSquared) / count - mean * mean));
}

double PointDistribution::StandardError() const {
    if (count == 0) return std::numeric_limits<double>::max();
    return StandardDeviation() / std::sqrt(static_cast<double>(count));
}

double PointDistribution::CertaintyScore() const {
    if (count == 0) return 0;
    // A deviation of 10 scores 0.75; 40 or more scores 0.
    return 1.0 - std::min(StandardDeviation() / 40.0, 1.0);
}

double PointDistribution::GetSuccessProbability(int threshold) const {
    if (count == 0 || threshold >= 240) return 0;
    int hits = 0;
    // A negative threshold counts every bucket rather than reading before the first.
    for (int k = std::max(threshold / 10, 0); k < BucketCount; ++k) hits += buckets[static_cast<std::size_t>(k)];
    // Precision is a whole bucket: threshold 85 starts at bucket 8, so a total of 80 also counts.
    return static_cast<double>(hits) / count;
}

double PointDistribution::GetBidLevelSuccessProbability(int bidLevel) const {
    // Without samples this path returns 0 and avoids dividing by zero.
    if (rawSamples.empty()) return GetSuccessProbability(bidLevel);
    int hits = 0;
    for (const auto& [base, sung] : rawSamples) hits += base + sung >= bidLevel ? 1 : 0;
    return static_cast<double>(hits) / static_cast<double>(rawSamples.size());
}

int PointDistribution::GetPercentile(int percentile) const {
    if (count == 0) return 0;
    if (percentile <= 0) return MinPoints();
    if (percentile <= 99) {
        const double target = count * (percentile / 100.0);
        int running = 0;
        for (int k = 0; k < BucketCount; ++k) {
            running += buckets[static_cast<std::size_t>(k)];
            // The answer is the bucket's midpoint, not a sample: with 10 samples, percentile 50
            // stops where the running count reaches 5, and bucket 12 gives 125.
            if (running >= target) return 10 * k + 5;
        }
    }
    return MaxPoints();
}

// Assigning a fresh object also restores the extreme starting values, so the next sample sets both
// minimum and maximum.
void PointDistribution::Reset() { *this = PointDistribution(); }

std::string PointDistribution::ToString() const {
    return kelvo::platform::Format("Mean:{0:F0}±{1:F0} [{2}-{3}] n={4}", Mean(), StandardDeviation(), MinPoints(),
                                   MaxPoints(), count);
}

}  // namespace kelvo_ai
