// One deal as the bots' model holds it: four hands, the trick, scores and singing, with the bots' own rules
// for legal moves, tricks, singing and scoring. Copies are cheap: a copy borrows its source's hands and trick
// and copies one only when it changes it, and both states and decks are recycled through process-wide pools.
//
// Ownership: decks are shared between a state and its copies, and a deck goes back to the deck pool only
// when the state that owns it is the last holder, so returning a source before its copies, or letting a
// state go without returning it, never hands a deck in use to someone else. A copy comes as a
// PooledGameState handle that returns it to the state pool when it ends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/model/card.h"
#include "bot/model/deck.h"
#include "bot/model/game_context.h"
#include "platform/core/random.h"

namespace mcts_kelvo_core {

class GameState;

// Gives a state back to the state pool when its handle ends.
struct GameStatePoolReturn {
    void operator()(GameState* state) const noexcept;
};
using PooledGameState = std::unique_ptr<GameState, GameStatePoolReturn>;

class GameState {
public:
    static constexpr int MAX_POOL_SIZE = 5000;
    static constexpr int STATE_POOL_MAX = 4096;

    std::shared_ptr<GameContext> Context;
    // The four hands by seat; absent only in a state taken from the pool before CopyFrom fills it.
    std::array<DeckPtr, 4> PlayerDecks;
    // The current trick in play order.
    DeckPtr PlayedCards;
    std::optional<int> LastTrickWinner;
    int TrickStartPlayer = 0;
    int CurrentPlayer = 0;
    // Team 0 and team 1: card points, the last-trick bonus and sung points.
    std::array<int, 2> PartScore{0, 0};
    // 'O' 1, 'C' 2, 'E' 4, 'B' 8.
    uint8_t SungSuitFlags = 0;
    bool HasSungThisTurn = false;
    int TotalSungPoints = 0;

    // A deal before any card: four empty owned hands and an empty owned trick from the deck pool.
    explicit GameState(std::shared_ptr<GameContext> context);
    // With skipDeckInitialization, no decks at all (absent and flagged borrowed): how the pool makes states.
    GameState(std::shared_ptr<GameContext> context, bool skipDeckInitialization);
    GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // Pass-throughs to the context.
    char PartFire() const { return Context->PartFire; }
    void SetPartFire(char suit) { Context->PartFire = suit; }
    std::optional<int> PartValue() const { return Context->PartValue; }
    void SetPartValue(std::optional<int> value) { Context->PartValue = value; }
    int EngagedPlayer() const { return Context->EngagedPlayer; }
    void SetEngagedPlayer(int seat) { Context->EngagedPlayer = seat; }
    int EngagedTeam() const { return Context->EngagedTeam(); }
    int MyTeam() const { return Context->MyTeam; }
    void SetMyTeam(int team) { Context->MyTeam = team; }
    const std::vector<std::string>& PlayerEngagement() const { return Context->PlayerEngagement; }
    // No list stores four empty bids.
    void SetPlayerEngagement(std::optional<std::vector<std::string>> bids);
    // The sung suits in the order 'O', 'C', 'E', 'B'.
    std::vector<char> AlreadySung() const;
    void SetAlreadySung(const std::optional<std::vector<char>>& suits);
    const DeckPtr& PlayedDeck() const { return PlayedCards; }

    bool IsPlayerDeckShared(int seat) const { return _playerDecksShared.at(static_cast<std::size_t>(seat)); }
    bool IsPlayedCardsShared() const { return _playedCardsShared; }

    // Legal cards of a hand for a trick. An empty or four-card trick gives the hand itself; otherwise the
    // moves are written into the buffer (emptied first) in hand order.
    static const Deck& GetPossibleMoves(const Deck& playerDeck, const std::vector<Card>& playedCards, char trumpSuit,
                                        Deck& resultBuffer);
    // Without a buffer: a new deck.
    static Deck GetPossibleMoves(const Deck& playerDeck, const std::vector<Card>& playedCards, char trumpSuit);
    // Trick order: trump first, then the lead suit, then points and value within a suit.
    static int CompareCards(const Card& card1, const Card& card2, char trumpSuit, char leadSuit);

    // The mover plays a card: off the hand, onto the trick, recorded in RootCardOwner; resolves a fourth card.
    // Neither passes the turn nor clears the trick.
    void ApplyMove(const Card& playedCard);
    void AdvanceCurrentPlayer();
    void UpdateScores();
    int ResolveTrick();
    bool IsGameOver() const;
    int GetWinningTeam() const;
    int GetPlayerWhoPlayedCard(int cardIndex) const;

    bool IsSingingWindowForEngagingTeam() const;
    std::vector<std::pair<char, int>> GetSingingOptionsForEngagingTeam() const;
    // Sings a uniformly drawn open option when the window is open: (points, suit), else (0, none).
    // The first form draws from the process-wide singing generator.
    std::pair<int, std::optional<char>> ApplySingingIfAvailable();
    std::pair<int, std::optional<char>> ApplySingingIfAvailable(kelvo::platform::IRandom& random);
    static int GetMaxSingingPoints(int partValue);
    bool CanSing(char suit) const;
    static int ValidateSingingPoints(int baseScore, int sungPoints);
    int GetMaxRemainingSingingPotentialForEngagedTeam() const;
    void MarkSungSuit(char suit) { SungSuitFlags = static_cast<uint8_t>(SungSuitFlags | SuitFlag(suit)); }
    bool HasSungSuit(char suit) const { return (SungSuitFlags & SuitFlag(suit)) != 0; }
    static uint8_t SuitFlag(char suit);
    void ClearSungSuits() { SungSuitFlags = 0; }
    bool HasAnySungSuits() const { return SungSuitFlags != 0; }
    void ResetSingingData();

    std::string ToString() const;
    static void PrintGameStateDetails(const GameState& gameState, bool verbose);

    // A pooled copy that borrows the hands and the trick (a four-card trick is not carried over).
    PooledGameState Clone() const;
    void CopyFrom(const GameState& source);
    static PooledGameState RentForClone(std::shared_ptr<GameContext> context);
    // Releases what the state owns and keeps the state for reuse; nothing for none.
    static void ReturnToPool(PooledGameState state) { state.reset(); }
    // Gives the owned decks back to the deck pool; the state keeps none of them.
    void Dispose();
    void EnsurePlayerDeckNotShared(int playerIndex);
    void EnsurePlayedCardsNotShared();
    static DeckPtr GetPooledDeck();
    // Empties the deck and keeps it, unless someone else still holds it.
    static void ReturnDeckToPool(DeckPtr deck);
    static void ReturnDecksToPool(std::vector<DeckPtr> decks);

    // The process-wide generator of singing choices.
    static kelvo::platform::IRandom& SingingRandom();
    static int DeckPoolCount();
    static int StatePoolCount();
    // Empties both pools and reseeds the singing generator (from RandomSeeds). For test fixtures.
    static void ResetProcessState();

private:
    friend struct GameStatePoolReturn;
    static void ReleaseToPool(GameState* state) noexcept;

    Deck& HandOf(int seat) const { return *PlayerDecks.at(static_cast<std::size_t>(seat)); }
    int& TeamScore(int team) { return PartScore.at(static_cast<std::size_t>(team)); }

    std::array<bool, 4> _playerDecksShared{false, false, false, false};
    bool _playedCardsShared = false;
    bool inPool_ = false;
};

}  // namespace mcts_kelvo_core
