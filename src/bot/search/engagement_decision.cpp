// The bid test of an engagement decision.
#include "bot/search/engagement_decision.h"

#include <cctype>

namespace kelvo_ai {

bool EngagementDecision::IsBid() const {
    static const char prefix[] = "buy ";
    if (Move.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(Move[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace kelvo_ai
