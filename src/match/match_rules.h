// The rules of the match that read the match state alone: the bidding order, the standing purchase, the bids
// offered to the seat whose turn it is and its legal cards. The match controller answers by them (its static
// operations of the same names), and the bots ask them directly. They are defined beside the phase steps
// that use them, the bidding and the card play.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game_model/deck.h"

namespace kelvo_game_logic {

class MatchRules {
public:
    // Each seat's position (1 to 4) in this deal's bidding order, index seat - 1. Raises
    // InvalidOperationException without a first seat.
    static std::array<int, 4> DetermineEngagementSequence();
    static int GetBiddingOrderIndex(int seat);
    // [contract, seat] of the highest standing purchase with its pushes; [0, -1] when nobody bought.
    static std::array<int, 2> GetHighestBid();
    // The bids offered to the current seat: the one list the table, the bots and room event 9 go by.
    static std::vector<std::string> PossibleEngagementMoves();
    // The legal cards of the current seat: follow suit and win the trick if it can (unless the trick has
    // been trumped); void in the led suit, trump and over-trump if it can; only without either, any card.
    static Deck PossibleMoves();
};

}  // namespace kelvo_game_logic
