// Building the analysis snapshot of a card decision from the bot's state, the information set and the
// search's outputs.
#include "bot/search/ismcts_analysis_context.h"

#include "bot/infoset/card_constraint.h"
#include "bot/model/mcts_perspective_context.h"
#include "platform/core/format.h"

namespace MCTS2_Standalone::SimpleMCTS {

using kelvo::platform::Format;

// Copies one card decision into a self-contained snapshot: the hands and scores come from the game
// state, the limits on the other seats from the information set, and the statistics, deals and
// chosen card from the search. The own hand is read first, because the trick number and the
// probability mode are both derived from its size. Seats are 0-based here, while the information
// set counts them from 1.
ISMCTSAnalysisContext ISMCTSAnalysisContext::Create(const mcts_kelvo_core::GameState& gameState,
                                                    InformationSetManager* infoManager, int perspectivePlayer,
                                                    std::shared_ptr<const SimpleISMCTSConfig> config,
                                                    const std::vector<ISMCTSMoveStat>& moveStats,
                                                    const SafetyInfoMap& safetyInfo, const Card& selectedCard,
                                                    const SingingChoice& singing,
                                                    const std::vector<SharedGameState>& determinizations,
                                                    bool showDeterminizations,
                                                    std::optional<int> uniqueDeterminizations) {
    ISMCTSAnalysisContext ctx;
    // A null configuration leaves the default one from the member initializer in place, so
    // ctx.Config can be dereferenced further down without a check.
    if (config) ctx.Config = std::move(config);
    const auto& hand = gameState.PlayerDecks.at(static_cast<std::size_t>(perspectivePlayer));
    if (hand) ctx.PlayerHand = hand->GetCards();
    const std::vector<Card> trick = gameState.PlayedCards ? gameState.PlayedCards->GetCards() : std::vector<Card>{};

    ctx.PerspectivePlayer = perspectivePlayer;
    // Derived from the cards still held: 10 cards give trick 1 and 8 cards give trick 3. A missing
    // hand counts as empty and gives 11.
    ctx.TrickNumber = 11 - static_cast<int>(ctx.PlayerHand.size());
    ctx.MoveInTrick = static_cast<int>(trick.size());
    ctx.DeterminizationCount = ctx.Config->DeterminizationCount;
    ctx.IterationsPerDeterminization = ctx.Config->IterationsPerDeterminization;
    ctx.Trump = gameState.PartFire();
    ctx.EngagedPlayer = gameState.EngagedPlayer();
    // Partners sit two seats apart, so equal parity means the same team: seats 1 and 3 are
    // together. A negative engaged seat leaves -1 or 0 as its remainder.
    ctx.IsAttacking = ctx.EngagedPlayer % 2 == perspectivePlayer % 2;
    ctx.TeamScore = gameState.PartScore[static_cast<std::size_t>(perspectivePlayer % 2)];
    ctx.OpponentScore = gameState.PartScore[static_cast<std::size_t>(1 - perspectivePlayer % 2)];
    for (std::size_t seat = 0; seat < 4; ++seat) {
        if (gameState.PlayerDecks[seat]) ctx.AllPlayerHands[seat] = gameState.PlayerDecks[seat]->GetCards();
    }
    ctx.PlayedCards = trick;
    ctx.TrickStartPlayer = gameState.TrickStartPlayer;

    if (infoManager != nullptr) {
        const kelvo_ai::MCTSPerspectiveContext display = kelvo_ai::MCTSPerspectiveContext::CreateForDisplay(perspectivePlayer);
        for (int seat = 1; seat <= 4; ++seat) {
            // The loop runs over 1-based seats, hence the + 1 here and the - 1 when the name is
            // formatted. The bot's own seat is left out.
            if (seat == perspectivePlayer + 1) continue;
            for (const auto& constraint : infoManager->Constraints().GetConstraintsForPlayer(seat)) {
                ctx.ActiveConstraints.push_back(
                    Format("{0}:{1}", display.FormatPlayer(seat - 1), MCTS2_Standalone::InformationSet::ToString(constraint.Type)));
            }
        }
        ctx.ConstraintEvents = infoManager->GetAndClearConstraintEvents();
    }

    // Without an explicit count, the number of deals passed in is used.
    ctx.UniqueDeterminizations = uniqueDeterminizations.value_or(static_cast<int>(determinizations.size()));
    ctx.Determinizations = determinizations;
    ctx.ShowDeterminizations = showDeterminizations;
    ctx.MoveStats = moveStats;
    ctx.SafetyInfo = safetyInfo;
    const int threshold = ctx.Config->ProbabilityModeCardThreshold;
    // The threshold is inclusive: at 4, a hand of 4 cards switches the mode on and one of 5 does
    // not. A threshold of 0 or less keeps it off, even for an empty hand.
    ctx.UseProbabilityMode = ctx.Config->EnableProbabilityMode && threshold > 0 &&
                             static_cast<int>(ctx.PlayerHand.size()) <= threshold;
    ctx.SelectedCard = selectedCard;
    ctx.SingingPoints = singing.first;
    ctx.InfoManager = infoManager;
    return ctx;
}

}  // namespace MCTS2_Standalone::SimpleMCTS
