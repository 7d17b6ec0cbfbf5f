// The phases of a match, by the numbers that GameData.GamePhase holds and the snapshot text writes. The
// field stays an optional int, so the names compare with it and assign to it as they are.
#pragma once

namespace kelvo_game_logic {

namespace GamePhases {

enum Phase : int {
    NewGame = 0,       // no match running, or a new one about to start
    NewRound = 1,      // collect, shuffle and deal
    Bidding = 2,       // the bidding, then the trump choice of the engaged seat
    CardPlay = 3,      // the tricks
    EndOfTrick = 4,    // a complete trick waits to be collected
    RoundScoring = 5,  // the deal is counted
    MatchEnd = 6,      // the match is over; the table shows the result
};

}  // namespace GamePhases

}  // namespace kelvo_game_logic
