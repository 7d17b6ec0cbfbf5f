// A compact copy of one deal for the search loop: cards as small integers (CompactCard), each hand a fixed
// array in the public model's order plus a 64-bit mask, the trick a fixed array. The whole state copies with
// one memcpy and its moves need no allocation. Every rule mirrors GameState exactly (hand order after a
// removal, legal-move order, trick resolution, the last-trick bonus, the singing window, options and cap,
// and one draw per singing), so a search over it gives the public model's results draw for draw.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bot/model/card_owner_map.h"
#include "bot/model/compact_card.h"
#include "bot/model/game_state.h"
#include "platform/core/random.h"

namespace kelvo_ai {

namespace CompactDealDetail {
constexpr std::array<uint8_t, mcts_kelvo_core::CompactCard::Count> MakePoints() {
    std::array<uint8_t, mcts_kelvo_core::CompactCard::Count> points{};
    for (int i = 0; i < mcts_kelvo_core::CompactCard::Count; ++i) {
        points[static_cast<std::size_t>(i)] = static_cast<uint8_t>(mcts_kelvo_core::CompactCard::PointsOf(i));
    }
    return points;
}
// The cards of the same suit that beat each card.
constexpr std::array<uint64_t, mcts_kelvo_core::CompactCard::Count> MakeAbove() {
    std::array<uint64_t, mcts_kelvo_core::CompactCard::Count> above{};
    for (int i = 0; i < mcts_kelvo_core::CompactCard::Count; ++i) {
        above[static_cast<std::size_t>(i)] = mcts_kelvo_core::CompactCard::AboveInSuit(i);
    }
    return above;
}
inline constexpr std::array<uint8_t, mcts_kelvo_core::CompactCard::Count> Points = MakePoints();
inline constexpr std::array<uint64_t, mcts_kelvo_core::CompactCard::Count> Above = MakeAbove();
}  // namespace CompactDealDetail

// The facts of the deal that play never changes.
struct CompactRules {
    int Trump = -1;        // suit index, -1 when the trump letter is no suit
    uint64_t TrumpMask = 0;
    int EngagedTeam = -1;  // negative: no engaged team
    bool HasPartValue = false;
    int SingingCap = 0;
    mcts_kelvo_core::CardOwnerMap* Owners = nullptr;
    // Per card, the cards that beat it once it wins a trick: the higher ones of its suit, and every trump
    // unless it is one. One load where the playout's chain of moves would otherwise test and merge.
    std::array<uint64_t, mcts_kelvo_core::CompactCard::Count> Beaters{};
};

struct CompactDeal {
    static constexpr int MaxHand = 10;
    // A hand's row is padded so that one 16-byte load reads it whole.
    static constexpr int RowBytes = 16;

    uint64_t HandMask[4];
    uint8_t Hand[4][RowBytes];
    uint8_t HandCount[4];
    uint8_t Trick[4];
    uint8_t TrickCount;
    // With a card on the trick: the cards that would beat its winning card (the higher ones of that suit,
    // and every trump unless the winning card is one), its suit, and the winning card with its position.
    uint64_t Beaters;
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
    // The same moves as a mask of cards: the whole hand when nothing restricts it.
    uint64_t LegalMask(const CompactRules& rules) const {
        const uint64_t mask = HandMask[CurrentPlayer];
        if (TrickCount == 0 || TrickCount == 4) return mask;
        // Follow suit, overtaking when possible; else trump, overtaking a winning trump when possible (while
        // a lead card wins, every trump is in Beaters); else anything. A one-card hand ends with that card.
        const uint64_t leadCards = mask & mcts_kelvo_core::CompactCard::SuitMask(LeadSuit);
        const uint64_t candidates = leadCards != 0 ? leadCards : mask & rules.TrumpMask;
        if (candidates == 0) return mask;
        const uint64_t beating = candidates & Beaters;
        return beating != 0 ? beating : candidates;
    }

    // The slots of a seat's hand that hold a card with index in [low, high], as bits in hand order.
    uint32_t SlotsBetween(int seat, int low, int high) const { return SlotsIn(Hand[seat], HandCount[seat], low, high); }
    // The same for a hand row of `count` cards.
    static uint32_t SlotsIn(const uint8_t* row, int count, int low, int high) {
        uint32_t slots = 0;
#if defined(__SSE2__)
        const __m128i cards = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i inside = _mm_and_si128(_mm_cmpgt_epi8(cards, _mm_set1_epi8(static_cast<char>(low - 1))),
                                             _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), cards));
        slots = static_cast<uint32_t>(_mm_movemask_epi8(inside));
#else
        for (int i = 0; i < MaxHand; ++i) slots |= static_cast<uint32_t>(row[i] >= low && row[i] <= high) << i;
#endif
        return slots & ((1u << count) - 1);
    }
    // The place in the current player's hand of the k-th legal card in hand order, for the legal mask of
    // LegalMask. Each legal mask is the hand's cards within one range of indices (a suit, or its cards above
    // the winning one, or the whole hand), so the slots within its lowest and highest card are the legal ones.
    int LegalPosition(uint64_t legal, int k) const {
        const int seat = CurrentPlayer;
        if (legal == HandMask[seat]) return k;
        return mcts_kelvo_core::CompactCard::NthSetBit(
            SlotsBetween(seat, std::countr_zero(legal), 63 - std::countl_zero(legal)), k);
    }
    // Takes the card at a position off a seat's hand: the last card moves into its slot.
    int TakeAt(int seat, int position) {
        const int card = Hand[seat][position];
        const int last = HandCount[seat] - 1;
        HandMask[seat] &= ~(1ull << card);
        Hand[seat][position] = Hand[seat][last];
        HandCount[seat] = static_cast<uint8_t>(last);
        return card;
    }

    // GameState::ApplyMove: off the hand (last card into the slot), onto the trick, and resolved when it is
    // the fourth card. The card-owner record is left to the caller: the search writes it once at its end.
    void ApplyMove(const CompactRules& rules, int card);
    // The move step of the search: ApplyMove, then a full trick is cleared and led by its winner, or the turn
    // passes to the next seat.
    void PlayMove(const CompactRules& rules, int card);
    // The move step for the card at a position of the current player's hand.
    void PlayMoveAt(const CompactRules& rules, int position) {
        const int seat = CurrentPlayer;
        AddToTrick(rules, TakeAt(seat, position), seat);
        CompleteMove();
    }

    bool SingingWindowOpen(const CompactRules& rules) const {
        return LastTrickWinner >= 0 && rules.EngagedTeam >= 0 && LastTrickWinner % 2 == rules.EngagedTeam &&
               CurrentPlayer % 2 == rules.EngagedTeam && !HasSungThisTurn && rules.HasPartValue &&
               TotalSungPoints < rules.SingingCap;
    }
    // False when no singing can come any more: no engaged team or contract, no room under the cap, or no seat
    // of the engaged team holding both cards of a suit not yet sung. Hands only shrink and the sung points
    // only grow, so a playout that starts without a chance to sing can skip the test at every move.
    bool SingingStillPossible(const CompactRules& rules) const {
        if (rules.EngagedTeam < 0 || !rules.HasPartValue || rules.SingingCap - TotalSungPoints < 20) return false;
        for (int s = 0; s < 4; ++s) {
            if (SungSuitFlags & (1 << s)) continue;
            const uint64_t pair = (1ull << (s * 10 + mcts_kelvo_core::CompactCard::Rank11)) |
                                  (1ull << (s * 10 + mcts_kelvo_core::CompactCard::Rank12));
            if ((HandMask[rules.EngagedTeam] & pair) == pair || (HandMask[rules.EngagedTeam + 2] & pair) == pair) return true;
        }
        return false;
    }
    // GameState::ApplySingingIfAvailable: a uniform draw among the open options, even when there is one.
    // Returns the points (0 when nothing was sung) and sets the suit index (-1 for none). The source is a
    // template parameter so that the search loop draws from its concrete generator without a virtual call.
    template <class Source>
    int ApplySingingIfAvailable(const CompactRules& rules, Source& random, int& suit) {
        suit = -1;
        if (!SingingWindowOpen(rules)) return 0;
        int optionSuits[4];
        int optionPoints[4];
        const int options = SingingOptions(rules, optionSuits, optionPoints);
        if (options == 0) return 0;
        const int chosen = random.Next(options);
        suit = optionSuits[chosen];
        return Sing(suit, optionPoints[chosen]);
    }

    static int CompareCards(int card1, int card2, int trump, int lead);

    // The trick order against the card that wins so far, which is always of the lead suit or a trump: a
    // trump beats any other suit, the lead suit beats the rest, and within a suit the higher rank wins.
    static uint64_t BeatersOf(const CompactRules& rules, int winning) {
        return rules.Beaters[static_cast<std::size_t>(winning)];
    }

private:
    void AddToTrick(const CompactRules& rules, int card, int seat) {
        Trick[TrickCount] = static_cast<uint8_t>(card);
        if (TrickCount == 0) {
            LeadSuit = static_cast<uint8_t>(mcts_kelvo_core::CompactCard::SuitIndex(card));
            Winning = static_cast<uint8_t>(card);
            WinningPosition = 0;
            Beaters = BeatersOf(rules, card);
            TrickStartPlayer = static_cast<uint8_t>(seat);
        } else if ((Beaters >> card) & 1) {
            Winning = static_cast<uint8_t>(card);
            WinningPosition = TrickCount;
            Beaters = BeatersOf(rules, card);
        }
        ++TrickCount;
        if (TrickCount == 4) {
            const auto& points = CompactDealDetail::Points;
            const int trickPoints = points[Trick[0]] + points[Trick[1]] + points[Trick[2]] + points[Trick[3]];
            const int winner = (WinningPosition + TrickStartPlayer) & 3;
            PartScore[winner & 1] += trickPoints + (IsTerminal() ? 10 : 0);  // the last trick's bonus
            LastTrickWinner = static_cast<int8_t>(winner);
        }
    }
    void CompleteMove() {
        if (TrickCount == 4) {
            TrickCount = 0;
            HasSungThisTurn = false;
            if (LastTrickWinner >= 0) {
                CurrentPlayer = static_cast<uint8_t>(LastTrickWinner);
                TrickStartPlayer = static_cast<uint8_t>(LastTrickWinner);
            }
        } else {
            CurrentPlayer = static_cast<uint8_t>((CurrentPlayer + 1) & 3);
        }
    }
    // The open options of the current player, in suit order.
    int SingingOptions(const CompactRules& rules, int (&suits)[4], int (&points)[4]) const;
    int Sing(int suit, int points);
};

}  // namespace kelvo_ai
