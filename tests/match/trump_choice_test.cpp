// The trump choice: the table's selector for a local human, the bot's decision, room event 10 to the engaged
// player online, applying the suit only while this deal's choice is awaited, and the start of card play.
#include <gtest/gtest.h>

#include "game_model/room_seating_logic.h"
#include "match/deal_fixture.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::ReceiverGroup;

class TrumpChoiceTest : public DealTest {
protected:
    // Four humans; the first deal starts at seat 1 and the seat buys the contract while the others pass.
    void AwardTo(int seat, int contract) {
        StartLocal(4, 4);
        for (int bidder = 1; bidder <= 4; ++bidder) Bid(bidder, bidder == seat ? "Buy " + std::to_string(contract) : "Pass");
        ASSERT_EQ(GameData::EngagedPlayer(), seat);
        ASSERT_EQ(GameData::PartValue(), contract);
    }

    // An online master whose engaged seat 3 is held as given, the contract awarded, the trump awaited.
    void OnlineAward(bool bot, std::optional<int> actor) {
        StartOnline(1, true);
        auto seats = RoomSeatingLogic::CreateDefaultBots();
        seats[0].IsBot = false;
        seats[0].ActorNumber = 1;
        seats[2].IsBot = bot;
        seats[2].ActorNumber = actor;
        GameData::PlayerAssignments() = seats;
        GameData::PartFirstPlayer() = 2;
        GameData::GamePhase() = 2;
        GameData::EngagedPlayer() = 3;
        GameData::PartValue() = 100;
    }
};

TEST_F(TrumpChoiceTest, LocalHumanPicksFromTheSelectorAndTheFirstSeatLeads) {
    AwardTo(3, 90);
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(CountLines("Player 3 needs to choose the fire color."), 1);
    journal->Clear();
    // The host's frame after the award opened the selector.
    ASSERT_FALSE(table.calls.empty());
    ASSERT_EQ(table.calls.back(), "ShowFireSelector OCEB");
    table.calls.clear();
    const int64_t sequence = GameData::StateSequence();

    table.pickSuit('E');

    EXPECT_EQ(GameData::PartFire(), 'E');
    EXPECT_EQ(GameData::GamePhase(), 3);
    EXPECT_EQ(GameData::CurrentPlayer(), 1);  // the deal's first seat, not the engaged one
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_EQ(match->playCardsCalls, 1);
    EXPECT_EQ(CountLines("[ENGAGEMENT RESULT] P2 wins bid at 90 | Trump: E"), 1);
    EXPECT_EQ(CountLines("Fire chosen - advancing to PlayCardsPhase"), 1);
    // The trump goes out before the state that follows it; the first player comes with that state.
    ASSERT_EQ(journal->Kinds(),
              (std::vector<std::string>{"TrumpChosen 3 E move=6", "ActivePlayerChanged 1 RoundStartPhase3"}));
    EXPECT_TRUE(journal->lines[0].ends_with("@" + std::to_string(sequence)));
    EXPECT_TRUE(journal->lines[1].ends_with("@" + std::to_string(sequence + 1)));

    RunFrame();
    EXPECT_EQ(table.indicators.hideCount, 1);
    EXPECT_EQ(table.calls, std::vector<std::string>{"ClearGameMessages"});
}

TEST_F(TrumpChoiceTest, LocalBotChoosesThroughTheBotFront) {
    StartLocal(1, 4);  // seat 1 human, the first deal starts at seat 1
    Bid(1, "Pass");
    for (const std::string move : {"Buy 80", "Pass", "Pass"}) {
        const int seat = *GameData::CurrentPlayer();
        dealBot.HandBack([seat, move](IBotMatch& m) { m.ProcessEngagementMove(seat, move); });
        Drive();
    }
    ASSERT_EQ(GameData::EngagedPlayer(), 2);

    EXPECT_EQ(CountLines("Bot player 2 is choosing trump color..."), 1);
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(dealBot.AskedDecisions().back().kind, BotDecision::Kind::Fire);
    EXPECT_EQ(dealBot.AskedDecisions().back().seat, 2);
    EXPECT_EQ(match->playCardsCalls, 0);

    dealBot.HandBack([](IBotMatch& m) { m.ProcessFireSelection('C'); });
    RunFrame();

    EXPECT_EQ(GameData::PartFire(), 'C');
    EXPECT_EQ(GameData::GamePhase(), 3);
    EXPECT_EQ(GameData::CurrentPlayer(), 1);
    EXPECT_EQ(match->playCardsCalls, 1);
    EXPECT_FALSE(match->IsBotDecisionInFlight());
}

TEST_F(TrumpChoiceTest, TableWithoutIndicatorsShowsNothingAndTheMatchKeepsWaiting) {
    table.hasIndicators = false;
    AwardTo(2, 80);
    table.calls.clear();
    RunFrame();
    EXPECT_TRUE(table.calls.empty());
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_FALSE(GameData::PartFire());
}

TEST_F(TrumpChoiceTest, OnlineHumanIsAskedByRoomEventTenToItsOwnClientOnly) {
    for (int actor : {5, 1}) {  // another client, and the master's own human
        SCOPED_TRACE(actor);
        OnlineAward(false, actor);

        match->ChooseFire();

        EXPECT_TRUE(match->isWaitingForAction());
        EXPECT_EQ(CountLines("Sending ChooseFire event to player " + std::to_string(actor) + "."), 1);
        ASSERT_EQ(rooms->raised.size(), 1u);
        EXPECT_EQ(rooms->raised[0].code, 10);
        EXPECT_TRUE(rooms->raised[0].payload.IsNone());
        EXPECT_EQ(rooms->raised[0].options.TargetActors, std::vector<int>{actor});
        EXPECT_TRUE(rooms->raised[0].reliable);
        EXPECT_TRUE(dealBot.AskedDecisions().empty());
    }
}

TEST_F(TrumpChoiceTest, OnlineSeatThatCannotBeAskedIsDecidedByItsBot) {
    struct Case {
        const char* name;
        bool bot;
        const char* line;
    };
    for (const Case& c : {Case{"a bot seat", true, "Bot player 3 is choosing trump color..."},
                          Case{"a human seat without an actor", false, "No ActorNumber for logical player 3. Treating as bot."}}) {
        SCOPED_TRACE(c.name);
        OnlineAward(c.bot, std::nullopt);
        const size_t askedBefore = dealBot.AskedDecisions().size();

        match->ChooseFire();

        EXPECT_TRUE(match->isWaitingForAction());
        EXPECT_EQ(CountLines(c.line), 1);
        EXPECT_TRUE(rooms->raised.empty());
        ASSERT_EQ(dealBot.AskedDecisions().size(), askedBefore + 1);
        EXPECT_EQ(dealBot.AskedDecisions().back().kind, BotDecision::Kind::Fire);
        EXPECT_EQ(dealBot.AskedDecisions().back().seat, 3);
    }
}

TEST_F(TrumpChoiceTest, SelectorOnAnotherClientSendsThePickToTheMaster) {
    StartOnline(4, false);
    GameData::EngagedPlayer() = 3;

    match->PromptPlayerToChooseFireHosted();  // what room event 10 does on that client
    EXPECT_TRUE(match->isWaitingForAction());
    RunFrame();
    ASSERT_TRUE(table.pickSuit);
    table.pickSuit('B');

    ASSERT_EQ(rooms->raised.size(), 1u);
    EXPECT_EQ(rooms->raised[0].code, 11);
    EXPECT_EQ(rooms->raised[0].options.Receivers, ReceiverGroup::MasterClient);
    EXPECT_FALSE(GameData::PartFire());  // the master applies it
}

TEST_F(TrumpChoiceTest, TrumpIsTakenOnlyWhileTheChoiceIsAwaitedAndOnlyAsASuitLetter) {
    StartLocal(4, 4);
    // During the bidding nobody holds the contract yet.
    match->ProcessFireSelection('O');
    EXPECT_EQ(CountLines("ProcessFireSelection: Ignoring fire selection 'O' - no trump choice is pending"), 1);
    EXPECT_FALSE(GameData::PartFire());
    EXPECT_TRUE(match->isWaitingForAction());  // still for the first bid
    EXPECT_EQ(GameData::GamePhase(), 2);

    for (int bidder = 1; bidder <= 4; ++bidder) Bid(bidder, bidder == 2 ? "Buy 100" : "Pass");
    ASSERT_EQ(GameData::EngagedPlayer(), 2);
    journal->Clear();

    for (char letter : {'X', 'o', '1'}) {
        SCOPED_TRACE(static_cast<int>(letter));
        match->ProcessFireSelection(letter);
        EXPECT_EQ(CountLines(std::string("ProcessFireSelection: Ignoring fire selection '") + letter + "' - not a suit"), 1);
        EXPECT_FALSE(GameData::PartFire());
        EXPECT_EQ(GameData::GamePhase(), 2);
        EXPECT_TRUE(match->isWaitingForAction());
    }
    EXPECT_TRUE(journal->lines.empty());

    match->ProcessFireSelection('O');
    ASSERT_EQ(GameData::PartFire(), 'O');
    ASSERT_EQ(match->playCardsCalls, 1);
    match->SetWaitingForAction(true);  // card play waits for the first card

    // A second pick for the same deal, from a late bot or a repeated tap.
    match->ProcessFireSelection('B');
    EXPECT_EQ(CountLines("ProcessFireSelection: Ignoring fire selection 'B' - no trump choice is pending"), 1);
    EXPECT_EQ(GameData::PartFire(), 'O');
    EXPECT_EQ(GameData::GamePhase(), 3);
    EXPECT_TRUE(match->isWaitingForAction());
    EXPECT_EQ(match->playCardsCalls, 1);
    EXPECT_EQ(journal->Starting("TrumpChosen").size(), 1u);
}

TEST_F(TrumpChoiceTest, StoppedControllerIgnoresTheTrump) {
    AwardTo(1, 80);
    match->Dispose();
    match->ProcessFireSelection('O');
    EXPECT_EQ(CountLines("ProcessFireSelection: Ignoring fire selection 'O' - game not running or disposed"), 1);
    EXPECT_FALSE(GameData::PartFire());
    EXPECT_EQ(GameData::GamePhase(), 2);
}

}  // namespace
}  // namespace kelvo_game_logic::testing
