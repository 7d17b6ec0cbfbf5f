// Common fixture of the bot tests: the process afresh with seeded generators (pools, playouts, trace
// switches), a log capture, and helpers that build hands and deals from card names.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bot/model/card.h"
#include "bot/model/deck.h"
#include "bot/model/game_context.h"
#include "bot/model/game_state.h"
#include "bot/uct/mcts_rollout_simulator.h"
#include "bot/trace/mcts_trace_helper.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/core/random.h"

namespace kelvo_bot_tests {

using mcts_kelvo_core::Card;
using mcts_kelvo_core::Deck;
using mcts_kelvo_core::DeckPtr;
using mcts_kelvo_core::GameContext;
using mcts_kelvo_core::GameState;
using mcts_kelvo_core::PooledGameState;

class BotTest : public ::testing::Test {
protected:
    // The process afresh with its generators seeded, so the pools' and the playouts' draws repeat.
    void SetUp() override { kelvo::platform::ProcessState::ResetAll(12345); }

    kelvo::platform::LogCapture log;
};

// "1O 3O 7C" -> the cards in that order.
inline std::vector<Card> Cards(const std::string& names) {
    std::vector<Card> cards;
    std::istringstream in(names);
    std::string name;
    while (in >> name) cards.push_back(Card::FromString(name));
    return cards;
}

inline Deck DeckOf(const std::string& names) {
    Deck deck;
    deck.AddCards(Cards(names));
    return deck;
}

inline std::string Names(const Deck& deck) {
    std::string text;
    for (const Card& card : deck) text += (text.empty() ? "" : " ") + card.CardName();
    return text;
}

inline std::string Names(const std::vector<Card>& cards) {
    std::string text;
    for (const Card& card : cards) text += (text.empty() ? "" : " ") + card.CardName();
    return text;
}

struct DealSpec {
    std::vector<std::string> Hands{"", "", "", ""};
    std::string Trick;  // in play order
    char Trump = 'O';
    std::optional<int> Contract = 100;
    int Engaged = 0;
    int Current = 0;
    int TrickStart = 0;
    std::optional<int> LastWinner;
    std::array<int, 2> Scores{0, 0};
};

// A root state the way the bot front builds one: the constructor, then hands, trick, scores and facts.
inline std::unique_ptr<GameState> MakeState(const DealSpec& spec) {
    auto context = std::make_shared<GameContext>();
    context->PartFire = spec.Trump;
    context->PartValue = spec.Contract;
    context->EngagedPlayer = spec.Engaged;
    auto state = std::make_unique<GameState>(context);
    for (int seat = 0; seat < 4; ++seat) state->PlayerDecks[static_cast<std::size_t>(seat)]->AddCards(Cards(spec.Hands[static_cast<std::size_t>(seat)]));
    state->PlayedCards->AddCards(Cards(spec.Trick));
    state->CurrentPlayer = spec.Current;
    state->TrickStartPlayer = spec.TrickStart;
    state->LastTrickWinner = spec.LastWinner;
    state->PartScore = spec.Scores;
    return state;
}

// A full random deal of 40 cards: ten per seat in shuffled order, with a random trump, contract, engaged
// seat and seat to move.
inline std::unique_ptr<GameState> RandomDeal(uint64_t seed) {
    kelvo::platform::Random random(seed);
    std::vector<Card> cards = Deck::CreateNewDeck().GetCards();
    for (int i = static_cast<int>(cards.size()) - 1; i > 0; --i) std::swap(cards[static_cast<std::size_t>(i)], cards[static_cast<std::size_t>(random.Next(i + 1))]);
    DealSpec spec;
    for (int seat = 0; seat < 4; ++seat) {
        std::string hand;
        for (int i = 0; i < 10; ++i) hand += cards[static_cast<std::size_t>(seat * 10 + i)].CardName() + " ";
        spec.Hands[static_cast<std::size_t>(seat)] = hand;
    }
    spec.Trump = Card::PossibleColors[static_cast<std::size_t>(random.Next(4))];
    static const std::optional<int> contracts[] = {70, 85, 90, 100, 110, 150, 230, std::nullopt};
    spec.Contract = contracts[random.Next(8)];
    spec.Engaged = random.Next(-1, 4);
    spec.Current = random.Next(4);
    spec.TrickStart = spec.Current;
    return MakeState(spec);
}

// What a caller may watch while random moves are played: each sing by the seat that sang, and each card by
// its seat with the trick as it stands right after it (before a full trick is cleared).
struct RandomMoveObserver {
    std::function<void(int seat, char suit)> Sung;
    std::function<void(int seat, const Card& card, const GameState& state)> Played;
};

// Plays moves with the search's own move step so a test can start from the middle of a deal.
inline void PlayRandomMoves(GameState& state, int moves, kelvo::platform::IRandom& random,
                            const RandomMoveObserver& observer = {}) {
    for (int i = 0; i < moves && !state.IsGameOver(); ++i) {
        const auto sung = state.ApplySingingIfAvailable(random).second;
        if (sung.has_value() && observer.Sung) observer.Sung(state.CurrentPlayer, *sung);
        const Deck legal = GameState::GetPossibleMoves(*state.PlayerDecks[static_cast<std::size_t>(state.CurrentPlayer)],
                                                       state.PlayedCards->GetCards(), state.PartFire());
        if (legal.Count() == 0) return;
        const int mover = state.CurrentPlayer;
        const Card card = legal.GetCardAt(random.Next(legal.Count()));
        state.ApplyMove(card);
        if (observer.Played) observer.Played(mover, card, state);
        if (state.PlayedCards->Count() == 4) {
            state.PlayedCards->Clear();
            state.HasSungThisTurn = false;
            state.CurrentPlayer = *state.LastTrickWinner;
            state.TrickStartPlayer = *state.LastTrickWinner;
        } else {
            state.AdvanceCurrentPlayer();
        }
    }
}

// A source that answers scripted numbers and records every bound it was asked for.
class ScriptedRandom : public kelvo::platform::IRandom {
public:
    explicit ScriptedRandom(std::vector<int> answers = {}) : answers_(std::move(answers)) {}
    uint64_t NextUInt64() override { return 0; }
    int Next(int maxExclusive) override {
        bounds.push_back(maxExclusive);
        const int answer = next_ < answers_.size() ? answers_[next_++] : 0;
        return answer < maxExclusive ? answer : 0;
    }
    std::vector<int> bounds;

private:
    std::vector<int> answers_;
    std::size_t next_ = 0;
};

}  // namespace kelvo_bot_tests
