// One playout's result split into base points and the singing of each team, in the perspective's frame.
#pragma once

#include <numeric>
#include <string>
#include <vector>

namespace kelvo_ai {

struct RolloutResultDetailed {
    bool WeWon = false;
    int OwnBaseScore = 0;
    int OppBaseScore = 0;
    std::vector<int> OwnSingEvents;
    std::vector<int> OppSingEvents;

    int OwnTotalScore() const { return OwnBaseScore + std::accumulate(OwnSingEvents.begin(), OwnSingEvents.end(), 0); }
    int OppTotalScore() const { return OppBaseScore + std::accumulate(OppSingEvents.begin(), OppSingEvents.end(), 0); }
    // "RolloutResult(Won={0}, Own={1}+{2}={3}, Opp={4}+{5}={6})"
    std::string ToString() const;

    // "[" + the points joined by "," + "]".
    static std::string FormatEvents(const std::vector<int>& events);
};

}  // namespace kelvo_ai
