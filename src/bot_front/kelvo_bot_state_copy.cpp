// The bots' model of the match state: a fresh context and state built from GameData, seats 0 to 3.
#include "bot_front/kelvo_bot.h"

#include "bot/model/card.h"
#include "bot/model/game_context.h"
#include "game_model/game_data.h"
#include "game_model/game_phase.h"

namespace kelvo_ai {

using kelvo_game_logic::GameData;
using mcts_kelvo_core::GameContext;
using mcts_kelvo_core::GameState;

namespace {

mcts_kelvo_core::Card BotCard(const kelvo_game_logic::Card& card) {
    return mcts_kelvo_core::Card(card.CardValue(), card.CardColor());
}

std::vector<std::string> CopyOfBids() {
    const auto& bids = GameData::PlayerEngagement();
    if (!bids) return {"", "", "", ""};
    std::vector<std::string> copy;
    copy.reserve(bids->size());
    for (const std::optional<std::string>& bid : *bids) copy.push_back(bid.value_or(""));
    return copy;
}

}  // namespace

std::shared_ptr<GameState> KelvoBot::CreateGameStateFromGameData() {
    auto context = std::make_shared<GameContext>();
    context->PartFire = GameData::PartFire().value_or('O');
    context->PartValue = GameData::PartValue();
    context->EngagedPlayer = GameData::EngagedPlayer() ? *GameData::EngagedPlayer() - 1 : -1;
    // The first seat of the deal, which the bidding engine's estimate of singing power reads.
    context->PartFirstPlayer = GameData::PartFirstPlayer() ? *GameData::PartFirstPlayer() - 1 : 0;
    // The local human's team, not the deciding bot's (the remainder keeps the sign: -1 before seating).
    context->MyTeam = (MyLogicalPlayerId() - 1) % 2;
    context->GamePhase = GameData::GamePhase().value_or(kelvo_game_logic::GamePhases::CardPlay);
    context->PlayerEngagement = CopyOfBids();

    // The decks go back to the deck pool when the last holder lets the copy go.
    std::shared_ptr<GameState> state(new GameState(context), [](GameState* copy) {
        copy->Dispose();
        delete copy;
    });
    state->CurrentPlayer = GameData::CurrentPlayer() ? *GameData::CurrentPlayer() - 1 : 0;
    state->HasSungThisTurn = GameData::HasSungThisTurn();
    state->TotalSungPoints = GameData::TotalSungPoints();
    state->SetAlreadySung(GameData::AlreadySung());
    state->SetPlayerEngagement(CopyOfBids());

    if (const auto& decks = GameData::PlayerDecks()) {
        for (std::size_t seat = 0; seat < 4 && seat < decks->size(); ++seat) {
            for (const kelvo_game_logic::Card& card : (*decks)[seat]) state->PlayerDecks[seat]->AddCard(BotCard(card));
        }
    }
    const kelvo_game_logic::Deck& trick = GameData::PlayedDeck();
    for (const kelvo_game_logic::Card& card : trick) state->PlayedCards->AddCard(BotCard(card));

    if (const auto& score = GameData::PartScore(); score && score->size() >= 2) {
        state->PartScore[0] = (*score)[0];
        state->PartScore[1] = (*score)[1];
    }

    const int inTrick = static_cast<int>(trick.Count());
    state->TrickStartPlayer = (((state->CurrentPlayer - inTrick) % 4) + 4) % 4;
    // Without points on either side nobody can be told apart as the last trick's winner.
    if (state->PartScore[0] > 0 || state->PartScore[1] > 0) {
        state->LastTrickWinner = inTrick > 0 ? state->TrickStartPlayer : state->CurrentPlayer;
    }
    return state;
}

}  // namespace kelvo_ai
