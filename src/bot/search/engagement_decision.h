// The bidding engine's answer for one seat: the bid text (one of the offered bids), the trump it is meant
// for, the expected scores and confidence behind it, how it was reached, and the per-suit analysis.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bot/search/player_engagement_analysis.h"

namespace kelvo_ai {

class EngagementDecision {
public:
    std::string Move = "Pass";
    std::optional<char> TrumpSuit;
    float ExpectedTeamScore = 0;
    float ExpectedPlayerScore = 0;
    double Confidence = 0;
    std::string Strategy = "ISMCTS";
    std::shared_ptr<PlayerEngagementAnalysis> Analysis;

    // The move starts with "Buy ", ignoring case.
    bool IsBid() const;
};

}  // namespace kelvo_ai
