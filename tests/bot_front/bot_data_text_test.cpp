// The bot data text: what it writes, the round trip between two clients' bot fronts, the sections a text
// leaves alone when it lacks them, the older line form, and what a text from the network cannot do: change
// anything when it fails half-way, or store a seat or a perspective outside the table.
#include <gtest/gtest.h>

#include "bot_front_fixture.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/parse.h"

namespace kelvo_bot_front_tests {
namespace {

using MCTS2_Standalone::InformationSet::InformationSetManager;
using ConstraintType = MCTS2_Standalone::InformationSet::CardConstraint::ConstraintType;

// The 40 cards in the deck's order, ten to a seat.
std::vector<Deck> OrderedHands() {
    const Deck all = Deck::CreateNewDeck();
    std::vector<Deck> hands(4);
    for (std::size_t i = 0; i < all.Count(); ++i) hands[i / 10].AddCard(all[i]);
    return hands;
}

InformationSetManager& Shared() { return KelvoBot::GetInformationSetManager().Inner(); }

class BotDataTextTest : public BotFrontTest {
protected:
    // A deal under way: three cards played with trump C, an ace called by seat 2, a contract bought by seat
    // 3, and trumps noted for seats 1 and 3 (0-based 0 and 2).
    void PlayIntoADeal() {
        GameData::PartFire() = 'C';
        KelvoBot::InitializeBotData(OrderedHands());
        std::vector<Card> trick;
        for (const auto& [seat, name] : std::vector<std::pair<int, std::string>>{{1, "1O"}, {2, "1C"}, {3, "3E"}}) {
            trick.push_back(Card::Deserialize(name));
            KelvoBot::UpdatePossibleCards(seat, trick.back(), trick);
        }
        KelvoBot::GetInformationSetManager().UpdateAfterAsDeclaration(2, 7);
        KelvoBot::GetInformationSetManager().UpdateAfterBid(3, 9);
        KelvoBot::EngagementBuffer::SetChosenTrump(0, 'E');
        KelvoBot::EngagementBuffer::SetChosenTrump(2, 'B');
    }

    // Everything a text could have changed, as one comparable text.
    static std::string Knowledge() {
        std::string text = KelvoBot::SerializeBotData();
        for (int p = 0; p < 4; ++p) {
            for (const auto& [seat, map] : Shared().GetCardProbabilitiesForPerspective(p)) {
                for (const auto& entry : map) text += kelvo::platform::Format("|{0}{1}{2}{3}", p, seat, entry.first.CardName(), entry.second);
            }
        }
        return text;
    }

    static bool EveryPossibleSetEmpty() {
        for (int p = 0; p < 4; ++p) {
            for (const auto& [seat, deck] : Shared().GetPossibleCardsForPerspective(p)) {
                if (deck.Count() > 0) return false;
            }
        }
        return true;
    }

    static bool AnyProbability() {
        for (int p = 0; p < 4; ++p) {
            for (const auto& [seat, map] : Shared().GetCardProbabilitiesForPerspective(p)) {
                if (!map.Empty()) return true;
            }
        }
        return false;
    }
};

TEST_F(BotDataTextTest, AtTheStartOfADealTheTextIsTheFourPerspectives) {
    KelvoBot::InitializeBotData(OrderedHands());
    const std::string text = KelvoBot::SerializeBotData();
    const std::vector<std::string> sections = kelvo::platform::Split(text, '|');
    ASSERT_EQ(sections.size(), 4u);
    const std::string others = "1C-2C-3C-4C-5C-6C-7C-10C-11C-12C-1E-2E-3E-4E-5E-6E-7E-10E-11E-12E-"
                               "1B-2B-3B-4B-5B-6B-7B-10B-11B-12B";
    EXPECT_EQ(sections[0], "P1:P1=1O-2O-3O-4O-5O-6O-7O-10O-11O-12O,P2=" + others + ",P3=" + others + ",P4=" + others);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(sections[static_cast<std::size_t>(p - 1)].substr(0, 3), "P" + std::to_string(p) + ":");
}

TEST_F(BotDataTextTest, RoundTripRestoresTheKnowledgeOfAnotherClient) {
    PlayIntoADeal();
    const std::string text = KelvoBot::SerializeBotData();
    EXPECT_NE(text.find("|PlayedCards:P1=1O,P2=1C,P3=3E|Constraints:P2:0:7;P3:2:9|EB:0=E,2=B"), std::string::npos);
    const std::string written = Knowledge();
    const std::array<int, 4> counts = Shared().GetCardCounts();

    KelvoBot::Context reader;
    KelvoBot::SetCurrent(&reader);
    Quiet();
    Shared().RecalculateProbabilities(0, counts);  // the reader's card counts are those of the writer
    KelvoBot::DeserializeBotData(text);
    EXPECT_EQ(Knowledge(), written);
    ASSERT_EQ(Shared().PlayedCards().size(), 3u);
    EXPECT_EQ(Shared().PlayedCards()[1], std::make_pair(2, Card::Deserialize("1C")));
    EXPECT_EQ(Shared().Constraints().GetConstraintsForPlayer(2).at(0).Type, ConstraintType::MustHaveAce);
    EXPECT_EQ(KelvoBot::EngagementBuffer::GetChosenTrump(2), 'B');
    EXPECT_EQ(KelvoBot::EngagementBuffer::GetChosenTrump(1), std::nullopt);
    KelvoBot::SetCurrent(nullptr);
}

// What each section of a text changes on the reader, which holds constraints and noted trumps already.
TEST_F(BotDataTextTest, AbsentSectionsKeepConstraintsAndTrumpsButResetTheRest) {
    struct Case {
        std::string name;
        std::string text;
        bool possibleSetsEmpty;
        std::string constraints;
        std::string buffer;
    };
    const std::string sections = "P1:P1=1O,P2=2O|P2:P1=null|P3:|P4:P4=3O";
    const std::vector<Case> cases{
        {"no constraints, no trumps", sections, false, "P1:1:4", "1=C,3=O"},
        {"constraints replace", sections + "|Constraints:P4:2:11", false, "P4:2:11", "1=C,3=O"},
        {"an empty buffer part keeps the trumps", sections + "|EB:", false, "P1:1:4", "1=C,3=O"},
        {"a buffer part replaces all four", sections + "|EB:0=E,2=B", false, "P1:1:4", "0=E,2=B"},
        {"pieces that do not fit are skipped", sections + "|EB:4=O,1=CC,2,3=B", false, "P1:1:4", "3=B"},
        {"one section without a pipe is the line form", "P1:P1=1O,P2=2O", true, "P1:1:4", "1=C,3=O"},
        {"the empty text", "", true, "P1:1:4", "1=C,3=O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelvoBot::InitializeBotData(OrderedHands());
        KelvoBot::GetInformationSetManager().UpdateAfterFirstPass(1, 4);
        KelvoBot::EngagementBuffer::Deserialize("1=C,3=O");
        KelvoBot::UpdatePossibleCards(1, Card::Deserialize("2O"), {Card::Deserialize("2O")});

        KelvoBot::DeserializeBotData(c.text);
        EXPECT_EQ(EveryPossibleSetEmpty(), c.possibleSetsEmpty);
        EXPECT_TRUE(Shared().PlayedCards().empty());
        EXPECT_EQ(Shared().Constraints().Serialize(), c.constraints);
        EXPECT_EQ(KelvoBot::EngagementBuffer::Serialize(), c.buffer);
        if (c.text.empty()) {
            EXPECT_FALSE(AnyProbability());
        }
    }
    // The pipe form fills what it names and leaves the other seats empty.
    KelvoBot::DeserializeBotData(sections);
    EXPECT_EQ(Shared().GetPossibleCardsForPerspective(0).at(2), Hand("2O"));
    EXPECT_EQ(Shared().GetPossibleCardsForPerspective(3).at(4), Hand("3O"));
    EXPECT_EQ(Shared().GetPossibleCardsForPerspective(3).at(1).Count(), 0u);
}

TEST_F(BotDataTextTest, TheLineFormIsRead) {
    const std::string text =
        "PossibleCardsPerPlayerPerPlayer:\n"
        "PerspectivePlayer1:\n"
        "  Player 1: 1O-3O\n"
        "  Player 2: 7C\n"
        "PerspectivePlayer3:\n"
        "  Player 4: null\n"
        "  Player 2: 12B-11B\n"
        "PlayedCards:\n"
        "  Player 3: 10E\n"
        "  Player 1: 2O\n";
    KelvoBot::DeserializeBotData(text);
    EXPECT_EQ(Shared().GetPossibleCardsForPerspective(0).at(1), Hand("1O 3O"));
    EXPECT_EQ(Shared().GetPossibleCardsForPerspective(0).at(2), Hand("7C"));
    EXPECT_EQ(Shared().GetPossibleCardsForPerspective(2).at(2), Hand("12B 11B"));
    const std::vector<std::pair<int, Card>> played{{3, Card::Deserialize("10E")}, {1, Card::Deserialize("2O")}};
    EXPECT_EQ(Shared().PlayedCards(), played);
}

// The snapshot carries the text as its last record; a client that loads the snapshot restores the bots'
// knowledge from it.
TEST_F(BotDataTextTest, TheSnapshotCarriesTheTextToAnotherClient) {
    StartLocal(0);
    ASSERT_TRUE(RunUntil([] { return GameData::GamePhase() == 3 && GameData::PlayedDeck().Count() == 2; }, false));
    const std::string written = KelvoBot::SerializeBotData();
    ASSERT_NE(written.find("|PlayedCards:"), std::string::npos);
    ASSERT_NE(written.find("|EB:"), std::string::npos);
    GameData::BotInformationSetData() = written;  // as an online master's publication stores it
    const std::string snapshot = GameData::Serialize();
    ASSERT_EQ(snapshot.substr(snapshot.size() - written.size() - 9), "|BotData:" + written);

    kelvo_game_logic::GameDataState otherState;
    KelvoBot::Context otherBots;
    GameData::SetCurrent(&otherState);
    KelvoBot::SetCurrent(&otherBots);
    Quiet();
    GameData::Deserialize(snapshot);
    KelvoBot::DeserializeBotData(GameData::BotInformationSetData().value_or(""));
    EXPECT_EQ(KelvoBot::SerializeBotData(), written);
    KelvoBot::SetCurrent(nullptr);
    GameData::SetCurrent(nullptr);
}

// A text that fails to read raises its error and leaves every part of the knowledge as it was, the trumps
// of its own buffer part included.
TEST_F(BotDataTextTest, AFailedReadChangesNothing) {
    struct Case {
        std::string name;
        std::string text;
        bool formatError;  // else an argument error of the card reader
    };
    const std::string good = "P1:P1=1O,P2=2O|P2:P2=3O";
    const std::vector<Case> cases{
        {"a played card's seat is no number", good + "|PlayedCards:P1=4O,Px=5O|EB:0=C", true},
        {"a played card is no card", good + "|PlayedCards:P1=4O,P2=13Z|EB:0=C", false},
        {"a perspective is no number", good + "|Pq:P1=1O|EB:0=C", true},
        {"a constraint's type is no number", good + "|Constraints:P1:x:3|EB:0=C", true},
        {"the line form's seat is no number", "PossibleCardsPerPlayerPerPlayer:\nPerspectivePlayer1\nPlayer x: 1O", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayIntoADeal();
        const std::string before = Knowledge();
        if (c.formatError) {
            EXPECT_THROW(KelvoBot::DeserializeBotData(c.text), kelvo::platform::FormatException);
        } else {
            EXPECT_THROW(KelvoBot::DeserializeBotData(c.text), kelvo::platform::ArgumentException);
        }
        EXPECT_EQ(Knowledge(), before);
    }
}

// Seats and perspectives come from another client: one outside the table is skipped with a warning, and
// the rest of the text is still taken.
TEST_F(BotDataTextTest, SeatsAndPerspectivesOutsideTheTableAreSkippedWithAWarning) {
    struct Case {
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases{
        {"a possible set of seat 7", "P1:P7=4O,P2=2O|P2:P2=3O"},
        {"a possible set of seat 0", "P1:P0=4O,P2=2O|P2:P2=3O"},
        {"a played card of seat 5", "P1:P2=2O|P2:P2=3O|PlayedCards:P5=4O,P1=1O"},
        {"the line form's perspective 9", "PossibleCardsPerPlayerPerPlayer:\nPerspectivePlayer9\nPlayer 2: 4O\n"
                                          "PerspectivePlayer1\nPlayer 2: 2O"},
        {"the line form's seat 6", "PossibleCardsPerPlayerPerPlayer:\nPerspectivePlayer1\nPlayer 6: 4O\n"
                                   "Player 2: 2O\nPlayedCards:\nPlayer 0: 4O\nPlayer 1: 1O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        KelvoBot::DeserializeBotData(c.text);
        EXPECT_GE(CountLog("[InformationSetManager.Deserialize] Skipped", kelvo::platform::LogType::Warning), 1);
        for (int p = 0; p < 4; ++p) {
            const auto& possible = Shared().GetPossibleCardsForPerspective(p);
            EXPECT_EQ(possible.size(), 4u);
            for (const auto& [seat, deck] : possible) EXPECT_FALSE(deck.Count() == 1 && deck[0].CardName() == "4O");
        }
        EXPECT_EQ(Shared().GetPossibleCardsForPerspective(0).at(2), Hand("2O"));
        for (const auto& [seat, card] : Shared().PlayedCards()) EXPECT_EQ(seat, 1);
    }
}

}  // namespace
}  // namespace kelvo_bot_front_tests
