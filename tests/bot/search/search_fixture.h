// Shared helpers of the card-play and bidding engine tests: the information-set fixture plus builders of a
// position whose information set is dealt from its true hands and then narrowed by hand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bot/search/sampler_positions.h"
#include "bot/search/simple_ismcts_engine.h"

namespace kelvo_bot_tests {

using MCTS2_Standalone::SimpleMCTS::ISMCTSMoveStat;
using MCTS2_Standalone::SimpleMCTS::SafetyRuleViolation;
using MCTS2_Standalone::SimpleMCTS::SharedGameState;
using MCTS2_Standalone::SimpleMCTS::SimpleISMCTSConfig;
using MCTS2_Standalone::SimpleMCTS::SimpleISMCTSEngine;
using MCTS2_Standalone::SimpleMCTS::SingingChoice;
using Aggregated = SimpleISMCTSEngine::AggregatedMoveStats;

// A position from the given deal whose information set starts from the true hands (each seat's perspective
// sees the others' unseen cards) and whose match state carries the trump and the engaged seat.
inline SamplerScenario MakePosition(const DealSpec& spec, int perspective) {
    SamplerScenario scenario;
    scenario.State = MakeState(spec);
    auto& data = kelvo_game_logic::GameData::Current();
    data.PartFire = spec.Trump;
    data.EngagedPlayer = spec.Engaged >= 0 ? std::optional<int>(spec.Engaged + 1) : std::nullopt;
    data.GamePhase = 3;
    std::vector<GameDeck> hands;
    for (const std::string& hand : spec.Hands) hands.push_back(GDeck(hand));
    scenario.Info.Initialize(hands);
    scenario.Perspective = perspective;
    return scenario;
}

inline Aggregated Sums(const std::string& card, int visits, int wins = 0, double engagedSum = 0) {
    Aggregated record;
    record.Card = Card::FromString(card);
    record.TotalVisits = visits;
    record.TotalWinCount = wins;
    record.TotalMeanScore = engagedSum;
    record.DeterminizationCount = 1;
    return record;
}

inline ISMCTSMoveStat Stat(const std::string& card, int visits, double meanScore, double meanOpp, double softProb,
                           double pWin) {
    return ISMCTSMoveStat(Card::FromString(card), visits, meanScore, meanOpp, softProb, pWin,
                          static_cast<int>(pWin * visits));
}

}  // namespace kelvo_bot_tests
