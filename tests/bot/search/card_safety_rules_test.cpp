// The card-safety rules: card order, the five rules, the hard block and its visit-ratio threshold, the tie
// test, the tie-break's preferences, the beat probabilities and the display flags.
#include <gtest/gtest.h>

#include "bot/search/search_fixture.h"
#include "platform/core/errors.h"

namespace kelvo_bot_tests {
namespace {

using Violation = SafetyRuleViolation;

class CardSafetyRulesTest : public InformationSetTest {
protected:
    // Every rule on except the ones a test turns off.
    std::shared_ptr<SimpleISMCTSConfig> config = SimpleISMCTSConfig::Create();
    SimpleISMCTSEngine& Engine() {
        if (!engine_) engine_ = std::make_unique<SimpleISMCTSEngine>(config, false);
        return *engine_;
    }
    Violation Evaluate(const SamplerScenario& position, const std::string& card) {
        const auto ctx = SimpleISMCTSEngine::BuildSafetyContext(*position.State, position.Info, position.Perspective);
        return Engine().EvaluateSafetyRules(Card::FromString(card), ctx);
    }

private:
    std::unique_ptr<SimpleISMCTSEngine> engine_;
};

// Seat 0 to play, trump B, seat 0's team engaged unless told otherwise. The trick is in play order from
// trickStart; the information set is dealt from the hands below (which include the trick's cards) and the
// trick's cards are then played into it.
SamplerScenario Position(const std::string& mine, const std::string& trick, int trickStart, int engaged = 0,
                         std::vector<std::string> others = {"12C 4C 5C 6C 7C 5O", "11C 10C 2C 6O 7O 2E",
                                                            "12E 11E 10E 7E 6E 1B"}) {
    DealSpec spec;
    spec.Hands = {mine, others[0], others[1], others[2]};
    spec.Trump = 'B';
    spec.Engaged = engaged;
    spec.Current = 0;
    spec.TrickStart = trickStart;
    SamplerScenario position = MakePosition(spec, 0);
    const std::vector<Card> played = Cards(trick);
    std::vector<GameCard> sofar;
    for (std::size_t i = 0; i < played.size(); ++i) {
        const int seat = (trickStart + static_cast<int>(i)) % 4;
        position.State->PlayerDecks[static_cast<std::size_t>(seat)]->RemoveCard(played[i]);
        position.State->PlayedCards->AddCard(played[i]);
        sofar.push_back(ToGame(played[i]));
        position.Info.UpdateAfterCardPlayed(seat + 1, ToGame(played[i]), sofar, 'B');
    }
    return position;
}

TEST_F(CardSafetyRulesTest, CardOrder) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<char> led;
        bool beats;
    };
    const Case cases[] = {
        {"2B", "1O", 'O', true},    // any trump beats a non-trump
        {"1O", "2B", 'O', false},
        {"4O", "1C", 'O', true},    // the led suit beats another suit
        {"1C", "4O", 'O', false},
        {"1C", "4C", 'O', false},   // two cards of a suit not led: neither beats
        {"3O", "12O", 'O', true},   // points
        {"7O", "6O", 'O', true},    // equal points: strength rank
        {"2O", "4O", 'O', false},
        {"5O", "5O", 'O', false},   // the same card does not beat itself
        {"12B", "11B", 'O', true},  // both trumps
        {"1O", "4O", std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimpleISMCTSEngine::DoesBeatCard(Card::FromString(c.a), Card::FromString(c.b), c.led, 'B'), c.beats)
            << c.a << " vs " << c.b;
    }
    const auto [card, index] = SimpleISMCTSEngine::DetermineCurrentTrickWinner(Cards("4O 7O 7C 7O"), 'O', 'B');
    EXPECT_EQ(index, 1);  // an equal later card does not take the trick
    EXPECT_EQ(card->CardName(), "7O");
    EXPECT_EQ(SimpleISMCTSEngine::DetermineCurrentTrickWinner({}, 'O', 'B').second, -1);
}

TEST_F(CardSafetyRulesTest, AceProtectionDependsOnWhoHoldsTheTrick) {
    config->EnableHighCardTrumpRisk = false;
    // Leading a 7 under one's own ace.
    EXPECT_EQ(Evaluate(Position("1O 7O 4E", "", 0), "7O"), Violation::AceProtection);
    // The partner (seat 2) holds the trick.
    EXPECT_EQ(Evaluate(Position("1O 7O 4E", "12O 7C", 2), "7O"), Violation::None);
    // An opponent (seat 3) holds it with a card the ace beats.
    EXPECT_EQ(Evaluate(Position("1O 7O 4E", "12O", 3), "7O"), Violation::AceProtection);
    // An opponent holds it with a trump: the ace would not help.
    EXPECT_EQ(Evaluate(Position("1O 7O 4E", "5O 1B", 2), "7O"), Violation::None);
    // The ace itself, a trump, or a suit without the ace never break it.
    EXPECT_EQ(Evaluate(Position("1O 7O 4E", "", 0), "1O"), Violation::None);
    EXPECT_EQ(Evaluate(Position("1B 7B 4E", "", 0), "7B"), Violation::None);
    EXPECT_EQ(Evaluate(Position("1O 7O 4E", "", 0), "4E"), Violation::None);
}

TEST_F(CardSafetyRulesTest, ThreesAcesAndTrumps) {
    config->EnableHighCardTrumpRisk = false;
    config->EnableAceProtection = false;
    // A 3 with its ace in hand: rule 2 (not 3, the ace is not out there).
    EXPECT_EQ(Evaluate(Position("1O 3O 4E", "", 0), "3O"), Violation::ThreeWithAce);
    // A 3 whose ace an opponent yet to play may hold: rule 3.
    EXPECT_EQ(Evaluate(Position("3O 4E", "", 0, 0, {"1O 4C 5C", "6C 7C 2E", "5E 6E 7E"}), "3O"), Violation::ThreeRiskAce);
    // A trump 3 never breaks rule 2 but can break rule 3.
    EXPECT_EQ(Evaluate(Position("1B 3B 4E", "", 0), "3B"), Violation::None);
    EXPECT_EQ(Evaluate(Position("3B 4E", "", 0, 0, {"1B 4C 5C", "6C 7C 2E", "5E 6E 7E"}), "3B"), Violation::ThreeRiskAce);
    // Last to play: no opponent is left to hold the ace.
    EXPECT_EQ(Evaluate(Position("3O 4E", "4O 5O 6O", 1, 0, {"1O 4C 5C", "6C 7C 2E", "5E 6E 7E"}), "3O"), Violation::None);
    // Any trump breaks rule 5 for a defender (seat 1 engaged), not for an attacker.
    EXPECT_EQ(Evaluate(Position("1B 7B 4E", "", 0, 1), "1B"), Violation::DefenderTrumpConservation);
    EXPECT_EQ(Evaluate(Position("1B 7B 4E", "", 0, 0), "7B"), Violation::None);
    EXPECT_EQ(Evaluate(Position("1B 7B 4E", "", 0, 1), "4E"), Violation::None);
}

TEST_F(CardSafetyRulesTest, HighCardTrumpRiskNeedsAChanceOfLosingTheTrick) {
    config->EnableThreeWithAce = false;
    config->EnableThreeRiskAce = false;
    config->EnableAceProtection = false;
    // Leading an ace: an opponent may be void and trump it.
    EXPECT_TRUE(HasFlag(Evaluate(Position("1O 4E", "", 0), "1O"), Violation::HighCardTrumpRisk));
    // An ace of trump is exempt.
    EXPECT_EQ(Evaluate(Position("1B 4E", "", 0), "1B"), Violation::None);
    // The fourth card of a trick: nothing left to beat it.
    const SamplerScenario last = Position("1O 4E", "4O 5O 6O", 1);
    EXPECT_EQ(SimpleISMCTSEngine::CalculateBeatProbability(Card::FromString("1O"), last.Info, 0, 'B', 'O',
                                                            last.State->PlayedCards->GetCards(), 1),
              0.0);
    EXPECT_EQ(Evaluate(last, "1O"), Violation::None);
}

TEST_F(CardSafetyRulesTest, ThirdToPlayBehindThePartnersWinningCard) {
    config->EnableThreeWithAce = false;
    config->EnableThreeRiskAce = false;
    // The partner led 1E, seat 3 followed; seat 0 plays 3E, which does not beat the partner's ace.
    SamplerScenario position = Position("3E 4O", "1E 4E", 2);
    // Seat 1, the last opponent, can hold nothing that beats 1E: no E above it exists, and no trump.
    position.Info.SetPossibleCardsForPlayer(0, 2, GDeck("12C 4C 5C 6C 7C 5O"));
    position.Info.RecalculateProbabilities(0, {2, 6, 5, 5});
    const auto trick = position.State->PlayedCards->GetCards();
    EXPECT_EQ(SimpleISMCTSEngine::CalculateBeatProbability(Card::FromString("3E"), position.Info, 0, 'B', 'E', trick, 2), 0.0);
    EXPECT_EQ(Evaluate(position, "3E"), Violation::None);
    // Once seat 1 may hold a trump, it may be void in E and trump the partner's ace.
    position.Info.SetPossibleCardsForPlayer(0, 2, GDeck("12C 4C 5C 6C 7C 5O 1B"));
    position.Info.RecalculateProbabilities(0, {2, 6, 5, 5});
    EXPECT_GT(SimpleISMCTSEngine::CalculateBeatProbability(Card::FromString("3E"), position.Info, 0, 'B', 'E', trick, 2), 0.0);
    EXPECT_EQ(Evaluate(position, "3E"), Violation::HighCardTrumpRisk);
}

TEST_F(CardSafetyRulesTest, BeatProbabilityOfTheLastOpponentFollowingSuit) {
    // Seat 0 plays third with 3E over 12E; only 1E beats it, and seat 1 holds it with probability 1/2.
    SamplerScenario position = Position("3E 4C", "12E 4E", 2);
    position.Info.SetPossibleCardsForPerspective(0, {{1, GDeck("3E 4C")},
                                                     {2, GDeck("1E 5C")},
                                                     {3, GDeck("1E 6C")},
                                                     {4, GDeck("7C")}});
    position.Info.RecalculateProbabilities(0, {2, 1, 1, 1});
    const auto trick = position.State->PlayedCards->GetCards();
    EXPECT_DOUBLE_EQ(
        SimpleISMCTSEngine::CalculateBeatProbability(Card::FromString("3E"), position.Info, 0, 'B', 'E', trick, 2), 0.5);
    // An opponent holds the trick and the partner plays no more: lost for certain.
    SamplerScenario held = Position("3E 4C", "4E 1E", 2);
    EXPECT_EQ(SimpleISMCTSEngine::CalculateBeatProbability(Card::FromString("3E"), held.Info, 0, 'B', 'E',
                                                            held.State->PlayedCards->GetCards(), 2),
              1.0);
}

TEST_F(CardSafetyRulesTest, HardBlockVisitRatioThreshold) {
    config->EnableHighCardTrumpRisk = false;
    const SamplerScenario position = Position("1O 3O 4E", "", 0);
    const Card three = Card::FromString("3O");
    // 2.9 times the visits of the next clean card: blocked.
    log.Clear();
    EXPECT_EQ(Engine().ApplyHardBlockRules(three, {Sums("3O", 290), Sums("4E", 100)}, *position.State, position.Info, 0)
                  .CardName(),
              "4E");
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"[HardBlock] Blocking 3O (Rule 2): visit ratio below 3.0x threshold",
                                                        "[HardBlock] Switching to safe alternative: 4E"}));
    // 3.0 times: allowed.
    log.Clear();
    EXPECT_EQ(Engine().ApplyHardBlockRules(three, {Sums("3O", 300), Sums("4E", 100)}, *position.State, position.Info, 0),
              three);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                  "[HardBlock] Allowing 3O despite Rule 2 violation: visit ratio 3.00x >= 3.0x threshold"});
    // The alternative is the best-ranked clean card, skipping cards that break rule 2 or 3.
    const SamplerScenario two = Position("1O 3O 1C 3C 4E", "", 0);
    EXPECT_EQ(Engine()
                  .ApplyHardBlockRules(three, {Sums("3O", 100), Sums("3C", 90), Sums("1O", 80), Sums("4E", 70)},
                                       *two.State, two.Info, 0)
                  .CardName(),
              "1O");
    // An alternative without visits cannot justify the 3.
    EXPECT_EQ(Engine().ApplyHardBlockRules(three, {Sums("3O", 300), Sums("4E", 0)}, *position.State, position.Info, 0)
                  .CardName(),
              "4E");
    // A card other than a 3 and a switched-off block pass through untouched, rules 1, 4 and 5 included.
    EXPECT_EQ(Engine().ApplyHardBlockRules(Card::FromString("4E"), {Sums("4E", 1), Sums("1O", 100)}, *position.State,
                                           position.Info, 0)
                  .CardName(),
              "4E");
    config->EnableHardBlockThreeRules = false;
    EXPECT_EQ(Engine().ApplyHardBlockRules(three, {Sums("3O", 1), Sums("4E", 100)}, *position.State, position.Info, 0),
              three);
}

TEST_F(CardSafetyRulesTest, AThreeStaysWhenEveryOtherCardIsARiskyThreeToo) {
    // Every ace is out, so each 3 breaks rule 3.
    const SamplerScenario position =
        Position("3O 3C 3E", "", 0, 0, {"1O 4C 5C", "1C 6C 7C", "1E 5E 6E"});
    log.Clear();
    EXPECT_EQ(Engine()
                  .ApplyHardBlockRules(Card::FromString("3O"), {Sums("3O", 10), Sums("3C", 100), Sums("3E", 100)},
                                       *position.State, position.Info, 0)
                  .CardName(),
              "3O");
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(CardSafetyRulesTest, StatisticalTies) {
    SimpleISMCTSEngine& engine = Engine();
    // Visit mode: |a - b| / sqrt(a + b) against 1.96.
    EXPECT_TRUE(engine.AreStatisticallyTied(Sums("1O", 400), Sums("2O", 370), true, true, true));   // 1.08
    EXPECT_FALSE(engine.AreStatisticallyTied(Sums("1O", 400), Sums("2O", 300), true, true, true));  // 3.78
    EXPECT_TRUE(engine.AreStatisticallyTied(Sums("1O", 400), Sums("2O", 0), true, true, true));     // no visits
    // Probability mode, with the win shares flipped for a defender (the test is symmetric).
    EXPECT_FALSE(engine.AreStatisticallyTied(Sums("1O", 400, 300), Sums("2O", 400, 200), true, true, false));
    EXPECT_TRUE(engine.AreStatisticallyTied(Sums("1O", 400, 210), Sums("2O", 400, 200), false, true, false));
    EXPECT_TRUE(engine.AreStatisticallyTied(Sums("1O", 10, 10), Sums("2O", 10, 10), true, true, false));  // no spread
    // Score mode: sd = 25 / sqrt(visits) per record.
    EXPECT_TRUE(engine.AreStatisticallyTied(Sums("1O", 100, 0, 100 * 60.0), Sums("2O", 100, 0, 100 * 55.0), true, false, false));
    EXPECT_FALSE(engine.AreStatisticallyTied(Sums("1O", 100, 0, 100 * 60.0), Sums("2O", 100, 0, 100 * 50.0), false, false, false));

    // The chain stops before the first record not tied with its predecessor.
    const auto chain = engine.GetTiedChain({Sums("1O", 400), Sums("2O", 370), Sums("4O", 340), Sums("5O", 200)}, true, true, true);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2].Card.CardName(), "4O");
    EXPECT_EQ(engine.GetTiedChain({}, true, true, true).size(), 0u);
    EXPECT_EQ(engine.GetTiedChainFromStats({Stat("1O", 400, 0, 0, 1, 0.5)}, true, true, true).size(), 1u);
}

TEST_F(CardSafetyRulesTest, TieBreakPreferences) {
    config->EnableHighCardTrumpRisk = false;
    // Seat 3 leads 12E: 7E under one's own 1E breaks rule 1; 3C under one's own 1C breaks rule 2 only.
    const SamplerScenario following = Position("1E 7E 1C 3C 4O", "12E", 3);
    const Card sevenE = Card::FromString("7E");
    log.Clear();
    EXPECT_EQ(Engine()
                  .ApplySafetyTieBreaker(sevenE, {Sums("7E", 100), Sums("3C", 99)}, *following.State, following.Info, 0,
                                         true, true)
                  .CardName(),
              "3C");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"[SafetyTieBreaker] Switched from 7E to 3C (violations: 1, priority: 20)"});
    // The first clean card of the chain wins, even over better-ranked cards that break a rule.
    log.Clear();
    EXPECT_EQ(Engine()
                  .ApplySafetyTieBreaker(sevenE, {Sums("7E", 100), Sums("3C", 99), Sums("4O", 98)}, *following.State,
                                         following.Info, 0, true, true)
                  .CardName(),
              "4O");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"[SafetyTieBreaker] Switched from 7E to 4O (no violations)"});
    // A clean best card, or a chain of one, stays.
    EXPECT_EQ(Engine().ApplySafetyTieBreaker(Card::FromString("4O"), {Sums("4O", 100), Sums("7E", 99)}, *following.State,
                                             following.Info, 0, true, true),
              Card::FromString("4O"));
    EXPECT_EQ(Engine().ApplySafetyTieBreaker(sevenE, {Sums("7E", 400), Sums("4O", 300)}, *following.State, following.Info, 0,
                                             true, true),
              sevenE);

    // Leading: 3O under 1O breaks rules 1 and 2 (priority 80, two violations); 3C with 1C out breaks rule 3
    // (priority 100, one violation), and fewer violations come first.
    const SamplerScenario leading = Position("1O 3O 3C", "", 0, 0, {"1C 4C 5C", "6C 7C 2E", "5E 6E 7E"});
    log.Clear();
    EXPECT_EQ(Engine()
                  .ApplySafetyTieBreaker(Card::FromString("3O"), {Sums("3O", 100), Sums("3C", 99)}, *leading.State,
                                         leading.Info, 0, true, true)
                  .CardName(),
              "3C");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"[SafetyTieBreaker] Switched from 3O to 3C (violations: 1, priority: 100)"});
}

TEST_F(CardSafetyRulesTest, ViolationCountsAndPriorities) {
    EXPECT_EQ(SimpleISMCTSEngine::CountBits(Violation::AceProtection | Violation::ThreeWithAce), 2);
    EXPECT_EQ(SimpleISMCTSEngine::CalculateViolationPriorityScore(Violation::AceProtection | Violation::ThreeWithAce), 80);
    const Violation all = Violation::AceProtection | Violation::ThreeWithAce | Violation::ThreeRiskAce |
                          Violation::HighCardTrumpRisk | Violation::DefenderTrumpConservation;
    EXPECT_EQ(SimpleISMCTSEngine::CountBits(all), 5);
    EXPECT_EQ(SimpleISMCTSEngine::CalculateViolationPriorityScore(all), 300);
    EXPECT_EQ(SimpleISMCTSEngine::GetOpponentsYetToPlay(0, 0, 0), (std::vector<int>{1, 3}));
    EXPECT_EQ(SimpleISMCTSEngine::GetOpponentsYetToPlay(0, 2, 2), (std::vector<int>{1}));
    EXPECT_EQ(SimpleISMCTSEngine::GetOpponentsYetToPlay(0, 1, 3), (std::vector<int>{}));
}

TEST_F(CardSafetyRulesTest, SelectionAndDisplayOverResultRecords) {
    config->EnableHighCardTrumpRisk = false;
    const SamplerScenario position = Position("1E 7E 1C 3C 4O", "12E", 3);
    EXPECT_THROW(Engine().SelectWithSafetyTieBreaker({}, *position.State, position.Info, 0, true),
                 kelvo::platform::InvalidOperationException);
    const std::vector<ISMCTSMoveStat> stats{Stat("3C", 99, 50, 40, 0.33, 0.5), Stat("7E", 100, 50, 40, 0.34, 0.5),
                                            Stat("4O", 10, 50, 40, 0.33, 0.5)};
    EXPECT_EQ(Engine().SelectWithSafetyTieBreaker(stats, *position.State, position.Info, 0, true).CardName(), "3C");

    const auto info = Engine().ComputeSafetyInfoForDisplay(stats, *position.State, position.Info, 0, true);
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info.at("7E"), (MCTS2_Standalone::SimpleMCTS::SafetyDisplayInfo{true, Violation::AceProtection}));
    EXPECT_EQ(info.at("3C"), (MCTS2_Standalone::SimpleMCTS::SafetyDisplayInfo{false, Violation::ThreeWithAce}));
    EXPECT_EQ(info.at("4O"), (MCTS2_Standalone::SimpleMCTS::SafetyDisplayInfo{false, Violation::None}));  // last
    config->EnableSafetyTieBreaker = false;
    EXPECT_EQ(Engine().ComputeSafetyInfoForDisplay(stats, *position.State, position.Info, 0, true).at("7E").Violations,
              Violation::None);
    EXPECT_TRUE(Engine().ComputeSafetyInfoForDisplay({}, *position.State, position.Info, 0, true).empty());
}

}  // namespace
}  // namespace kelvo_bot_tests
