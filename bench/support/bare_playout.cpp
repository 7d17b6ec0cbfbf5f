// The bare random playout on bitboards, as lean as we can make it: per move a few mask operations, one
// draw, and the chosen card found directly in the legal mask.
#include "support/bare_playout.h"

#include <array>
#include <bit>

#include "bot/model/compact_card.h"

namespace kelvo_bench {

namespace {
using mcts_kelvo_core::CompactCard;

struct Tables {
    std::array<uint64_t, CompactCard::Count> Suit{};   // the card's suit
    std::array<uint64_t, CompactCard::Count> Above{};  // the cards of its suit that beat it
    std::array<uint8_t, CompactCard::Count> Points{};
};
constexpr Tables MakeTables() {
    Tables t;
    for (int c = 0; c < CompactCard::Count; ++c) {
        t.Suit[static_cast<std::size_t>(c)] = CompactCard::SuitMask(CompactCard::SuitIndex(c));
        t.Above[static_cast<std::size_t>(c)] = CompactCard::AboveInSuit(c);
        t.Points[static_cast<std::size_t>(c)] = static_cast<uint8_t>(CompactCard::PointsOf(c));
    }
    return t;
}
constexpr Tables Table = MakeTables();
}  // namespace

int BarePlayout::Run(kelvo::platform::Random& source) const {
    // A local copy keeps the generator's state in registers.
    kelvo::platform::Random random = source;
    uint64_t hands[4] = {Hands[0], Hands[1], Hands[2], Hands[3]};
    const uint64_t trumps = CompactCard::SuitMask(Trump);
    int score[2] = {0, 0};
    int leader = Leader;
    for (int trick = 0; trick < 10; ++trick) {
        uint64_t hand = hands[leader];
        int card = CompactCard::NthSetBit(hand, random.NextBelow(std::popcount(hand)));
        hands[leader] = hand & ~(1ull << card);
        const uint64_t lead = Table.Suit[static_cast<std::size_t>(card)];
        // The cards that would beat the winning one: the higher ones of its suit, and every trump while it is
        // no trump.
        uint64_t beaters = Table.Above[static_cast<std::size_t>(card)] | (((trumps >> card) & 1) ? 0 : trumps);
        int points = Table.Points[static_cast<std::size_t>(card)];
        int winner = leader;
        for (int k = 1; k < 4; ++k) {
            const int seat = (leader + k) & 3;
            hand = hands[seat];
            // Follow suit, else trump, else anything; overtaking when possible.
            const uint64_t follow = hand & lead;
            const uint64_t trumping = hand & trumps;
            const uint64_t candidates = follow != 0 ? follow : (trumping != 0 ? trumping : hand);
            const uint64_t beating = candidates & beaters;
            const uint64_t legal = beating != 0 ? beating : candidates;
            card = CompactCard::NthSetBit(legal, random.NextBelow(std::popcount(legal)));
            hands[seat] = hand & ~(1ull << card);
            points += Table.Points[static_cast<std::size_t>(card)];
            if ((beaters >> card) & 1) {
                beaters = Table.Above[static_cast<std::size_t>(card)] | (((trumps >> card) & 1) ? 0 : trumps);
                winner = seat;
            }
        }
        score[winner & 1] += points + (trick == 9 ? 10 : 0);
        leader = winner;
    }
    source = random;
    return score[0];
}

}  // namespace kelvo_bench
