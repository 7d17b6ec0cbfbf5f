// Singing: the cap by contract, the suits a hand may sing, the window, the three ways a sing arrives with
// their refusals, the applied sing with its events and messages, and one sing per trick.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "match/card_play_fixture.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::testing::FakeRoomsClient;

// The helpers are static because they touch only the static GameData, which the controller reads
// as well. A test can therefore build its match first and lay out or change the cards afterwards.
class SingingTest : public PlayTest {
protected:
    // Contract 100 in O for seat 1, whose team has won a trick; seat 1 is about to lead. Seat 1 holds the C
    // pair, seat 3 (its partner) the B pair, seat 2 (a defender) the O pair.
    static void ContractTeamLeads(int contract = 100) {
        // Seats 1 and 3 share the team at index 0, so the four cards put there below stand for a
        // trick already won, without which the window stays shut. Contract 100 gives a cap of 40:
        // room for the trump pair alone or for two plain pairs at 20 each.
        LayOut({Cards({"11C", "12C", "5E", "7E"}), Cards({"11O", "12O", "2E"}), Cards({"11B", "12B", "3E"}),
                Cards({"4E", "6E"})},
               'O', contract, 1, 1);
        (*GameData::TeamsDecks())[0] = Cards({"1C", "2C", "3C", "4C"});
    }

    static void ExpectNothingSung() {
        EXPECT_TRUE(GameData::AlreadySung().empty());
        EXPECT_EQ(GameData::TotalSungPoints(), 0);
        EXPECT_FALSE(GameData::HasSungThisTurn());
        EXPECT_EQ(GameData::PartScore(), (std::vector<int>{0, 0}));
    }
};

TEST_F(SingingTest, CapFollowsTheContract) {
    // The list has a contract on both sides of each step, where an off-by-one would show: 89 gives
    // 0 and 90 gives 20, 99 gives 20 and 100 gives 40, 109 gives 40 and 110 gives 80.
    const std::vector<std::pair<int, int>> cases{{0, 0},    {80, 0},   {89, 0},   {90, 20}, {99, 20},
                                                 {100, 40}, {109, 40}, {110, 80}, {210, 80}};
    for (const auto& [contract, cap] : cases) EXPECT_EQ(NetworkKelvo::GetMaxSingingPoints(contract), cap) << contract;
}

struct ColorsCase {
    const char* what;
    std::optional<int> contract;
    std::optional<char> trump;
    std::vector<char> sung;
    std::vector<std::string> hand;
    std::vector<char> colors;
};

TEST_F(SingingTest, PossibleColorsFitTheCapAndSkipWhatWasSung) {
    // A pair fits when its worth is no more than the cap minus the sung total. At 100 with C sung,
    // 40 - 20 leaves 20, so O at 40 drops out and E stays. At 110 with O and C sung, 80 - 60
    // leaves 20; E and B are both offered because each is measured alone, though only one could
    // still be sung.
    const std::vector<ColorsCase> cases{
        {"at 90 only a plain suit fits", 90, 'O', {}, {"11C", "12C", "11O", "12O"}, {'C'}},
        {"at 100 the trump fits too", 100, 'O', {}, {"11C", "12C", "11O", "12O"}, {'O', 'C'}},
        {"after a plain suit at 100 only another plain one", 100, 'O', {'C'},
         {"11C", "12C", "11O", "12O", "11E", "12E"}, {'E'}},
        {"at 110 two plain suits after the trump and one suit", 110, 'O', {'O', 'C'},
         {"11E", "12E", "11B", "12B"}, {'E', 'B'}},
        {"below 90 nothing", 80, 'O', {}, {"11C", "12C"}, {}},
        {"without a contract nothing", std::nullopt, 'O', {}, {"11C", "12C"}, {}},
        {"the 11 alone is no pair", 110, 'O', {}, {"11C", "12E"}, {}},
        {"without a trump every suit is worth 20", 90, std::nullopt, {}, {"11O", "12O"}, {'O'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the hand is passed as an argument; contract, trump and sung suits are read from
        // GameData. Each case writes all four fields, so nothing is left over from the case
        // before.
        GameData::PartValue() = c.contract;
        GameData::PartFire() = c.trump;
        GameData::AlreadySung() = c.sung;
        int total = 0;
        // An empty optional never equals a char, so without a trump each sung suit adds 20. The
        // total has to agree with the suits because the room left depends on it: O and C under
        // trump O give 40 + 20 = 60.
        for (char suit : c.sung) total += c.trump == suit ? 40 : 20;
        GameData::TotalSungPoints() = total;
        Deck hand;
        for (const auto& name : c.hand) hand.AddCard(Card::Deserialize(name));
        // Comparing vectors includes the order. The second case holds C before O and still expects
        // O first, so the result does not follow the order of the hand.
        EXPECT_EQ(NetworkKelvo::GetPossibleSingingColors(hand), c.colors);
    }
}

// The change runs on top of ContractTeamLeads, so a case states only how it departs from a table
// where seat 1 may sing.
struct WindowCase {
    const char* what;
    std::function<void()> change;
    int seat;
    bool canSing;
};

TEST_F(SingingTest, WindowOpensWhileTheContractTeamLeadsATrickAfterWinningOne) {
    auto match = LocalTable();
    const std::vector<WindowCase> cases{
        {"the engaged seat about to lead", [] {}, 1, true},
        {"its partner, whoever's turn it is", [] {}, 3, true},
        {"a defender never", [] {}, 2, false},
        {"no contract holder", [] { GameData::EngagedPlayer().reset(); }, 1, false},
        {"a contract below 90", [] { GameData::PartValue() = 80; }, 1, false},
        {"before the team won a trick", [] { (*GameData::TeamsDecks())[0] = Deck(); }, 1, false},
        {"the other team about to lead", [] { GameData::CurrentPlayer() = 2; }, 1, false},
        {"after the leader's card", [] {
             // One card on the table with seat 2 to move means that seat 1 led: 2 - 1 = 1. The
             // window follows the team that leads the trick, not the turn, so it is still open
             // here.
             GameData::PlayedDeck() = Cards({"7E"});
             GameData::CurrentPlayer() = 2;
         }, 1, true},
        {"the partner after the leader's card", [] {
             GameData::PlayedDeck() = Cards({"7E"});
             GameData::CurrentPlayer() = 2;
         }, 3, true},
        {"a trick the other team leads", [] {
             // Two cards on the table with seat 4 to move put the lead at 4 - 2 = 2, a defender,
             // so the window is shut for the contract team.
             GameData::PlayedDeck() = Cards({"2E", "3E"});
             GameData::CurrentPlayer() = 4;
         }, 1, false},
        {"somebody sang in this trick", [] { GameData::HasSungThisTurn() = true; }, 1, false},
        {"the cap is used up", [] { GameData::TotalSungPoints() = 40; }, 1, false},
        {"nothing left to sing", [] { GameData::AlreadySung() = {'C'}; GameData::TotalSungPoints() = 20; }, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one match. The reset and the fresh layout undo the change made by the
        // previous case.
        GameData::ResetContext();
        ContractTeamLeads();
        c.change();
        EXPECT_EQ(match->CanPlayerSing(c.seat), c.canSing);
    }
}

TEST_F(SingingTest, AcceptedSingScoresAnnouncesAndShowsTheSuit) {
    FakeGameManager table;
    auto match = LocalTable(&table);
    ContractTeamLeads();
    // Whatever is already queued is dispatched before the recorders subscribe, so the journal
    // holds only what the sing itself raises.
    match->DispatchStateEvents("Setup");
    Journal journal(*match->EventBus());
    Recorded<Events::SingDeclaredEvent> sung(*match->EventBus());
    Recorded<Events::RoundScoreUpdatedEvent> scores(*match->EventBus());

    match->ProcessSingRequest(3, "11B");

    EXPECT_EQ(GameData::AlreadySung(), std::vector<char>{'B'});
    EXPECT_TRUE(GameData::HasSungThisTurn());
    EXPECT_EQ(GameData::TotalSungPoints(), 20);
    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{20, 0}));
    EXPECT_TRUE(log.Contains("Processing sing request from player 3 for card '11B'"));
    EXPECT_TRUE(log.Contains("Player 3 sang for color B. Awarded 20 points."));
    EXPECT_TRUE(log.Contains("PublishStateChange from ProcessSinging"));

    EXPECT_EQ(journal.names, (std::vector<std::string>{"SingDeclared", "RoundScoreUpdated"}));
    // Both events carry the number the state has after the request, which ties them to one
    // publication.
    EXPECT_EQ(journal.sequences, (std::vector<int64_t>{GameData::StateSequence(), GameData::StateSequence()}));
    ASSERT_EQ(sung.events.size(), 1u);
    EXPECT_EQ(sung.events[0].PlayerId(), 3);
    EXPECT_EQ(sung.events[0].SingColor(), u'B');
    EXPECT_EQ(sung.events[0].PointsAwarded(), 20);
    EXPECT_EQ(sung.events[0].TotalSungPoints(), 20);
    EXPECT_EQ(scores.events[0].PartScore(), (std::vector<int32_t>{20, 0}));
    EXPECT_TRUE(scores.events[0].HasSungThisTurn());

    // The table hears of it at the next drain, the seat counted from 0 in the message.
    EXPECT_TRUE(table.calls.empty());
    RunFrame();
    // The two calls count seats differently: the message calls seat 3 P2, while OnPlayerSangColor
    // keeps the 3.
    EXPECT_EQ(table.calls, (std::vector<std::string>{"AppendGameMessage P2 +20 B", "OnPlayerSangColor 3 B"}));
}

TEST_F(SingingTest, OnlineMasterSendsTheSingMessageToTheOthers) {
    auto client = FakeRoomsClient::InRoomAs(1, true);
    auto match = OnlineTable(client.get());
    ContractTeamLeads();
    // Seat 1 now holds the trump pair instead of C. Its 40 points fill the cap of 40 exactly, so a
    // sing that just reaches the cap must be accepted.
    HandOf(1) = Cards({"11O", "12O", "5E"});

    match->ProcessSingRequest(1, "11O");

    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{40, 0}));
    std::vector<std::string> sent;
    for (const auto& raised : client->raised) {
        // The accepted sing also publishes the state, which raises events with other codes, so
        // only the table message is picked out.
        if (raised.code == 16) sent.push_back(raised.payload.ToString());
    }
    EXPECT_EQ(sent, std::vector<std::string>{"P0 +40 O"});
}

struct RequestCase {
    const char* what;
    std::function<void()> change;
    int seat;
    std::string cardName;
    std::string line;
};

TEST_F(SingingTest, RefusedRequestsSayWhyAndChangeNothing) {
    auto match = LocalTable();
    // The unreadable names come from seat 1 while the window is open, so the refusal must come
    // from reading the name. "1E" is readable and fails later, as seat 1 holds 5E and 7E but not
    // the pair.
    const std::vector<RequestCase> cases{
        {"outside card play", [] { GameData::GamePhase() = 2; }, 1, "11C", "Cannot sing outside of the game play phase."},
        {"a defender", [] {}, 2, "11O", "Player cannot sing at this time."},
        {"a second sing in the trick", [] { GameData::HasSungThisTurn() = true; }, 1, "11C",
         "Player cannot sing at this time."},
        {"a letter for a value", [] {}, 1, "XC", "Invalid card specified."},
        {"too short", [] {}, 1, "1", "Invalid card specified."},
        {"empty", [] {}, 1, "", "Invalid card specified."},
        {"no such value", [] {}, 1, "9C", "Invalid card specified."},
        {"no such suit", [] {}, 1, "11Z", "Invalid card specified."},
        {"a suit without the pair", [] {}, 1, "1E", "Player 1 cannot sing with card '1E'."},
        {"the trump's 40 over what is left", [] {
             // The E pair keeps the window open, since its 20 fits the 20 left. Without it no suit
             // could be sung, and the request would end at the window check before the 40 of O is
             // measured against the cap.
             HandOf(1) = Cards({"11C", "12C", "11O", "12O", "11E", "12E"});
             GameData::AlreadySung() = {'C'};
             GameData::TotalSungPoints() = 20;
         }, 1, "11O", "Cannot sing more than the maximum allowed points."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameData::ResetContext();
        ContractTeamLeads();
        c.change();
        // These are taken after the change because a case may preset them: the last one starts
        // with C sung and 20 points.
        const auto sungBefore = GameData::AlreadySung();
        const int totalBefore = GameData::TotalSungPoints();
        const int64_t sequence = GameData::StateSequence();
        log.Clear();
        match->ProcessSingRequest(c.seat, c.cardName);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(GameData::AlreadySung(), sungBefore);
        EXPECT_EQ(GameData::TotalSungPoints(), totalBefore);
        EXPECT_EQ(GameData::PartScore(), (std::vector<int>{0, 0}));
        // An unchanged number shows that the refusal published nothing.
        EXPECT_EQ(GameData::StateSequence(), sequence);
    }
}

TEST_F(SingingTest, RequestNamesTheSuitWithAnyReadableCardName) {
    auto match = LocalTable();
    // Spaces and a leading zero are accepted. "1C" is not in the hand of seat 1, yet it works: the
    // request takes only the suit from the name and looks for the 11 and 12 itself.
    for (const std::string name : {" 12C ", "011C", "1C"}) {
        SCOPED_TRACE(name);
        GameData::ResetContext();
        ContractTeamLeads();
        match->ProcessSingRequest(1, name);
        EXPECT_EQ(GameData::AlreadySung(), std::vector<char>{'C'});
    }
}

struct SelectionCase {
    const char* what;
    std::function<void()> change;
    int localSeat;
    std::string selected;
    std::string line;  // empty: the sing is applied
};

TEST_F(SingingTest, SingButtonChecksThePhaseTheWindowAndTheSelectedCard) {
    auto match = LocalTable();
    // The button is stricter than the request: the selected card itself must be an 11 or a 12, so
    // 10C is refused by its value.
    const std::vector<SelectionCase> cases{
        {"outside card play", [] { GameData::GamePhase() = 4; }, 1, "11C", "You cannot sing outside of the game play phase."},
        {"a defender's button", [] {}, 2, "11O", "You cannot sing at this time."},
        {"neither 11 nor 12", [] {}, 1, "10C", "You must select either a 11 or 12 to sing."},
        {"a pair not held", [] {}, 1, "12E", "You cannot sing with this pair."},
        {"a pair already sung", [] {
             // The unsung E pair keeps the window open, so the refusal concerns the selected C
             // pair and not the moment.
             HandOf(1) = Cards({"11C", "12C", "11E", "12E"});
             GameData::PartValue() = 110;
             GameData::AlreadySung() = {'C'};
             GameData::TotalSungPoints() = 20;
         }, 1, "11C", "You cannot sing with this pair."},
        {"the 12 of the pair", [] {}, 1, "12C", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameData::ResetContext();
        ContractTeamLeads();
        c.change();
        // The handler takes no seat and sings for the local one, which therefore has to be set for
        // each case.
        bot.SetMyLogicalPlayerId(c.localSeat);
        const size_t sungBefore = GameData::AlreadySung().size();
        log.Clear();
        match->HandleSingCardSelection(Card::Deserialize(c.selected));
        if (c.line.empty()) {
            EXPECT_EQ(GameData::AlreadySung(), std::vector<char>{'C'});
            EXPECT_EQ(GameData::PartScore(), (std::vector<int>{20, 0}));
        } else {
            EXPECT_TRUE(log.Contains(c.line));
            EXPECT_EQ(GameData::AlreadySung().size(), sungBefore);
        }
    }
}

TEST_F(SingingTest, OneSingPerTrickAndAgainAfterTheTrickIsCollected) {
    auto match = LocalTable();
    match->SetTrickEndDelayMs(0);
    // Contract 110 allows 80 points, so C and E fit together and the cap cannot be what refuses
    // the second sing.
    LayOut({Cards({"11C", "12C", "11E", "12E", "1B"}), Cards({"4B", "5O"}), Cards({"5B", "6O"}), Cards({"6B", "7O"})},
           'O', 110, 1, 1);
    (*GameData::TeamsDecks())[0] = Cards({"1C", "2C", "3C", "4C"});

    match->ProcessSingRequest(1, "11C");
    // E would still fit, 20 into the 60 left; only the flag set by the first sing stops it.
    match->ProcessSingRequest(1, "11E");
    EXPECT_EQ(GameData::AlreadySung(), std::vector<char>{'C'});
    EXPECT_TRUE(log.Contains("Player cannot sing at this time."));

    // Seat 1 takes the trick with the ace and leads the next one.
    for (const auto& [seat, card] : std::vector<std::pair<int, std::string>>{{1, "1B"}, {2, "4B"}, {3, "5B"}, {4, "6B"}}) {
        match->ProcessPlayerMove(card, seat);
    }
    // This step collects the full trick, gives seat 1 the lead and clears the flag that blocked
    // the second sing.
    match->AdvanceGamePhase();
    ASSERT_EQ(GameData::GamePhase(), 3);
    ASSERT_EQ(GameData::CurrentPlayer(), 1);
    EXPECT_FALSE(GameData::HasSungThisTurn());

    match->ProcessSingRequest(1, "11E");
    EXPECT_EQ(GameData::AlreadySung(), (std::vector<char>{'C', 'E'}));
    EXPECT_EQ(GameData::TotalSungPoints(), 40);
    // 20 + 20 sung, 11 for the ace.
    EXPECT_EQ(GameData::PartScore(), (std::vector<int>{51, 0}));
}

}  // namespace
}  // namespace kelvo_game_logic::testing
