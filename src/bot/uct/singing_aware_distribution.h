// The singing collector of a search: one sample per playout with the searching team's base points and
// the points of each singing it made, judged later against the singing cap of each contract. Samples are
// kept flat (bases, and all sung points in one list) so that a search with reserved room adds samples
// without allocating.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvo_ai {

class SingingAwareDistribution {
public:
    struct Sample {
        int BaseScore;
        std::span<const int> SingEvents;
        int SungTotal() const;
    };

    // A read-only view of the samples in the order they came.
    class SampleList {
    public:
        explicit SampleList(const SingingAwareDistribution& owner) : owner_(&owner) {}
        int Count() const { return owner_->SampleCount(); }
        Sample operator[](int index) const { return owner_->SampleAt(index); }

    private:
        const SingingAwareDistribution* owner_;
    };

    void AddSample(int baseScore, std::span<const int> singEvents);
    void AddSample(int baseScore) { AddSample(baseScore, {}); }
    int SampleCount() const { return static_cast<int>(bases_.size()); }
    int SamplesWithSinging() const;
    double MeanBaseScore() const;
    double MeanSingingPoints() const;
    SampleList RawSamples() const { return SampleList(*this); }
    Sample SampleAt(int index) const;
    // Share of samples whose base plus sung points, capped by the contract's singing cap, reach the bid.
    double GetWinProbabilityAtBid(int bidLevel) const;
    // GetWinProbabilityAtBid for each level, from one pass over the samples: a histogram of the capped
    // totals for each of the four singing caps.
    void GetWinProbabilitiesAtBids(std::span<const int> bidLevels, std::span<double> probabilities) const;
    void Reset();
    // Room for at least this many samples in all (growing geometrically), so the samples of the searches
    // that follow are added without allocating.
    void Reserve(int totalSamples);

    // "SingingAwareDistribution: {0} samples, MeanBase={0:F1}, MeanSing={1:F1}"
    std::string ToString() const;
    std::string ToRawSamplesTable() const;
    std::string ToLegalCheckTable() const;
    std::string ToWinProbabilityTable() const;

private:
    std::vector<int> bases_;
    // End of each sample's sung points in sung_.
    std::vector<uint32_t> sungEnd_;
    std::vector<int> sung_;
};

}  // namespace kelvo_ai
