// The probability bias.
#include "bot/infoset/probability_bias_calculator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/core/format.h"

namespace MCTS2_Standalone::InformationSet {

using kelvo::platform::Format;
using kelvo_game_logic::Card;

namespace {

// Shifts raw card probabilities towards what the bidding suggests, and reports the shift as text.
// For each card, the seats that may hold it get their probability multiplied by the factors that
// apply, raised to a floor and divided by the new sum, so that those seats add up to 1. This works
// on a copy, and the raw table stays available for GetBiasImpactSummary to compare with. Seats are
// counted from 1 in the tables and constraints, perspectives from 0. The methods keep no state
// between calls.
constexpr float CandidateThreshold = 0.0001f;

// True when the seat has at least one constraint of this type; repeats make no difference, so a
// factor is not applied twice for the same call.
bool Holds(const DeterminizationConstraints& constraints, int seat, CardConstraint::ConstraintType type) {
    const auto& list = constraints.GetConstraintsForPlayer(seat);
    return std::any_of(list.begin(), list.end(), [type](const CardConstraint& c) { return c.Type == type; });
}

}  // namespace

CardProbabilitiesBySeat ProbabilityBiasCalculator::ComputeBiasedProbabilities(
    const CardProbabilitiesBySeat& rawProbabilities, const DeterminizationConstraints& constraints,
    const BiasConfiguration& config, std::optional<int> engagedSeat, std::optional<char> trumpSuit) {
    if (rawProbabilities.empty()) return {};
    CardProbabilitiesBySeat biased = CloneProbabilities(rawProbabilities);

    // Each card once; the per-card steps are independent, so slot order is as good as any.
    std::array<const Card*, 40> cards{};
    // Collects one pointer per card, filed by slot. When several seats list the card, the last
    // one's pointer stays, which is enough since only the card itself is read. The pointers lead
    // into the copy, whose entries are changed in value but never added or removed.
    for (const auto& [seat, map] : biased) {
        for (const auto& [card, probability] : map) {
            cards[static_cast<std::size_t>(CardProbabilityMap::CardSlot(card))] = &card;
        }
    }
    for (const Card* card : cards) {
        if (card == nullptr) continue;
        const Card copy = *card;  // the entry it points into is rewritten below
        ApplyBiasesForCard(copy, biased, constraints, config, engagedSeat, trumpSuit);
    }
    return biased;
}

CardProbabilitiesBySeat ProbabilityBiasCalculator::CloneProbabilities(const CardProbabilitiesBySeat& probabilities) {
    return probabilities;  // value types all the way down: a deep copy
}

// Rewrites one card's probabilities across the seats. The three arrays run in parallel, and only
// their first "candidates" places are filled.
void ProbabilityBiasCalculator::ApplyBiasesForCard(const Card& card, CardProbabilitiesBySeat& probabilities,
                                                   const DeterminizationConstraints& constraints,
                                                   const BiasConfiguration& config, std::optional<int> engagedSeat,
                                                   std::optional<char> trumpSuit) {
    const bool isTrump = trumpSuit.has_value() && card.CardColor() == *trumpSuit;
    // A trump ace is both an ace and a trump, so for the engaged seat the ace factor, the trump
    // factor and the trump ace factor can all multiply together.
    const bool isTrumpAce = isTrump && card.CardValue() == 1;
    const bool isAce = card.CardValue() == 1;

    std::array<float*, 4> entries{};
    std::array<float, 4> weights{};
    std::array<int, 4> seats{};
    int candidates = 0;
    for (int seat = 1; seat <= 4; ++seat) {
        auto found = probabilities.find(seat);
        if (found == probabilities.end()) continue;
        float* probability = found->second.Find(card);
        // Written as a negated comparison so that a NaN is skipped as well. Seats at or below the
        // threshold keep their raw value and take no part in the new sum.
        if (probability == nullptr || !(*probability > CandidateThreshold)) continue;
        entries[static_cast<std::size_t>(candidates)] = probability;
        seats[static_cast<std::size_t>(candidates)] = seat;
        ++candidates;
    }
    // With a single candidate there is nobody to shift probability to, and dividing by the sum
    // would turn its value into 1 whatever it was.
    if (candidates <= 1) return;

    float sum = 0.0f;
    for (int i = 0; i < candidates; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const int seat = seats[at];
        float weight = *entries[at];
        if (isAce) {
            // Only the first constraint that applies counts: a refusal outweighs a call.
            if (Holds(constraints, seat, CardConstraint::ConstraintType::DoesNotHaveAce)) {
                weight *= config.DoesNotHaveAceBias;
            } else if (Holds(constraints, seat, CardConstraint::ConstraintType::MustHaveAce)) {
                weight *= config.MustHaveAceBias;
            } else if (Holds(constraints, seat, CardConstraint::ConstraintType::IsBidder)) {
                weight *= config.BidderAceBias;
            }
        }
        // Independent of the ace rules above. Without a known engaged seat or trump suit, this
        // step changes nothing.
        if (isTrump && engagedSeat.has_value() && seat == *engagedSeat) {
            weight *= config.EngagedPlayerTrumpBias;
            if (isTrumpAce) weight *= config.EngagedPlayerTrumpAceBias;
        }
        // The floor comes after all factors, so with a positive floor even a factor of 0 leaves
        // the seat a small chance and does not rule the card out.
        weight = std::max(weight, config.BiasFloorProbability);
        weights[at] = weight;
        sum += weight;
    }
    // Guards the division below; if the sum is too small, the card keeps its raw values.
    if (!(sum > CandidateThreshold)) return;
    // A second pass, since the sum is known only once all weights are. Raw 0.5, 0.3 and 0.2 with a
    // factor of 2 on the first give weights 1.0, 0.3 and 0.2, sum 1.5, and so about 0.67, 0.2 and
    // 0.13.
    for (int i = 0; i < candidates; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        *entries[at] = weights[at] / sum;
    }
}

// Both arguments count from 0. Adding 4 keeps the remainder from going negative: seat 0 seen from
// perspective 3 gives 1, "Opp-R".
std::string ProbabilityBiasCalculator::FormatPlayerLabel(int seatIndex, int perspective) {
    switch ((seatIndex - perspective + 4) % 4) {
        case 0: return "Self";
        case 1: return "Opp-R";
        case 2: return "Partner";
        case 3: return "Opp-L";
        default: return Format("P{0}", (seatIndex - perspective + 4) % 4);
    }
}

// Lists the factors, not their outcome: the floor and the division by the sum come on top. Each
// matching constraint is named, while ApplyBiasesForCard uses at most one ace factor per seat.
std::string ProbabilityBiasCalculator::GetBiasSummary(const DeterminizationConstraints& constraints,
                                                      const BiasConfiguration& config, int perspective) {
    std::string text;
    for (int seat = 1; seat <= 4; ++seat) {
        if (seat == perspective + 1) continue;
        const std::string label = FormatPlayerLabel(seat - 1, perspective);
        for (const CardConstraint& constraint : constraints.GetConstraintsForPlayer(seat)) {
            std::string item;
            switch (constraint.Type) {
                case CardConstraint::ConstraintType::MustHaveAce:
                    item = Format("{0}: Ace x{1}", label, config.MustHaveAceBias);
                    break;
                case CardConstraint::ConstraintType::DoesNotHaveAce:
                    item = Format("{0}: Ace x{1}", label, config.DoesNotHaveAceBias);
                    break;
                case CardConstraint::ConstraintType::IsBidder:
                    item = Format("{0}: Bidder Ace x{1}", label, config.BidderAceBias);
                    break;
                default:
                    // Continues the loop over the constraints, not the switch, so a type without a
                    // factor here leaves neither text nor a stray comma.
                    continue;
            }
            if (!text.empty()) text += ", ";
            text += item;
        }
    }
    return text.empty() ? "None" : text;
}

std::string ProbabilityBiasCalculator::GetBiasImpactSummary(const CardProbabilitiesBySeat& rawProbabilities,
                                                            const CardProbabilitiesBySeat& biasedProbabilities,
                                                            int perspective, float threshold) {
    std::vector<Card> cards;
    std::array<bool, 40> seen{};
    for (const auto& [seat, map] : rawProbabilities) {
        for (const auto& [card, probability] : map) {
            // A reference into the table, so setting it marks the card as seen and a card listed
            // by several seats is collected once.
            bool& was = seen[static_cast<std::size_t>(CardProbabilityMap::CardSlot(card))];
            if (!was) cards.push_back(card);
            was = true;
        }
    }
    // Aces come first, as the cards the constraints act on, then suits by letter, then values
    // downwards. No two distinct cards compare equal, so the order is fixed.
    std::sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) {
        const bool aceA = a.CardValue() == 1;
        const bool aceB = b.CardValue() == 1;
        if (aceA != aceB) return aceA;
        if (a.CardColor() != b.CardColor()) return a.CardColor() < b.CardColor();
        return a.CardValue() > b.CardValue();
    });

    // A missing seat or card counts as 0, so the two tables need not list the same entries.
    const auto valueOf = [](const CardProbabilitiesBySeat& map, int seat, const Card& card) {
        auto found = map.find(seat);
        if (found == map.end()) return 0.0f;
        const float* probability = found->second.Find(card);
        return probability == nullptr ? 0.0f : *probability;
    };

    std::string text;
    for (const Card& card : cards) {
        for (int seat = 1; seat <= 4; ++seat) {
            if (seat == perspective + 1) continue;
            const float before = valueOf(rawProbabilities, seat, card);
            const float after = valueOf(biasedProbabilities, seat, card);
            const float change = after - before;
            // The threshold is a fraction: 0.05 means five percentage points. A change of exactly
            // the threshold is reported.
            if (std::fabs(change) < threshold) continue;
            if (!text.empty()) text += "\n";
            // The change is in percentage points, not relative: 0.30 to 0.45 prints as "30% -> 45%
            // (+15%)". The plus is added by hand, as a negative number brings its own sign.
            text += Format("{0}{1} {2}: {3:F0}% -> {4:F0}% ({5}{6:F0}%)", card.CardValue(), card.CardColor(),
                           FormatPlayerLabel(seat - 1, perspective), before * 100.0f, after * 100.0f,
                           change > 0 ? "+" : "", change * 100.0f);
        }
    }
    return text.empty() ? "No significant changes" : text;
}

}  // namespace MCTS2_Standalone::InformationSet
