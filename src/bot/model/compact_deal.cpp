// The compact deal's rules, kept step for step in line with GameState.
#include "bot/model/compact_deal.h"

namespace kelvo_ai {

using mcts_kelvo_core::CompactCard;
using mcts_kelvo_core::GameState;

namespace {
constexpr std::array<uint8_t, CompactCard::Count> MakePoints() {
    std::array<uint8_t, CompactCard::Count> points{};
    for (int i = 0; i < CompactCard::Count; ++i) points[static_cast<std::size_t>(i)] = static_cast<uint8_t>(CompactCard::PointsOf(i));
    return points;
}
constexpr std::array<uint8_t, CompactCard::Count> Points = MakePoints();

// The trick order against the card that wins so far, which is always of the lead suit or a trump: a trump
// beats any other suit, the lead suit beats the rest, and within a suit the higher rank wins.
int Strength(int card, int trump, int lead) {
    const int suit = CompactCard::SuitIndex(card);
    return (suit == trump ? 200 : 0) + (suit == lead ? 100 : 0) + card % 10;
}
}  // namespace

bool CompactDeal::TryCreate(const GameState& state, CompactDeal& deal, CompactRules& rules) {
    if (!state.Context || !state.PlayedCards) return false;
    if (state.CurrentPlayer < 0 || state.CurrentPlayer > 3 || state.TrickStartPlayer < 0 || state.TrickStartPlayer > 3)
        return false;
    if (state.LastTrickWinner && (*state.LastTrickWinner < 0 || *state.LastTrickWinner > 3)) return false;
    if (state.PlayedCards->Count() > 3) return false;

    uint64_t seen = 0;
    const auto take = [&seen](const mcts_kelvo_core::Card& card) {
        const int index = CompactCard::IndexOf(card);
        const uint64_t bit = 1ull << index;
        if (seen & bit) return -1;
        seen |= bit;
        return index;
    };

    rules.Trump = CompactCard::SuitOf(state.PartFire());
    rules.TrumpMask = rules.Trump >= 0 ? CompactCard::SuitMask(rules.Trump) : 0;
    rules.EngagedTeam = state.EngagedTeam();
    rules.HasPartValue = state.PartValue().has_value();
    rules.SingingCap = rules.HasPartValue ? GameState::GetMaxSingingPoints(*state.PartValue()) : 0;
    rules.Owners = &state.Context->RootCardOwner;

    deal = CompactDeal{};
    for (int seat = 0; seat < 4; ++seat) {
        const mcts_kelvo_core::DeckPtr& hand = state.PlayerDecks[static_cast<std::size_t>(seat)];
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

int CompactDeal::LegalPositions(const CompactRules& rules, uint8_t* out) const {
    const int seat = CurrentPlayer;
    const int count = HandCount[seat];
    if (TrickCount == 0 || TrickCount == 4 || count == 1) {
        for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(i);
        return count;
    }

    // Follow suit (overtaking a winning lead card when possible), else trump (overtaking a winning trump
    // when possible), else anything.
    const uint64_t mask = HandMask[seat];
    const int winningSuit = CompactCard::SuitIndex(Winning);
    uint64_t allowed = mask;
    const uint64_t leadCards = mask & CompactCard::SuitMask(LeadSuit);
    if (leadCards != 0) {
        allowed = leadCards;
        if (winningSuit == LeadSuit) {
            const uint64_t beating = leadCards & CompactCard::AboveInSuit(Winning);
            if (beating != 0) allowed = beating;
        }
    } else if (const uint64_t trumps = mask & rules.TrumpMask; trumps != 0) {
        allowed = trumps;
        if (winningSuit == rules.Trump) {
            const uint64_t beating = trumps & CompactCard::AboveInSuit(Winning);
            if (beating != 0) allowed = beating;
        }
    }

    const uint8_t* hand = Hand[seat];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        out[n] = static_cast<uint8_t>(i);
        n += static_cast<int>((allowed >> hand[i]) & 1);
    }
    return n;
}

int CompactDeal::LegalMoves(const CompactRules& rules, uint8_t* out) const {
    const int n = LegalPositions(rules, out);
    const uint8_t* hand = Hand[CurrentPlayer];
    for (int i = 0; i < n; ++i) out[i] = hand[out[i]];
    return n;
}

void CompactDeal::RemoveAt(int seat, int position) {
    const int last = HandCount[seat] - 1;
    HandMask[seat] &= ~(1ull << Hand[seat][position]);
    Hand[seat][position] = Hand[seat][last];
    HandCount[seat] = static_cast<uint8_t>(last);
}

void CompactDeal::AddToTrick(const CompactRules& rules, int card, int seat) {
    Trick[TrickCount] = static_cast<uint8_t>(card);
    rules.Owners->SetByIndex(card, seat);
    if (TrickCount == 0) {
        LeadSuit = static_cast<uint8_t>(CompactCard::SuitIndex(card));
        Winning = static_cast<uint8_t>(card);
        WinningPosition = 0;
        TrickStartPlayer = static_cast<uint8_t>(seat);
    } else if (Strength(card, rules.Trump, LeadSuit) > Strength(Winning, rules.Trump, LeadSuit)) {
        Winning = static_cast<uint8_t>(card);
        WinningPosition = TrickCount;
    }
    ++TrickCount;
    if (TrickCount == 4) {
        const int points = Points[Trick[0]] + Points[Trick[1]] + Points[Trick[2]] + Points[Trick[3]];
        const int winner = (WinningPosition + TrickStartPlayer) % 4;
        PartScore[winner % 2] += points + (IsTerminal() ? 10 : 0);  // the last trick's bonus
        LastTrickWinner = static_cast<int8_t>(winner);
    }
}

void CompactDeal::ApplyMove(const CompactRules& rules, int card) {
    const int seat = CurrentPlayer;
    for (int i = 0; i < HandCount[seat]; ++i) {
        if (Hand[seat][i] == card) {
            RemoveAt(seat, i);
            break;
        }
    }
    AddToTrick(rules, card, seat);
}

void CompactDeal::CompleteMove() {
    if (TrickCount == 4) {
        TrickCount = 0;
        HasSungThisTurn = false;
        if (LastTrickWinner >= 0) {
            CurrentPlayer = static_cast<uint8_t>(LastTrickWinner);
            TrickStartPlayer = static_cast<uint8_t>(LastTrickWinner);
        }
    } else {
        CurrentPlayer = static_cast<uint8_t>((CurrentPlayer + 1) % 4);
    }
}

void CompactDeal::PlayMove(const CompactRules& rules, int card) {
    ApplyMove(rules, card);
    CompleteMove();
}

void CompactDeal::PlayMoveAt(const CompactRules& rules, int position) {
    const int seat = CurrentPlayer;
    const int card = Hand[seat][position];
    RemoveAt(seat, position);
    AddToTrick(rules, card, seat);
    CompleteMove();
}

int CompactDeal::Sing(const CompactRules& rules, kelvo::platform::IRandom& random, int& suit) {
    const int remaining = rules.SingingCap - TotalSungPoints;
    if (remaining < 20) return 0;
    int optionSuits[4];
    int optionPoints[4];
    int options = 0;
    const uint64_t mask = HandMask[CurrentPlayer];
    for (int s = 0; s < 4; ++s) {
        if (SungSuitFlags & (1 << s)) continue;
        const uint64_t pair = (1ull << (s * 10 + CompactCard::Rank11)) | (1ull << (s * 10 + CompactCard::Rank12));
        if ((mask & pair) != pair) continue;
        const int points = s == rules.Trump ? 40 : 20;
        if (points > remaining) continue;
        optionSuits[options] = s;
        optionPoints[options] = points;
        ++options;
    }
    if (options == 0) return 0;
    const int chosen = random.Next(options);
    const int points = optionPoints[chosen];
    suit = optionSuits[chosen];
    PartScore[CurrentPlayer % 2] += points;
    TotalSungPoints += points;
    SungSuitFlags = static_cast<uint8_t>(SungSuitFlags | (1 << suit));
    HasSungThisTurn = true;
    return points;
}

}  // namespace kelvo_ai
