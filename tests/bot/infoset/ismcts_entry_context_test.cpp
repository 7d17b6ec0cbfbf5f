// The decision entry log: the snapshot of a state and both of its text forms.
#include <gtest/gtest.h>

#include "bot/information_set_fixture.h"
#include "bot/infoset/ismcts_entry_context.h"

namespace kelvo_bot_tests {
namespace {

using kelvo_ai::ISMCTSEntryContext;
using kelvo_ai::MCTSPerspectiveContext;

// Checks the log text for the start of a bot's decision, made from a snapshot of the match state.
// Both tests describe a deal, build a state from it, take the snapshot with Create and compare the
// text. The first passes no information set and pins the plain text as a whole. The second adds
// one, so that card probabilities appear, and also renders the text with seats named relative to
// the deciding one.
class EntryContextTest : public InformationSetTest {};

TEST_F(EntryContextTest, PlainTextWithoutAnInformationSet) {
    DealSpec spec;
    spec.Hands = {"1O 3O", "", "12C", "4B 5B"};
    spec.Trump = 'C';
    spec.Contract = std::nullopt;
    // Odd seats form team 1, so the deciding seat 2 plays for team 0 against the engaged side and
    // is not an attacker.
    spec.Engaged = 1;
    spec.Current = 2;
    spec.TrickStart = 2;
    spec.Scores = {0, 15};
    auto state = MakeState(spec);
    const ISMCTSEntryContext ctx = ISMCTSEntryContext::Create(*state, nullptr, 2, "CardPlay", nullptr);
    EXPECT_FALSE(ctx.IsAttacker);
    // The comparison is exact, so section order, blank lines and placeholders all count: a missing
    // contract prints 0, an empty hand (empty) and an unset trick winner null.
    EXPECT_EQ(ctx.ToLogString(),
              "=== IS-MCTS Entry: CardPlay ===\n"
              "Perspective: P2 | Team: 0 | IsAttacker: False\n"
              "\n[Context]\nCurrentPlayer: 2\nEngagedPlayer: 1\nPartValue: 0\nTrump: C\nTeam0Score: 0\nTeam1Score: 15\n"
              "\n[Hands] (0-based)\nP0: 1O, 3O\nP1: (empty)\nP2: 12C\nP3: 4B, 5B\n"
              "\n[Trick]\nCards: (none)\nTrickStartPlayer: 2\nLastTrickWinner: null\n"
              "\n[Singing]\nHasSungThisTurn: False\nTotalSungPoints: 0\nAlreadySung: (none)\n"
              "\nReady for determinization...\n" +
                  std::string(31, '=') + "\n");
}

TEST_F(EntryContextTest, BiasedBlockAndPerspectiveLabels) {
    DealSpec spec;
    spec.Hands = {"1O 2O 3O 4O 5O 6O 7O 10O 11O 12O", "1C 2C 3C 4C 5C 6C 7C 10C 11C 12C",
                  "1E 2E 3E 4E 5E 6E 7E 10E 11E 12E", "1B 2B 3B 4B 5B 6B 7B 10B 11B 12B"};
    spec.Trump = 'B';
    // The value for no engaged seat still goes through the relative labels: -1 lies two seats from
    // seat 1, so the labelled text calls it Partner.
    spec.Engaged = -1;
    spec.Current = 1;
    spec.TrickStart = 0;
    spec.LastWinner = 0;
    auto state = MakeState(spec);
    // Removal moves the last card into the freed slot, which is why 12O stands between 6O and 10O
    // in the hand text expected below.
    state->PlayerDecks[0]->RemoveCard(Card::FromString("7O"));
    state->PlayedCards->AddCard(Card::FromString("7O"));
    // Marked E first, but the text lists O before E: the output follows suit order, not the order
    // of marking.
    state->MarkSungSuit('E');
    state->MarkSungSuit('O');
    InformationSetManager info;
    info.Initialize({GDeck("1O 2O 3O 4O 5O 6O 7O 10O 11O 12O"), GDeck("1C 2C 3C 4C 5C 6C 7C 10C 11C 12C"),
                     GDeck("1E 2E 3E 4E 5E 6E 7E 10E 11E 12E"), GDeck("1B 2B 3B 4B 5B 6B 7B 10B 11B 12B")});
    // Seat 3 (key 4) is counted without cards: every card it shares gets 0.
    info.RecalculateProbabilities(1, {10, 10, 10, 0});
    const ISMCTSEntryContext ctx = ISMCTSEntryContext::Create(*state, &info, 1, "CardPlay", nullptr);
    EXPECT_EQ(ctx.BiasedInfoSet.count(1), 0u);  // the deciding seat has no line
    const std::string text = ctx.ToLogString();
    // 30 unseen cards for seat 0: only the ten most probable are listed.
    const std::size_t start = text.find("\nP0: ", text.find("[Biased InfoSet]")) + 1;
    const std::string line = text.substr(start, text.find("...\n", start) - start);
    // One colon belongs to the seat label and ten to the card and probability pairs.
    EXPECT_EQ(std::count(line.begin(), line.end(), ':'), 11) << line;
    EXPECT_NE(text.find("[Biased InfoSet] (from Information Set Layer)\n"), std::string::npos);
    EXPECT_NE(text.find("Cards: P0:7O\n"), std::string::npos);
    EXPECT_NE(text.find("LastTrickWinner: 0\n"), std::string::npos);
    EXPECT_NE(text.find("AlreadySung: O, E\n"), std::string::npos);

    const std::string labelled = ctx.ToLogStringWithPerspective(MCTSPerspectiveContext::Create(*state, 1));
    // Searching backwards from position 0 can match just at the very start, so this pins the
    // opening of the text.
    EXPECT_EQ(labelled.rfind("=== IS-MCTS Entry: CardPlay (with Perspective) ===\n"
                             "Perspective: P1 (Me) | Team: 1 (Own) | IsAttacker: False\n\n[Context]\n"
                             "CurrentPlayer: P1 (Me)\nEngagedPlayer: P-1 (Partner)\nPartValue: 100\nTrump: B\n"
                             "Team0Score: 0 (Opp)\nTeam1Score: 0 (Own)\n\n[Hands]\nP0 (OppL): 1O, 2O, 3O, 4O, 5O, 6O, 12O, 10O, 11O\n",
                             0),
              0u)
        << labelled;
    EXPECT_NE(labelled.find("Cards: P0 (OppL):7O\nTrickStartPlayer: P0 (OppL)\nLastTrickWinner: P0 (OppL)\n"),
              std::string::npos);
    EXPECT_NE(labelled.find("[Biased InfoSet]\nP0 (OppL): "), std::string::npos);
    EXPECT_NE(labelled.find("\nP3 (Partner): ...\n\nReady for determinization...\n"), std::string::npos);
    // Seats 0 and 2 count 10 cards against 10 and seat 3 none, so an unseen card stands at 0.50
    // for each of the two.
    EXPECT_NE(labelled.find("P0 (OppL): 1O:0.50, 2O:0.50, 3O:0.50"), std::string::npos);
}

}  // namespace
}  // namespace kelvo_bot_tests
