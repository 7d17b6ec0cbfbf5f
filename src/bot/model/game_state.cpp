// The bots' rules of one deal, and the pooled copy-on-write copies.
#include "bot/model/game_state.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <mutex>

#include "bot/model/card_visualizer.h"
#include "bot/model/performance_profiler.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/core/standard_output.h"

namespace mcts_kelvo_core {

using kelvo::platform::Format;

namespace {

// The pools and the singing generator of the process.
struct GameStateProcessState {
    // Each lock guards the pool declared after it. The code here takes them one after the other
    // and never nested, which rules out a deadlock between the two; keep it so.
    std::mutex deckPoolLock;
    std::vector<DeckPtr> deckPool;
    std::mutex statePoolLock;
    std::vector<std::unique_ptr<GameState>> statePool;
    // Optional so that ResetProcessState can build a new generator in place with a fresh seed.
    std::optional<kelvo::platform::ConcurrentRandom> rng;

    GameStateProcessState() {
        deckPool.reserve(1000);
        statePool.reserve(GameState::STATE_POOL_MAX);
        rng.emplace(kelvo::platform::RandomSeeds::Next());
    }
};

// Never destroyed, so a state released during static destruction still finds its pools.
GameStateProcessState& Process() {
    // A function-local static is initialised once even when several threads arrive together. The
    // firstUse object lives through the whole construction, which draws a seed.
    static GameStateProcessState* state = [] {
        const kelvo::platform::RandomSeeds::FirstUse firstUse;
        return new GameStateProcessState();
    }();
    return *state;
}

using kelvo::platform::ProcessState;
// Constructed during static initialisation, it registers the callback through which the
// process-wide reset reaches the pools and the generator here.
const ProcessState::Registrar registrar("GameState", ProcessState::Layer::BotModel,
                                        [] { GameState::ResetProcessState(); });

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// As a deleter it recycles the state: letting go of a PooledGameState leads to ReleaseToPool
// instead of a plain delete.
void GameStatePoolReturn::operator()(GameState* state) const noexcept { GameState::ReleaseToPool(state); }

GameState::GameState(std::shared_ptr<GameContext> context) : GameState(std::move(context), false) {}

GameState::GameState(std::shared_ptr<GameContext> context, bool skipDeckInitialization) : Context(std::move(context)) {
    // The decks stay null and are marked as borrowed, so CopyFrom can fill them without first
    // taking five decks from the pool. A write before that still works, because the Ensure methods
    // turn a null borrowed deck into an empty one of the state's own.
    if (skipDeckInitialization) {
        _playerDecksShared = {true, true, true, true};
        _playedCardsShared = true;
        return;
    }
    for (auto& hand : PlayerDecks) hand = GetPooledDeck();
    PlayedCards = GetPooledDeck();
}

GameState::GameState() : GameState(std::make_shared<GameContext>()) {}

void GameState::SetPlayerEngagement(std::optional<std::vector<std::string>> bids) {
    // Absent bids become four empty strings. The context is shared, so the new bids also show in
    // the states cloned from this one.
    Context->PlayerEngagement = bids ? std::move(*bids) : std::vector<std::string>{"", "", "", ""};
}

std::vector<char> GameState::AlreadySung() const {
    std::vector<char> suits;
    for (char suit : Card::PossibleColors) {
        if (HasSungSuit(suit)) suits.push_back(suit);
    }
    return suits;
}

void GameState::SetAlreadySung(const std::optional<std::vector<char>>& suits) {
    // The old flags are cleared before the null test, so null means that no suit has been sung.
    SungSuitFlags = 0;
    if (!suits) return;
    for (char suit : *suits) MarkSungSuit(suit);
}

// One bit per suit lets a byte hold the whole set: O and E together are 1 | 4 = 5. An unknown
// letter gives 0 and so sets no bit.
uint8_t GameState::SuitFlag(char suit) {
    switch (suit) {
        case 'O': return 1;
        case 'C': return 2;
        case 'E': return 4;
        case 'B': return 8;
        default: return 0;
    }
}

// ---- Rules ----

int GameState::CompareCards(const Card& card1, const Card& card2, char trumpSuit, char leadSuit) {
    const bool trump1 = card1.CardColor() == trumpSuit;
    const bool trump2 = card2.CardColor() == trumpSuit;
    if (trump1 && !trump2) return 1;
    if (trump2 && !trump1) return -1;
    // Here both cards are trumps or neither is, so different suits mean that neither is. The lead
    // suit then wins, and two cards of other suits give 0, which the callers' test for > 0 treats
    // as not winning.
    if (card1.CardColor() != card2.CardColor()) {
        if (card1.CardColor() == leadSuit) return 1;
        if (card2.CardColor() == leadSuit) return -1;
        return 0;
    }
    // Within a suit the points decide first and the card value only breaks a tie between cards
    // worth the same. The result is 0 only when both are equal.
    const int byPoints = Sign(card1.GetPoints() - card2.GetPoints());
    if (byPoints != 0) return byPoints;
    return Sign(card1.CardValue() - card2.CardValue());
}

const Deck& GameState::GetPossibleMoves(const Deck& playerDeck, const std::vector<Card>& playedCards, char trumpSuit,
                                        Deck& resultBuffer) {
    [[maybe_unused]] const NullScope& scope = PerformanceProfiler::Instance.BeginScope("GameState.GetPossibleMoves");
    // With no card to answer, or a finished trick still on the table, the whole hand is legal. The
    // hand itself is returned without copying, so the result may be either argument: it is valid
    // only while both live and must not be read while the hand is being changed.
    if (playedCards.empty() || playedCards.size() == 4) return playerDeck;

    resultBuffer.Clear();
    const std::vector<Card>& hand = playerDeck.GetCards();
    // A single card is legal whatever lies on the trick, so the search for the winning card can be
    // skipped.
    if (hand.size() == 1) {
        resultBuffer.AddCard(hand[0]);
        return resultBuffer;
    }

    const char leadSuit = playedCards[0].CardColor();
    // Walks the trick with a running winner. Only a strictly better card replaces it, and the
    // pointer refers to the caller's list, so nothing is copied.
    const Card* winning = &playedCards[0];
    for (std::size_t i = 1; i < playedCards.size(); ++i) {
        if (CompareCards(playedCards[i], *winning, trumpSuit, leadSuit) > 0) winning = &playedCards[i];
    }

    // Follow suit, overtaking the winning card when it is of the lead suit and can be beaten; else trump,
    // overtaking a winning trump when possible; else anything. A partner's winning card is no exception.
    const auto addFiltered = [&](char suit, bool mustBeat) {
        // Going through the hand from front to back keeps the moves in hand order, which
        // CompactDeal::LegalMoves must reproduce.
        for (const Card& card : hand) {
            if (card.CardColor() != suit) continue;
            if (mustBeat && CompareCards(card, *winning, trumpSuit, leadSuit) <= 0) continue;
            resultBuffer.AddCard(card);
        }
    };
    const auto holds = [&](char suit) {
        return std::any_of(hand.begin(), hand.end(), [suit](const Card& c) { return c.CardColor() == suit; });
    };

    if (holds(leadSuit)) {
        // Once a trump has taken a plain lead, no card of the lead suit can win, so there is no
        // duty to beat and all of them are legal. When the lead suit is winning but cannot be
        // beaten, the first pass leaves the buffer empty and the second can fill it without
        // clearing.
        if (winning->CardColor() == leadSuit) {
            addFiltered(leadSuit, true);
            if (resultBuffer.Count() > 0) return resultBuffer;
        }
        addFiltered(leadSuit, false);
        return resultBuffer;
    }
    if (holds(trumpSuit)) {
        // Reached only without a card of the lead suit. If a plain card is winning, any trump
        // beats it, so no filter is needed; if a trump is winning, the higher ones are forced when
        // there are any.
        if (winning->CardColor() == trumpSuit) {
            addFiltered(trumpSuit, true);
            if (resultBuffer.Count() > 0) return resultBuffer;
        }
        addFiltered(trumpSuit, false);
        return resultBuffer;
    }
    resultBuffer.AddCards(hand);
    return resultBuffer;
}

Deck GameState::GetPossibleMoves(const Deck& playerDeck, const std::vector<Card>& playedCards, char trumpSuit) {
    Deck buffer;
    const Deck& moves = GetPossibleMoves(playerDeck, playedCards, trumpSuit, buffer);
    // The address tells whether the moves are in the local buffer or are the caller's own hand.
    // Both ways return a separate deck, so the result stays valid when the hand changes.
    return &moves == &buffer ? buffer : moves.Clone();
}

void GameState::ApplyMove(const Card& playedCard) {
    [[maybe_unused]] const NullScope& scope = PerformanceProfiler::Instance.BeginScope("GameState.ApplyMove");
    // Both calls must come before the first write. Without them a borrowed hand or trick would
    // also change in the state it was borrowed from. The caller is expected to pass a legal move,
    // since none of these steps checks it.
    EnsurePlayerDeckNotShared(CurrentPlayer);
    EnsurePlayedCardsNotShared();
    HandOf(CurrentPlayer).RemoveCard(playedCard);
    PlayedCards->AddCard(playedCard);
    // The context is shared, so clones write to this same record, and GetPlayerWhoPlayedCard reads
    // it.
    Context->RootCardOwner.Set(playedCard, CurrentPlayer);
    // The leader is noted with the first card, because ResolveTrick counts the winner's seat from
    // it.
    if (PlayedCards->Count() == 1) TrickStartPlayer = CurrentPlayer;
    // This runs after the card has left the hand, so on the last trick ResolveTrick finds all
    // hands empty and adds the bonus of 10. The four cards stay on the trick afterwards.
    if (PlayedCards->Count() == 4) UpdateScores();
}

void GameState::AdvanceCurrentPlayer() {
    // Needs the full trick still in place: after ApplyMove plays the fourth card, the turn goes to
    // the winner. If the trick were emptied first, the turn would simply pass to the next seat.
    if (PlayedCards && PlayedCards->Count() == 4) {
        if (LastTrickWinner) CurrentPlayer = *LastTrickWinner;
        return;
    }
    CurrentPlayer = (CurrentPlayer + 1) % 4;
}

void GameState::UpdateScores() {
    if (PlayedCards && PlayedCards->Count() == 4) LastTrickWinner = ResolveTrick();
}

// Expects a trick with at least one card, since GetCardAt(0) throws on an empty one; UpdateScores
// calls it only with four.
int GameState::ResolveTrick() {
    const Deck& trick = *PlayedCards;
    const char leadSuit = trick.GetCardAt(0).CardColor();
    int winningPosition = 0;
    const Card* winning = &trick.GetCardAt(0);
    int points = 0;
    for (const Card& card : trick) points += card.GetPoints();
    for (int position = 1; position < std::min(4, trick.Count()); ++position) {
        const Card& card = trick.GetCardAt(position);
        if (CompareCards(card, *winning, PartFire(), leadSuit) > 0) {
            winning = &card;
            winningPosition = position;
        }
    }
    // Turns a place in the trick into a seat. With seat 2 leading and the card at position 3
    // winning, (3 + 2) % 4 = 1, so team 1 takes the points.
    const int winner = (winningPosition + TrickStartPlayer) % 4;
    TeamScore(winner % 2) += points;
    if (IsGameOver()) TeamScore(winner % 2) += 10;  // the last trick
    return winner;
}

bool GameState::IsGameOver() const {
    [[maybe_unused]] const NullScope& scope = PerformanceProfiler::Instance.BeginScope("GameState.IsGameOver");
    // A missing hand counts as empty, so a state without any hands is over.
    return std::all_of(PlayerDecks.begin(), PlayerDecks.end(), [](const DeckPtr& d) { return !d || d->Count() == 0; });
}

int GameState::GetWinningTeam() const {
    [[maybe_unused]] const NullScope& scope = PerformanceProfiler::Instance.BeginScope("GameState.GetWinningTeam");
    // In this phase the contract plays no part: the higher score wins, and a tie goes to team 1.
    if (Context->GamePhase == 2) return PartScore[1] >= PartScore[0] ? 1 : 0;
    // This must precede the lookup below: -1 % 2 is -1, and as an index it would make at() throw.
    // The answer 2 stands for neither team.
    if (EngagedPlayer() == -1) return 2;
    const int engagedTeam = EngagedTeam();
    const int engagedScore = PartScore.at(static_cast<std::size_t>(engagedTeam));
    // Reaching the contract exactly is enough: with a contract of 100, a score of 100 wins and 99
    // gives the deal to the other team. A missing contract counts as 0.
    return engagedScore >= PartValue().value_or(0) ? engagedTeam : 1 - engagedTeam;
}

int GameState::GetPlayerWhoPlayedCard(int cardIndex) const {
    const int trickSize = PlayedCards ? PlayedCards->Count() : 0;
    if (cardIndex < 0 || cardIndex >= trickSize) {
        throw kelvo::platform::ArgumentOutOfRangeException(
            "cardIndex", "Specified argument was out of the range of valid values. (Parameter 'cardIndex')");
    }
    // The first card with a recorded owner fixes the seats of all the others, as seats play in
    // turn. If card 2 belongs to seat 1 and card 0 is asked for, 1 + 0 - 2 = -1; the remainder is
    // still -1, and adding 4 before the second remainder gives seat 3. With no recorded owner, the
    // trick's leader serves as the base.
    for (int k = 0; k < trickSize; ++k) {
        if (const std::optional<int> seat = Context->RootCardOwner.TryGet(PlayedCards->GetCardAt(k))) {
            return (((*seat + cardIndex - k) % 4) + 4) % 4;
        }
    }
    return (cardIndex + TrickStartPlayer) % 4;
}

// ---- Singing ----

int GameState::GetMaxSingingPoints(int partValue) {
    if (partValue >= 110) return 80;
    if (partValue >= 100) return 40;
    if (partValue >= 90) return 20;
    return 0;
}

bool GameState::IsSingingWindowForEngagingTeam() const {
    const int engagedTeam = EngagedTeam();
    // A negative team has to be ruled out before the parity tests, which compare seats with 0 or
    // 1.
    if (!LastTrickWinner || engagedTeam < 0) return false;
    // Parity stands for the team, so the winner's partner qualifies as well, provided that seat is
    // to play. CompactDeal::SingingWindowOpen holds the same conditions and must change along with
    // these.
    if (*LastTrickWinner % 2 != engagedTeam || CurrentPlayer % 2 != engagedTeam) return false;
    if (HasSungThisTurn || !PartValue()) return false;
    return TotalSungPoints < GetMaxSingingPoints(*PartValue());
}

std::vector<std::pair<char, int>> GameState::GetSingingOptionsForEngagingTeam() const {
    std::vector<std::pair<char, int>> options;
    if (EngagedTeam() < 0 || !PartValue()) return options;
    // An option is offered only if its full value fits under the cap. With a contract of 100 and
    // 20 already sung, 40 - 20 = 20 remains: a plain pair is offered, the trump pair worth 40 is
    // not.
    const int remaining = std::max(0, GetMaxSingingPoints(*PartValue()) - TotalSungPoints);
    if (remaining < 20) return options;
    const Deck& hand = HandOf(CurrentPlayer);
    for (char suit : Card::PossibleColors) {
        if (HasSungSuit(suit)) continue;
        if (!hand.Contains(Card(11, suit)) || !hand.Contains(Card(12, suit))) continue;
        const int points = suit == PartFire() ? 40 : 20;
        if (points <= remaining) options.emplace_back(suit, points);
    }
    return options;
}

std::pair<int, std::optional<char>> GameState::ApplySingingIfAvailable() { return ApplySingingIfAvailable(SingingRandom()); }

std::pair<int, std::optional<char>> GameState::ApplySingingIfAvailable(kelvo::platform::IRandom& random) {
    // Neither early return draws a number, while a single option still does. CompactDeal follows
    // the same count, so a draw added or left out here would put the two out of step for the rest
    // of a playout.
    if (!IsSingingWindowForEngagingTeam()) return {0, std::nullopt};
    const std::vector<std::pair<char, int>> options = GetSingingOptionsForEngagingTeam();
    if (options.empty()) return {0, std::nullopt};
    const auto& [suit, points] = options[static_cast<std::size_t>(random.Next(static_cast<int>(options.size())))];
    // The points enter the team's score at once and the total that is held against the cap. The
    // flag set below closes the window, so a second call in the same turn returns 0.
    TeamScore(CurrentPlayer % 2) += points;
    TotalSungPoints += points;
    MarkSungSuit(suit);
    HasSungThisTurn = true;
    return {points, suit};
}

// Checks the suit, the turn, the cap and the current player's own pair. Who won the last trick is
// not considered here; IsSingingWindowForEngagingTeam does that.
bool GameState::CanSing(char suit) const {
    if (HasSungSuit(suit) || HasSungThisTurn || !PartValue()) return false;
    if (TotalSungPoints >= GetMaxSingingPoints(*PartValue())) return false;
    const Deck& hand = HandOf(CurrentPlayer);
    return hand.Contains(Card(11, suit)) && hand.Contains(Card(12, suit));
}

int GameState::ValidateSingingPoints(int baseScore, int sungPoints) {
    if (sungPoints < 1) return 0;
    // The more was sung, the higher the total needed to keep it. With 20 sung, a base of 75 gives
    // 95, which meets 90 and keeps the 20; a base of 69 gives 89 and returns 0. From 40 the total
    // must reach 100, from 60 it must reach 110.
    const int needed = sungPoints < 40 ? 90 : (sungPoints < 60 ? 100 : 110);
    return baseScore + sungPoints >= needed ? sungPoints : 0;
}

// An upper bound taken from the current player's hand alone; the partner's pairs are not counted.
int GameState::GetMaxRemainingSingingPotentialForEngagedTeam() const {
    if (EngagedTeam() < 0 || !PartValue()) return 0;
    const int remaining = std::max(0, GetMaxSingingPoints(*PartValue()) - TotalSungPoints);
    if (remaining == 0) return 0;
    const Deck& hand = HandOf(CurrentPlayer);
    int pairs = 0;
    bool trumpPair = false;
    for (char suit : Card::PossibleColors) {
        if (HasSungSuit(suit) || !hand.Contains(Card(11, suit)) || !hand.Contains(Card(12, suit))) continue;
        if (suit == PartFire()) {
            trumpPair = true;
        } else {
            ++pairs;
        }
    }
    // Integer division gives the number of plain pairs that fit under the cap. With 80 remaining,
    // a trump pair and one plain pair, the first line gives 20 and the second 40 + 20 * min(2, 1)
    // = 60. With only 20 remaining the trump pair does not fit, and the plain pairs alone decide.
    int best = 20 * std::min(remaining / 20, pairs);
    if (trumpPair && remaining >= 40) best = std::max(best, 40 + 20 * std::min((remaining - 40) / 20, pairs));
    return best;
}

// Only the record of the singing is cleared; points already added to PartScore stay there.
void GameState::ResetSingingData() {
    SungSuitFlags = 0;
    HasSungThisTurn = false;
    TotalSungPoints = 0;
}

// ---- Text forms ----

std::string GameState::ToString() const {
    std::string sizes;
    for (std::size_t i = 0; i < PlayerDecks.size(); ++i) {
        if (i > 0) sizes += ',';
        // A missing hand is shown as 0 cards.
        sizes += std::to_string(PlayerDecks[i] ? PlayerDecks[i]->Count() : 0);
    }
    return Format("Player:{0} Trump:{1} Scores:[{2},{3}] ", CurrentPlayer, CardVisualizer::GetTrumpSymbol(PartFire()),
                  PartScore[0], PartScore[1]) +
           Format("Hands:[{0}] Played:{1} ", sizes, PlayedCards ? PlayedCards->Count() : 0) +
           Format("Sung:{0}", TotalSungPoints);
}

namespace {
int GetSuitPriority(char suit) {
    switch (suit) {
        case 'O': return 1;
        case 'C': return 2;
        case 'E': return 3;
        case 'B': return 4;
        default: return 5;
    }
}
// Ranks for display: 1 and 3 move above 12, so a sorted hand begins each suit with them.
int GetCardValue(int value) { return value == 1 ? 14 : (value == 3 ? 13 : value); }
// The range test comes before the lookup, so a value outside 1 to 12 counts as 0 points instead of
// being used as an index.
int GetCardPoints(int value) { return value >= 1 && value <= 12 ? Card::PointsLookup[static_cast<std::size_t>(value)] : 0; }

std::string HandText(const Deck* hand) {
    if (!hand || hand->Count() == 0) return "(empty)";
    // Sorts a copy. Sorting the hand itself would change the order in which its legal moves are
    // listed.
    std::vector<Card> cards = hand->GetCards();
    std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) {
        if (GetSuitPriority(a.CardColor()) != GetSuitPriority(b.CardColor()))
            return GetSuitPriority(a.CardColor()) < GetSuitPriority(b.CardColor());
        return GetCardValue(a.CardValue()) > GetCardValue(b.CardValue());
    });
    std::string text;
    int points = 0;
    for (const Card& card : cards) {
        if (!text.empty()) text += ' ';
        text += CardVisualizer::GetCompactCard(card);
        points += GetCardPoints(card.CardValue());
    }
    return text + Format(" ({0}p)", points);
}
}  // namespace

void GameState::PrintGameStateDetails(const GameState& gameState, bool verbose) {
    const std::string rule(60, '=');
    std::string text = rule + "\nGAME STATE DETAILS (ROOT)\n" + rule + "\n";
    const std::string contract = gameState.PartValue() ? std::to_string(*gameState.PartValue()) : std::string("none");
    if (verbose) {
        text += Format("Current player: P{0}  Trick leader: P{1}  Engaged: P{2}  Contract: {3}  Trump: {4}\n",
                       gameState.CurrentPlayer, gameState.TrickStartPlayer, gameState.EngagedPlayer(), contract,
                       CardVisualizer::GetTrumpSymbol(gameState.PartFire()));
        for (std::size_t seat = 0; seat < gameState.PlayerEngagement().size(); ++seat) {
            text += Format("Bid P{0}: {1}\n", seat, gameState.PlayerEngagement()[seat]);
        }
        text += Format("Scores: Team0={0} Team1={1}\n", gameState.PartScore[0], gameState.PartScore[1]);
        for (std::size_t seat = 0; seat < gameState.PlayerDecks.size(); ++seat) {
            text += Format("Hand P{0}: {1}\n", seat, HandText(gameState.PlayerDecks[seat].get()));
        }
        text += "Trick: " + (gameState.PlayedCards ? gameState.PlayedCards->ToString() : std::string("Empty")) + "\n";
        // The mask keeps the index within the four hands whatever CurrentPlayer holds, so 5 reads
        // hand 1. Without that hand or a trick, the line of legal moves is left out.
        if (gameState.PlayerDecks[static_cast<std::size_t>(gameState.CurrentPlayer & 3)] && gameState.PlayedCards) {
            const Deck moves = GetPossibleMoves(*gameState.PlayerDecks[static_cast<std::size_t>(gameState.CurrentPlayer & 3)],
                                                gameState.PlayedCards->GetCards(), gameState.PartFire());
            text += "Legal moves: " + moves.ToString() + "\n";
        }
    } else {
        text += Format("Trump: {0}  Contract: {1}\n", CardVisualizer::GetTrumpSymbol(gameState.PartFire()), contract);
        text += Format("Current: P{0}  Leader: P{1}\n", gameState.CurrentPlayer, gameState.TrickStartPlayer);
        text += Format("Scores: [{0},{1}]\n", gameState.PartScore[0], gameState.PartScore[1]);
        std::string sizes;
        for (const DeckPtr& hand : gameState.PlayerDecks) {
            if (!sizes.empty()) sizes += ',';
            sizes += std::to_string(hand ? hand->Count() : 0);
        }
        text += "Hand sizes: [" + sizes + "]\n";
    }
    text += rule + "\n";
    // The text is collected first and written with a single call.
    kelvo::platform::StandardOutput::Write(text);
}

// ---- Copies and pools ----

PooledGameState GameState::Clone() const {
    [[maybe_unused]] const NullScope& scope = PerformanceProfiler::Instance.BeginScope("GameState.Clone");
    // Takes a recycled state when there is one. The copy then borrows this state's decks, so
    // cloning costs a few pointer copies instead of copying every hand.
    PooledGameState copy = RentForClone(Context);
    copy->CopyFrom(*this);
    return copy;
}

void GameState::CopyFrom(const GameState& source) {
    Context = source.Context;
    PartScore = source.PartScore;
    LastTrickWinner = source.LastTrickWinner;
    TrickStartPlayer = source.TrickStartPlayer;
    SungSuitFlags = source.SungSuitFlags;
    HasSungThisTurn = source.HasSungThisTurn;
    TotalSungPoints = source.TotalSungPoints;
    CurrentPlayer = source.CurrentPlayer;
    for (std::size_t seat = 0; seat < PlayerDecks.size(); ++seat) {
        PlayerDecks[seat] = source.PlayerDecks[seat];
        // The flag marks the deck as borrowed, so the copy's first write to this hand goes through
        // EnsurePlayerDeckNotShared and gets its own deck.
        _playerDecksShared[seat] = true;
    }
    if (source.PlayedCards && source.PlayedCards->Count() == 4) {
        // A finished trick is not carried over: the copy starts the next one.
        PlayedCards = GetPooledDeck();
        _playedCardsShared = false;
        // A new trick allows singing again, while LastTrickWinner is kept because the singing
        // window depends on it. Since the copy's trick is empty, AdvanceCurrentPlayer on the copy
        // would pass the turn to the next seat, not to the winner; that step belongs before the
        // copy.
        HasSungThisTurn = false;
    } else if (source.PlayedCards) {
        PlayedCards = source.PlayedCards;
        _playedCardsShared = true;
    } else {
        PlayedCards = GetPooledDeck();
        _playedCardsShared = false;
    }
}

PooledGameState GameState::RentForClone(std::shared_ptr<GameContext> context) {
    std::unique_ptr<GameState> taken;
    {
        GameStateProcessState& process = Process();
        std::lock_guard lock(process.statePoolLock);
        if (!process.statePool.empty()) {
            taken = std::move(process.statePool.back());
            process.statePool.pop_back();
        }
    }
    // The allocation happens after the lock is released. A new state made this way matches a
    // recycled one: null decks, all marked as borrowed.
    if (!taken) return PooledGameState(new GameState(std::move(context), true));
    // Must be cleared before the state is handed out, or its next return would be taken for a
    // second one and ignored.
    taken->inPool_ = false;
    taken->Context = std::move(context);
    return PooledGameState(taken.release());
}

void GameState::ReleaseToPool(GameState* state) noexcept {
    if (state == nullptr) return;
    if (state->inPool_) {
        // Pushing it again would hand one state to two users.
        assert(!"GameState returned to the pool twice");
        kelvo::platform::Log::Error("[GameState] A state was returned to the pool twice; the second return is ignored.");
        return;
    }
    // Comes first, while the flags still tell owned decks from borrowed ones; the lines below
    // overwrite them.
    state->Dispose();
    state->PlayedCards.reset();
    state->_playedCardsShared = true;
    state->LastTrickWinner.reset();
    for (std::size_t seat = 0; seat < state->PlayerDecks.size(); ++seat) {
        // Drops the borrowed hands too. A pooled state that kept them would hold their use count
        // above one and stop their owner from recycling them.
        state->PlayerDecks[seat].reset();
        state->_playerDecksShared[seat] = true;
    }
    state->PartScore = {0, 0};
    // Releases the deal's context, so an idle state in the pool does not keep it alive.
    state->Context.reset();
    state->SungSuitFlags = 0;
    state->HasSungThisTurn = false;
    state->TotalSungPoints = 0;
    state->TrickStartPlayer = 0;
    state->CurrentPlayer = 0;

    // Takes ownership before the pool is tried, so a state that finds no room is deleted when this
    // pointer goes out of scope.
    std::unique_ptr<GameState> owned(state);
    {
        GameStateProcessState& process = Process();
        std::lock_guard lock(process.statePoolLock);
        if (static_cast<int>(process.statePool.size()) < STATE_POOL_MAX) {
            owned->inPool_ = true;
            process.statePool.push_back(std::move(owned));
        }
    }
    // A full pool drops the state here, outside the lock.
}

void GameState::Dispose() {
    for (std::size_t seat = 0; seat < PlayerDecks.size(); ++seat) {
        // Only decks this state owns go back. Borrowed hands keep their pointers here, and
        // ReleaseToPool drops them afterwards. As every flag ends up as borrowed, a second call
        // returns nothing twice.
        if (!_playerDecksShared[seat] && PlayerDecks[seat]) {
            ReturnDeckToPool(std::move(PlayerDecks[seat]));
            PlayerDecks[seat].reset();
            _playerDecksShared[seat] = true;
        }
    }
    if (!_playedCardsShared && PlayedCards) ReturnDeckToPool(std::move(PlayedCards));
    PlayedCards.reset();
    _playedCardsShared = true;
}

// The copy-on-write step for one hand: the cards move to a private deck in the same order, so the
// legal moves keep theirs, and later calls return at once. A missing hand becomes an empty deck,
// and a seat out of range throws from at().
void GameState::EnsurePlayerDeckNotShared(int playerIndex) {
    const std::size_t seat = static_cast<std::size_t>(playerIndex);
    if (!_playerDecksShared.at(seat)) return;
    DeckPtr own = GetPooledDeck();
    if (PlayerDecks[seat]) own->AddCards(*PlayerDecks[seat]);
    PlayerDecks[seat] = std::move(own);
    _playerDecksShared[seat] = false;
}

void GameState::EnsurePlayedCardsNotShared() {
    // The same step for the trick, whose order matters because a card's position gives the seat
    // that played it.
    if (!_playedCardsShared) return;
    DeckPtr own = GetPooledDeck();
    if (PlayedCards) own->AddCards(*PlayedCards);
    PlayedCards = std::move(own);
    _playedCardsShared = false;
}

DeckPtr GameState::GetPooledDeck() {
    DeckPtr deck;
    {
        GameStateProcessState& process = Process();
        std::lock_guard lock(process.deckPoolLock);
        if (!process.deckPool.empty()) {
            deck = std::move(process.deckPool.back());
            process.deckPool.pop_back();
        }
    }
    // Both the allocation and the clearing are done outside the lock. Either way the caller
    // receives an empty deck.
    if (!deck) return std::make_shared<Deck>();
    deck->Clear();
    return deck;
}

// The caller has to move its pointer in. Passing a copy would leave the use count at two or more,
// and the deck would not be recycled.
void GameState::ReturnDeckToPool(DeckPtr deck) {
    // A deck that a copy still borrows stays with it; only the last holder may recycle it.
    if (!deck || deck.use_count() != 1) return;
    // Clearing a vector keeps its capacity, so a recycled deck can usually take new cards without
    // allocating. Beyond MAX_POOL_SIZE the deck is simply freed.
    deck->Clear();
    GameStateProcessState& process = Process();
    std::lock_guard lock(process.deckPoolLock);
    if (static_cast<int>(process.deckPool.size()) < MAX_POOL_SIZE) process.deckPool.push_back(std::move(deck));
}

void GameState::ReturnDecksToPool(std::vector<DeckPtr> decks) {
    // Null or still shared entries are passed over by ReturnDeckToPool.
    for (DeckPtr& deck : decks) ReturnDeckToPool(std::move(deck));
}

// ResetProcessState replaces this generator, so fetch it for each use and do not keep the
// reference across a reset.
kelvo::platform::IRandom& GameState::SingingRandom() { return *Process().rng; }

int GameState::DeckPoolCount() {
    GameStateProcessState& process = Process();
    std::lock_guard lock(process.deckPoolLock);
    // A snapshot: other threads may change the pool as soon as the lock is released.
    return static_cast<int>(process.deckPool.size());
}

int GameState::StatePoolCount() {
    GameStateProcessState& process = Process();
    std::lock_guard lock(process.statePoolLock);
    return static_cast<int>(process.statePool.size());
}

void GameState::ResetProcessState() {
    GameStateProcessState& process = Process();
    // The pools are swapped into these locals, so their contents are destroyed when the function
    // ends, after both locks are released. The swap leaves the pools without capacity, hence the
    // new reserve calls.
    std::vector<DeckPtr> decks;
    std::vector<std::unique_ptr<GameState>> states;
    {
        std::lock_guard lock(process.deckPoolLock);
        decks.swap(process.deckPool);
        process.deckPool.reserve(1000);
    }
    {
        std::lock_guard lock(process.statePoolLock);
        states.swap(process.statePool);
        process.statePool.reserve(STATE_POOL_MAX);
    }
    // No lock covers this replacement, so a reset belongs at a time when no other thread is
    // drawing from the generator.
    process.rng.emplace(kelvo::platform::RandomSeeds::Next());
}

}  // namespace mcts_kelvo_core
