// Whether the cards a deal still has to place can all go to seats that may hold them, within the seats' free
// slots. The sampler asks it before each placement, so that a greedy early choice never forces a later card
// into a seat that is known not to hold it while a consistent deal was still possible.
//
// Cards are counted by their "seat mask" (bit seat - 1 for every seat that may hold the card). By Hall's
// theorem every remaining card can still be placed exactly when, for every set S of seats, the cards whose
// seats all lie in S number no more than the free slots of S. A placement into seat s of a card with mask t
// breaks that only for a set S that is already tight (no spare slot), contains s and does not contain t.
#pragma once

#include <array>
#include <cstdint>

namespace MCTS2_Standalone::Core::ISMCTS {

class DealFeasibility {
public:
    void Reset() {
        counts_.fill(0);
        freeSlots_.fill(0);
        seats_ = 0;
    }
    // A seat that takes part in the deal, with its free slots.
    void SetFreeSlots(int seat, int slots) {
        freeSlots_[Index(seat)] = slots;
        seats_ = static_cast<uint8_t>(seats_ | (1u << (seat - 1)));
    }
    // A card still to place, with the seats that may hold it (bit seat - 1).
    void AddCard(uint8_t seatMask) { ++counts_[seatMask & 15u]; }
    // The card went to the seat (whatever its mask).
    void Place(uint8_t seatMask, int seat) {
        --counts_[seatMask & 15u];
        --freeSlots_[Index(seat)];
    }
    // The card was left out of the deal.
    void Drop(uint8_t seatMask) { --counts_[seatMask & 15u]; }

    // Recomputes which seat sets are tight; call after changes and before Allows. Only sets of the seats
    // taking part matter: a card always has one of them in its mask.
    void Refresh() {
        tight_ = 0;
        broken_ = false;
        for (unsigned set = seats_; set != 0; set = (set - 1) & seats_) {
            int confined = 0;
            for (unsigned mask = set; mask != 0; mask = (mask - 1) & set) confined += counts_[mask];
            int room = 0;
            for (unsigned bit = 0; bit < 4; ++bit) {
                if ((set & (1u << bit)) != 0) room += freeSlots_[bit];
            }
            if (room < confined) broken_ = true;
            if (room == confined) tight_ = static_cast<uint16_t>(tight_ | (1u << set));
        }
    }

    // Whether placing a card of this mask into the seat keeps every remaining card placeable. Always true
    // once that is already impossible: the caller's own fallbacks decide then.
    bool Allows(uint8_t seatMask, int seat) const {
        if (broken_ || tight_ == 0) return true;
        const unsigned seatBit = 1u << (seat - 1);
        for (unsigned set = seats_; set != 0; set = (set - 1) & seats_) {
            if ((tight_ & (1u << set)) == 0) continue;
            if ((set & seatBit) != 0 && (seatMask & ~set & 15u) != 0) return false;
        }
        return true;
    }

private:
    static std::size_t Index(int seat) { return static_cast<std::size_t>(seat - 1); }

    std::array<int, 16> counts_{};
    std::array<int, 4> freeSlots_{};
    uint8_t seats_ = 0;
    uint16_t tight_ = 0;
    bool broken_ = false;
};

}  // namespace MCTS2_Standalone::Core::ISMCTS
