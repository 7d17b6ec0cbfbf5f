// The texts the card-play search writes to the log after a decision: the analysis of the decision, the
// ranking table, the deal table, and the information-set probability tables the bidding engine shares.
// Each text is built once into one string; nothing here runs inside a search loop.
#include <algorithm>
#include <cmath>

#include "bot/infoset/constraint_removal_event.h"
#include "bot/model/compact_card.h"
#include "bot/model/mcts_perspective_context.h"
#include "bot/search/ismcts_analysis_context.h"
#include "bot/search/simple_ismcts_engine.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace MCTS2_Standalone::SimpleMCTS {

using kelvo::platform::AppendJoined;
using kelvo::platform::Format;
using kelvo_ai::MCTSPerspectiveContext;
using mcts_kelvo_core::Card;
using mcts_kelvo_core::GameState;
using MCTS2_Standalone::InformationSet::CardConstraint;
using MCTS2_Standalone::InformationSet::ConstraintRemovalReason;

namespace {

// Takes the piece as a string rather than a char because the box-drawing characters used for the
// rules take several bytes in UTF-8. A count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Width is counted in bytes, so the padding lines up only for single-byte text. Text already at or
// past the width comes back whole and is never cut, which also keeps the subtraction from wrapping
// below zero.
std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string OnOff(bool on) { return on ? "ON" : "OFF"; }

// Nearest integer, halves to even.
int RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return static_cast<int>(floor) + 1;
    if (diff < 0.5) return static_cast<int>(floor);
    // Only an exact half reaches this point. A probability of 0.125 arrives as 12.5 and stays at
    // 12, while 0.375 arrives as 37.5 and goes up to 38.
    const int f = static_cast<int>(floor);
    return f % 2 == 0 ? f : f + 1;
}

}  // namespace

// The value is right-aligned in two columns and the one-character suit follows, so 7 of O gives "
// 7O" and 10 of O gives "10O". FormatDeterminizations counts on this width of three per card when
// it pads its columns.
std::string SimpleISMCTSEngine::FormatCardPlain(const Card& card) {
    return Format("{0,2}{1}", card.CardValue(), card.CardColor());
}

std::string SimpleISMCTSEngine::FormatCardFixed(const Card& card) { return PadRight(card.CardName(), 4); }

int SimpleISMCTSEngine::GetCardSortOrder(int value) { return mcts_kelvo_core::CompactCard::RankOf(value); }

// Sorts a copy, so the caller's hand keeps its order. Suits are grouped by character code, which
// puts B before C, E and O, unlike the O, C, E, B rows of the probability table. Within a suit the
// highest rank comes first. An empty hand gives an empty string.
std::string SimpleISMCTSEngine::FormatHandSorted(const std::vector<Card>& hand) {
    std::vector<Card> sorted = hand;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Card& a, const Card& b) {
        if (a.CardColor() != b.CardColor()) return a.CardColor() < b.CardColor();
        return GetCardSortOrder(a.CardValue()) > GetCardSortOrder(b.CardValue());
    });
    std::string text;
    for (const Card& card : sorted) AppendJoined(text, " ", FormatCardPlain(card));
    return text;
}

// Turns the set flags into a comma-separated list of rule numbers, such as "1,3". Up to three
// numbers fit the five columns; four, as in "1,2,3,4", take seven and are not cut. This is the
// last column of the ranking table, so the overrun shifts nothing after it.
std::string SimpleISMCTSEngine::FormatRuleViolations(SafetyRuleViolation violations) {
    if (violations == SafetyRuleViolation::None) return "  -  ";
    // The position in this array plus one is the number printed, and FormatISMCTSAnalysis lists
    // the rules under the same numbers 1 to 5. Reordering or inserting an entry here means
    // changing that list and the loop bound too.
    static const SafetyRuleViolation order[] = {
        SafetyRuleViolation::AceProtection, SafetyRuleViolation::ThreeWithAce, SafetyRuleViolation::ThreeRiskAce,
        SafetyRuleViolation::HighCardTrumpRisk, SafetyRuleViolation::DefenderTrumpConservation};
    std::string text;
    for (int i = 0; i < 5; ++i) {
        if (HasFlag(violations, order[i])) AppendJoined(text, ",", std::to_string(i + 1));
    }
    return PadRight(text, 5);
}

// RankStatsStatic decides the order, and the rows are numbered from its result with the star on
// the first. A null safetyInfo drops the Tie? and Rules columns and shortens the rule under the
// header to match. With no stats only the header and its rule are returned.
std::string SimpleISMCTSEngine::FormatMoveRanking(const std::vector<ISMCTSMoveStat>& stats, bool isAttacking,
                                                  const SafetyInfoMap* safetyInfo, bool useProbabilityMode,
                                                  bool useVisitCountRanking) {
    const std::vector<ISMCTSMoveStat> ranked =
        RankStatsStatic(stats, isAttacking, useProbabilityMode, useVisitCountRanking);
    std::string text;
    if (safetyInfo != nullptr) {
        text += "   #  Card      Us - Them    P(win)     Visits    VotePct   Tie?  Rules\n";
        text += "  " + Repeat("─", 74) + "\n";
    } else {
        text += "   #  Card      Us - Them    P(win)     Visits    VotePct\n";
        text += "  " + Repeat("─", 61) + "\n";
    }
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const ISMCTSMoveStat& s = ranked[i];
        // The stats are kept from the attackers' side, so for a defender the two means swap and
        // the win chance is complemented. A move with MeanScore 70, MeanScoreOpponent 50 and
        // ProbabilityWin 0.6 shows a defender 50 to 70 and 40 percent.
        const double us = isAttacking ? s.MeanScore : s.MeanScoreOpponent;
        const double them = isAttacking ? s.MeanScoreOpponent : s.MeanScore;
        const double pWin = isAttacking ? s.ProbabilityWin : 1.0 - s.ProbabilityWin;
        std::string line = " ";
        line += i == 0 ? "★" : " ";
        line += ' ';
        line += PadLeft(std::to_string(i + 1), 2);
        line += "  ";
        line += FormatCardFixed(s.Move);
        line += "   ";
        line += Format("{0,5:F1}-{1,5:F1}", us, them) + "   " + Format("{0,6:P1}", pWin) + "   ";
        line += PadLeft(std::to_string(s.Visits), 8) + "   " + Format("{0,7:P1}", s.SoftProb);
        if (safetyInfo != nullptr) {
            // Safety info is keyed by the card's name, not by the card itself. A move without an
            // entry shows dashes in both columns, the same as a move that is neither tied nor in
            // breach of a rule.
            const auto it = safetyInfo->find(s.Move.CardName());
            const bool known = it != safetyInfo->end();
            line += "   " + std::string(known && it->second.Tied ? "  Y  " : "  -  ") + " " +
                    (known ? FormatRuleViolations(it->second.Violations) : std::string("  -  "));
        }
        text += line + "\n";
    }
    return text;
}

// Prints one row per deal, with a column for each of the three other seats; the perspective
// player's own hand, role 0, is left out. Each entry must point to a state, since it is
// dereferenced without a check.
std::string SimpleISMCTSEngine::FormatDeterminizations(const std::vector<SharedGameState>& determinizations,
                                                       int perspectivePlayer, std::optional<int> uniqueCount) {
    if (determinizations.empty()) return "  (no determinizations)\n";
    const int count = static_cast<int>(determinizations.size());
    const MCTSPerspectiveContext display = MCTSPerspectiveContext::CreateForDisplay(perspectivePlayer);
    std::string text;
    // Both counts appear only when a unique count is given and differs from the number of deals,
    // as in 20 determinizations of which 17 are unique. Otherwise the single count is enough.
    text += uniqueCount.has_value() && *uniqueCount != count
                ? Format("({0} determinizations, {1} unique)\n", count, *uniqueCount)
                : Format("({0} unique hand assignments)\n", count);
    text += "\n";
    text += "  #  │ ";
    for (int role = 1; role <= 3; ++role) {
        text += Format("{0,-40}{1}", display.FormatPlayer(display.GetPlayerFromRole(role)), role < 3 ? " │ " : "");
    }
    text += "\n";
    // The segments of 5, 40, 40 and 40 columns follow the header and the rows below, so a change
    // to the column width has to be made here, in the header format and in the padding sum
    // together.
    text += "─────┼─" + Repeat("─", 40) + "─┼─" + Repeat("─", 40) + "─┼─" + Repeat("─", 40) + "\n";
    for (int k = 0; k < count; ++k) {
        const GameState& deal = *determinizations[static_cast<std::size_t>(k)];
        std::string line = " ";
        line += PadLeft(std::to_string(k + 1), 2);
        line += "  │ ";
        for (int role = 1; role <= 3; ++role) {
            const auto& hand = deal.PlayerDecks[static_cast<std::size_t>(display.GetPlayerFromRole(role))];
            // A seat with no deck object is treated as an empty hand and yields a blank column.
            const std::vector<Card> cards = hand ? hand->GetCards() : std::vector<Card>{};
            const int n = static_cast<int>(cards.size());
            // Each card takes three columns and each gap between cards one. Eight cards fill 24 +
            // 7 = 31 columns and leave 9 to pad; ten fill 39 and leave 1; an empty hand leaves all
            // 40. From eleven cards on the result is negative, and the clamp below stops it from
            // becoming a huge size when cast.
            const int pad = 40 - 3 * n - std::max(0, n - 1);
            line += FormatHandSorted(cards) + std::string(static_cast<std::size_t>(std::max(0, pad)), ' ');
            if (role < 3) line += " │ ";
        }
        text += line + "\n";
    }
    text += "\n";
    return text;
}

// Lists the weights that apply to one player, first those from the player's constraints and then
// the trump weights. The result starts with a space so that it can follow the card count directly,
// and it is empty when nothing applies. Constraint types not handled in the switch add no text.
std::string SimpleISMCTSEngine::FormatPlayerBiasIndicator(int playerId, const DeterminizationConstraints& constraints,
                                                          const BiasConfiguration& config,
                                                          std::optional<int> engagedPlayerId,
                                                          std::optional<char> trumpSuit) {
    std::vector<std::string> parts;
    for (const CardConstraint& constraint : constraints.GetConstraintsForPlayer(playerId)) {
        switch (constraint.Type) {
            case CardConstraint::ConstraintType::MustHaveAce:
                parts.push_back(Format("Ace↑{0}x", config.MustHaveAceBias));
                break;
            case CardConstraint::ConstraintType::DoesNotHaveAce:
                parts.push_back(Format("Ace↓{0}x", config.DoesNotHaveAceBias));
                break;
            case CardConstraint::ConstraintType::IsBidder:
                parts.push_back(Format("Bidder↑{0}x", config.BidderAceBias));
                break;
        }
    }
    // The trump weights are shown only for the engaged player and only once the trump suit is
    // known. playerId must use the same numbering as engagedPlayerId.
    if (engagedPlayerId.has_value() && *engagedPlayerId == playerId && trumpSuit.has_value()) {
        parts.push_back(Format("Trump↑{0}x", config.EngagedPlayerTrumpBias));
        parts.push_back(Format("TrumpAce↑{0}x", config.EngagedPlayerTrumpAceBias));
    }
    if (parts.empty()) return "";
    std::string text = " [";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? ", " : "") + parts[i];
    return text + "]";
}

// Appends to sb, one block per seat, starting with the perspective player. Markers need both
// constraints and config; passing null for either gives a plain table, which is how the raw
// probabilities are printed.
void SimpleISMCTSEngine::FormatProbabilityTable(std::string& sb, const CardProbabilitiesBySeat& cardProbs,
                                                const PossibleCardsBySeat& possibleCards, int perspectivePlayer,
                                                const DeterminizationConstraints* constraints,
                                                const BiasConfiguration* config, std::optional<int> engagedPlayerId,
                                                std::optional<char> trumpSuit) {
    static const char suits[] = {'O', 'C', 'E', 'B'};
    const MCTSPerspectiveContext display = MCTSPerspectiveContext::CreateForDisplay(perspectivePlayer);
    for (int role = 0; role < 4; ++role) {
        // perspectivePlayer counts from 0, while both maps and the engaged player use ids from 1.
        // For perspective 2, role 0 is seat 2 with id 3, and role 3 wraps round to seat 1 with id
        // 2. Looking up by seat instead of id would show a neighbour's cards.
        const int seat = (role + perspectivePlayer) % 4;
        const int id = seat + 1;

        std::string marker;
        if (constraints != nullptr && config != nullptr) {
            // The perspective player's cards are listed as known, so constraint weights are not
            // shown for this seat; only the trump weights can appear.
            if (role == 0) {
                if (engagedPlayerId.has_value() && *engagedPlayerId == id && trumpSuit.has_value()) {
                    marker = Format(" [Trump↑{0}x, TrumpAce↑{1}x]", config->EngagedPlayerTrumpBias,
                                    config->EngagedPlayerTrumpAceBias);
                }
            } else {
                marker = FormatPlayerBiasIndicator(id, *constraints, *config, engagedPlayerId, trumpSuit);
            }
        }

        const auto possible = possibleCards.find(id);
        const int possibleCount = possible == possibleCards.end() ? 0 : static_cast<int>(possible->second.Count());
        sb += Format("  {0}: {1} {2}{3}\n", display.FormatPlayerWithPadding(seat, 12), possibleCount,
                     role == 0 ? "known" : "possible", marker);

        // Percentages by (suit index, value position); -1 for none.
        std::array<std::array<int, 10>, 4> percent;
        // A local std::array of int starts with indeterminate values, so each row must be filled
        // before use. Rows hold ten entries, so CardValuesInOrder must not have more than ten
        // values.
        for (auto& row : percent) row.fill(-1);
        bool any = false;
        // Places a percentage by suit index and by the value's position in CardValuesInOrder, so
        // the cells line up with the header. A card with an unknown suit or value is dropped
        // without setting any, so a seat whose cards are all dropped still prints "(no cards)".
        auto put = [&](int value, char suit, int p) {
            const int s = kelvo_game_logic::Card::SuitIndex(suit);
            const auto v = std::find(CardValuesInOrder.begin(), CardValuesInOrder.end(), value);
            if (s < 0 || v == CardValuesInOrder.end()) return;
            percent[static_cast<std::size_t>(s)][static_cast<std::size_t>(v - CardValuesInOrder.begin())] = p;
            any = true;
        };
        if (role == 0) {
            if (possible != possibleCards.end()) {
                for (const auto& card : possible->second) put(card.CardValue(), card.CardColor(), 100);
            }
        } else {
            const auto probs = cardProbs.find(id);
            if (probs != cardProbs.end()) {
                for (const auto& [card, p] : probs->second) {
                    // Skips chances of half a percent or less, and NaN too, because the test is
                    // written as a negated comparison. A chance of 0.006 passes, becomes 0.6 and
                    // prints as 1%, while the skipped cards show a dash.
                    if (!(p > 0.005f)) continue;
                    const int rounded = RoundHalfEven(static_cast<double>(p) * 100.0);
                    if (rounded > 0) put(card.CardValue(), card.CardColor(), rounded);
                }
            }
        }

        if (!any) {
            sb += "    (no cards)\n";
            continue;
        }
        sb += "        ";
        // Each heading is five columns wide, like the cells below, which are four digits and a
        // percent sign or a padded dash. The indent of eight matches the suit label at the start
        // of each row.
        for (int value : CardValuesInOrder) sb += value == 1 ? Format("{0,5}", "As") : Format("{0,5}", value);
        sb += "\n";
        for (char suit : suits) {
            sb += Format("    {0}:  ", suit);
            // The row is found through SuitIndex, so the printed suit order can change without
            // touching how the percentages are stored.
            const auto& row = percent[static_cast<std::size_t>(kelvo_game_logic::Card::SuitIndex(suit))];
            for (int p : row) sb += p >= 0 ? Format("{0,4}%", p) : std::string("    -");
            sb += "\n";
        }
    }
}

// Writes the raw table and, when showBiased is set, the biased one after it. Both use the same set
// of possible cards, so the counts per seat agree and only the percentages and markers can differ.
std::string SimpleISMCTSEngine::FormatInformationSet(const InformationSetManager& infoSet, int perspective,
                                                     bool showBiased, const BiasConfiguration* config) {
    const PossibleCardsBySeat& possible = infoSet.GetPossibleCardsForPerspective(perspective);
    std::string text = "═══ Raw Probabilities ═══\n(From observed play, before constraint biases)\n\n";
    FormatProbabilityTable(text, infoSet.GetCardProbabilitiesForPerspective(perspective), possible, perspective,
                           nullptr, nullptr, std::nullopt, std::nullopt);
    if (showBiased) {
        // The same weights go into the biased probabilities and into the markers, so the factors
        // printed beside a seat are those behind its percentages. A null config falls back to the
        // default weights.
        const BiasConfiguration& weights = config != nullptr ? *config : BiasConfiguration::Default();
        text += "\n═══ Biased Probabilities ═══\n(Used for determinization sampling)\n\n";
        FormatProbabilityTable(text, infoSet.GetBiasedProbabilitiesForPerspective(perspective, &weights), possible,
                               perspective, &infoSet.Constraints(), &weights, infoSet.GetEngagedPlayerId(),
                               infoSet.GetTrumpSuit());
    }
    return text;
}

// Builds the whole log entry from the context. Config must be set, as it is dereferenced at once,
// whereas InfoManager may be null and SelectedCard empty, in which case their parts are left out.
std::string SimpleISMCTSEngine::FormatISMCTSAnalysis(const ISMCTSAnalysisContext& context) {
    const SimpleISMCTSConfig& config = *context.Config;
    const MCTSPerspectiveContext display = MCTSPerspectiveContext::CreateForDisplay(context.PerspectivePlayer);
    std::string t;
    // Adds the newline itself. The table formatters end their own lines, so their results are
    // appended to t directly; sending them through here would add an extra blank line.
    auto line = [&t](const std::string& text) { t += text + "\n"; };

    line(Format("═══ ISMCTS Player {0}: Trick {1}: MoveInTrick: {2} ═══", context.PerspectivePlayer,
                context.TrickNumber, context.MoveInTrick));
    line("");
    line(Format("Determinizations: {0}", context.DeterminizationCount));
    line(Format("Iterations/det: {0}", context.IterationsPerDeterminization));
    // The cast makes the multiplication 64-bit. 100,000 determinizations of 50,000 iterations give
    // 5,000,000,000, which does not fit in a 32-bit int.
    line(Format("Total rollouts: {0:N0}",
                static_cast<long long>(context.DeterminizationCount) * context.IterationsPerDeterminization));
    line("");
    line(Format("Fire: {0} | Engaged: P{1} | Current: P{2} ({3})", context.Trump, context.EngagedPlayer,
                context.PerspectivePlayer, context.IsAttacking ? "ATK" : "DEF"));
    line(Format("Score (Us-Them): {0}-{1}", context.TeamScore, context.OpponentScore));
    line("");
    line("Hands (ground truth):");
    for (int role = 0; role < 4; ++role) {
        const int seat = display.GetPlayerFromRole(role);
        line("  " + display.FormatPlayerWithPadding(seat, 12) + ": " +
             FormatHandSorted(context.AllPlayerHands[static_cast<std::size_t>(seat)]));
    }
    line("");
    if (!context.PlayedCards.empty()) {
        std::string played;
        for (const Card& card : context.PlayedCards) AppendJoined(played, " ", FormatCardPlain(card));
        line("Played: " + played);
        line("");
    }
    line("Safety Rules (Tie-Breaker):");
    line("  Master toggle:     " + OnOff(config.EnableSafetyTieBreaker));
    // The individual switches are listed only while the master toggle is on. The numbers 1 to 5
    // are the key to the Rules column of the ranking table and must match the array in
    // FormatRuleViolations; the hard block has no number of its own there.
    if (config.EnableSafetyTieBreaker) {
        line("  1. AceProtection:  " + OnOff(config.EnableAceProtection) + "  - Don't play below Ace if holding Ace");
        line("  2. ThreeWithAce:   " + OnOff(config.EnableThreeWithAce) + "  - Don't play 3 if holding Ace of same suit");
        line("  3. ThreeRiskAce:   " + OnOff(config.EnableThreeRiskAce) + "  - Don't play 3 if opponent may have Ace");
        line("  4. HiCardTrumpRsk: " + OnOff(config.EnableHighCardTrumpRisk) + "  - Don't play 3/Ace if opponents may trump");
        line("  5. DefTrumpConserv:" + OnOff(config.EnableDefenderTrumpConservation) + "  - Defenders conserve trump cards");
        line("  Hard Block (2,3):  " + OnOff(config.EnableHardBlockThreeRules) + "  - Always block risky 3s (unconditional)");
    }
    line(Format("  Tie confidence:    {0:F2} (z-score threshold)", config.TieConfidenceMultiplier));
    line("  Probability mode:  " +
         (config.EnableProbabilityMode ? Format("ON (≤{0} cards)", config.ProbabilityModeCardThreshold) : std::string("OFF")));
    line("");
    // Remembers whether either constraint section was written, so that a single blank line follows
    // them and none is added when both are empty.
    bool wroteConstraints = false;
    if (!context.ActiveConstraints.empty()) {
        std::string joined;
        for (const std::string& entry : context.ActiveConstraints) AppendJoined(joined, ", ", entry);
        line("Active constraints: " + joined);
        wroteConstraints = true;
    }
    if (!context.ConstraintEvents.empty()) {
        line("");
        line("Constraint Events:");
        for (const auto& event : context.ConstraintEvents) {
            line(Format("  {0} {1}", event.Reason == ConstraintRemovalReason::Satisfied ? "✓" : "-", event.ToString()));
        }
        wroteConstraints = true;
    }
    if (wroteConstraints) line("");
    line(Format("Generated {0} unique determinizations.", context.UniqueDeterminizations));
    line("");
    line("═══ Move Ranking ═══");
    if (!context.MoveStats.empty()) {
        // The safety map is passed even when it is empty, so this table always has the Tie? and
        // Rules columns. The probability mode comes from the context, while the line printed
        // earlier shows the configured switch and its card threshold.
        t += FormatMoveRanking(context.MoveStats, context.IsAttacking, &context.SafetyInfo, context.UseProbabilityMode,
                               config.UseVisitCountRanking);
    } else {
        line("  (no stats available)");
    }
    if (context.SelectedCard.has_value()) {
        line("Best: " + FormatCardPlain(*context.SelectedCard) +
             (context.SingingPoints > 0 ? Format(" (Sing: {0})", context.SingingPoints) : std::string()));
    }
    line("");
    // The null config means the biased table is computed and labelled with
    // BiasConfiguration::Default().
    if (context.InfoManager != nullptr) t += FormatInformationSet(*context.InfoManager, context.PerspectivePlayer, true, nullptr);
    line("");
    // The deal table needs both stored deals and the display switch. Its header shows the unique
    // count separately when that differs from the number of deals stored.
    if (!context.Determinizations.empty() && context.ShowDeterminizations) {
        line("═══ Determinizations ═══");
        t += FormatDeterminizations(context.Determinizations, context.PerspectivePlayer, context.UniqueDeterminizations);
    }
    return t;
}

}  // namespace MCTS2_Standalone::SimpleMCTS
