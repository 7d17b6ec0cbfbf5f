// The snapshot behind the analysis text of one card decision: the situation as the bot saw it (hands,
// trick, scores, constraints and the constraint events since the last decision), the configuration, the
// search's statistics with their safety flags, the chosen card and the deals searched.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot/model/card.h"
#include "bot/infoset/constraint_removal_event.h"
#include "bot/model/game_state.h"
#include "bot/infoset/information_set_manager.h"
#include "bot/search/ismcts_move_stat.h"
#include "bot/search/simple_ismcts_config.h"
#include "bot/search/simple_ismcts_engine.h"

namespace MCTS2_Standalone::SimpleMCTS {

class ISMCTSAnalysisContext {
public:
    using Card = mcts_kelvo_core::Card;
    using InformationSetManager = MCTS2_Standalone::InformationSet::InformationSetManager;

    int PerspectivePlayer = 0;
    int TrickNumber = 0;
    int MoveInTrick = 0;
    std::shared_ptr<const SimpleISMCTSConfig> Config =
        std::make_shared<const SimpleISMCTSConfig>(SimpleISMCTSConfig::Default());
    int DeterminizationCount = 0;
    int IterationsPerDeterminization = 0;
    char Trump = '\0';
    int EngagedPlayer = 0;
    bool IsAttacking = false;
    int TeamScore = 0;
    int OpponentScore = 0;
    std::vector<Card> PlayerHand;
    std::array<std::vector<Card>, 4> AllPlayerHands;
    std::vector<Card> PlayedCards;
    int TrickStartPlayer = 0;
    std::vector<std::string> ActiveConstraints;
    std::vector<MCTS2_Standalone::InformationSet::ConstraintRemovalEvent> ConstraintEvents;
    int UniqueDeterminizations = 0;
    std::vector<SharedGameState> Determinizations;
    bool ShowDeterminizations = false;
    std::vector<ISMCTSMoveStat> MoveStats;
    SafetyInfoMap SafetyInfo;
    bool UseProbabilityMode = false;
    std::optional<Card> SelectedCard;
    int SingingPoints = 0;
    // Read by the text for the information-set tables; not owned.
    const InformationSetManager* InfoManager = nullptr;

    // Drains the information set's constraint-removal events (so each appears in one analysis only); the
    // caller guarantees that nothing else touches the information set meanwhile.
    static ISMCTSAnalysisContext Create(const mcts_kelvo_core::GameState& gameState, InformationSetManager* infoManager,
                                        int perspectivePlayer, std::shared_ptr<const SimpleISMCTSConfig> config,
                                        const std::vector<ISMCTSMoveStat>& moveStats, const SafetyInfoMap& safetyInfo,
                                        const Card& selectedCard, const SingingChoice& singing,
                                        const std::vector<SharedGameState>& determinizations,
                                        bool showDeterminizations, std::optional<int> uniqueDeterminizations);
};

}  // namespace MCTS2_Standalone::SimpleMCTS
