// The card-safety rules laid over the search's ranking: the five rules of thumb, the hard block on risky 3s,
// the statistical tie test, the tie-break among tied cards and the beat probabilities rule 4 relies on.
#include <algorithm>
#include <cmath>

#include "bot/model/mcts_perspective_context.h"
#include "bot/search/simple_ismcts_engine.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace MCTS2_Standalone::SimpleMCTS {

using kelvo::platform::Format;
using mcts_kelvo_core::Card;
using mcts_kelvo_core::GameState;

namespace {

using CardList = std::vector<std::pair<Card, float>>;

// The search matches value and suit together, so an ace of another suit does not count. An empty
// hand gives false, which makes the rules below treat the ace as not held.
bool Holds(const std::vector<Card>& hand, int value, char suit) {
    return std::any_of(hand.begin(), hand.end(),
                       [&](const Card& c) { return c.CardValue() == value && c.CardColor() == suit; });
}

// Seats here run from 0 to 3 while the map's keys are one higher, so seat 2 is looked up under key
// 3. The returned pointer aims into probs and is usable only while that map lives unchanged. A
// null result means the seat has no entry, and callers give that its own default rather than
// treating it as an error.
const CardList* SeatOf(const BotCardProbabilities& probs, int seat) {
    const auto it = probs.find(seat + 1);
    return it == probs.end() ? nullptr : &it->second;
}

// P(seat, card); 0 when the seat or the card is absent.
double P(const BotCardProbabilities& probs, int seat, const Card& card) {
    const CardList* cards = SeatOf(probs, seat);
    if (cards == nullptr) return 0.0;
    for (const auto& [c, p] : *cards) {
        if (c == card) return p;
    }
    return 0.0;
}

// The beat-probability formulas over one perspective's converted probabilities.
class BeatModel {
public:
    // The map is held by reference, so it must outlive the model. Callers keep it in a named local
    // or pass on their own parameter; a temporary map would leave the reference dangling.
    BeatModel(const BotCardProbabilities& probs, char led, char trump) : probs_(probs), led_(led), trump_(trump) {}

    bool Beats(const Card& a, const Card& b) const { return SimpleISMCTSEngine::DoesBeatCard(a, b, led_, trump_); }

    // V: the chance that the seat holds no card of the suit.
    double Void(int seat, char suit) const {
        // Cards are treated as independent, so the chances of not holding them multiply. Led-suit
        // cards at 0.5 and 0.2 give 0.5 * 0.8 = 0.4. A seat without an entry counts as certainly
        // void, which lets Effective and SingleSeatBeat assume it is free to trump.
        const CardList* cards = SeatOf(probs_, seat);
        if (cards == nullptr) return 1.0;
        double product = 1.0;
        for (const auto& [c, p] : *cards) {
            if (c.CardColor() == suit && p > 0) product *= 1.0 - p;
        }
        return product;
    }

    // H: the chance that the seat holds a card of the suit worth more points than the card.
    double HasHigher(int seat, const Card& card, char suit) const {
        // This takes the complement of holding none of the higher cards: chances of 0.3 and 0.5
        // give 1 - 0.7 * 0.5 = 0.65. The comparison is strict, so a card with equal points does
        // not contribute.
        const CardList* cards = SeatOf(probs_, seat);
        if (cards == nullptr) return 0.0;
        const int points = SimpleISMCTSEngine::GetCardPoints(card);
        double product = 1.0;
        for (const auto& [c, p] : *cards) {
            if (c.CardColor() == suit && p > 0 && SimpleISMCTSEngine::GetCardPoints(c) > points) product *= 1.0 - p;
        }
        return 1.0 - product;
    }

    // E: the chance that the seat plays c: it holds c and, when c is off the led suit, is void in it.
    double Effective(int seat, const Card& c) const {
        // A player must follow the led suit, so an off-suit card can be played only when the seat
        // has none of it. With p = 0.5 and a void chance of 0.2 the result is 0.1. The early
        // return skips the walk over the seat's cards that Void would need.
        const double p = P(probs_, seat, c);
        if (p <= 0) return 0.0;
        return c.CardColor() == led_ ? p : p * Void(seat, led_);
    }

    // 1 - product over the seat's cards (other than excluded) that beat the card; 0 without a map.
    double BeatExcluding(int seat, const Card& card, const Card* excluded) const {
        // The excluded card is one that another seat is assumed to have just played, so this seat
        // cannot hold it as well. Passing null leaves no card out.
        const CardList* cards = SeatOf(probs_, seat);
        if (cards == nullptr) return 0.0;
        double product = 1.0;
        for (const auto& [c, p] : *cards) {
            if (p > 0 && (excluded == nullptr || !(c == *excluded)) && Beats(c, card)) product *= 1.0 - p;
        }
        return 1.0 - product;
    }

    // R: the partner can still beat c.
    double PartnerRescue(int partner, const Card& c) const { return BeatExcluding(partner, c, &c); }

    // G: the chance the trick is lost once the first opponent has played c.
    double LossGivenOpp1Plays(int partner, int opp2, const Card& c) const {
        // Without a partner entry, or without a partner card that beats c, nothing can win the
        // trick back and the loss is certain.
        const CardList* cards = SeatOf(probs_, partner);
        if (cards == nullptr) return 1.0;
        double s = 0.0;
        double t = 0.0;
        bool any = false;
        for (const auto& [k, p] : *cards) {
            if (p > 0 && !(k == c) && Beats(k, c)) {
                any = true;
                // Here s gathers the partner's chances of holding a card that beats c, and t
                // gathers the part of them that the second opponent then beats in turn. A single
                // such card at 0.4 that the second opponent beats with 0.5 gives s = 0.4 and t =
                // 0.2.
                s += p;
                t += p * BeatExcluding(opp2, k, &c);
            }
        }
        if (!any) return 1.0;
        // The trick is lost if the partner cannot beat c, or if the partner does and is then
        // beaten. With s = 0.4 and t = 0.2 this is 0.6 + 0.2 = 0.8. The test on s guards the
        // division.
        return (1.0 - s) + (s > 0 ? s * (t / s) : 0.0);
    }

    // The single-seat formula: the seat beats the card to beat.
    double SingleSeatBeat(int seat, const Card& card) const {
        // The order of the cases matters. When trump itself is led, being void in it leaves
        // nothing to win with, so only a higher trump counts, and this must be settled before the
        // later lines treat the led suit and trump as different suits.
        if (led_ == trump_) return HasHigher(seat, card, led_);
        // Holding a higher card of the suit and being void in it exclude each other, so their
        // chances can be added. With 0.2 for a higher card, 0.5 for void and 0.4 for void in
        // trump, the result is 0.2 + 0.5 * 0.6 = 0.5.
        if (card.CardColor() == led_) return HasHigher(seat, card, led_) + Void(seat, led_) * (1.0 - Void(seat, trump_));
        // A trump is on the table although another suit was led, so the seat must first be void in
        // the led suit and then hold a higher trump.
        if (card.CardColor() == trump_) return Void(seat, led_) * HasHigher(seat, card, trump_);
        // The card to beat is neither of the led suit nor trump, so a card of the led suit beats
        // it whatever its points, and so does a trump from a seat that is void in the led suit.
        return (1.0 - Void(seat, led_)) + Void(seat, led_) * (1.0 - Void(seat, trump_));
    }

    // B: distinct cards anyone may hold that beat the card, in first-seen order.
    std::vector<Card> CardsThatBeat(const Card& card) const {
        // The same card can be listed under several seats with a share of its probability in each.
        // Listing it once keeps Loss from multiplying in its factor more than once. Cards held by
        // the partner are included too; they drop out later when x gives 0 for them.
        std::vector<Card> result;
        for (const auto& [seat, cards] : probs_) {
            for (const auto& [c, p] : cards) {
                if (p <= 0 || std::find(result.begin(), result.end(), c) != result.end()) continue;
                if (Beats(c, card)) result.push_back(c);
            }
        }
        return result;
    }

    template <class X>
    double Loss(const Card& toBeat, X x) const {
        // The function x gives, for one beating card, the chance that it ends up costing the
        // trick. The trick is kept only if no beating card does so, with the cards taken as
        // independent: 0.3 and 0.5 give 1 - 0.7 * 0.5 = 0.65. No beating cards means no risk,
        // hence 0.
        const std::vector<Card> beaters = CardsThatBeat(toBeat);
        if (beaters.empty()) return 0.0;
        double keep = 1.0;
        for (const Card& c : beaters) keep *= 1.0 - x(c);
        return 1.0 - keep;
    }

private:
    const BotCardProbabilities& probs_;
    char led_;
    char trump_;
};

}  // namespace

// v & (v - 1) clears the lowest set bit, so the loop runs once per broken rule. The value 20,
// binary 10100, becomes 16 and then 0, giving 2.
int SimpleISMCTSEngine::CountBits(SafetyRuleViolation violations) {
    int bits = 0;
    for (int v = static_cast<int>(violations); v != 0; v &= v - 1) ++bits;
    return bits;
}

// The weights add up, so breaking AceProtection and ThreeWithAce scores 60 + 20 = 80.
// SelectFromChain compares scores only between cards that break the same number of rules, so a
// single ThreeRiskAce at 100 still ranks better than that pair.
int SimpleISMCTSEngine::CalculateViolationPriorityScore(SafetyRuleViolation violations) {
    int score = 0;
    if (HasFlag(violations, SafetyRuleViolation::AceProtection)) score += 60;
    if (HasFlag(violations, SafetyRuleViolation::ThreeWithAce)) score += 20;
    if (HasFlag(violations, SafetyRuleViolation::ThreeRiskAce)) score += 100;
    if (HasFlag(violations, SafetyRuleViolation::HighCardTrumpRisk)) score += 40;
    if (HasFlag(violations, SafetyRuleViolation::DefenderTrumpConservation)) score += 80;
    return score;
}

// The rank separates cards of equal points in DoesBeatCard. Its order is not numeric: 1 is highest
// and 3 comes next, above 12, while 2 is lowest. An unlisted value gets 0 and ranks below them.
int SimpleISMCTSEngine::GetCardStrengthRank(int value) {
    switch (value) {
        case 1: return 10;
        case 3: return 9;
        case 12: return 8;
        case 11: return 7;
        case 10: return 6;
        case 7: return 5;
        case 6: return 4;
        case 5: return 3;
        case 4: return 2;
        case 2: return 1;
        default: return 0;
    }
}

// The result is true only if cardA strictly beats cardB, so a card does not beat itself. Two cards
// that are both off the led suit and not trump beat each other in neither direction, and without a
// led suit only trumps can win.
bool SimpleISMCTSEngine::DoesBeatCard(const Card& cardA, const Card& cardB, std::optional<char> ledSuit, char trump) {
    const bool aTrump = cardA.CardColor() == trump;
    const bool bTrump = cardB.CardColor() == trump;
    if (aTrump && !bTrump) return true;
    if (bTrump && !aTrump) return false;
    if (!aTrump) {
        const bool aLed = ledSuit.has_value() && cardA.CardColor() == *ledSuit;
        const bool bLed = ledSuit.has_value() && cardB.CardColor() == *ledSuit;
        if (aLed && !bLed) return true;
        if (!(aLed && bLed)) return false;
    }
    // From here both cards are trumps or both are of the led suit, so points decide and the
    // strength rank settles equal points.
    const int pa = GetCardPoints(cardA);
    const int pb = GetCardPoints(cardB);
    if (pa != pb) return pa > pb;
    return GetCardStrengthRank(cardA.CardValue()) > GetCardStrengthRank(cardB.CardValue());
}

// The returned index is a position in playing order, not a seat. Callers add the starting seat and
// take the remainder by 4: start 3 with index 2 is seat 1. An empty trick gives no card and -1, so
// the index must not be turned into a seat without checking for that case first.
std::pair<std::optional<Card>, int> SimpleISMCTSEngine::DetermineCurrentTrickWinner(const std::vector<Card>& trickCards,
                                                                                    std::optional<char> ledSuit,
                                                                                    char trump) {
    if (trickCards.empty()) return {std::nullopt, -1};
    int winner = 0;
    for (int i = 1; i < static_cast<int>(trickCards.size()); ++i) {
        // The strict comparison keeps the earlier card in front when the later one does not beat
        // it, which covers discards that follow neither suit nor trump.
        if (DoesBeatCard(trickCards[static_cast<std::size_t>(i)], trickCards[static_cast<std::size_t>(winner)], ledSuit,
                         trump)) {
            winner = i;
        }
    }
    return {trickCards[static_cast<std::size_t>(winner)], winner};
}

// The map keys are carried over unchanged, which matters because SeatOf finds a seat under its
// number plus one.
BotCardProbabilities SimpleISMCTSEngine::ConvertCardProbabilities(const CardProbabilitiesBySeat& rawProbs) {
    BotCardProbabilities converted;
    for (const auto& [seat, map] : rawProbs) {
        auto& cards = converted[seat];
        cards.reserve(static_cast<std::size_t>(map.Count()));
        for (const auto& [card, p] : map) cards.emplace_back(Card(card.CardValue(), card.CardColor()), p);
    }
    return converted;
}

std::vector<int> SimpleISMCTSEngine::GetOpponentsYetToPlay(int perspectivePlayer, int trickStartPlayer,
                                                           int cardsPlayedInTrick) {
    std::vector<int> seats;
    const int partner = (perspectivePlayer + 2) % 4;
    // The player about to move sits at start + cards played, so the seats after it are the next 3
    // - n. With start 1, one card played and perspective 2, the loop visits seats 3 and 0; seat 0
    // is the partner, leaving only 3. With three cards played the list is empty.
    for (int i = 1; i <= 3 - cardsPlayedInTrick; ++i) {
        const int seat = (trickStartPlayer + cardsPlayedInTrick + i) % 4;
        if (seat != perspectivePlayer && seat != partner) seats.push_back(seat);
    }
    return seats;
}

// This gathers what the rules read, so that a whole chain of cards can be judged against one
// converted probability map. The context keeps a plain pointer to infoSetManager, which must
// therefore outlive it. A missing hand leaves MyHand empty, and an empty trick leaves LedSuit
// unset, which the rules read as leading.
SimpleISMCTSEngine::SafetyContext SimpleISMCTSEngine::BuildSafetyContext(const GameState& gameState,
                                                                         const InformationSetManager& infoSetManager,
                                                                         int perspectivePlayer) {
    SafetyContext ctx(perspectivePlayer);
    ctx.Trump = gameState.PartFire();
    if (gameState.PlayedCards) ctx.TrickCardsSoFar = gameState.PlayedCards->GetCards();
    if (!ctx.TrickCardsSoFar.empty()) ctx.LedSuit = ctx.TrickCardsSoFar.front().CardColor();
    // Partners sit two seats apart and share parity, so a parity that differs from the engaged
    // player's marks the defending side.
    ctx.IsDefending = perspectivePlayer % 2 != gameState.EngagedPlayer() % 2;
    const auto& hand = gameState.PlayerDecks.at(static_cast<std::size_t>(perspectivePlayer));
    if (hand) ctx.MyHand = hand->GetCards();
    ctx.CardProbs = ConvertCardProbabilities(infoSetManager.GetCardProbabilitiesForPerspective(perspectivePlayer));
    ctx.OpponentsYetToPlay = GetOpponentsYetToPlay(perspectivePlayer, gameState.TrickStartPlayer,
                                                   static_cast<int>(ctx.TrickCardsSoFar.size()));
    ctx.InfoSetManager = &infoSetManager;
    ctx.TrickStartPlayer = gameState.TrickStartPlayer;
    return ctx;
}

// This flags giving away a lower card of a side suit while its ace stays in hand. Leading such a
// card breaks the rule at once. Later in the trick it is a violation only if the partner is not
// winning and the ace would take the trick; when a trump is already winning a side-suit trick,
// holding the ace back is allowed.
bool SimpleISMCTSEngine::ViolatesAceProtection(const Card& card, const SafetyContext& ctx) const {
    if (!_config->EnableAceProtection) return false;
    if (card.CardColor() == ctx.Trump || card.CardValue() == 1) return false;
    if (!Holds(ctx.MyHand, 1, card.CardColor())) return false;
    if (ctx.TrickCardsSoFar.empty() || !ctx.LedSuit.has_value()) return true;
    const auto [winning, index] = DetermineCurrentTrickWinner(ctx.TrickCardsSoFar, ctx.LedSuit, ctx.Trump);
    // The trick is known to be non-empty here, so the index is valid and winning holds a card.
    const int winnerSeat = (ctx.TrickStartPlayer + index) % 4;
    if (winnerSeat == ctx.PartnerIndex) return false;
    return DoesBeatCard(Card(1, card.CardColor()), *winning, ctx.LedSuit, ctx.Trump);
}

bool SimpleISMCTSEngine::ViolatesThreeWithAce(const Card& card, const SafetyContext& ctx) const {
    if (!_config->EnableThreeWithAce) return false;
    return card.CardValue() == 3 && card.CardColor() != ctx.Trump && Holds(ctx.MyHand, 1, card.CardColor());
}

bool SimpleISMCTSEngine::ViolatesThreeRiskAce(const Card& card, const SafetyContext& ctx) const {
    if (!_config->EnableThreeRiskAce) return false;
    // Holding the ace yourself means no opponent can have it, so the rule does not apply. With no
    // opponent left to play, nobody can answer the 3 with the ace. Unlike ViolatesThreeWithAce,
    // there is no trump test, so a trump 3 is checked as well.
    if (card.CardValue() != 3 || ctx.OpponentsYetToPlay.empty() || Holds(ctx.MyHand, 1, card.CardColor())) return false;
    const Card ace(1, card.CardColor());
    // The bar is possibility, not likelihood: a chance of 0.01 at one opponent still to play is
    // enough to flag the card.
    return std::any_of(ctx.OpponentsYetToPlay.begin(), ctx.OpponentsYetToPlay.end(),
                       [&](int seat) { return P(ctx.CardProbs, seat, ace) > 0; });
}

bool SimpleISMCTSEngine::ViolatesHighCardTrumpRisk(const Card& card, const SafetyContext& ctx) const {
    if (!_config->EnableHighCardTrumpRisk) return false;
    if ((card.CardValue() != 1 && card.CardValue() != 3) || card.CardColor() == ctx.Trump) return false;
    if (ctx.OpponentsYetToPlay.empty() || ctx.InfoSetManager == nullptr) return false;
    // A non-zero chance is enough here too. When this player leads, LedSuit is unset and the
    // calculation takes the card's own suit as led.
    return CalculateBeatProbability(card, *ctx.InfoSetManager, ctx.PerspectivePlayer, ctx.Trump, ctx.LedSuit,
                                    ctx.TrickCardsSoFar, ctx.TrickStartPlayer) > 0;
}

bool SimpleISMCTSEngine::ViolatesDefenderTrumpConservation(const Card& card, const SafetyContext& ctx) const {
    if (!_config->EnableDefenderTrumpConservation) return false;
    return ctx.IsDefending && card.CardColor() == ctx.Trump;
}

// The rules are tested independently and their flags combined, so one card can carry several. A
// rule switched off in the configuration adds no flag and thus affects neither the count nor the
// score.
SafetyRuleViolation SimpleISMCTSEngine::EvaluateSafetyRules(const Card& card, const SafetyContext& ctx) const {
    SafetyRuleViolation v = SafetyRuleViolation::None;
    if (ViolatesAceProtection(card, ctx)) v |= SafetyRuleViolation::AceProtection;
    if (ViolatesThreeWithAce(card, ctx)) v |= SafetyRuleViolation::ThreeWithAce;
    if (ViolatesThreeRiskAce(card, ctx)) v |= SafetyRuleViolation::ThreeRiskAce;
    if (ViolatesHighCardTrumpRisk(card, ctx)) v |= SafetyRuleViolation::HighCardTrumpRisk;
    if (ViolatesDefenderTrumpConservation(card, ctx)) v |= SafetyRuleViolation::DefenderTrumpConservation;
    return v;
}

// Only a best card of value 3 can be replaced, and only by a card that breaks neither of the two
// rules about 3s. The ranking order decides which replacement is taken, so rankedStats must come
// in best first. If no such card exists, the best card stands.
Card SimpleISMCTSEngine::ApplyHardBlockRules(const Card& bestCard, const std::vector<AggregatedMoveStats>& rankedStats,
                                             const GameState& gameState, const InformationSetManager& infoSetManager,
                                             int perspectivePlayer) const {
    if (!_config->EnableHardBlockThreeRules || bestCard.CardValue() != 3) return bestCard;
    const SafetyContext ctx = BuildSafetyContext(gameState, infoSetManager, perspectivePlayer);
    const bool r2 = ViolatesThreeWithAce(bestCard, ctx);
    const bool r3 = ViolatesThreeRiskAce(bestCard, ctx);
    if (!r2 && !r3) return bestCard;

    const std::string bestName = bestCard.CardName();
    const AggregatedMoveStats* own = nullptr;
    const AggregatedMoveStats* alternative = nullptr;
    for (const AggregatedMoveStats& record : rankedStats) {
        const bool same = record.Card.CardName() == bestName;
        if (same && own == nullptr) own = &record;
        if (!same && alternative == nullptr && !ViolatesThreeWithAce(record.Card, ctx) &&
            !ViolatesThreeRiskAce(record.Card, ctx)) {
            alternative = &record;
        }
    }
    if (alternative == nullptr) return bestCard;

    const std::string rules = r2 && r3 ? "2,3" : (r2 ? "2" : "3");
    const double threshold = _config->HardBlockOverrideRatio;
    // A clear lead in visits overrides the block. With 900 visits against 300 the ratio is 3.0,
    // which passes a threshold of 2.5 but not one of 3.5. If the alternative has no visits or the
    // best card has no record, there is no ratio to test and the block applies.
    if (own != nullptr && alternative->TotalVisits >= 1) {
        const double ratio = static_cast<double>(own->TotalVisits) / alternative->TotalVisits;
        if (ratio >= threshold) {
            Log(Format("[HardBlock] Allowing {0} despite Rule {1} violation: visit ratio {2:F2}x >= {3:F1}x threshold",
                       bestName, rules, ratio, threshold));
            return bestCard;
        }
    }
    Log(Format("[HardBlock] Blocking {0} (Rule {1}): visit ratio below {2:F1}x threshold", bestName, rules, threshold));
    Log("[HardBlock] Switching to safe alternative: " + alternative->Card.CardName());
    return alternative->Card;
}

bool SimpleISMCTSEngine::AreStatisticallyTied(const AggregatedMoveStats& move1, const AggregatedMoveStats& move2,
                                              bool isAttacking, bool useProbabilityMode, bool useVisitCountMode) const {
    // The totals are sums over visits, so they are divided into averages before the comparison. An
    // unvisited move gets placeholder values to avoid dividing by zero; they do not influence the
    // answer, because the other overload declares a tie as soon as one visit count is 0.
    auto asStat = [](const AggregatedMoveStats& s) {
        const bool visited = s.TotalVisits > 0;
        return ISMCTSMoveStat(s.Card, s.TotalVisits, visited ? s.TotalMeanScore / s.TotalVisits : 0.0, 0.0, 0.0,
                              visited ? static_cast<double>(s.TotalWinCount) / s.TotalVisits : 0.5, s.TotalWinCount);
    };
    return AreStatisticallyTied(asStat(move1), asStat(move2), isAttacking, useProbabilityMode, useVisitCountMode);
}

// Each mode divides the gap between two moves by its standard error and calls them tied when the
// quotient is below z. Visit count mode takes precedence over probability mode, and mean scores
// are used when both are off. Swapping sides mirrors both values, so isAttacking does not alter
// the size of the gap.
bool SimpleISMCTSEngine::AreStatisticallyTied(const ISMCTSMoveStat& move1, const ISMCTSMoveStat& move2,
                                              bool isAttacking, bool useProbabilityMode, bool useVisitCountMode) const {
    const double z = _config->TieConfidenceMultiplier;
    if (move1.Visits == 0 || move2.Visits == 0) return true;
    if (useVisitCountMode) {
        const double s = std::sqrt(static_cast<double>(move1.Visits) + move2.Visits);
        // With 520 and 480 visits the gap of 40 is divided by sqrt(1000), about 31.6, giving 1.26.
        // That is a tie for z = 1.96 and a real difference for z = 1.
        return s < 1 || std::abs(static_cast<double>(move1.Visits) - move2.Visits) / s < z;
    }
    if (useProbabilityMode) {
        const double p1 = isAttacking ? move1.ProbabilityWin : 1.0 - move1.ProbabilityWin;
        const double p2 = isAttacking ? move2.ProbabilityWin : 1.0 - move2.ProbabilityWin;
        const double se1 = std::sqrt(p1 * (1 - p1) / move1.Visits);
        const double se2 = std::sqrt(p2 * (1 - p2) / move2.Visits);
        const double s = std::sqrt(se1 * se1 + se2 * se2);
        // Win rates of 0.6 and 0.5 over 100 visits each have errors of about 0.049 and 0.05,
        // together 0.07, so the quotient is about 1.43. The small limit avoids dividing by zero
        // when both rates are exactly 0 or 1 and their errors vanish.
        return s < 0.0001 || std::abs(p1 - p2) / s < z;
    }
    const double m1 = isAttacking ? move1.MeanScore : -move1.MeanScore;
    const double m2 = isAttacking ? move2.MeanScore : -move2.MeanScore;
    // The spread of scores is a configured estimate, not measured from the samples. An estimate of
    // 30 with 100 visits each gives an error of 3 per move, about 4.24 combined, so a gap of 5
    // points yields about 1.18.
    const double sd1 = _config->ScoreStdDevEstimate / std::sqrt(static_cast<double>(move1.Visits));
    const double sd2 = _config->ScoreStdDevEstimate / std::sqrt(static_cast<double>(move2.Visits));
    return std::abs(m1 - m2) / std::sqrt(sd1 * sd1 + sd2 * sd2) < z;
}

namespace {

// Neighbours in the ranking are compared, not each move with the first. The chain can therefore
// stretch further than one tie margin: 100, 95 and 90 all join if a gap of 5 is a tie, even when a
// gap of 10 is not. The first real gap ends it, so the input must already be sorted.
template <class Record, class Tied>
std::vector<Record> TiedChain(const std::vector<Record>& ranked, Tied tied) {
    std::vector<Record> chain;
    if (ranked.empty()) return chain;
    chain.push_back(ranked.front());
    for (std::size_t i = 1; i < ranked.size(); ++i) {
        if (!tied(ranked[i - 1], ranked[i])) break;
        chain.push_back(ranked[i]);
    }
    return chain;
}

}  // namespace

std::vector<SimpleISMCTSEngine::AggregatedMoveStats> SimpleISMCTSEngine::GetTiedChain(
    const std::vector<AggregatedMoveStats>& rankedStats, bool isAttacking, bool useProbabilityMode,
    bool useVisitCountMode) const {
    return TiedChain(rankedStats, [&](const AggregatedMoveStats& a, const AggregatedMoveStats& b) {
        return AreStatisticallyTied(a, b, isAttacking, useProbabilityMode, useVisitCountMode);
    });
}

std::vector<ISMCTSMoveStat> SimpleISMCTSEngine::GetTiedChainFromStats(const std::vector<ISMCTSMoveStat>& sortedStats,
                                                                      bool isAttacking, bool useProbabilityMode,
                                                                      bool useVisitCountMode) const {
    return TiedChain(sortedStats, [&](const ISMCTSMoveStat& a, const ISMCTSMoveStat& b) {
        return AreStatisticallyTied(a, b, isAttacking, useProbabilityMode, useVisitCountMode);
    });
}

// The best card changes only if it is in the chain and breaks a rule. A card without violations is
// preferred, the highest ranked one first; failing that, the fewest violations win and then the
// lowest priority score.
Card SimpleISMCTSEngine::SelectFromChain(const Card& bestCard,
                                         const std::vector<std::pair<Card, SafetyRuleViolation>>& chain) const {
    if (chain.size() < 2) return bestCard;
    const std::string bestName = bestCard.CardName();
    const auto own = std::find_if(chain.begin(), chain.end(), [&](const auto& e) { return e.first.CardName() == bestName; });
    if (own == chain.end() || own->second == SafetyRuleViolation::None) return bestCard;

    const auto clean = std::find_if(chain.begin(), chain.end(), [](const auto& e) { return e.second == SafetyRuleViolation::None; });
    if (clean != chain.end()) {
        Log("[SafetyTieBreaker] Switched from " + bestName + " to " + clean->first.CardName() + " (no violations)");
        return clean->first;
    }

    std::vector<std::pair<Card, SafetyRuleViolation>> ordered = chain;
    // The sort is stable, so cards equal in both count and score keep their ranking order and the
    // better ranked one is chosen. The best card itself takes part and may stay in front.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        const int ca = CountBits(a.second);
        const int cb = CountBits(b.second);
        if (ca != cb) return ca < cb;
        return CalculateViolationPriorityScore(a.second) < CalculateViolationPriorityScore(b.second);
    });
    const auto& chosen = ordered.front();
    if (chosen.first.CardName() != bestName) {
        Log(Format("[SafetyTieBreaker] Switched from {0} to {1} (violations: {2}, priority: {3})", bestName,
                   chosen.first.CardName(), CountBits(chosen.second), CalculateViolationPriorityScore(chosen.second)));
    }
    return chosen.first;
}

Card SimpleISMCTSEngine::ApplySafetyTieBreaker(const Card& bestCard, const std::vector<AggregatedMoveStats>& rankedStats,
                                               const GameState& gameState, const InformationSetManager& infoSetManager,
                                               int perspectivePlayer, bool isAttacking, bool useProbabilityMode) const {
    // The chain is built first because a single card leaves nothing to choose, and returning then
    // saves converting the probabilities for the context. The mode flags should match those used
    // to rank rankedStats, since the chain relies on that order.
    const std::vector<AggregatedMoveStats> chain =
        GetTiedChain(rankedStats, isAttacking, useProbabilityMode, _config->UseVisitCountRanking);
    if (chain.size() < 2) return bestCard;
    const SafetyContext ctx = BuildSafetyContext(gameState, infoSetManager, perspectivePlayer);
    std::vector<std::pair<Card, SafetyRuleViolation>> entries;
    for (const AggregatedMoveStats& record : chain) entries.emplace_back(record.Card, EvaluateSafetyRules(record.Card, ctx));
    return SelectFromChain(bestCard, entries);
}

Card SimpleISMCTSEngine::SelectWithSafetyTieBreaker(const std::vector<ISMCTSMoveStat>& stats, const GameState& gameState,
                                                    const InformationSetManager& infoSetManager, int perspectivePlayer,
                                                    bool isAttacking) const {
    if (stats.empty()) throw kelvo::platform::InvalidOperationException("Cannot select from empty stats list");
    const auto& hand = gameState.PlayerDecks.at(static_cast<std::size_t>(perspectivePlayer));
    const int cards = hand ? hand->Count() : 0;
    // Probability mode starts once the hand is small enough: with a threshold of 5 it is on at 5
    // cards and off at 6. A threshold of 0 or less disables it. A missing hand counts as 0 cards
    // and so falls within a positive threshold.
    const bool useProbabilityMode = _config->EnableProbabilityMode && _config->ProbabilityModeCardThreshold > 0 &&
                                    cards <= _config->ProbabilityModeCardThreshold;
    const std::vector<ISMCTSMoveStat> ranked = RankStats(stats, isAttacking, useProbabilityMode);
    const Card best = ranked.front().Move;
    if (!_config->EnableSafetyTieBreaker) return best;
    const std::vector<ISMCTSMoveStat> chain =
        GetTiedChainFromStats(ranked, isAttacking, useProbabilityMode, _config->UseVisitCountRanking);
    if (chain.size() < 2) return best;
    const SafetyContext ctx = BuildSafetyContext(gameState, infoSetManager, perspectivePlayer);
    std::vector<std::pair<Card, SafetyRuleViolation>> entries;
    for (const ISMCTSMoveStat& record : chain) entries.emplace_back(record.Move, EvaluateSafetyRules(record.Move, ctx));
    return SelectFromChain(best, entries);
}

SafetyInfoMap SimpleISMCTSEngine::ComputeSafetyInfoForDisplay(const std::vector<ISMCTSMoveStat>& stats,
                                                              const GameState& gameState,
                                                              const InformationSetManager& infoSetManager,
                                                              int perspectivePlayer, bool isAttacking,
                                                              const SimpleISMCTSConfig* config) const {
    SafetyInfoMap info;
    if (stats.empty()) return info;
    // The given configuration replaces the engine's own for the ranking, the probability mode and
    // the tie-breaker switch. AreStatisticallyTied and EvaluateSafetyRules are members that read
    // _config, so the tie multiplier and the individual rule switches still come from the engine.
    const SimpleISMCTSConfig& in = config != nullptr ? *config : *_config;
    const auto& hand = gameState.PlayerDecks.at(static_cast<std::size_t>(perspectivePlayer));
    const int cards = hand ? hand->Count() : 0;
    const bool useProbabilityMode =
        in.EnableProbabilityMode && in.ProbabilityModeCardThreshold > 0 && cards <= in.ProbabilityModeCardThreshold;
    const std::vector<ISMCTSMoveStat> ranked = RankStats(stats, isAttacking, useProbabilityMode, &in);
    const SafetyContext ctx = BuildSafetyContext(gameState, infoSetManager, perspectivePlayer);
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        SafetyDisplayInfo entry;
        // The mark links a move to the one ranked below it, so the last move is not marked.
        // Following the marks down from the top until one is missing traces the same kind of chain
        // as TiedChain.
        entry.Tied = i + 1 < ranked.size() &&
                     AreStatisticallyTied(ranked[i], ranked[i + 1], isAttacking, useProbabilityMode, in.UseVisitCountRanking);
        entry.Violations = in.EnableSafetyTieBreaker ? EvaluateSafetyRules(ranked[i].Move, ctx) : SafetyRuleViolation::None;
        info[ranked[i].Move.CardName()] = entry;
    }
    return info;
}

double SimpleISMCTSEngine::CalculateBeatProbability(const Card& myCard, const InformationSetManager& infoSetManager,
                                                    int perspectivePlayer, char trump, std::optional<char> ledSuit) {
    // Without trick cards the player is taken to be leading, so its own seat is passed as the
    // starting seat and the other three follow.
    return CalculateBeatProbability(myCard, infoSetManager, perspectivePlayer, trump, ledSuit, {}, perspectivePlayer);
}

double SimpleISMCTSEngine::CalculateBeatProbability(const Card& myCard, const InformationSetManager& infoSetManager,
                                                    int perspectivePlayer, char trump, std::optional<char> ledSuit,
                                                    const std::vector<Card>& trickCardsSoFar, int trickStartPlayer) {
    const int n = static_cast<int>(trickCardsSoFar.size());
    // With three cards down this player is last and nobody can still beat the card.
    if (n > 2) return 0.0;
    const BotCardProbabilities probs =
        ConvertCardProbabilities(infoSetManager.GetCardProbabilitiesForPerspective(perspectivePlayer));
    const char led = ledSuit.value_or(myCard.CardColor());
    const BeatModel model(probs, led, trump);
    const int partner = (perspectivePlayer + 2) % 4;

    // toBeat is the card that decides the trick once myCard is down: myCard if it takes the lead,
    // otherwise the card already winning. If the partner holds that one, the cases below work out
    // how likely the opponents are to beat the partner's card instead.
    Card toBeat = myCard;
    bool heldByOpponent = false;
    if (n > 0) {
        const auto [winning, index] = DetermineCurrentTrickWinner(trickCardsSoFar, led, trump);
        if (!DoesBeatCard(myCard, *winning, led, trump)) {
            toBeat = *winning;
            const int winnerSeat = (trickStartPlayer + index) % 4;
            heldByOpponent = winnerSeat != perspectivePlayer && winnerSeat != partner;
        }
    }

    std::vector<int> after;
    for (int i = 1; i <= 3 - n; ++i) after.push_back((trickStartPlayer + n + i) % 4);

    if (heldByOpponent) {
        const auto partnerAt = std::find(after.begin(), after.end(), partner);
        // An opponent is winning and the partner has already played, so nobody on this side can
        // take the trick back.
        if (partnerAt == after.end()) return 1.0;
        const double e = model.SingleSeatBeat(partner, toBeat);
        const bool opponentAfterPartner = partnerAt + 1 != after.end();
        // With the partner last, a chance of 0.6 to beat the opponent's card leaves a loss of 0.4.
        return opponentAfterPartner ? 1.0 - 0.5 * e : 1.0 - e;
    }

    if (n == 2) {
        // The partner led this trick, so the one seat left is an opponent and nothing can answer
        // the card it plays.
        const int o = after[0];
        return model.Loss(toBeat, [&](const Card& c) { return model.Effective(o, c); });
    }
    if (n == 1) {
        const int o = after[0];
        const int q = after[1];
        return model.Loss(toBeat, [&](const Card& c) {
            // The opponent plays next and the partner last, so a beating card costs the trick only
            // if the partner cannot top it. A chance of 0.4 with a rescue chance of 0.25 counts as
            // 0.4 * 0.75 = 0.3.
            const double e = model.Effective(o, c);
            return e > 0 ? e * (1.0 - model.PartnerRescue(q, c)) : 0.0;
        });
    }
    const int o1 = after[0];
    const int q = after[1];
    const int o2 = after[2];
    return model.Loss(myCard, [&](const Card& c) {
        const double e1 = model.Effective(o1, c);
        // A beating card from the last seat is final and counts in full, while one from the first
        // opponent is weighted by the chance that the partner fails to recover. With 0.2 for the
        // last seat, 0.5 for the first and a loss weight of 0.6, the sum is 0.2 + 0.3 = 0.5.
        return model.Effective(o2, c) + (e1 > 0 ? e1 * model.LossGivenOpp1Plays(q, o2, c) : 0.0);
    });
}

double SimpleISMCTSEngine::CalculateEffectiveProbability(int playerId, const Card& card, char ledSuit,
                                                         const BotCardProbabilities& cardProbs) {
    // Effective reads the led suit but not trump, so a null character can stand in its place. The
    // player number is zero-based, as in SeatOf.
    return BeatModel(cardProbs, ledSuit, '\0').Effective(playerId, card);
}

double SimpleISMCTSEngine::CalculateSafetyHasSuitProbability(int playerIndex, char suit,
                                                             const BotCardProbabilities& cardProbs) {
    // A seat without an entry yields 0, in line with Void, which treats such a seat as certainly
    // void.
    if (SeatOf(cardProbs, playerIndex) == nullptr) return 0.0;
    return 1.0 - BeatModel(cardProbs, suit, '\0').Void(playerIndex, suit);
}

// Within the same suit only strictly more points are a danger. A trump threatens a side-suit card
// whatever its points; when a trump is being played, the first half of the test covers the higher
// ones.
bool SimpleISMCTSEngine::IsCardDangerous(char cardSuit, int cardValue, char mySuit, int myPoints, char trump,
                                         bool iAmPlayingTrump) {
    return (cardSuit == mySuit && GetPointsFromValue(cardValue) > myPoints) || (cardSuit == trump && !iAmPlayingTrump);
}

}  // namespace MCTS2_Standalone::SimpleMCTS
