// Singing-aware samples and their probabilities per bid level.
#include "bot/uct/singing_aware_distribution.h"

#include <algorithm>
#include <numeric>

#include "bot/model/game_state.h"
#include "platform/core/format.h"

namespace kelvo_ai {

using kelvo::platform::Format;

namespace {
// The text tables take both their header and their rows from this array, so the columns stay
// aligned when it changes. The probability functions use the levels their caller passes instead.
constexpr int TableLevels[] = {70, 80, 90, 100, 110};

std::string EventsText(std::span<const int> events) {
    std::string text = "[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(events[i]);
    }
    return text + "]";
}

std::string LevelsHeader() {
    std::string text = "base\tsing\t";
    for (std::size_t i = 0; i < std::size(TableLevels); ++i) {
        if (i > 0) text += '\t';
        text += std::to_string(TableLevels[i]);
    }
    return text;
}

// The cap limits the sum of the sung points, not each singing: base 60 with sung 20 and 40 counts
// 80 under a cap of 20, and 120 under a cap of 80.
int Capped(const SingingAwareDistribution::Sample& sample, int level) {
    return sample.BaseScore + std::min(sample.SungTotal(), mcts_kelvo_core::GameState::GetMaxSingingPoints(level));
}
}  // namespace

int SingingAwareDistribution::Sample::SungTotal() const { return std::accumulate(SingEvents.begin(), SingEvents.end(), 0); }

// The three lists must stay in step. The end is taken after the insert, so it includes this
// sample's own events: samples with {20, 40}, {} and {20} leave sung_ as 20, 40, 20 and sungEnd_
// as 2, 2, 3.
void SingingAwareDistribution::AddSample(int baseScore, std::span<const int> singEvents) {
    bases_.push_back(baseScore);
    sung_.insert(sung_.end(), singEvents.begin(), singEvents.end());
    sungEnd_.push_back(static_cast<uint32_t>(sung_.size()));
}

// The index must lie in 0 to SampleCount() - 1. A sample's events start where the previous
// sample's end, so with ends 2, 2, 3 sample 1 is empty and sample 2 holds the entry at position 2.
// The span points into sung_ and must not be used once samples have been added, reserved or reset.
SingingAwareDistribution::Sample SingingAwareDistribution::SampleAt(int index) const {
    const std::size_t i = static_cast<std::size_t>(index);
    const uint32_t begin = i == 0 ? 0 : sungEnd_[i - 1];
    return Sample{bases_.at(i), std::span<const int>(sung_.data() + begin, sungEnd_[i] - begin)};
}

int SingingAwareDistribution::SamplesWithSinging() const {
    int count = 0;
    for (int i = 0; i < SampleCount(); ++i) count += SampleAt(i).SingEvents.empty() ? 0 : 1;
    return count;
}

double SingingAwareDistribution::MeanBaseScore() const {
    // Without samples the mean is 0 instead of a division by zero. The 0LL start value makes the
    // sum run in 64 bits.
    if (bases_.empty()) return 0;
    return static_cast<double>(std::accumulate(bases_.begin(), bases_.end(), 0LL)) / static_cast<double>(bases_.size());
}

double SingingAwareDistribution::MeanSingingPoints() const {
    if (bases_.empty()) return 0;
    // Uncapped points over all samples, also those without a singing: one sample with 40 and one
    // with none give 20.
    return static_cast<double>(std::accumulate(sung_.begin(), sung_.end(), 0LL)) / static_cast<double>(bases_.size());
}

double SingingAwareDistribution::GetWinProbabilityAtBid(int bidLevel) const {
    if (bases_.empty()) return 0;
    int wins = 0;
    // The level is used twice: it selects the singing cap, and it is the total to reach.
    for (int i = 0; i < SampleCount(); ++i) wins += Capped(SampleAt(i), bidLevel) >= bidLevel ? 1 : 0;
    return static_cast<double>(wins) / SampleCount();
}

void SingingAwareDistribution::GetWinProbabilitiesAtBids(std::span<const int> bidLevels,
                                                         std::span<double> probabilities) const {
    if (bases_.empty()) {
        for (std::size_t l = 0; l < bidLevels.size(); ++l) probabilities[l] = 0;
        return;
    }
    // The caps a contract can have, and the range of the capped totals.
    constexpr int Caps[] = {0, 20, 40, 80};
    const int count = SampleCount();
    int low = bases_[0];
    int high = bases_[0];
    // One range covers all four caps, so a single offset serves every histogram. A lone sample
    // with base 70 and sung 40 totals 70, 90, 110 and 110, which gives low 70, high 110 and width
    // 41.
    for (int i = 0; i < count; ++i) {
        const int base = bases_[static_cast<std::size_t>(i)];
        const int sung = SampleAt(i).SungTotal();
        for (const int cap : Caps) {
            low = std::min(low, base + std::min(sung, cap));
            high = std::max(high, base + std::min(sung, cap));
        }
    }
    const std::size_t width = static_cast<std::size_t>(high - low) + 1;
    // atLeast[c][v - low]: samples whose total under cap c is at least v.
    std::vector<int> atLeast[std::size(Caps)];
    // The extra slot at the end stays 0, so the summing below can read v + 1 at the highest total.
    for (auto& counts : atLeast) counts.assign(width + 1, 0);
    for (int i = 0; i < count; ++i) {
        const int base = bases_[static_cast<std::size_t>(i)];
        const int sung = SampleAt(i).SungTotal();
        for (std::size_t c = 0; c < std::size(Caps); ++c) ++atLeast[c][static_cast<std::size_t>(base + std::min(sung, Caps[c]) - low)];
    }
    for (auto& counts : atLeast) {
        // Summing from the top down turns "exactly this total" into "at least this total". Totals
        // 70 and 90 with low 70 mark slots 0 and 20; afterwards slot 0 holds 2 and slots 1 to 20
        // hold 1, so a bid of 80 reads slot 10 and wins one sample of two.
        for (std::size_t v = width; v-- > 0;) counts[v] += counts[v + 1];
    }
    for (std::size_t l = 0; l < bidLevels.size(); ++l) {
        const int level = bidLevels[l];
        // This cap has to be one of Caps, because the loop below stops only at a match; a new cap
        // value must be added there too.
        const int cap = mcts_kelvo_core::GameState::GetMaxSingingPoints(level);
        std::size_t c = 0;
        while (Caps[c] != cap) ++c;
        int wins;
        // Levels outside the range have no slot of their own: up to low every sample wins, above
        // high none does.
        if (level <= low) {
            wins = count;
        } else if (level > high) {
            wins = 0;
        } else {
            wins = atLeast[c][static_cast<std::size_t>(level - low)];
        }
        probabilities[l] = static_cast<double>(wins) / count;
    }
}

void SingingAwareDistribution::Reset() {
    // Clearing a vector keeps its capacity, so room made by Reserve survives a reset.
    bases_.clear();
    sungEnd_.clear();
    sung_.clear();
}

void SingingAwareDistribution::Reserve(int totalSamples) {
    const std::size_t wanted = static_cast<std::size_t>(std::max(totalSamples, 0));
    if (bases_.capacity() >= wanted) return;
    // At least doubling keeps repeated small requests from reallocating each time: capacity 1000
    // and 1200 wanted give room for 2000 samples.
    const std::size_t room = std::max(wanted, bases_.capacity() * 2);
    bases_.reserve(room);
    sungEnd_.reserve(room);
    // A searching team sings each suit at most once per playout.
    sung_.reserve(room * 4);
}

std::string SingingAwareDistribution::ToString() const {
    // The second Format call numbers its arguments from 0 again.
    return Format("SingingAwareDistribution: {0} samples, ", SampleCount()) +
           Format("MeanBase={0:F1}, MeanSing={1:F1}", MeanBaseScore(), MeanSingingPoints());
}

std::string SingingAwareDistribution::ToRawSamplesTable() const {
    std::string text = "Raw Samples\nbase\tsinging\t\ttotal\n";
    for (int i = 0; i < SampleCount(); ++i) {
        const Sample sample = SampleAt(i);
        text += Format("{0}\t{1}\t\t{2}\n", sample.BaseScore, EventsText(sample.SingEvents),
                       sample.BaseScore + sample.SungTotal());
    }
    return text;
}

std::string SingingAwareDistribution::ToLegalCheckTable() const {
    std::string text = "Legal Check (singing capped per bid level)\n" + LevelsHeader() + "\n";
    for (int i = 0; i < SampleCount(); ++i) {
        const Sample sample = SampleAt(i);
        std::string levels;
        for (std::size_t l = 0; l < std::size(TableLevels); ++l) {
            if (l > 0) levels += '\t';
            levels += std::to_string(Capped(sample, TableLevels[l]));
        }
        text += Format("{0}\t{1}\t{2}\n", sample.BaseScore, sample.SungTotal(), levels);
    }
    return text;
}

std::string SingingAwareDistribution::ToWinProbabilityTable() const {
    std::string text = "Win Probability per Bid Level\n" + LevelsHeader() + "\n";
    for (int i = 0; i < SampleCount(); ++i) {
        const Sample sample = SampleAt(i);
        std::string levels;
        for (std::size_t l = 0; l < std::size(TableLevels); ++l) {
            if (l > 0) levels += '\t';
            // The same test as GetWinProbabilityAtBid, so the last row is the share of WIN in each
            // column.
            levels += Capped(sample, TableLevels[l]) >= TableLevels[l] ? "WIN" : "---";
        }
        text += Format("{0}\t{1}\t{2}\n", sample.BaseScore, sample.SungTotal(), levels);
    }
    std::string probabilities;
    for (std::size_t l = 0; l < std::size(TableLevels); ++l) {
        if (l > 0) probabilities += '\t';
        probabilities += Format("{0:F1}%", GetWinProbabilityAtBid(TableLevels[l]) * 100);
    }
    // The double tab leaves the sing column empty, which puts the percentages under their levels.
    return text + "P(win)\t\t" + probabilities + "\n";
}

}  // namespace kelvo_ai
