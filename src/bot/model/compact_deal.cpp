// The compact deal's rules, kept step for step in line with GameState.
#include "bot/model/compact_deal.h"

namespace kelvo_ai {

using mcts_kelvo_core::CompactCard;
using mcts_kelvo_core::GameState;


// Converts a GameState into card indexes and bit masks, then lists and plays moves and singing on
// that form. TryCreate puts what the moves only read, such as trump and singing cap, into the
// rules, and what they change into the deal. Each hand is held twice, as an array of slots and as
// a mask, and the two must always agree. A false result can leave both outputs partly written, so
// they may be used only after true.
bool CompactDeal::TryCreate(const GameState& state, CompactDeal& deal, CompactRules& rules) {
    if (!state.Context || !state.PlayedCards) return false;
    if (state.CurrentPlayer < 0 || state.CurrentPlayer > 3 || state.TrickStartPlayer < 0 || state.TrickStartPlayer > 3)
        return false;
    if (state.LastTrickWinner && (*state.LastTrickWinner < 0 || *state.LastTrickWinner > 3)) return false;
    // Four cards would be a complete trick; the compact form starts only from an open one.
    if (state.PlayedCards->Count() > 3) return false;

    uint64_t seen = 0;
    // One mask covers the four hands and the trick, so a card found twice anywhere gives -1 and
    // the conversion is refused.
    const auto take = [&seen](const mcts_kelvo_core::Card& card) {
        const int index = CompactCard::IndexOf(card);
        const uint64_t bit = 1ull << index;
        if (seen & bit) return -1;
        seen |= bit;
        return index;
    };

    rules.Trump = CompactCard::SuitOf(state.PartFire());
    // Without a trump suit the index is -1 and the mask empty. CompareCards then treats no card as
    // trump, because no suit index equals -1.
    rules.TrumpMask = rules.Trump >= 0 ? CompactCard::SuitMask(rules.Trump) : 0;
    rules.EngagedTeam = state.EngagedTeam();
    rules.HasPartValue = state.PartValue().has_value();
    rules.SingingCap = rules.HasPartValue ? GameState::GetMaxSingingPoints(*state.PartValue()) : 0;
    // This points into the state's context and copies nothing, so the context must outlive the
    // rules.
    rules.Owners = &state.Context->RootCardOwner;
    for (int c = 0; c < CompactCard::Count; ++c) {
        const bool trump = ((rules.TrumpMask >> c) & 1) != 0;
        // Every trump is added for a plain card but not for a trump, since a low trump does not
        // beat a higher one. With trump O, card 12C at index 17 gains bits 0 to 9.
        rules.Beaters[static_cast<std::size_t>(c)] = CompactDealDetail::Above[static_cast<std::size_t>(c)] | (trump ? 0 : rules.TrumpMask);
    }

    deal = CompactDeal{};
    for (int seat = 0; seat < 4; ++seat) {
        const mcts_kelvo_core::DeckPtr& hand = state.PlayerDecks[static_cast<std::size_t>(seat)];
        // The size check must precede the loop, which writes into the hand's slots without
        // checking again.
        if (!hand || hand->Count() > MaxHand) return false;
        for (const mcts_kelvo_core::Card& card : *hand) {
            const int index = take(card);
            if (index < 0) return false;
            deal.Hand[seat][deal.HandCount[seat]++] = static_cast<uint8_t>(index);
            deal.HandMask[seat] |= 1ull << index;
        }
    }
    for (const mcts_kelvo_core::Card& card : *state.PlayedCards) {
        const int index = take(card);
        if (index < 0) return false;
        if (deal.TrickCount == 0) {
            deal.LeadSuit = static_cast<uint8_t>(CompactCard::SuitIndex(index));
            deal.Winning = static_cast<uint8_t>(index);
        } else if (CompareCards(index, deal.Winning, rules.Trump, deal.LeadSuit) > 0) {
            deal.Winning = static_cast<uint8_t>(index);
            deal.WinningPosition = deal.TrickCount;
        }
        deal.Trick[deal.TrickCount++] = static_cast<uint8_t>(index);
    }
    if (deal.TrickCount > 0) deal.Beaters = BeatersOf(rules, deal.Winning);
    // -1 stands for no trick won yet, which is why the type is signed.
    deal.LastTrickWinner = static_cast<int8_t>(state.LastTrickWinner.value_or(-1));
    deal.TrickStartPlayer = static_cast<uint8_t>(state.TrickStartPlayer);
    deal.CurrentPlayer = static_cast<uint8_t>(state.CurrentPlayer);
    deal.SungSuitFlags = state.SungSuitFlags;
    deal.HasSungThisTurn = state.HasSungThisTurn;
    deal.PartScore[0] = state.PartScore[0];
    deal.PartScore[1] = state.PartScore[1];
    deal.TotalSungPoints = state.TotalSungPoints;
    return true;
}

// Within a suit the index order is the trick strength, so 3O at index 8 beats 12O at index 7. Two
// cards of different suits, neither trump nor led, compare as 0; Card::CompareWithContext would
// order them by suit instead.
int CompactDeal::CompareCards(int card1, int card2, int trump, int lead) {
    const int suit1 = CompactCard::SuitIndex(card1);
    const int suit2 = CompactCard::SuitIndex(card2);
    const bool trump1 = suit1 == trump;
    const bool trump2 = suit2 == trump;
    if (trump1 && !trump2) return 1;
    if (trump2 && !trump1) return -1;
    if (suit1 != suit2) {
        if (suit1 == lead) return 1;
        if (suit2 == lead) return -1;
        return 0;
    }
    return card1 > card2 ? 1 : (card1 < card2 ? -1 : 0);
}

// Writes slots of the current hand, not cards, and returns how many. The caller's buffer needs
// room for the whole hand, because the shortcut for an unrestricted hand lists every slot.
int CompactDeal::LegalPositions(const CompactRules& rules, uint8_t* out) const {
    const int seat = CurrentPlayer;
    const int count = HandCount[seat];
    const uint64_t allowed = LegalMask(rules);
    if (allowed == HandMask[seat]) {
        for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(i);
        return count;
    }
    int n = 0;
    // Only the lowest and highest allowed index are passed on: for allowed cards 13 and 17 the
    // call gets just those two numbers, so a gap in the mask would not be seen. Clearing the
    // lowest set bit each round yields the slots in rising order.
    for (uint32_t slots = SlotsBetween(seat, std::countr_zero(allowed), 63 - std::countl_zero(allowed)); slots != 0;
         slots &= slots - 1) {
        out[n++] = static_cast<uint8_t>(std::countr_zero(slots));
    }
    return n;
}

int CompactDeal::LegalMoves(const CompactRules& rules, uint8_t* out) const {
    const int n = LegalPositions(rules, out);
    const uint8_t* hand = Hand[CurrentPlayer];
    // Each slot number is read before its own element is overwritten with the card, so one buffer
    // serves both steps.
    for (int i = 0; i < n; ++i) out[i] = hand[out[i]];
    return n;
}

// The card must be in the current player's hand. If it is not found, the loop removes nothing, yet
// the card is still added to the trick.
void CompactDeal::ApplyMove(const CompactRules& rules, int card) {
    const int seat = CurrentPlayer;
    for (int i = 0; i < HandCount[seat]; ++i) {
        if (Hand[seat][i] == card) {
            TakeAt(seat, i);
            break;
        }
    }
    AddToTrick(rules, card, seat);
}

void CompactDeal::PlayMove(const CompactRules& rules, int card) {
    ApplyMove(rules, card);
    CompleteMove();
}

int CompactDeal::SingingOptions(const CompactRules& rules, int (&suits)[4], int (&points)[4]) const {
    const int remaining = rules.SingingCap - TotalSungPoints;
    // 20 is the smallest value a pair can have, so less room than that rules out every suit.
    // Without a part value the cap is 0 and the list stays empty.
    if (remaining < 20) return 0;
    int options = 0;
    const uint64_t mask = HandMask[CurrentPlayer];
    for (int s = 0; s < 4; ++s) {
        if (SungSuitFlags & (1 << s)) continue;
        // A pair is the 11 and 12 of one suit; for suit C these are bits 16 and 17, and both must
        // be in the hand.
        const uint64_t pair = (1ull << (s * 10 + CompactCard::Rank11)) | (1ull << (s * 10 + CompactCard::Rank12));
        if ((mask & pair) != pair) continue;
        const int value = s == rules.Trump ? 40 : 20;
        // The loop goes on because a cheaper suit may still fit. With a cap of 60 and 40 already
        // sung, the trump pair is skipped while a plain pair at 20 is offered.
        if (value > remaining) continue;
        suits[options] = s;
        points[options] = value;
        ++options;
    }
    return options;
}

// Nothing is checked here, so suit and points must be a matching entry from SingingOptions. Seats
// 0 and 2 share one score and 1 and 3 the other: seat 3 singing 40 raises PartScore[1].
// TotalSungPoints counts both sides, so they draw on the same cap.
int CompactDeal::Sing(int suit, int points) {
    PartScore[CurrentPlayer % 2] += points;
    TotalSungPoints += points;
    SungSuitFlags = static_cast<uint8_t>(SungSuitFlags | (1 << suit));
    HasSungThisTurn = true;
    return points;
}

}  // namespace kelvo_ai
