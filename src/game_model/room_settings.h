// Limits of a room's seats that the seating rules and the match controller share.
#pragma once

namespace kelvo_game_logic {

class RoomSettings {
public:
    // At most this many bot seats may be locked against humans at once.
    static constexpr int MAX_LOCKED_BOTS = 2;
    // The fewest humans (seats on active probation count) with which a room starts or resumes a match.
    static inline int MIN_HUMANS_TO_START = 2;
};

}  // namespace kelvo_game_logic
