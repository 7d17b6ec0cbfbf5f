// The bare random playout on bitboards.
#include "support/bare_playout.h"

#include <bit>

namespace kelvo_bench {

namespace {
constexpr uint64_t SuitMask(int suit) { return 0x3FFull << (suit * 10); }
constexpr uint64_t Above(int card) { return SuitMask(card / 10) & ~((2ull << card) - 1); }
constexpr int Points[10] = {0, 0, 0, 0, 0, 2, 3, 4, 10, 11};  // by rank: 2 4 5 6 7 10 11 12 3 1
}  // namespace

int BarePlayout::Run(kelvo::platform::Random& random) const {
    uint64_t hands[4] = {Hands[0], Hands[1], Hands[2], Hands[3]};
    const uint64_t trumps = SuitMask(Trump);
    int score[2] = {0, 0};
    int leader = Leader;
    for (int trick = 0; trick < 10; ++trick) {
        int lead = -1;
        int winning = -1;
        int winner = leader;
        int points = 0;
        for (int k = 0; k < 4; ++k) {
            const int seat = (leader + k) % 4;
            const uint64_t hand = hands[seat];
            uint64_t legal = hand;
            if (lead >= 0) {
                const uint64_t follow = hand & SuitMask(lead);
                const uint64_t trumping = hand & trumps;
                const int winningSuit = winning / 10;
                if (follow != 0) {
                    const uint64_t beating = winningSuit == lead ? follow & Above(winning) : 0;
                    legal = beating != 0 ? beating : follow;
                } else if (trumping != 0) {
                    const uint64_t beating = winningSuit == Trump ? trumping & Above(winning) : 0;
                    legal = beating != 0 ? beating : trumping;
                }
            }
            // The chosen legal card: skip `pick` set bits, take the next.
            for (int pick = random.Next(std::popcount(legal)); pick > 0; --pick) legal &= legal - 1;
            const int card = std::countr_zero(legal);
            hands[seat] &= ~(1ull << card);
            points += Points[card % 10];
            if (lead < 0) {
                lead = card / 10;
                winning = card;
            } else {
                const int suit = card / 10;
                const int winningSuit = winning / 10;
                const bool beats = suit == winningSuit ? card > winning : suit == Trump;
                if (beats) {
                    winning = card;
                    winner = seat;
                }
            }
        }
        score[winner % 2] += points + (trick == 9 ? 10 : 0);
        leader = winner;
    }
    return score[0];
}

}  // namespace kelvo_bench
