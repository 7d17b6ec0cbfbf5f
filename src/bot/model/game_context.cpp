// The shared facts of a deal.
#include "bot/model/game_context.h"

#include "platform/core/format.h"

namespace mcts_kelvo_core {

GameContext::GameContext(const GameState& /*state*/) {}

// Builds a separate context, so later writes to the copy's bids or owner record do not reach this
// one. The copy is made field by field: a field added to the class must be added here too, or the
// copy keeps its default.
std::shared_ptr<GameContext> GameContext::Clone() const {
    auto copy = std::make_shared<GameContext>();
    copy->PartFire = PartFire;
    copy->PartValue = PartValue;
    copy->EngagedPlayer = EngagedPlayer;
    copy->PartFirstPlayer = PartFirstPlayer;
    copy->PlayerEngagement = PlayerEngagement;
    copy->MyTeam = MyTeam;
    copy->GamePhase = GamePhase;
    copy->RootCardOwner = RootCardOwner;
    return copy;
}

void GameContext::InitializeRootCardOwnership(std::span<const DeckPtr> playerDecks, const Deck* /*playedCards*/,
                                              int /*trickStartPlayer*/) {
    // Clearing first drops owners left from an earlier call, so cards already on the trick have no
    // entry afterwards unless a hand also holds them.
    RootCardOwner.Clear();
    for (std::size_t seat = 0; seat < playerDecks.size(); ++seat) {
        if (!playerDecks[seat]) continue;
        for (const Card& card : *playerDecks[seat]) RootCardOwner.Set(card, static_cast<int>(seat));
    }
}

std::string GameContext::ToString() const {
    return kelvo::platform::Format("Phase:{0} Trump:{1} Value:{2} Engaged:P{3}(T{4}) First:P{5} MyTeam:{6}", GamePhase,
                                   PartFire, PartValue, EngagedPlayer, EngagedTeam(), PartFirstPlayer, MyTeam);
}

}  // namespace mcts_kelvo_core
