// Text form of a detailed playout result.
#include "bot/uct/rollout_result_detailed.h"

#include "platform/core/format.h"

namespace kelvo_ai {

// Writes a playout result as text in which each team's base points and list of singing events add
// up to its total.
std::string RolloutResultDetailed::FormatEvents(const std::vector<int>& events) {
    std::string text = "[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(events[i]);
    }
    return text + "]";
}

// A base of 70 with events 20 and 40 prints as 70+[20,40]=130, and without singing as 70+[]=70.
std::string RolloutResultDetailed::ToString() const {
    return kelvo::platform::Format("RolloutResult(Won={0}, Own={1}+{2}={3}, Opp={4}+{5}={6})", WeWon, OwnBaseScore,
                                   FormatEvents(OwnSingEvents), OwnTotalScore(), OppBaseScore,
                                   FormatEvents(OppSingEvents), OppTotalScore());
}

}  // namespace kelvo_ai
