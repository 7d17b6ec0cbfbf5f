// A compact copy of one deal for the search loop: cards as small integers (CompactCard), each hand a fixed
// array in the public model's order plus a 64-bit mask, the trick a fixed array. The whole state copies with
// one memcpy and its moves need no allocation. Every rule mirrors GameState exactly (hand order after a
// removal, legal-move order, trick resolution, the last-trick bonus, the singing window, options and cap,
// and one draw per singing), so a search over it gives the public model's results draw for draw.
#pragma once

#include <cstdint>
#include <optional>

#include "bot/model/card_owner_map.h"
#include "bot/model/compact_card.h"
#include "bot/model/game_state.h"
#include "platform/core/random.h"

namespace kelvo_ai {

// The facts of the deal that play never changes.
struct CompactRules {
    int Trump = -1;        // suit index, -1 when the trump letter is no suit
    uint64_t TrumpMask = 0;
    int EngagedTeam = -1;  // negative: no engaged team
    bool HasPartValue = false;
    int SingingCap = 0;
    mcts_kelvo_core::CardOwnerMap* Owners = nullptr;
};

struct CompactDeal {
    static constexpr int MaxHand = 10;

    uint64_t HandMask[4];
    uint8_t Hand[4][MaxHand];
    uint8_t HandCount[4];
    uint8_t Trick[4];
    uint8_t TrickCount;
    // With a card on the trick: its suit, and the card that wins it so far with its position.
    uint8_t LeadSuit;
    uint8_t Winning;
    uint8_t WinningPosition;
    int8_t LastTrickWinner;  // -1: none yet
    uint8_t TrickStartPlayer;
    uint8_t CurrentPlayer;
    uint8_t SungSuitFlags;
    bool HasSungThisTurn;
    int32_t PartScore[2];
    int32_t TotalSungPoints;

    // False for a deal the compact form does not hold: a hand over ten cards, a card twice, a trick of four,
    // a seat out of range, an absent hand or trick. Such deals stay on the public model.
    static bool TryCreate(const mcts_kelvo_core::GameState& state, CompactDeal& deal, CompactRules& rules);

    bool IsTerminal() const { return (HandCount[0] | HandCount[1] | HandCount[2] | HandCount[3]) == 0; }

    // The legal moves of the current player, in hand order, as GameState::GetPossibleMoves lists them.
    int LegalMoves(const CompactRules& rules, uint8_t* out) const;
    // The same moves as positions in the current player's hand (at most ten).
    int LegalPositions(const CompactRules& rules, uint8_t* out) const;

    // GameState::ApplyMove: off the hand (last card into the slot), onto the trick, recorded as played by the
    // mover, and resolved when it is the fourth card.
    void ApplyMove(const CompactRules& rules, int card);
    // The move step of the search: ApplyMove, then a full trick is cleared and led by its winner, or the turn
    // passes to the next seat.
    void PlayMove(const CompactRules& rules, int card);
    // The move step for the card at a position of the current player's hand.
    void PlayMoveAt(const CompactRules& rules, int position);

    bool SingingWindowOpen(const CompactRules& rules) const {
        return LastTrickWinner >= 0 && rules.EngagedTeam >= 0 && LastTrickWinner % 2 == rules.EngagedTeam &&
               CurrentPlayer % 2 == rules.EngagedTeam && !HasSungThisTurn && rules.HasPartValue &&
               TotalSungPoints < rules.SingingCap;
    }
    // GameState::ApplySingingIfAvailable: a uniform draw among the open options, even when there is one.
    // Returns the points (0 when nothing was sung) and sets the suit index (-1 for none).
    int ApplySingingIfAvailable(const CompactRules& rules, kelvo::platform::IRandom& random, int& suit) {
        suit = -1;
        return SingingWindowOpen(rules) ? Sing(rules, random, suit) : 0;
    }

    static int CompareCards(int card1, int card2, int trump, int lead);

private:
    void RemoveAt(int seat, int position);
    void AddToTrick(const CompactRules& rules, int card, int seat);
    void CompleteMove();
    int Sing(const CompactRules& rules, kelvo::platform::IRandom& random, int& suit);
};

}  // namespace kelvo_ai
