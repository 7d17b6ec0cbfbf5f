// What a bot is about to decide on, written to the log before each search: the state from the deciding
// seat, the trick, the singing, and what the information set believes about the other hands. Two text
// forms: plain seat numbers, or every seat labelled by its role relative to the deciding seat.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/infoset/bias_configuration.h"
#include "bot/model/card.h"
#include "bot/model/game_state.h"
#include "bot/infoset/information_set_manager.h"
#include "bot/model/mcts_perspective_context.h"

namespace kelvo_ai {

// One card of the current trick and the seat (0 to 3) that played it.
struct TrickCardInfo {
    mcts_kelvo_core::Card Card{1, 'O'};
    int PlayerId = 0;

    // "P{0}:{1}"
    std::string ToString() const;
};

class ISMCTSEntryContext {
public:
    std::string EntryPoint;
    int PerspectivePlayer = 0;
    int PerspectiveTeam = 0;
    bool IsAttacker = false;
    int CurrentPlayer = 0;
    int EngagedPlayer = 0;
    int PartValue = 0;
    char Trump = '\0';
    int Team0Score = 0;
    int Team1Score = 0;
    // Card names per seat in hand order; absent for a seat without a hand.
    std::array<std::optional<std::vector<std::string>>, 4> PlayerHands;
    std::vector<TrickCardInfo> CurrentTrickCards;
    int TrickStartPlayer = 0;
    std::optional<int> LastTrickWinner;
    bool HasSungThisTurn = false;
    int TotalSungPoints = 0;
    std::vector<char> AlreadySung;
    // Seat 0 to 3 -> (card name, biased probability) in the information set's order; the deciding seat left out.
    std::map<int, std::vector<std::pair<std::string, float>>> BiasedInfoSet;

    // infoManager and biasConfig may be null (no biased block; the default weights).
    static ISMCTSEntryContext Create(const mcts_kelvo_core::GameState& state,
                                     const MCTS2_Standalone::InformationSet::InformationSetManager* infoManager,
                                     int perspectivePlayer, const std::string& entryPoint,
                                     const MCTS2_Standalone::InformationSet::BiasConfiguration* biasConfig);

    std::string ToLogString() const;
    std::string ToLogStringWithPerspective(const MCTSPerspectiveContext& ctx) const;

private:
    // The at most ten most probable cards above 0.001, "{0}:{1:F2}" joined by ", ".
    static std::string TopCards(const std::vector<std::pair<std::string, float>>& cards);
};

}  // namespace kelvo_ai
