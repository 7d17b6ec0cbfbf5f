// The bidding engine's analysis of one seat: a TrumpEngagementResult per suit, the seat's singing and
// support power, and the probability table it writes to the log with each bid decision.
#pragma once

#include <array>
#include <string>

#include "bot/search/trump_engagement_result.h"

namespace kelvo_ai {

class PlayerEngagementAnalysis {
public:
    inline static const std::array<char, 4> Trumps{'O', 'C', 'E', 'B'};
    inline static const std::array<std::string, 4> TrumpNames{"Oros", "Copas", "Espadas", "Bastos"};

    int PlayerIndex = 0;
    double SingPower = 0;
    double SupportPower = 0;
    // One per suit, in Trumps order.
    std::array<TrumpEngagementResult, 4> Results;

    explicit PlayerEngagementAnalysis(int playerIndex = 0);

    double TotalPower() const { return SingPower + SupportPower; }
    // 'C', 'E' and 'B' their results; any other letter the result of 'O'.
    TrumpEngagementResult& GetResult(char suit);
    const TrumpEngagementResult& GetResult(char suit) const;
    void Reset();
    // One information line in the engine log: the table per suit and level, the suit figures, the powers,
    // the match's bids and bid histories when they exist, and the decision text when there is one.
    void PrintProbabilityTable(const std::string& decision) const;
    std::string ToString() const;
};

}  // namespace kelvo_ai
