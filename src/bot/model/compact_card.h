// Cards as small integers for the search loop and for the card-owner record: index = suit index * 10 + rank,
// the rank rising with trick strength (2, 4, 5, 6, 7, 10, 11, 12, 3, 1). Within a suit a higher index beats
// a lower one, and a suit's cards are ten consecutive bits of a 64-bit mask.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#if defined(__BMI2__)
#include <immintrin.h>
#endif

#include "bot/model/card.h"

namespace mcts_kelvo_core {

class CompactCard {
public:
    static constexpr int Count = 40;
    static constexpr std::array<int, 10> RankValues{2, 4, 5, 6, 7, 10, 11, 12, 3, 1};
    static constexpr std::array<char, 4> SuitLetters{'O', 'C', 'E', 'B'};
    static constexpr int Rank11 = 6;
    static constexpr int Rank12 = 7;

    // -1 when the value is not a card value or the letter not a suit.
    static constexpr int IndexOf(int value, char suit) {
        const int s = SuitOf(suit);
        const int r = RankOf(value);
        return s < 0 || r < 0 ? -1 : s * 10 + r;
    }
    static int IndexOf(const Card& card) { return IndexOf(card.CardValue(), card.CardColor()); }
    static Card ToCard(int index) { return Card(ValueOf(index), SuitLetters[static_cast<std::size_t>(index / 10)]); }

    static constexpr int SuitIndex(int index) { return index / 10; }
    static constexpr int ValueOf(int index) { return RankValues[static_cast<std::size_t>(index % 10)]; }
    static constexpr int PointsOf(int index) { return Card::PointsLookup[static_cast<std::size_t>(ValueOf(index))]; }
    static constexpr uint64_t SuitMask(int suit) { return 0x3FFull << (suit * 10); }
    // The cards of the same suit that beat the given one.
    static constexpr uint64_t AboveInSuit(int index) {
        return SuitMask(SuitIndex(index)) & ~((2ull << index) - 1);
    }

    // The set bits of a mask. Without the popcnt instruction (the default x86-64 target) std::popcount is a
    // call into the compiler's support library, a fifth of a search's time; counted in place it is a
    // handful of arithmetic steps.
    static constexpr int PopCount(uint64_t mask) {
#if defined(__POPCNT__)
        return std::popcount(mask);
#else
        mask -= (mask >> 1) & 0x5555555555555555ull;
        mask = (mask & 0x3333333333333333ull) + ((mask >> 2) & 0x3333333333333333ull);
        mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<int>((mask * 0x0101010101010101ull) >> 56);
#endif
    }

    // The place of the k-th (from 0) set bit of a mask with more than k set bits.
    static int NthSetBit(uint64_t mask, int k) {
#if defined(__BMI2__)
        return std::countr_zero(_pdep_u64(1ull << k, mask));
#else
        for (; k > 0; --k) mask &= mask - 1;
        return std::countr_zero(mask);
#endif
    }

    static constexpr int SuitOf(char suit) {
        switch (suit) {
            case 'O': return 0;
            case 'C': return 1;
            case 'E': return 2;
            case 'B': return 3;
            default: return -1;
        }
    }
    // The rank of a card value by trick strength, 2 -> 0 up to 1 -> 9; -1 for a number that is no card value.
    // The display orders of the search and the trace sort by it too.
    static constexpr int RankOf(int value) {
        for (int r = 0; r < 10; ++r) {
            if (RankValues[static_cast<std::size_t>(r)] == value) return r;
        }
        return -1;
    }
};

}  // namespace mcts_kelvo_core
