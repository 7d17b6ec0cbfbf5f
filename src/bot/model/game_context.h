// The facts of one deal that a search never changes (trump, contract, engaged seat, bids), shared by a
// state and every copy made from it, plus the one thing every copy writes: the card-owner record.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bot/model/card_owner_map.h"
#include "bot/model/deck.h"

namespace mcts_kelvo_core {

class GameState;

class GameContext {
public:
    char PartFire = 'O';
    std::optional<int> PartValue;
    // -1 for none.
    int EngagedPlayer = 0;
    int PartFirstPlayer = 0;
    std::vector<std::string> PlayerEngagement{"", "", "", ""};
    int MyTeam = 0;
    int GamePhase = 3;
    CardOwnerMap RootCardOwner;

    GameContext() = default;
    // Builds the defaults; the state is not read.
    explicit GameContext(const GameState& state);

    // EngagedPlayer mod 2 with the sign of the dividend: -1 without an engaged seat.
    int EngagedTeam() const { return EngagedPlayer % 2; }

    std::shared_ptr<GameContext> Clone() const;
    // Maps every card of hand i to seat i; the trick and its leader are not read.
    void InitializeRootCardOwnership(std::span<const DeckPtr> playerDecks, const Deck* playedCards,
                                     int trickStartPlayer);
    std::string ToString() const;
};

}  // namespace mcts_kelvo_core
