// Settings of the bidding and trump engine: the budget per analysed suit and the probability a bid must
// reach, with the optional lowering of that threshold for a hand that can sing.
#pragma once

#include <memory>

namespace kelvo_ai {

class ISMCTSEngagementConfig {
public:
    int DeterminizationCount = 100;
    // Not read.
    int MaxDeterminizationAttempts = 2000;
    int IterationsPerDeterminization = 1000;
    // Not read.
    double SafeThreshold = 0.9;
    double ModerateThreshold = 0.7;
    double RiskyThreshold = 0.5;
    bool Verbose = false;
    bool SingPowerThresholdModifier = false;
    bool UseBatchDeterminization = true;
    // The searched suits run in parallel (each on its own streams, so the results are those of the
    // sequential run) when on; at most MaxDegreeOfParallelism workers, a value below 1 meaning the number
    // of processors.
    bool EnableParallel = false;
    int MaxDegreeOfParallelism = 0;

    // The defaults. Immutable: every engine built without a configuration gets its own copy of them.
    static const ISMCTSEngagementConfig& Default() {
        static const ISMCTSEngagementConfig instance{};
        return instance;
    }
    static std::shared_ptr<ISMCTSEngagementConfig> Create() { return std::make_shared<ISMCTSEngagementConfig>(); }
};

}  // namespace kelvo_ai
