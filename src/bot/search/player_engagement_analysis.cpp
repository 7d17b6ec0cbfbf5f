// The per-seat bidding analysis and its log table.
#include "bot/search/player_engagement_analysis.h"

#include "game_model/game_data.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_ai {

using kelvo::platform::Format;

// Holds one seat's bidding analysis as four per-suit results and renders it as text. The
// constructor ties each result to its suit letter and to the seat, and the other methods rely on
// that fixed order: GetResult maps a letter to a slot, and the tables pair slot s with
// TrumpNames[s]. The figures are filled in from outside, so printing shows whatever the results
// hold at that moment.
PlayerEngagementAnalysis::PlayerEngagementAnalysis(int playerIndex) : PlayerIndex(playerIndex) {
    for (std::size_t i = 0; i < Results.size(); ++i) {
        Results[i].TrumpSuit = Trumps[i];
        Results[i].PlayerIndex = playerIndex;
    }
}

TrumpEngagementResult& PlayerEngagementAnalysis::GetResult(char suit) {
    // The const overload holds the only letter-to-slot mapping. Casting const away is sound
    // because this overload runs only on a non-const object.
    return const_cast<TrumpEngagementResult&>(static_cast<const PlayerEngagementAnalysis&>(*this).GetResult(suit));
}

const TrumpEngagementResult& PlayerEngagementAnalysis::GetResult(char suit) const {
    // These indices must follow the order of Trumps, or a caller would read another suit's result.
    switch (suit) {
        case 'C': return Results[1];
        case 'E': return Results[2];
        case 'B': return Results[3];
        default: return Results[0];
    }
}

void PlayerEngagementAnalysis::Reset() {
    for (TrumpEngagementResult& result : Results) {
        result.Reset();
        // The seat is written again after each result's own reset. SingPower and SupportPower are
        // not touched here and keep their values.
        result.PlayerIndex = PlayerIndex;
    }
}

void PlayerEngagementAnalysis::PrintProbabilityTable(const std::string& decision) const {
    using kelvo_game_logic::GameData;
    std::string text = Format("═══ Player {0} Engagement Probabilities ═══\n", PlayerIndex);

    if (const auto& bids = GameData::PlayerEngagement()) {
        std::string joined;
        for (std::size_t i = 0; i < bids->size(); ++i) {
            if (i > 0) joined += ',';
            // A seat without a bid adds empty text but keeps its comma, so position still tells
            // the seat: no bid followed by 80 starts as ",80".
            joined += (*bids)[i].value_or("");
        }
        text += "Current State: [" + joined + "]\n";
    }
    if (const auto& histories = GameData::PlayerEngagementHistory()) {
        std::string line = "History: ";
        for (std::size_t seat = 0; seat < 4; ++seat) {
            std::string seatBids;
            // A history list shorter than four seats prints empty brackets for the rest.
            if (seat < histories->size()) {
                for (std::size_t i = 0; i < (*histories)[seat].size(); ++i) {
                    if (i > 0) seatBids += ',';
                    seatBids += (*histories)[seat][i];
                }
            }
            if (seat > 0) line += " | ";
            line += Format("P{0}:[{1}]", seat, seatBids);
        }
        text += line + "\n";
    }

    text += "        Pwr ";
    // Column i stands for level 70 + 10 * i, so i = 3 is headed 100. The width of 5 matches the
    // four digits plus percent sign of the cells below.
    for (int i = 0; i < TrumpEngagementResult::LevelCount; ++i) text += Format("{0,5}", 70 + 10 * i);
    text += "\n";
    for (std::size_t s = 0; s < Results.size(); ++s) {
        const TrumpEngagementResult& result = Results[s];
        text += Format("{0,-7}{1,4:F0}", TrumpNames[s], result.EngagementPower);
        for (int i = 0; i < TrumpEngagementResult::LevelCount; ++i) {
            // The cast truncates, so 0.999 shows as 99% and 100% appears only when the probability
            // really reaches 1.
            text += Format("{0,4}%", static_cast<int>(result.P[static_cast<std::size_t>(i)] * 100));
        }
        text += Format("  (μ={0:F0})\n", result.Distribution.Mean());
    }

    text += Format("{0,8}{1,6}{2,7}{3,7}{4,7}\n", "", "Cards", "Points", "ClrPwr", "SngPwr");
    for (std::size_t s = 0; s < Results.size(); ++s) {
        const TrumpEngagementResult& result = Results[s];
        text += Format("{0,-8}{1,6}{2,7}{3,7:F0}{4,7:F0}\n", TrumpNames[s], result.CardCount, result.TotalPoints,
                       result.EngagementPower, result.ColorSingPower);
    }
    text += Format("{0,-8}{1,-6}{2,-7}{3,-7}{4,7:F0}\n", "Total", "", "", "", SingPower);
    text += Format("{0,-8}{1,6:F0}  {2,-8}{3,6:F0}", "SuppPwr", SupportPower, "TotalPwr", TotalPower());
    if (!decision.empty()) text += "\n" + decision;
    kelvo::platform::Log::Info(text);
}

std::string PlayerEngagementAnalysis::ToString() const {
    std::string text = Format("Player {0} - Probability of reaching bid level:", PlayerIndex);
    for (const TrumpEngagementResult& result : Results) {
        text += "\n" + Format("  {0}: {1}", result.TrumpSuit, result.GetProbabilityTable());
    }
    return text;
}

}  // namespace kelvo_ai
