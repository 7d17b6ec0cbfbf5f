// Card play and tricks: whose turn it is, the legal cards, applying a card, the winner and the points of a
// trick, the pause after it and the collection of its cards, and the tracking of the current trick that the
// gameplay events read (rebuilt from a snapshot when a client takes over).
#include <algorithm>
#include <string>
#include <vector>

#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "match/match_rules.h"
#include "match/network_kelvo.h"
#include "match/trick_tracking.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/parse.h"
#include "platform/core/text.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;

namespace {

int Mod4(int value) { return ((value % 4) + 4) % 4; }

size_t TeamIndex(int seat) { return static_cast<size_t>(Mod4(seat - 1) % 2); }

Deck* HandOf(int seat) {
    auto& decks = GameData::PlayerDecks();
    if (!decks || seat < 1 || seat > static_cast<int>(decks->size())) return nullptr;
    return &(*decks)[static_cast<size_t>(seat - 1)];
}

const PlayerAssignment* RecordOfSeat(const std::optional<int>& seat) {
    if (!seat) return nullptr;
    for (const PlayerAssignment& record : GameData::PlayerAssignments()) {
        if (record.LogicalPlayerId == *seat) return &record;
    }
    return nullptr;
}

// The card order of play: a trump above any other card, the led suit (the trick's first card) above the
// other suits, then by rank. It does not depend on the phase, so the table may ask at any time.
bool RanksAbove(const Card& card, const Card& other, const Deck& trick) {
    return card.CompareWithContext(other, GameData::PartFire().value_or('\0'), &trick) > 0;
}

// Position of the trick's highest card; an equal card never displaces an earlier one.
size_t HighestIndex(const Deck& trick) {
    size_t best = 0;
    for (size_t i = 1; i < trick.Count(); ++i) {
        if (RanksAbove(trick[i], trick[best], trick)) best = i;
    }
    return best;
}

Deck CardsAbove(const Deck& cards, const Card& best, const Deck& trick) {
    Deck above;
    for (const Card& card : cards) {
        if (RanksAbove(card, best, trick)) above.AddCard(card);
    }
    return above;
}

int PointsOf(const std::vector<Card>& cards) {
    int points = 0;
    for (const Card& card : cards) points += Card::PointsOf(card.CardValue());
    return points;
}

std::vector<int>& PartScoreEntries() {
    auto& score = GameData::PartScore();
    if (!score) score = std::vector<int>{0, 0};
    if (score->size() < 2) score->resize(2, 0);
    return *score;
}

// The record of this device's human: the first human seat in a local game, online the local player's seat.
const PlayerAssignment* LocalHumanRecord(bool localMode, const kelvo::platform::IRoomsClient* rooms) {
    std::optional<kelvo::platform::RoomLocalPlayer> player;
    if (!localMode && rooms) player = rooms->LocalPlayer();
    for (const PlayerAssignment& record : GameData::PlayerAssignments()) {
        const bool mine = localMode ? !record.IsBot : player && record.ActorNumber == player->ActorNumber;
        if (mine) return &record;
    }
    return nullptr;
}

bool EveryHandEmpty() {
    const auto& decks = GameData::PlayerDecks();
    if (!decks) return true;
    return std::all_of(decks->begin(), decks->end(), [](const Deck& hand) { return hand.Count() == 0; });
}

}  // namespace

void NetworkKelvo::PlayCardsPhase() {
    Log(Format("Play cards. Player: {0}", GameData::CurrentPlayer()));
    if (!IsMasterPlayer()) return;
    if (!GameData::PartScore()) GameData::PartScore() = std::vector<int>{0, 0};

    // A seat without a record has nobody to wait for: the bot plays it, as it plays a human seat that
    // nobody holds online.
    const PlayerAssignment* record = RecordOfSeat(GameData::CurrentPlayer());
    if (!record || record->IsBot) {
        isWaitingForAction_ = true;
        BotPlayCard();
        return;
    }
    if (isLocalMode() || record->ActorNumber) {
        isWaitingForAction_ = true;
        return;
    }
    Log(Format("No ActorNumber for logical player {0}. Treating as bot.", record->LogicalPlayerId));
    isWaitingForAction_ = true;
    BotPlayCard();
}

Deck MatchRules::PossibleMoves() {
    const auto& current = GameData::CurrentPlayer();
    const Deck* hand = current ? HandOf(*current) : nullptr;
    if (!hand) return Deck();

    const Deck& trick = GameData::PlayedDeck();
    if (trick.Count() == 0) return *hand;

    const Card best = trick[HighestIndex(trick)];
    const char led = trick[0].CardColor();
    const Deck following = hand->GetCardsColor(led);
    if (following.Count() > 0) {
        // Once the trick has been trumped, any card of the led suit will do.
        if (best.CardColor() != led) return following;
        const Deck above = CardsAbove(following, best, trick);
        return above.Count() > 0 ? above : following;
    }

    const auto& fire = GameData::PartFire();
    const Deck trumps = fire ? hand->GetCardsColor(*fire) : Deck();
    if (trumps.Count() == 0) return *hand;
    // A seat void in the led suit trumps whoever is winning, and under-trumps when it cannot over-trump.
    const Deck above = CardsAbove(trumps, best, trick);
    return above.Count() > 0 ? above : trumps;
}

void NetworkKelvo::ProcessPlayerMove(const std::string& cardName, int seat) {
    if (!isRunning || !GameData::GamePhase()) {
        Log(Format("ProcessPlayerMove: Ignoring move '{0}' for player {1} - game not running or disposed", cardName, seat));
        return;
    }
    if (GameData::GamePhase() != GamePhases::CardPlay || GameData::CurrentPlayer() != seat) return;

    Deck* hand = HandOf(seat);
    std::optional<Card> card;
    if (hand) {
        for (const Card& held : *hand) {
            if (held.CardName() == cardName) {
                card = held;
                break;
            }
        }
    }
    if (card) {
        const Deck legal = PossibleMoves();
        if (std::none_of(legal.begin(), legal.end(), [&card](const Card& c) { return c.Equals(*card); })) card.reset();
    }
    if (!card) {
        Log(Format("Invalid move by player {0} with card '{1}'", seat, kelvo::platform::CapForLog(cardName)));
        return;
    }

    if (Trick().currentTrickCards.empty()) {
        Trick().currentTrickLeader = seat;
        Trick().currentTrickLeadingSuit = card->CardColor();
    }
    hand->RemoveCard(*card);
    GameData::PlayedDeck().AddCard(*card);
    BotFront().UpdatePossibleCards(seat, *card, GameData::PlayedDeck().GetCards());

    const bool trickComplete = GameData::PlayedDeck().Count() >= 4;
    if (trickComplete) GameData::GamePhase() = GamePhases::EndOfTrick;
    isWaitingForAction_ = false;

    const bool master = IsMasterPlayer();
    if (master) EnqueueCardPlayedEvent(seat, card->CardName(), static_cast<int>(hand->Count()));
    if (!trickComplete) SetCurrentPlayer(Mod4(*GameData::CurrentPlayer()) + 1, "TrickLeadAdvance");
    if (master) DispatchStateEvents("ProcessPlayerMove");
    // After the fourth card the resolution of the trick publishes the state.
    if (!trickComplete) PublishStateChange("ProcessPlayerMove");
}

std::pair<int, Card> NetworkKelvo::DetermineTrickWinner(const std::vector<Card>& cards) const {
    if (cards.empty()) throw kelvo::platform::InvalidOperationException("Cannot determine winner with no cards played.");
    int winner = Trick().currentTrickLeader;
    Card best = cards[0];
    for (size_t i = 1; i < cards.size(); ++i) {
        if (CardBeats(cards[i], best)) {
            best = cards[i];
            winner = Mod4(Trick().currentTrickLeader + static_cast<int>(i) - 1) + 1;
        }
    }
    return {winner, best};
}

bool NetworkKelvo::CardBeats(const Card& challenger, const Card& incumbent) const {
    const char led = Trick().currentTrickLeadingSuit.value_or(incumbent.CardColor());
    const auto& fire = GameData::PartFire();
    if (fire) {
        const bool challengerTrump = challenger.CardColor() == *fire;
        const bool incumbentTrump = incumbent.CardColor() == *fire;
        if (challengerTrump && !incumbentTrump) return true;
        if (!challengerTrump && incumbentTrump) return false;
    }
    const bool challengerLed = challenger.CardColor() == led;
    const bool incumbentLed = incumbent.CardColor() == led;
    if (challengerLed && !incumbentLed) return true;
    if (!challengerLed && incumbentLed) return false;
    return challenger.CompareWithContext(incumbent, fire.value_or(led), &GameData::PlayedDeck()) > 0;
}

void NetworkKelvo::FinishTurn() {
    const std::vector<Card> trick = GameData::PlayedDeck().GetCards();
    const auto [winnerSeat, best] = DetermineTrickWinner(trick);
    const int winner = winnerSeat;
    SendTextToPlayers(Format("Player {0} wins the play with card {1}.", winner, best.CardName()),
                      kelvo::platform::ReceiverGroup::Others);

    std::vector<int>& score = PartScoreEntries();
    const size_t team = TeamIndex(winner);
    const int points = PointsOf(trick);
    score[team] += points;
    // The trick's own points: a trick rebuilt from a snapshot already counted the cards it held then.
    Trick().currentTrickPoints = points;
    if (EveryHandEmpty()) score[team] += 10;  // the last trick

    SetCurrentPlayer(winner, "TrickResolution");
    isWaitingForAction_ = true;

    PublishStateChange("FinishTurn");
    if (IsMasterPlayer()) {
        EnqueueRoundScoreUpdatedEvent();
        DispatchStateEvents("FinishTurn");
    }

    // The four cards stay on the table for the pause.
    RunAfterTablePause(TablePause::TrickEnd, [winner](NetworkKelvo& self) { self.ContinueTurnEndProcessing(winner); });
}

void NetworkKelvo::ContinueTurnEndProcessing(int winner) {
    auto& piles = GameData::TeamsDecks();
    if (!piles) piles = std::vector<Deck>(2);
    if (piles->size() < 2) piles->resize(2);
    (*piles)[TeamIndex(winner)].AddCards(GameData::PlayedDeck());

    // The winner is announced again even though it is already the seat to act: it now leads.
    SetCurrentPlayer(std::nullopt);
    lastPublishedActivePlayer.reset();
    SetCurrentPlayer(winner, "TrickCollected");

    std::vector<std::string> names;
    for (const auto& played : Trick().currentTrickCards) names.push_back(played.CardId().value_or(std::string()));
    GameData::LastPlayedDeck() = Deck::FromCardNames(names);
    GameData::PlayedDeck() = Deck();
    GameData::HasSungThisTurn() = false;

    const bool master = IsMasterPlayer();
    if ((*piles)[0].Count() + (*piles)[1].Count() >= 40) {
        GameData::GamePhase() = GamePhases::RoundScoring;
        if (master) {
            EnqueueTrickWonEvent(winner);
            EnqueueRoundEndedEvent();
            DispatchStateEvents("ContinueTurnEndProcessing");
        }
        PublishStateChange("ContinueTurnEndProcessing");
        isWaitingForAction_ = false;
        Log("Round ended - advancing to CountRoundScoresPhase");
        AdvanceGamePhase();
        return;
    }

    ClearMessagesUI();
    if (!isLocalMode()) SendClearMessagesToPlayers();
    GameData::GamePhase() = GamePhases::CardPlay;
    if (master) {
        EnqueueTrickWonEvent(winner);
        DispatchStateEvents("ContinueTurnEndProcessing");
    }
    PublishStateChange("ContinueTurnEndProcessing");
    isWaitingForAction_ = false;
    AdvanceGamePhase();
}

void NetworkKelvo::InitializeTrickTrackingFromSnapshot() {
    Trick().currentTrickCards.clear();
    const Deck& trick = GameData::PlayedDeck();
    if (trick.Count() == 0) return;

    const int count = static_cast<int>(trick.Count());
    const auto& current = GameData::CurrentPlayer();
    int leader;
    // The snapshot's seats may be any number: they are reduced to 0 to 3 before any arithmetic, and the
    // leader is always a seat 1 to 4.
    if (count == 4 && current) {
        // A complete trick on the table: the seat to act is its winner.
        leader = Mod4(Mod4(*current) - 1 - static_cast<int>(HighestIndex(trick))) + 1;
    } else if (current) {
        // The seat to act plays next.
        leader = Mod4(Mod4(*current) + 3 - count) + 1;
    } else {
        leader = Mod4(Mod4(GameData::PartFirstPlayer().value_or(1)) + 3) + 1;
    }

    for (int i = 0; i < count; ++i) {
        Trick().currentTrickCards.emplace_back(Mod4(leader + i - 1) + 1, trick[static_cast<size_t>(i)].CardName());
    }
    Trick().currentTrickLeader = leader;
    Trick().currentTrickLeadingSuit = trick[0].CardColor();
    Trick().currentTrickPoints = PointsOf(trick.GetCards());
    Log(Format("[Late Joiner] Initialized trick tracking: {0} cards, leader={1}, points={2}", count, leader,
               Trick().currentTrickPoints));
}

void NetworkKelvo::ProcessUserInput(const std::string& input) {
    Log("Input entered: " + input);
    const PlayerAssignment* local = LocalHumanRecord(isLocalMode(), RoomsClient());
    if (!local) return;
    const int seat = local->LogicalPlayerId;
    if (GameData::GamePhase() != GamePhases::CardPlay || !isWaitingForAction_ || GameData::CurrentPlayer() != seat) {
        return;
    }

    const std::string upper = kelvo::platform::ToUpperInvariant(input);
    if (upper == "A") {
        isWaitingForAction_ = true;
        BotPlayCard();
        return;
    }
    ProcessPlayerMove(upper, seat);
}

void NetworkKelvo::PlayerInputCard() {
    const PlayerAssignment* local = LocalHumanRecord(isLocalMode(), RoomsClient());
    if (local && GameData::GamePhase() == GamePhases::CardPlay && GameData::CurrentPlayer() == local->LogicalPlayerId) {
        isWaitingForAction_ = true;
    }
}

}  // namespace kelvo_game_logic
