// Settings of the card-play search: the budget (deals and iterations per deal), the ranking and tie rules,
// the safety switches and the optional parallel run. The bot front owns one and changes its budget in place,
// and the engine holds the same object, so a change reaches the next search.
#pragma once

#include <memory>

#include "bot/infoset/bias_configuration.h"

namespace MCTS2_Standalone::SimpleMCTS {

class SimpleISMCTSConfig {
public:
    static constexpr int DefaultDeterminizations = 100;
    static constexpr int DefaultIterationsPerDeterminization = 1000;

    int DeterminizationCount = DefaultDeterminizations;
    // Only shown in the sampling error; the sampler has no attempt limit in batch mode.
    int MaxDeterminizationAttempts = 5000;
    int IterationsPerDeterminization = DefaultIterationsPerDeterminization;
    // Not read: the sampler always runs with the default bias weights.
    const MCTS2_Standalone::InformationSet::BiasConfiguration* BiasConfig =
        &MCTS2_Standalone::InformationSet::BiasConfiguration::Default();
    // Copied once into the sampler when the engine is built.
    bool UseBatchDeterminization = true;
    // Not read.
    bool EnableTieBreaker = true;
    double ScoreStdDevEstimate = 25.0;
    double TieConfidenceMultiplier = 1.96;
    int ProbabilityModeCardThreshold = 10;
    bool EnableProbabilityMode = true;
    bool UseVisitCountRanking = true;
    // Read by the bot front, which writes the analysis text when it is on.
    bool Verbose = false;
    // The one-line sampling report is written only while this is off.
    bool ShowDeterminizations = false;
    bool EnableSafetyTieBreaker = true;
    // Not read.
    double TieZoneThreshold = 0.15;
    bool EnableAceProtection = true;
    bool EnableThreeWithAce = true;
    bool EnableThreeRiskAce = true;
    bool EnableHighCardTrumpRisk = true;
    bool EnableDefenderTrumpConservation = true;
    bool EnableHardBlockThreeRules = true;
    double HardBlockOverrideRatio = 3.0;
    bool EnableParallel = false;
    // Below 1: the number of processors.
    int MaxDegreeOfParallelism = 0;

    // The defaults. Immutable, so no process-wide setting can leak from one engine (or test) to another.
    static const SimpleISMCTSConfig& Default();
    // A new configuration with the defaults.
    static std::shared_ptr<SimpleISMCTSConfig> Create() { return std::make_shared<SimpleISMCTSConfig>(Default().Clone()); }
    // Every field copied; the bias configuration is shared.
    SimpleISMCTSConfig Clone() const { return *this; }
};

inline const SimpleISMCTSConfig& SimpleISMCTSConfig::Default() {
    static const SimpleISMCTSConfig instance{};
    return instance;
}

}  // namespace MCTS2_Standalone::SimpleMCTS
