// The bidding: the bids offered to each seat, the highest standing contract with its pushes, the order of
// speaking, recording a bid, and whole biddings from the first bid to the award or the redeal.
#include <gtest/gtest.h>

#include "game_model/room_seating_logic.h"
#include "match/deal_fixture.h"
#include "platform/core/errors.h"

namespace kelvo_game_logic::testing {
namespace {

using Bids = std::array<std::optional<std::string>, 4>;

// Bidding state lives in the static GameData, not in the fixture. A test that plays several
// biddings therefore has to call ResetContext between them, or the bids of one would be standing
// in the next.
class BiddingTest : public DealTest {
protected:
    // A bidding state without a controller: the deal's first seat, the seat to speak, the latest bids, the
    // seat holding the only ace (0: nobody) and, where it matters, the seats' bid histories.
    static void Arrange(int first, int current, const Bids& bids, int aceSeat = 0,
                        std::vector<std::vector<std::string>> histories = std::vector<std::vector<std::string>>(4)) {
        GameData::PartFirstPlayer() = first;
        GameData::CurrentPlayer() = current;
        GameData::PlayerEngagement() = std::vector<std::optional<std::string>>(bids.begin(), bids.end());
        GameData::PlayerEngagementHistory() = histories;
        std::vector<Deck> hands(4);
        // One card per hand is enough to decide whether the ace may be announced: value 1 is the
        // ace and 2 is not. An aceSeat of 0 matches no seat, so nobody gets it.
        for (int seat = 1; seat <= 4; ++seat) hands[static_cast<size_t>(seat - 1)].AddCard(Card(seat == aceSeat ? 1 : 2, 'O'));
        GameData::PlayerDecks() = hands;
        GameData::GamePhase() = 2;
    }

    // What the seat to speak is offered now.
    static std::vector<std::string> Offers() { return NetworkKelvo::PossibleEngagementMoves(); }

    // A local table of four humans whose first deal starts at seat 1.
    void StartFourHumans() {
        // The second argument is the seat before the one that starts: 4 wraps round to seat 1, and
        // 3 in a later test gives seat 4.
        StartLocal(4, 4);
        ASSERT_EQ(GameData::CurrentPlayer(), 1);
        ASSERT_TRUE(match->isWaitingForAction());
        // Drops the notices of the deal so that the expected lists begin with the first bid. Move
        // numbers are not reset by this, so that bid is move 2.
        journal->Clear();
    }

    // The seat to speak sees these offers and then bids.
    void Expect(int seat, const std::vector<std::string>& offers, const std::string& move) {
        // ASSERT_EQ returns from this helper, so nothing is bid for a seat whose turn it is not.
        // The offers have to be read before Bid, which passes the turn on.
        ASSERT_EQ(GameData::CurrentPlayer(), seat) << move;
        EXPECT_EQ(Offers(), offers) << "offers of seat " << seat;
        Bid(seat, move);
    }
};

// --- Offers ---------------------------------------------------------------------------------------------

TEST_F(BiddingTest, OffersFollowTheStandingBids) {
    struct Case {
        const char* name;
        int first;
        int current;
        Bids bids;
        int aceSeat;
        std::vector<std::vector<std::string>> histories;
        std::vector<std::string> expected;
    };
    const std::vector<std::vector<std::string>> none(4);
    // Seats 1 and 3 are partners against 2 and 4. The lowest purchase is the standing value plus
    // ten: "Buy 90" leads to 100, and "Buy 100" pushed by "+20" stands at 120 and leads to 130.
    // The last seat to speak after three have left starts at 80 instead of 70. An empty entry, or
    // "-1", means the seat has not spoken. The histories matter where a push may already have been
    // answered: there "+20" came before "Buy 130", so the standing value is 130 and not 150.
    const std::vector<Case> cases{
        {"first turn with an ace", 1, 1, {}, 1, none, Join({"Pass", "As"}, Buys(70))},
        {"first turn without an ace", 1, 1, {}, 2, none, Join({"Pass"}, Buys(70))},
        {"an entry of -1 is a first turn", 1, 1, {"-1"}, 1, none, Join({"Pass", "As"}, Buys(70))},
        {"last seat to speak after three left", 1, 4, {"Pass", "Pass", "As", {}}, 0, none, Join({"Pass"}, Buys(80))},
        {"the buyer's partner may push", 1, 3, {"Buy 90", "Pass", {}, {}}, 3, none,
         Join(Join({"Pass", "As"}, Buys(100)), Pushes())},
        {"an opponent of the buyer may not push", 1, 4, {"Buy 90", "Pass", {}, {}}, 0, none, Join({"Pass"}, Buys(100))},
        {"a lone buyer may raise or pass, not push", 1, 1, {"Buy 70", "Pass", "Pass", "Pass"}, 0, none,
         Join({"Pass"}, Buys(80))},
        {"a pushed buyer must raise above the push", 1, 1, {"Buy 100", "Pass", "+20", "Pass"}, 0, none, Buys(130)},
        {"the pusher after the raise has the last word", 1, 3, {"Buy 130", "Pass", "+20", "Pass"}, 0,
         {{"Buy 100", "Buy 130"}, {"Pass"}, {"+20"}, {"Pass"}}, Join({"Pass"}, Buys(140))},
        {"a push past the last contract leaves the buyer nothing", 1, 1, {"Buy 200", "Pass", "+30", "Pass"}, 0, none,
         {}},
        {"a seat that passed", 1, 2, {"Buy 90", "Pass", {}, {}}, 0, none, {}},
        {"a seat that announced its ace", 2, 3, {"Buy 80", {}, "As", {}}, 3, none, {}},
        {"a purchase that does not read", 1, 1, {"Buy lots", "Pass", {}, {}}, 0, none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c.first, c.current, c.bids, c.aceSeat, c.histories);
        EXPECT_EQ(Offers(), c.expected);
    }

    // Without a seat to speak the answer is an empty list, not an error.
    GameData::CurrentPlayer().reset();
    EXPECT_TRUE(Offers().empty());
}

TEST_F(BiddingTest, HighestBidWithPushes) {
    struct Case {
        const char* name;
        int first;
        Bids bids;
        std::vector<std::vector<std::string>> histories;
        std::array<int, 2> expected;
    };
    const std::vector<std::vector<std::string>> none(4);
    // The result is the value and the seat, or 0 and -1 when no purchase can be read. Bids are
    // gone through in speaking order: starting at seat 2, seat 4 comes after seat 2 and wins the
    // tie at 90; starting at seat 4, seat 1 comes later and wins it. A partner's push is added
    // (100 + 20 = 120) unless the buyer's history shows a raise after it, as with 130.
    const std::vector<Case> cases{
        {"nobody bought", 1, {"Pass", "As", {}, {}}, none, {0, -1}},
        {"the later of two equal purchases", 2, {std::nullopt, "Buy 90", "Pass", "Buy 90"}, none, {90, 4}},
        {"order follows the first seat", 4, {"Buy 90", "Pass", "Pass", "Buy 90"}, none, {90, 1}},
        {"a push adds its amount", 1, {"Buy 100", "Pass", "+20", {}}, none, {120, 1}},
        {"a raise after the push carries it", 1, {"Buy 130", "Pass", "+20", "Pass"},
         {{"Buy 100", "Buy 130"}, {}, {"+20"}, {}}, {130, 1}},
        {"an opponent's push counts for nothing", 1, {"Buy 100", "+20", {}, {}}, none, {100, 1}},
        {"purchases are read leniently", 1, {"  buy 90 ", "Pass", {}, {}}, none, {90, 1}},
        {"a purchase that does not read", 1, {"Buy lots", "Pass", {}, {}}, none, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c.first, 1, c.bids, 0, c.histories);
        EXPECT_EQ(NetworkKelvo::GetHighestBid(), c.expected);
    }
}

TEST_F(BiddingTest, OrderOfSpeakingStartsAtTheFirstSeat) {
    GameData::PartFirstPlayer() = 3;
    EXPECT_EQ(NetworkKelvo::DetermineEngagementSequence(), (std::array<int, 4>{3, 4, 1, 2}));
    // The position is counted from 1: in the order 3, 4, 1, 2, seat 2 speaks fourth.
    EXPECT_EQ(NetworkKelvo::GetBiddingOrderIndex(2), 4);

    // A missing first seat must raise an error, since any order made up for it would ask the wrong
    // players. The try block is there because the message is checked as well as the type.
    GameData::PartFirstPlayer().reset();
    try {
        NetworkKelvo::DetermineEngagementSequence();
        FAIL() << "no error";
    } catch (const kelvo::platform::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "PartFirstPlayer must have a valid value.");
    }
}

// --- Whole biddings -------------------------------------------------------------------------------------

TEST_F(BiddingTest, LoneSeventyIsConfirmedAtEightyOrDropped) {
    struct Case {
        std::string finalSay;
        bool awarded;
    };
    // Both endings share the same four opening bids. The log is emptied for each run because the
    // checks below expect a line exactly once, and the second run would otherwise find the first
    // run's lines too.
    for (const Case& c : {Case{"Buy 80", true}, Case{"Pass", false}}) {
        SCOPED_TRACE(c.finalSay);
        GameData::ResetContext();
        log.Clear();
        StartFourHumans();
        // Moving the aces to a known seat makes the offers predictable: "As" is offered to seat 3
        // and to no other seat.
        GiveAllAcesTo(3);

        Expect(1, Join({"Pass"}, Buys(70)), "Pass");
        Expect(2, Join({"Pass"}, Buys(70)), "Buy 70");
        Expect(3, Join({"Pass", "As"}, Buys(80)), "Pass");
        // Seat 4 is the partner of the buyer, seat 2, so it may push as well as buy.
        Expect(4, Join(Join({"Pass"}, Buys(80)), Pushes()), "Pass");

        // Nobody else bought: seat 2 must confirm above 70 or leave.
        EXPECT_EQ(CountLines("Forced player 2 has 'Buy 70' and is only bidder. Needs final say (80+ or pass)."), 1);
        Expect(2, Join({"Pass"}, Buys(80)), c.finalSay);

        if (c.awarded) {
            // The log counts players from 0 while GameData counts seats from 1, so "Player 1" is
            // seat 2.
            EXPECT_EQ(CountLines("Player 1 wins the bid with 80."), 1);
            EXPECT_EQ(GameData::EngagedPlayer(), 2);
            EXPECT_EQ(GameData::PartValue(), 80);
            EXPECT_EQ(GameData::CurrentPlayer(), 2);
            EXPECT_TRUE(match->isWaitingForAction());  // for the trump
            // The turn first advances from seat 2 to seat 3 and is then handed back to the buyer
            // by the resolution, which explains the two seat changes in a row. The "order" value
            // is the position in the speaking order, so it is the same both times seat 2 bids,
            // while "move" goes up with each bid.
            EXPECT_EQ(journal->Kinds(), (std::vector<std::string>{
                                            "EngagementDeclared 1 'Pass' high=0 order=1 move=2",
                                            "ActivePlayerChanged 2 TurnAdvance",
                                            "EngagementDeclared 2 'Buy 70' high=70 order=2 move=3",
                                            "ActivePlayerChanged 3 TurnAdvance",
                                            "EngagementDeclared 3 'Pass' high=70 order=3 move=4",
                                            "ActivePlayerChanged 4 TurnAdvance",
                                            "EngagementDeclared 4 'Pass' high=70 order=4 move=5",
                                            "ActivePlayerChanged 2 TurnAdvance",
                                            "EngagementDeclared 2 'Buy 80' high=80 order=2 move=6",
                                            "ActivePlayerChanged 3 TurnAdvance",
                                            "ActivePlayerChanged 2 EngagementResolved",
                                            "EngagementResolved 2 80 [1:Pass 2:Buy 70 3:Pass 4:Pass 2:Buy 80]",
                                        }));
        } else {
            // Withdrawing the 70 leaves no purchase, so the deal is treated like one that
            // everybody passed. The new deal starts one seat further on, at seat 2, with all four
            // bids empty.
            EXPECT_EQ(CountLines("No bids received. Restarting game from phase 1."), 1);
            EXPECT_FALSE(GameData::EngagedPlayer());
            EXPECT_EQ(GameData::PartFirstPlayer(), 2);
            EXPECT_EQ(GameData::CurrentPlayer(), 2);
            EXPECT_EQ(GameData::PlayerEngagement(), std::vector<std::optional<std::string>>(4));
        }
    }
}

TEST_F(BiddingTest, PushIsAnsweredByTheBuyerAndThePusherHasTheLastWord) {
    StartFourHumans();
    GiveAllAcesTo(2);

    Expect(1, Join({"Pass"}, Buys(70)), "Buy 100");
    Expect(2, Join({"Pass", "As"}, Buys(110)), "Pass");
    // Seat 3 is the buyer's partner. Its push lifts the contract from 100 to 120 without making
    // seat 3 the buyer, so seat 4 would have to buy at 130 or more.
    Expect(3, Join(Join({"Pass"}, Buys(110)), Pushes()), "+20");
    Expect(4, Join({"Pass"}, Buys(130)), "Pass");

    EXPECT_EQ(CountLines("Forced player 1 has 'Buy 100' but highestBid is 120. Needs to respond to push."), 1);
    EXPECT_EQ(NetworkKelvo::GetHighestBid(), (std::array<int, 2>{120, 1}));
    // The buyer is offered no "Pass" here: having been pushed, he has to raise above 120.
    Expect(1, Buys(130), "Buy 130");

    // The push is still seat 3's latest bid at this point, but it is not added again to the raise,
    // so 130 stands and not 150.
    EXPECT_EQ(NetworkKelvo::GetHighestBid(), (std::array<int, 2>{130, 1}));
    EXPECT_EQ(CountLines("Pusher 3 needs final say after buyer accepted at 130."), 1);
    EXPECT_EQ(CountLines("Buyer 1 accepted at 130. Pusher 3 needs final say."), 1);
    // Only the pusher is asked once more. Seats 2 and 4 have passed and take no further part, so
    // this pass ends the bidding at 130.
    Expect(3, Join({"Pass"}, Buys(140)), "Pass");

    EXPECT_EQ(CountLines("Player 0 wins the bid with 130."), 1);
    EXPECT_EQ(GameData::EngagedPlayer(), 1);
    EXPECT_EQ(GameData::PartValue(), 130);
    // The histories keep the push and the later pass of seat 3 side by side. GetHighestBid needs
    // them to tell an answered push from an open one.
    EXPECT_EQ(GameData::PlayerEngagementHistory(),
              (std::vector<std::vector<std::string>>{{"Buy 100", "Buy 130"}, {"Pass"}, {"+20", "Pass"}, {"Pass"}}));
    EXPECT_EQ(journal->Starting("EngagementDeclared"),
              (std::vector<std::string>{"EngagementDeclared 1 'Buy 100' high=100 order=1 move=2",
                                        "EngagementDeclared 2 'Pass' high=100 order=2 move=3",
                                        "EngagementDeclared 3 '+20' high=120 order=3 move=4",
                                        "EngagementDeclared 4 'Pass' high=120 order=4 move=5",
                                        "EngagementDeclared 1 'Buy 130' high=130 order=1 move=6",
                                        "EngagementDeclared 3 'Pass' high=130 order=3 move=7"}));
    // The resolution lists the bids in the order they were spoken, so seats 1 and 3 appear twice.
    EXPECT_EQ(journal->Starting("EngagementResolved"),
              (std::vector<std::string>{
                  "EngagementResolved 1 130 [1:Buy 100 2:Pass 3:+20 4:Pass 1:Buy 130 3:Pass]"}));
}

TEST_F(BiddingTest, PushPastTheLastContractIsPlayedAtThePushedValue) {
    struct Case {
        std::string push;
        int contract;
    };
    // Both pushes leave the buyer without an answer, because 200 is the highest purchase on offer.
    // The contract is the purchase plus the push: 200 + 10 = 210 and 200 + 30 = 230.
    for (const Case& c : {Case{"+10", 210}, Case{"+30", 230}}) {
        SCOPED_TRACE(c.push);
        GameData::ResetContext();
        log.Clear();
        StartFourHumans();
        GiveAllAcesTo(2);

        Bid(1, "Buy 200");
        Bid(2, "Pass");
        Bid(3, c.push);
        // An opponent who has not yet spoken still gets his turn, but no purchase above the pushed
        // value exists, so passing is his one option.
        Expect(4, {"Pass"}, "Pass");

        // The buyer has nothing left to answer with: the bidding ends instead of asking him for ever.
        EXPECT_EQ(GameData::EngagedPlayer(), 1);
        EXPECT_EQ(GameData::PartValue(), c.contract);
        EXPECT_EQ(CountLines("Forced player 1 has no bid left to answer " + std::to_string(c.contract) +
                             ". Finalizing engagement."),
                  1);
        EXPECT_EQ(CountLines("Player 0 wins the bid with " + std::to_string(c.contract) + "."), 1);
        EXPECT_EQ(journal->Starting("EngagementResolved"),
                  (std::vector<std::string>{"EngagementResolved 1 " + std::to_string(c.contract) +
                                            " [1:Buy 200 2:Pass 3:" + c.push + " 4:Pass]"}));
        EXPECT_TRUE(match->isWaitingForAction());  // for the trump
    }
}

TEST_F(BiddingTest, AllPassDealsAgainFromTheNextSeatWithoutScoring) {
    StartLocal(4, 3);  // the first deal starts at seat 4
    ASSERT_EQ(GameData::CurrentPlayer(), 4);
    GiveAllAcesTo(4);
    // Emptied so that the end of the journal can be compared after the redeal.
    journal->Clear();

    Expect(4, Join({"Pass", "As"}, Buys(70)), "Pass");
    Expect(1, Join({"Pass"}, Buys(70)), "Pass");
    Expect(2, Join({"Pass"}, Buys(70)), "Pass");
    Expect(3, Join({"Pass"}, Buys(80)), "Pass");  // the last seat to speak may not open at 70

    EXPECT_EQ(CountLines("No bids received. Restarting game from phase 1."), 1);
    EXPECT_EQ(CountLines("No bids - advancing to new round"), 1);
    EXPECT_EQ(GameData::GamePhase(), 2);
    // The start moves on by one seat and wraps round: after seat 4 comes seat 1.
    EXPECT_EQ(GameData::PartFirstPlayer(), 1);
    EXPECT_EQ(GameData::CurrentPlayer(), 1);
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(GameData::PlayerEngagement(), std::vector<std::optional<std::string>>(4));
    EXPECT_EQ(GameData::PlayerEngagementHistory(), std::vector<std::vector<std::string>>(4));
    // A deal nobody bought leaves no trace in the score: there is no score sheet and the deal
    // number stays 0.
    EXPECT_FALSE(GameData::MatchScoreSheet());
    EXPECT_EQ(GameData::CurrentDealNumber(), 0);
    EXPECT_FALSE(GameData::FullCardDeck());
    // The redeal has already happened inside the last bid's processing, so all four seats hold ten
    // cards again.
    for (const Deck& hand : *GameData::PlayerDecks()) EXPECT_EQ(hand.Count(), 10u);

    // The new deal numbers its moves afresh and is still the match's first part.
    const auto after = journal->Kinds();
    // Taking the last three notices skips those of the four passes. What remains fixes the order:
    // cards dealt, first seat set, round started.
    const std::vector<std::string> tail(after.end() - 3, after.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"CardsDealt move=1", "ActivePlayerChanged 1 Phase2Reset",
                                              "RoundStarted part=1 first=1"}));
}

TEST_F(BiddingTest, AceAnnouncedOnTheFirstTurnLeavesTheBidding) {
    StartFourHumans();
    GiveAllAcesTo(1);

    // Announcing the ace sets no value: the notice below reports high=0, and seat 2 may still open
    // at 70.
    Expect(1, Join({"Pass", "As"}, Buys(70)), "As");
    Expect(2, Join({"Pass"}, Buys(70)), "Buy 90");
    // Seat 3 gets no pushes because the buyer, seat 2, is an opponent.
    Expect(3, Join({"Pass"}, Buys(100)), "Pass");
    Expect(4, Join(Join({"Pass"}, Buys(100)), Pushes()), "Pass");

    // Seat 1 announced and is not asked again; seat 2 is the only buyer.
    EXPECT_EQ(GameData::EngagedPlayer(), 2);
    EXPECT_EQ(GameData::PartValue(), 90);
    EXPECT_EQ(GameData::PlayerEngagementHistory()->at(0), std::vector<std::string>{"As"});
    EXPECT_EQ(journal->Starting("EngagementDeclared 1"),
              std::vector<std::string>{"EngagementDeclared 1 'As' high=0 order=1 move=2"});
}

TEST_F(BiddingTest, SeatWithoutOffersIsSkippedWithoutWaitingOrPublishing) {
    StartFourHumans();
    Bid(1, "Pass");
    ASSERT_EQ(GameData::CurrentPlayer(), 2);

    // The turn lands on a seat that has left the bidding.
    match->SetCurrentPlayer(1, "test");
    match->SetWaitingForAction(false);
    // Remembered to show that skipping a seat publishes no new state.
    const int64_t sequence = GameData::StateSequence();

    // This first call merely moves the turn from seat 1 to seat 2. Waiting begins with the second
    // call, which finds a seat that has something to choose from.
    match->AdvanceGamePhase();

    EXPECT_EQ(GameData::CurrentPlayer(), 2);
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_EQ(GameData::StateSequence(), sequence);

    match->AdvanceGamePhase();
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(GameData::CurrentPlayer(), 2);
}

// --- Who bids -------------------------------------------------------------------------------------------

TEST_F(BiddingTest, BotSeatBidsThroughTheBotFront) {
    StartLocal(1, 1);  // the first deal starts at seat 2, a bot
    ASSERT_EQ(GameData::CurrentPlayer(), 2);
    EXPECT_TRUE(match->isWaitingForAction());
    // Starting the match is enough to ask the bot: there is one question, for its seat, before
    // anything else is driven.
    ASSERT_EQ(dealBot.AskedDecisions().size(), 1u);
    EXPECT_EQ(dealBot.AskedDecisions()[0].kind, BotDecision::Kind::Engagement);
    EXPECT_EQ(dealBot.AskedDecisions()[0].seat, 2);

    // The bot answers through ProcessEngagementMove, the same entry point the other tests use for
    // human bids. Driving the match afterwards records the bid and puts the question to the next
    // bot, seat 3.
    dealBot.HandBack([](IBotMatch& m) { m.ProcessEngagementMove(2, "Buy 80"); });
    Drive();

    // The list is indexed from 0, so entry 1 belongs to seat 2.
    EXPECT_EQ(GameData::PlayerEngagement()->at(1), "Buy 80");
    EXPECT_EQ(GameData::CurrentPlayer(), 3);
    ASSERT_EQ(dealBot.AskedDecisions().size(), 2u);
    EXPECT_EQ(dealBot.AskedDecisions()[1].seat, 3);
}

TEST_F(BiddingTest, OnlineHumanSeatWithoutAnActorIsBidForByItsBot) {
    struct Case {
        std::optional<int> actor;
        bool botAsked;
    };
    // Seat 2 is marked human in both runs. With actor 5 the match waits for that player; without
    // an actor nobody could answer, so the bot is asked instead.
    for (const Case& c : {Case{5, false}, Case{std::nullopt, true}}) {
        SCOPED_TRACE(c.botAsked);
        GameData::ResetContext();
        log.Clear();
        StartOnline(1, true);
        // Starting the online match may already have put questions to the bot, so the check below
        // uses the difference and not the total.
        const size_t askedBefore = dealBot.AskedDecisions().size();
        auto seats = RoomSeatingLogic::CreateDefaultBots();
        seats[0].IsBot = false;
        seats[0].ActorNumber = 1;
        seats[1].IsBot = false;
        seats[1].ActorNumber = c.actor;
        GameData::PlayerAssignments() = seats;
        // Set up after the seats so that the turn is on seat 2 with no bids standing.
        // EngagementPhase is then called directly and has to decide who is asked.
        Arrange(2, 2, {});

        match->EngagementPhase();

        EXPECT_TRUE(match->isWaitingForAction());
        EXPECT_EQ(CountLines("No ActorNumber for logical player 2. Treating as bot."), c.botAsked ? 1 : 0);
        // Asserted, not just expected: with an empty list the call to back() below would be
        // undefined.
        ASSERT_EQ(dealBot.AskedDecisions().size() - askedBefore, c.botAsked ? 1u : 0u);
        if (c.botAsked) {
            EXPECT_EQ(dealBot.AskedDecisions().back().seat, 2);
        }
    }
}

// --- Recording a bid ------------------------------------------------------------------------------------

TEST_F(BiddingTest, HistoryStopsAtTheFirstPassAndStoppedControllerIgnoresBids) {
    StartFourHumans();
    match->ProcessEngagementMove(1, "Pass");
    // A second bid from a seat that has passed replaces its latest bid but is not added to its
    // history. The two records can therefore differ, and the history is the one that shows the
    // seat has left.
    match->ProcessEngagementMove(1, "Buy 90");
    EXPECT_EQ(GameData::PlayerEngagementHistory()->at(0), std::vector<std::string>{"Pass"});
    EXPECT_EQ(GameData::PlayerEngagement()->at(0), "Buy 90");

    // Seats run from 1 to 4. A number outside that range is logged and dropped before it can be
    // used as an index.
    match->ProcessEngagementMove(5, "Pass");
    EXPECT_EQ(CountLines("ProcessEngagementMove: Ignoring move for player 5 - no such seat"), 1);

    match->Dispose();
    // A copy taken after the controller has stopped. Comparing with it shows that a late bid is
    // logged but leaves the recorded bids as they were.
    const auto bids = GameData::PlayerEngagement();
    match->ProcessEngagementMove(2, "Buy 100");
    EXPECT_EQ(CountLines("ProcessEngagementMove: Ignoring move for player 2 - game not running or disposed"), 1);
    EXPECT_EQ(GameData::PlayerEngagement(), bids);
}

}  // namespace
}  // namespace kelvo_game_logic::testing
