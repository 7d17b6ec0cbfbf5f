// The sampler's self-check routines over the worked end game and the trump-bias deal.
#include "bot/search/hand_determinizer_tests.h"

#include <array>
#include <memory>
#include <set>

#include "bot/model/game_context.h"
#include "bot/infoset/information_set_manager.h"
#include "bot/search/hand_determinizer.h"
#include "bot/search/simple_ismcts_engine.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/text.h"

namespace MCTS2_Standalone::Core::ISMCTS::Tests {

using kelvo::platform::AppendJoined;
using kelvo::platform::Exception;
using kelvo::platform::Format;
using mcts_kelvo_core::GameContext;
using mcts_kelvo_core::GameState;
using MCTS2_Standalone::InformationSet::InformationSetManager;
using MCTS2_Standalone::SimpleMCTS::ISMCTSMoveStat;
using MCTS2_Standalone::SimpleMCTS::SimpleISMCTSConfig;
using MCTS2_Standalone::SimpleMCTS::SimpleISMCTSEngine;
using MCTS2_Standalone::SimpleMCTS::SingingChoice;

namespace {

// Eight different cards, two per seat, indexed by seat from 0. The counts of 2 and 8 that the
// end-game check expects follow from this table.
const std::array<std::vector<std::string>, 4> EndgameHands{
    std::vector<std::string>{"11C", "3C"}, {"2E", "2B"}, {"4C", "3E"}, {"12C", "4B"}};

// The two parts must describe the same deal, because the sampler takes hand sizes from State and
// possible cards from Info.
struct Position {
    std::unique_ptr<GameState> State;
    InformationSetManager Info;
};

// Trump Bastos, seat 1 engaged and to play, contract 80, scores 19 and 74, empty trick; from seat 1's view
// seat 0 may hold 3C 4C 11C 12C 3E and seats 2 and 3 those five and 4B.
Position MakeEndgame() {
    auto context = std::make_shared<GameContext>();
    context->PartFire = 'B';
    context->EngagedPlayer = 1;
    context->GamePhase = 3;
    context->PartValue = 80;
    Position position;
    position.State = std::make_unique<GameState>(context);
    GameState& state = *position.State;
    state.CurrentPlayer = 1;
    state.TrickStartPlayer = 1;
    state.PartScore = {19, 74};
    std::vector<kelvo_game_logic::Deck> hands;
    // One list of names fills both the state's decks and the hands given to Info, each in its own
    // card type, so the two cannot differ.
    for (std::size_t seat = 0; seat < 4; ++seat) {
        state.PlayerDecks[seat]->AddCards(HandDeterminizerTests::CreateDeck(EndgameHands[seat]).GetCards());
        hands.push_back(HandDeterminizerTests::CreateKelvoDeck(EndgameHands[seat]));
    }
    position.Info.Initialize(hands);
    // The first argument is the viewing seat counted from 0, the second a seat key counted from 1:
    // keys 1, 3 and 4 are seats 0, 2 and 3.
    position.Info.SetPossibleCardsForPlayer(1, 1, HandDeterminizerTests::CreateKelvoDeck({"3C", "4C", "11C", "12C", "3E"}));
    // Three hidden hands of two cards need exactly these six, so a full deal uses each of them
    // once. 4B is missing from seat 0's set and therefore belongs with seat 2 or 3.
    const auto others = HandDeterminizerTests::CreateKelvoDeck({"3C", "4C", "11C", "12C", "3E", "4B"});
    position.Info.SetPossibleCardsForPlayer(1, 3, others);
    position.Info.SetPossibleCardsForPlayer(1, 4, others);
    return position;
}

std::string Percent(int part, int whole) { return Format("{0:F1}", whole > 0 ? 100.0 * part / whole : 0.0); }

}  // namespace

void HandDeterminizerTests::Log(const std::string& message) { kelvo::platform::Log::Info(message); }

// Goes through ParseCard, so both card types read a name in the same way.
mcts_kelvo_core::Card HandDeterminizerTests::ParseMCTSCard(const std::string& cardName) {
    const kelvo_game_logic::Card card = ParseCard(cardName);
    return mcts_kelvo_core::Card(card.CardValue(), card.CardColor());
}

// The last character is the suit and everything before it the value, so 11C gives 11 and C. Names
// shorter than two characters throw, as they cannot hold both parts.
kelvo_game_logic::Card HandDeterminizerTests::ParseCard(const std::string& cardName) {
    if (cardName.size() < 2) throw kelvo::platform::ArgumentException("Invalid card name", "cardName");
    const char suit = cardName.back();
    const int value = kelvo::platform::ParseInt32(std::string_view(cardName).substr(0, cardName.size() - 1));
    return kelvo_game_logic::Card(value, suit);
}

mcts_kelvo_core::Deck HandDeterminizerTests::CreateDeck(const std::vector<std::string>& cardNames) {
    mcts_kelvo_core::Deck deck;
    for (const std::string& name : cardNames) deck.AddCard(ParseMCTSCard(name));
    return deck;
}

kelvo_game_logic::Deck HandDeterminizerTests::CreateKelvoDeck(const std::vector<std::string>& cardNames) {
    kelvo_game_logic::Deck deck;
    for (const std::string& name : cardNames) deck.AddCard(ParseCard(name));
    return deck;
}

// One set spans all hands, so a card is found twice whether the copies lie in one hand or in two.
// Null hands are skipped, so a missing hand does not show up here.
bool HandDeterminizerTests::HasDuplicateCards(const GameState& state) {
    std::set<std::pair<char, int>> seen;
    for (const auto& hand : state.PlayerDecks) {
        if (!hand) continue;
        for (const auto& card : *hand) {
            if (!seen.insert({card.CardColor(), card.CardValue()}).second) return true;
        }
    }
    return false;
}

// The first test that throws stops the rest. The error is logged and then thrown on, so the caller
// learns of the failure too.
void HandDeterminizerTests::RunAll() {
    try {
        Log("=== HandDeterminizer Tests ===");
        Test_DeterminizationDoesNotDuplicateCards();
        Test_EndgameScenario_2E_vs_2B();
        Log("");
        Log("=== ISMCTS Integration Test ===");
        Test_ISMCTS_EndgameScenario();
        Log("");
        Log("All tests passed!");
    } catch (const std::exception& error) {
        Log(std::string("TEST FAILED: ") + error.what());
        throw;
    }
}

void HandDeterminizerTests::Test_DeterminizationDoesNotDuplicateCards() {
    Log("Test: DeterminizationDoesNotDuplicateCards");
    Position position = MakeEndgame();
    // One sampler serves all runs, so its random state moves on between deals. A new one with the
    // same seed in each pass would keep repeating the first deal.
    HandDeterminizer sampler(42);
    constexpr int runs = 100;
    int bad = 0;
    for (int i = 0; i < runs; ++i) {
        auto deals = sampler.GenerateDeterminizations(*position.State, position.Info, 1, 1, SamplingStrategy::Uniform,
                                                      false, nullptr);
        if (!deals.empty() && HasDuplicateCards(*deals.front())) ++bad;
    }
    // Raised after the loop rather than at the first hit, so the message can tell how many of the
    // 100 deals failed.
    if (bad > 0) throw Exception(Format("Found {0}/{1} determinizations with duplicate cards!", bad, runs));
    Log(Format("  Generated {0} determinizations, none had duplicate cards.", runs));
}

// Goes further than the duplicate test: besides repeats, it requires two cards in each hand and
// eight different cards on the table, so a short hand or a lost card also fails. The first bad
// deal ends the test.
void HandDeterminizerTests::Test_EndgameScenario_2E_vs_2B() {
    Log("Test: EndgameScenario_2E_vs_2B");
    Position position = MakeEndgame();
    HandDeterminizer sampler(123);
    constexpr int count = 50;
    const auto deals = sampler.GenerateDeterminizations(*position.State, position.Info, 1, count,
                                                        SamplingStrategy::Uniform, false, nullptr);
    for (const auto& deal : deals) {
        if (HasDuplicateCards(*deal)) throw Exception("Determinization has duplicate cards!");
        std::set<std::string> names;
        for (int seat = 0; seat < 4; ++seat) {
            const auto& hand = deal->PlayerDecks[static_cast<std::size_t>(seat)];
            const int cards = hand ? hand->Count() : 0;
            // A null hand counts as 0 cards and throws here, so the loop below only dereferences
            // hands that exist.
            if (cards != 2) throw Exception(Format("Player {0} has {1} cards, expected 2", seat, cards));
            for (const auto& card : *hand) names.insert(Format("{0}{1}", card.CardValue(), card.CardColor()));
        }
        if (names.size() != 8) throw Exception(Format("Total unique cards = {0}, expected 8", static_cast<int>(names.size())));
    }
    Log(Format("  Generated {0} valid determinizations for endgame scenario.", count));
}

// Runs a whole search on the end game and logs the position, the ranking and the chosen move. The
// choice is only reported: 2B brings a warning with visit counts, not an exception, so RunAll goes
// on either way.
void HandDeterminizerTests::Test_ISMCTS_EndgameScenario() {
    Log("Test: ISMCTS_EndgameScenario (Full ISMCTS with PUCT)");
    Position position = MakeEndgame();
    GameState& state = *position.State;
    // Key 2 is seat 1 itself, whose two cards MakeEndgame does not set. This has to precede
    // RecalculateProbabilities, which should work from the finished sets and the four hand sizes.
    position.Info.SetPossibleCardsForPlayer(1, 2, CreateKelvoDeck({"2E", "2B"}));
    state.TrickStartPlayer = 1;
    state.SetMyTeam(1);
    position.Info.RecalculateProbabilities(1, {2, 2, 2, 2});

    auto config = SimpleISMCTSConfig::Create();
    config->DeterminizationCount = 20;
    config->IterationsPerDeterminization = 100;
    SimpleISMCTSEngine engine(config, false);

    const int engaged = state.EngagedPlayer();
    // Seats of equal parity are partners, so seat 1's side attacks when seat 1 or 3 is engaged.
    // Here the engaged seat is 1, which gives true.
    const bool attacking = engaged % 2 == 1;
    std::string block = "═══ Game State ═══\n";
    block += Format("  Engaged: Player {0} (P{1}) | You are: {2}\n", engaged, engaged, attacking ? "ATTACKING" : "DEFENDING");
    block += Format("  Fire: {0} | Part Value: {1}\n", state.PartFire(), state.PartValue());
    block += Format("  Part Score: {0}-{1}\n", state.PartScore[0], state.PartScore[1]);
    block += Format("  Current Player: P{0}\n", state.CurrentPlayer);
    block += "  Hands (ground truth):\n";
    static const char* labels[] = {"P0 (Opp) ", "P1 (You) ", "P2 (Part)", "P3 (Opp) "};
    for (std::size_t seat = 0; seat < 4; ++seat) {
        std::string cards;
        for (const auto& card : *state.PlayerDecks[seat]) AppendJoined(cards, " ", Format("{0,4}", card.CardName()));
        block += std::string("    ") + labels[seat] + ": " + cards + "\n";
    }
    Log(block);

    SingingChoice singing;
    std::vector<ISMCTSMoveStat> stats;
    // The search fills stats through the reference; the ranking and the visit counts below are
    // read from it.
    const mcts_kelvo_core::Card chosen = engine.RunSearch(state, position.Info, 1, singing, stats, nullptr, {});

    const int handSize = state.PlayerDecks[1]->Count();
    // The threshold must be positive and at least the hand size: with two cards in hand, 2 turns
    // the mode on and 1 does not. The result goes to the ranking printer.
    const bool probabilityMode = config->EnableProbabilityMode && config->ProbabilityModeCardThreshold > 0 &&
                                 config->ProbabilityModeCardThreshold >= handSize;
    Log("═══ ISMCTS Analysis ═══");
    Log(SimpleISMCTSEngine::FormatInformationSet(position.Info, 1, true));
    Log(SimpleISMCTSEngine::FormatMoveRanking(stats, attacking, nullptr, probabilityMode, config->UseVisitCountRanking));
    Log("▶ Selected: " + chosen.CardName());
    if (chosen.CardName() == "2E") {
        Log("✓ CORRECT: 2E selected (guarantees last trick win + 10pt bonus)");
    } else if (chosen.CardName() == "2B") {
        // Both start at 0, which is what the warning prints for a move without an entry in stats.
        int visits2E = 0;
        int visits2B = 0;
        for (const ISMCTSMoveStat& stat : stats) {
            if (stat.Move.CardName() == "2E") visits2E = stat.Visits;
            if (stat.Move.CardName() == "2B") visits2B = stat.Visits;
        }
        Log("⚠ WARNING: 2B selected instead of 2E");
        Log(Format("   2E visits: {0}, 2B visits: {1}", visits2E, visits2B));
    }
}

// Deals 200 times from seat 3's view and measures whether engaged seat 0 gets about twice as many
// trumps as seats 1 and 2. Seat 3 holds all eight Bastos, so the other 24 cards are open to the
// three hidden hands. The verdicts are log lines; a poor distribution does not throw.
void HandDeterminizerTests::Test_TrumpBiasDistribution() {
    Log("");
    Log("=== Test: Trump Bias Distribution ===");
    Log("");
    static const char* values[] = {"1", "3", "12", "10", "7", "6", "5", "4"};
    static const char suits[] = {'E', 'O', 'C', 'B'};  // seats 0 to 3
    auto context = std::make_shared<GameContext>();
    context->PartFire = 'E';
    context->EngagedPlayer = 0;
    context->GamePhase = 3;
    context->PartValue = 80;
    GameState state(context);
    state.CurrentPlayer = 3;
    state.TrickStartPlayer = 3;
    state.PartScore = {0, 0};
    std::vector<kelvo_game_logic::Deck> hands;
    std::vector<std::string> others;
    for (std::size_t seat = 0; seat < 4; ++seat) {
        std::vector<std::string> names;
        for (const char* value : values) names.push_back(std::string(value) + suits[seat]);
        state.PlayerDecks[seat]->AddCards(CreateDeck(names).GetCards());
        hands.push_back(CreateKelvoDeck(names));
        if (seat < 3) others.insert(others.end(), names.begin(), names.end());
    }
    InformationSetManager info;
    info.Initialize(hands);
    // Info is not given the GameContext, so the engaged seat, trump and phase are repeated here
    // and must agree with it. They are set before the probability calls below.
    info.StandaloneEngagedPlayerIdx = 0;
    info.StandaloneTrumpSuit = 'E';
    info.StandaloneGamePhase = 3;
    // Keys 1 to 3 all get the same 24 cards, so the possible sets give no seat an advantage and a
    // skew in the counts has to come from elsewhere.
    for (int seat = 1; seat <= 3; ++seat) info.SetPossibleCardsForPlayer(3, seat, CreateKelvoDeck(others));
    info.SetPossibleCardsForPlayer(3, 4, hands[3]);
    info.RecalculateProbabilities(3, {8, 8, 8, 8});

    Log("Debug - Biased probabilities for 3E (trump card):");
    const auto biased = info.GetBiasedProbabilitiesForPerspective(3);
    const kelvo_game_logic::Card threeE(3, 'E');
    for (int seat = 0; seat < 3; ++seat) {
        const auto it = biased.find(seat + 1);
        const float* p = it == biased.end() ? nullptr : it->second.Find(threeE);
        Log(Format("  {0}: {1:F1}%", seat == 0 ? std::string("P0 (engaged)") : Format("P{0}", seat),
                   (p != nullptr ? static_cast<double>(*p) : 0.0) * 100.0));
    }

    HandDeterminizer sampler;
    // Repeats are kept because the test measures how often cards fall to each seat; dropping
    // repeated deals would change those frequencies.
    sampler.AllowDuplicates = true;
    sampler.UseBatchMode = true;
    constexpr int count = 200;
    const auto result = sampler.GenerateUniqueDeterminizations(state, info, 3, count, std::nullopt,
                                                               SamplingStrategy::Uniform, false, nullptr);
    // [seat 0 to 2][suit index O, C, E, B]
    std::array<std::array<int, 4>, 3> counts{};
    for (const auto& deal : result.Determinizations) {
        for (std::size_t seat = 0; seat < 3; ++seat) {
            for (const auto& card : *deal->PlayerDecks[seat]) {
                // SuitIndex sets the column, in the order O, C, E, B and not that of the suits
                // array above, so Espadas are read from column 2 below.
                ++counts[seat][static_cast<std::size_t>(mcts_kelvo_core::Card::SuitIndex(card.CardColor()))];
            }
        }
    }
    const int deals = static_cast<int>(result.Determinizations.size());
    auto suitTotal = [&](int suit) { return counts[0][suit] + counts[1][suit] + counts[2][suit]; };

    std::string report = Format("Results ({0} determinizations):\n", deals);
    // Each full deal places eight Espadas, so 200 deals give 1600. A split of 2:1:1 makes that
    // 800, 400 and 400, the 50% and 25% named in the report.
    const int e = suitTotal(2);
    report += Format("  ESPADAS (E) - Trump with 2x bias - Total: {0}\n", e);
    report += Format("    P0 (engaged): {0} ({1}%) - expected 50%\n", counts[0][2], Percent(counts[0][2], e));
    report += Format("    P1: {0} ({1}%) - expected 25%\n", counts[1][2], Percent(counts[1][2], e));
    report += Format("    P2: {0} ({1}%) - expected 25%\n", counts[2][2], Percent(counts[2][2], e));
    for (const auto& [suit, name] : {std::pair<int, const char*>{0, "OROS (O)"}, {1, "COPAS (C)"}}) {
        const int total = suitTotal(suit);
        report += Format("  {0} - Total: {1}\n", name, total);
        for (int seat = 0; seat < 3; ++seat) {
            report += Format("    P{0}: {1} ({2}%)\n", seat, counts[static_cast<std::size_t>(seat)][suit],
                             Percent(counts[static_cast<std::size_t>(seat)][suit], total));
        }
    }
    report += Format("  BASTOS (B) - Should be 0 (P3's known cards) - Total: {0}\n", suitTotal(3));
    report += "  Cards per player:\n";
    int distributed = 0;
    for (std::size_t seat = 0; seat < 3; ++seat) {
        const int cards = counts[seat][0] + counts[seat][1] + counts[seat][2] + counts[seat][3];
        distributed += cards;
        report += Format("    P{0}: {1} (avg {2:F1} per det) - expected 8\n", static_cast<int>(seat), cards,
                         deals > 0 ? static_cast<double>(cards) / deals : 0.0);
    }
    // 24 is three hands of eight, so 200 deals should hand out 4800 cards. The expected figure
    // uses the count asked for, so missing deals show up as a difference.
    report += Format("    Total distributed: {0} (expected {1})", distributed, count * 24);
    Log(report);

    const int e0 = counts[0][2];
    const int e1 = counts[1][2];
    const int e2 = counts[2][2];
    // The max avoids a division by zero when seat 1 got no Espadas. 800 against 400 gives 2.0; the
    // test passes from 1.5, so 660 against 450, about 1.47, fails.
    const double ratio = static_cast<double>(e0) / std::max(e1, 1);
    if (ratio >= 1.5) {
        Log(Format("PASS: P0 has {0:F2}x more than P1 (expected ~2.0x)", ratio));
    } else {
        Log("FAIL: P0 does NOT have enough Espadas!");
        Log(Format("  P0 has only {0:F2}x more than P1 (expected ~2.0x)", ratio));
    }
    const std::array<int, 3> observed{e0, e1, e2};
    // Integer division drops remainders: a total of 1602 gives 801, 400 and 400.
    const std::array<int, 3> expected{e / 2, e / 4, e / 4};
    // Sums the squared difference over the expected count for each seat. Observed 760, 420 and 420
    // against 800, 400 and 400 give 2 + 1 + 1 = 4.00, which is below the 7.81 limit used at the
    // end. Seats with an expected count of zero are skipped, as they would divide by zero.
    double chiSquare = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (expected[i] <= 0) continue;
        const double d = observed[i] - expected[i];
        chiSquare += d * d / expected[i];
    }
    Log(Format("Chi-square statistic: {0:F2}", chiSquare));
    Log(chiSquare < 7.81 ? "Statistical test PASSED: Distribution matches expected bias weights."
                         : "Statistical test WARNING: Distribution significantly differs from expected.");
}

}  // namespace MCTS2_Standalone::Core::ISMCTS::Tests
