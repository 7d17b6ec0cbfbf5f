// Decision points reached by seeded legal play.
#include "support/played_position.h"

#include <vector>

#include "bot/model/game_context.h"
#include "game_model/game_data.h"
#include "platform/core/random.h"

namespace kelvo_bench {

namespace {

using mcts_kelvo_core::Card;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::GameState;

// Rebuilds a deck card by card in the game's own card type, keeping the order; the information set
// takes that type, while the search state keeps its own.
kelvo_game_logic::Deck ToGame(const Deck& deck) {
    kelvo_game_logic::Deck result;
    for (const Card& card : deck) result.AddCard(kelvo_game_logic::Card(card.CardValue(), card.CardColor()));
    return result;
}

}  // namespace

// One generator drives both the shuffle and the card choices, so changing how often it is drawn
// from changes the position a seed gives. The deal holds 40 cards, so moves must stay below 40 for
// the seat to move to still hold one.
std::unique_ptr<PlayedPosition> MakePlayedPosition(uint64_t seed, int moves) {
    auto position = std::make_unique<PlayedPosition>();
    kelvo::platform::Random random(seed);
    std::vector<Card> cards = Deck::CreateNewDeck().GetCards();
    // Fisher-Yates shuffle from the back: slot i swaps with a slot from 0 to i.
    for (int i = static_cast<int>(cards.size()) - 1; i > 0; --i) {
        std::swap(cards[static_cast<std::size_t>(i)], cards[static_cast<std::size_t>(random.Next(i + 1))]);
    }
    auto context = std::make_shared<mcts_kelvo_core::GameContext>();
    context->PartFire = 'C';
    context->PartValue = 100;
    context->EngagedPlayer = 1;
    position->State = std::make_unique<GameState>(context);
    GameState& state = *position->State;
    std::vector<kelvo_game_logic::Deck> hands;
    for (std::size_t seat = 0; seat < 4; ++seat) {
        // Seat 2, for example, takes shuffled cards 20 to 29.
        for (std::size_t i = 0; i < 10; ++i) state.PlayerDecks[seat]->AddCard(cards[seat * 10 + i]);
        hands.push_back(ToGame(*state.PlayerDecks[seat]));
    }
    kelvo_game_logic::GameData::PartFire() = 'C';
    // Seats count from 1 here and from 0 in the context, so this 2 is the context's EngagedPlayer
    // 1.
    kelvo_game_logic::GameData::EngagedPlayer() = 2;
    kelvo_game_logic::GameData::GamePhase() = 3;
    position->Info.Initialize(hands);
    position->Info.UpdateAfterBid(2, 1);
    position->Info.UpdateAfterFirstPass(3, 2);
    for (int i = 0; i < moves; ++i) {
        const Deck legal = GameState::GetPossibleMoves(*state.PlayerDecks[static_cast<std::size_t>(state.CurrentPlayer)],
                                                       state.PlayedCards->GetCards(), state.PartFire());
        const Card card = legal.GetCardAt(random.Next(legal.Count()));
        const int mover = state.CurrentPlayer;
        state.ApplyMove(card);
        // Reported before the table is cleared below, so a trick's fourth card arrives with all
        // four cards present.
        position->Info.UpdateAfterCardPlayed(mover + 1, kelvo_game_logic::Card(card.CardValue(), card.CardColor()),
                                             ToGame(*state.PlayedCards).GetCards(), 'C');
        // After 6 moves, one trick has been cleared and two cards lie on the table.
        if (state.PlayedCards->Count() == 4) {
            state.PlayedCards->Clear();
            state.CurrentPlayer = *state.LastTrickWinner;
            state.TrickStartPlayer = *state.LastTrickWinner;
        } else {
            state.AdvanceCurrentPlayer();
        }
    }
    position->Perspective = state.CurrentPlayer;
    return position;
}

}  // namespace kelvo_bench
