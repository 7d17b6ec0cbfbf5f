// State publication: numbering, the room half on an online master, the local redraw rule, the state dump,
// the history header, the table messages here and on the other clients, and resuming an online match.
#include <gtest/gtest.h>

#include "match/match_fixture.h"
#include "telemetry/game_stack.h"
#include "telemetry/game_stack_header.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::ReceiverGroup;
using kelvo::platform::RoomValue;
using kelvo::platform::testing::FakeRoomsClient;

class StatePublicationTest : public MatchTest {
protected:
    // This client is actor 1 and master of its room. Tests of the other role build a second client
    // as actor 2, and local matches use none.
    std::unique_ptr<FakeRoomsClient> client = FakeRoomsClient::InRoomAs(1, true);
};

// Only ClearAll is counted, because that is the call a resume is expected to make; the other calls
// are accepted and ignored.
class RecordingBanner : public IMessageBanner {
public:
    void Enqueue(kelvo_ui::MessageKey, float, const std::vector<Token>&) override {}
    void Clear(kelvo_ui::MessageKey) override {}
    void ClearAll() override { ++clearCount; }
    int clearCount = 0;
};

TEST_F(StatePublicationTest, EachPublicationWritesTheLatestSnapshotInOneUpdate) {
    auto match = OnlineMatch(client.get());
    // The text stands for the bot's serialized knowledge. Publishing copies it into GameData
    // before serializing, so it must turn up in the snapshot as well as in the separate event.
    bot.botData = "PlayedCards:1O";
    match->PublishStateChange("ResumeGame");
    match->PublishStateChange(std::nullopt);

    EXPECT_EQ(GameData::StateSequence(), 2);
    EXPECT_EQ(match->LastPublishedSequence(), 2);
    const auto& updates = client->Room()->updates;
    ASSERT_EQ(updates.size(), 2u);
    for (const auto& update : updates) {
        // The snapshot and both seat counts travel in one update, so a client never sees new seat
        // counts beside an old snapshot. Two publications must give two updates of three keys, not
        // six updates of one.
        EXPECT_EQ(update.size(), 3u);
        EXPECT_TRUE(update.count("GameData") && update.count("EmptySeats") && update.count("OccupiedSeats"));
    }
    const std::string latest = *client->Room()->properties.at("GameData").AsText();
    // Nothing changes the state after the second publication, so serializing it again must give
    // the same text as the room holds, with sequence 2 inside.
    EXPECT_EQ(latest, GameData::Serialize());
    EXPECT_EQ(GameData::ExtractStateSequence(latest), 2);
    EXPECT_EQ(GameData::BotInformationSetData(), "PlayedCards:1O");
    EXPECT_NE(latest.find("BotData:PlayedCards:1O"), std::string::npos);

    // Each publication ends with the bot data for the other clients.
    EXPECT_EQ(client->journal, (std::vector<std::string>{"SetCustomProperties", "RaiseEvent 6", "SetCustomProperties",
                                                         "RaiseEvent 6"}));
    const auto& botEvent = client->raised.back();
    EXPECT_EQ(botEvent.payload, RoomValue("PlayedCards:1O"));
    EXPECT_EQ(botEvent.options.Receivers, ReceiverGroup::Others);
    EXPECT_TRUE(botEvent.options.TargetActors.empty());
    EXPECT_TRUE(botEvent.reliable);
    EXPECT_TRUE(log.Contains("PublishStateChange from ResumeGame (StateSequence=1)"));
    // A publication without a caller is logged as "unknown", under a different wording from the
    // one that names its caller.
    EXPECT_TRUE(log.Contains("SendGameData invoked by unknown (StateSequence=2)"));
}

TEST_F(StatePublicationTest, SequenceEqualToTheLastPublishedOneDoesNothingFurther) {
    auto match = OnlineMatch(client.get());
    match->PublishStateChange("First");
    // The first publication left both numbers at 1. From 0 the next one counts up to 1 again,
    // equals the last published number and stops there.
    GameData::StateSequence() = 0;  // as a stale snapshot could set it
    match->EnqueueMatchStartedEvent();
    log.Clear();
    match->PublishStateChange("Second");

    EXPECT_EQ(GameData::StateSequence(), 1);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(client->Room()->updates.size(), 1u);
    // The early stop comes before the queue is dispatched, so the event is kept for a later
    // publication and not lost.
    EXPECT_EQ(match->EventQueue().PendingEventCount(), 1u);
}

TEST_F(StatePublicationTest, QueuedEventsReachTheBusBeforeTheRoomAndCarryTheNewSequence) {
    auto match = OnlineMatch(client.get());
    Recorded<Events::ActivePlayerChangedEvent> active(*match->EventBus());
    // This second subscription writes into the client's own journal, so bus deliveries and room
    // calls stand in one list and their order can be compared.
    auto journaling = match->EventBus()->Subscribe<Events::ActivePlayerChangedEvent>(
        [this](Events::ActivePlayerChangedEvent) { client->journal.push_back("ActivePlayerChanged"); });
    // Publishing raises the number from 9 to 10 before it dispatches the queue. An event stamped
    // earlier would carry 9 and would not match the snapshot that follows it.
    GameData::StateSequence() = 9;
    match->SetCurrentPlayer(2, "TrickLeadAdvance");
    match->PublishStateChange("ProcessPlayerMove");

    ASSERT_EQ(active.events.size(), 1u);
    EXPECT_EQ(active.events[0].StateSequence(), 10);
    EXPECT_EQ(client->journal.front(), "ActivePlayerChanged");
    // After the local bus the event goes over the wire with code 19, and only then is the snapshot
    // written to the room.
    EXPECT_EQ(client->journal.at(1), "RaiseEvent 19");
    EXPECT_EQ(client->journal.at(2), "SetCustomProperties");
    journaling->Dispose();
}

TEST_F(StatePublicationTest, SeatCountsOfTheRoom) {
    auto match = OnlineMatch(client.get());
    auto& seats = GameData::PlayerAssignments();
    for (int seat = 1; seat <= 4; ++seat) {
        PlayerAssignment bot;
        bot.LogicalPlayerId = seat;
        bot.IsBot = true;
        seats.push_back(bot);
    }
    match->PublishStateChange("Bots");
    // A seat held by a bot counts as empty, since a human may still take it: four bots give 4
    // empty and 0 occupied.
    EXPECT_EQ(client->Room()->properties.at("EmptySeats"), RoomValue(4));
    EXPECT_EQ(client->Room()->properties.at("OccupiedSeats"), RoomValue(0));

    // Index 1 is seat 2. Turning it human moves one seat from one count to the other, so 4 and 0
    // become 3 and 1.
    seats[1].IsBot = false;
    seats[1].ActorNumber = 2;
    match->PublishStateChange("Human");
    EXPECT_EQ(client->Room()->properties.at("EmptySeats"), RoomValue(3));
    EXPECT_EQ(client->Room()->properties.at("OccupiedSeats"), RoomValue(1));

    // A seat list nobody filled counts as an empty one.
    seats.clear();
    match->PublishStateChange("Empty");
    // The counts come from the entries in the list and not from a fixed table of four, so an empty
    // list gives 0 and 0 and the two need not add up to 4.
    EXPECT_EQ(client->Room()->properties.at("EmptySeats"), RoomValue(0));
    EXPECT_EQ(client->Room()->properties.at("OccupiedSeats"), RoomValue(0));
}

TEST_F(StatePublicationTest, OtherClientsOnlyNumberTheirState) {
    auto other = FakeRoomsClient::InRoomAs(2, false);
    auto match = OnlineMatch(other.get());
    match->EnqueueMatchStartedEvent();
    match->PublishStateChange("ResumeGame");
    EXPECT_EQ(GameData::StateSequence(), 1);
    EXPECT_TRUE(other->journal.empty());
    // Only the master dispatches while publishing. Here the number rises to 1, but the queued
    // event stays where it is and neither the room nor the wire is touched.
    EXPECT_EQ(match->EventQueue().PendingEventCount(), 1u);
    EXPECT_TRUE(log.Contains("SendGameData invoked by ResumeGame (StateSequence=1)"));
}

TEST_F(StatePublicationTest, MasterOutsideARoomDispatchesButSendsNothing) {
    // The client leaves before the match is built, so it is still the online master but has no
    // room to write to.
    client->LeaveRoom();
    auto match = OnlineMatch(client.get());
    Recorded<Events::MatchStartedEvent> started(*match->EventBus());
    match->EnqueueMatchStartedEvent();
    match->PublishStateChange("InitializeNewGame");
    EXPECT_EQ(started.events.size(), 1u);
    EXPECT_TRUE(log.Contains("[WARNING] SendGameDataInternal skipped - not in room"));
    // Only the event's own attempt at the wire (which the service refuses outside a room): no bot data.
    ASSERT_EQ(client->raised.size(), 1u);
    EXPECT_EQ(client->raised[0].code, 19);
    // The publication gives up before the bot data is even serialized, so being outside a room
    // costs no work on the bot's side.
    EXPECT_EQ(bot.serializeCount, 0);
}

TEST_F(StatePublicationTest, LocalGameRedrawsTheSceneTableForSomeCallersOnly) {
    FakeGameManager scene;
    GameManagerLocator::SetSceneLookup([&scene] { return &scene; });
    auto match = LocalMatch();
    // The callers paired with nullopt publish without a redraw; any other name, or none, redraws
    // the scene's table. The match is exact, letter case included, so "processplayermove" is
    // redrawn while "ProcessPlayerMove" is not. A renamed caller would therefore start redrawing
    // unless the list is changed with it.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
        {"ProcessPlayerMove", std::nullopt},
        {"StartNewRound", std::nullopt},
        {"InitializeNewGame", std::nullopt},
        {"SetCurrentPlayer", std::nullopt},
        {"ContinueTurnEndProcessing", std::nullopt},
        {"FinishTurn", std::nullopt},
        {"ProcessEngagementMove", std::nullopt},
        {"EngagementPhase", std::nullopt},
        {"ProceedToPlayPhase", std::nullopt},
        {"CountRoundScoresPhase", std::nullopt},
        {"ContinueRoundEndProcessing", std::nullopt},
        {"BotChange", std::nullopt},
        {"ProcessSinging", std::nullopt},
        {"ResumeGame", "DrawGameData SendGameDataInternal | SendGameDataInternal.localMode.ResumeGame"},
        {"HandleMatchEndComplete", "DrawGameData SendGameDataInternal | SendGameDataInternal.localMode.HandleMatchEndComplete"},
        {"processplayermove", "DrawGameData SendGameDataInternal | SendGameDataInternal.localMode.processplayermove"},
        {std::nullopt, "DrawGameData SendGameDataInternal | SendGameDataInternal.localMode.unknown"},
    };
    for (const auto& [caller, expected] : cases) {
        // The same scene serves all cases, so its calls are emptied first; otherwise an earlier
        // redraw would count against a caller that must stay silent.
        scene.calls.clear();
        match->PublishStateChange(caller);
        if (expected) {
            EXPECT_EQ(scene.calls, std::vector<std::string>{*expected}) << caller.value_or("(none)");
        } else {
            EXPECT_TRUE(scene.calls.empty()) << *caller;
        }
    }
}

TEST_F(StatePublicationTest, RedrawAsksTheSceneNotTheControllersTable) {
    FakeGameManager own;
    auto match = LocalMatch(&own);
    // The controller has a table of its own here, but a redraw looks only for the one in the
    // scene. With none to find it logs the miss and returns.
    match->DrawGameData("Caller", std::nullopt);
    EXPECT_TRUE(own.calls.empty());
    EXPECT_TRUE(log.Contains("GameManager instance not found in the scene."));

    FakeGameManager scene;
    GameManagerLocator::SetSceneLookup([&scene] { return &scene; });
    // Missing arguments are filled in one after the other: the caller becomes "unknown", and the
    // missing reason is then built from that caller.
    match->DrawGameData(std::nullopt, std::nullopt);
    match->DrawGameData("Caller", "Reason");
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"DrawGameData unknown | NetworkKelvo.DrawGameData from unknown",
                                                     "DrawGameData Caller | Reason"}));
}

TEST_F(StatePublicationTest, HistoryHeaderListsTheSeats) {
    auto match = LocalMatch();
    // The header takes its seed text from the state sequence, so 42 must come back as "42".
    GameData::StateSequence() = 42;
    // Index 2 is seat 3. Its missing user id has to appear as an empty string in the header, not
    // drop the seat.
    GameData::PlayerAssignments()[2].UserId = std::nullopt;
    const auto header = match->CreateGameStackHeader();
    EXPECT_EQ(header.GameId(), match->CurrentSessionId());
    EXPECT_EQ(header.Mode(), "LOCAL");
    EXPECT_EQ(header.RngSeed(), "42");
    EXPECT_EQ(header.CreatedAtUtc(), clock.UtcNow());
    using Infrastructure::Logging::GameParticipant;
    EXPECT_EQ(header.Participants(),
              (std::vector<GameParticipant>{GameParticipant(1, "LocalUser1", "Player", false),
                                            GameParticipant(2, "Bot", "Bot 2", true), GameParticipant(3, "", "Bot 3", true),
                                            GameParticipant(4, "Bot", "Bot 4", true)}));

    auto online = OnlineMatch(client.get());
    // The list is emptied to show that the header still names four seats: one without an
    // assignment is entered as a bot with an empty id and name.
    GameData::PlayerAssignments().clear();
    const auto onlineHeader = online->CreateGameStackHeader();
    EXPECT_EQ(onlineHeader.Mode(), "ONLINE");
    ASSERT_EQ(onlineHeader.Participants().size(), 4u);
    EXPECT_EQ(onlineHeader.Participants()[3], GameParticipant(4, "", "", true));
}

TEST_F(StatePublicationTest, StateDumpOfAHandInPlay) {
    auto match = LocalMatch();
    // The local seat decides the order of the score. Seat 2 belongs to the second team, so 30 and
    // 50 are printed with its own side first, as 50-30.
    bot.SetMyLogicalPlayerId(2);
    GameData::StateSequence() = 12;
    GameData::GamePhase() = 3;
    GameData::PartScore() = std::vector<int>{30, 50};
    // Seats are stored from 1 and printed from 0: first player 1 becomes 0, current player 2
    // becomes 1 and engaged seat 3 becomes 2.
    GameData::PartFirstPlayer() = 1;
    GameData::CurrentPlayer() = 2;
    GameData::PartFire() = 'O';
    GameData::PartValue() = 100;
    GameData::EngagedPlayer() = 3;
    match->SetWaitingForAction(true);
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>{"Buy 100", "Pass", std::nullopt, "+10"};
    // The dump does not keep the order of the cards as dealt: the hand given here as 1B, 2E is
    // printed as 2E 1B. The empty third hand still gets its line.
    GameData::PlayerDecks() = std::vector<Deck>{Deck::FromCardNames({"1O", "3O", "5C"}), Deck::FromCardNames({"12B"}),
                                                Deck(), Deck::FromCardNames({"1B", "2E"})};
    GameData::PlayedDeck() = Deck::FromCardNames({"7C"});
    GameData::TeamsDecks() = std::vector<Deck>{Deck::FromCardNames({"1E", "3E"}), Deck()};
    GameData::AlreadySung() = {'C', 'E'};
    GameData::TotalSungPoints() = 40;
    // Having an actor number does not make a seat human; the last word on its line comes from
    // IsBot, so P1 is printed with actor 5 and as a bot.
    GameData::PlayerAssignments()[1].ActorNumber = 5;

    // The whole text is compared, so padding and trailing spaces count. A change to the layout of
    // the dump has to be made here too.
    EXPECT_EQ(match->PrintGameData(),
              "State Sequence: 12\n"
              "Game Phase: 3\n"
              "Part Score: 50-30\n"
              "FirstP:  0   CurrentP: 1     wa:True    Fire: O    Value: 100    EngagedP: 2\n"
              "Player Engagement:     Buy 100, Pass, , +10\n"
              "Player Decks:\n"
              "  P0: 1O 3O 5C\n"
              "  P1:    12B\n"
              "  P2:\n"
              "  P3:   2E 1B\n"
              "Played:    7C \n"
              "  T0: 1E 3E \n"
              "  T1: \n"
              "Sung: Colors: C,E  SungTurn: False  SungPts: 40\n"
              "Player Assignments:\n"
              "  P0, Actor: , Human\n"
              "  P1, Actor: 5, Bot\n"
              "  P2, Actor: , Bot\n"
              "  P3, Actor: , Bot\n");
}

TEST_F(StatePublicationTest, StateDumpLeavesOutWhatIsAbsent) {
    auto match = LocalMatch();
    GameData::PlayerAssignments().clear();
    GameData::GamePhase() = std::nullopt;
    // A missing phase, score or seat list drops its whole line, while the headings for decks,
    // played cards and sung suits are always written in these dumps.
    EXPECT_EQ(match->PrintGameData(),
              "State Sequence: 0\n"
              "Player Decks:\n"
              "Played:    \n"
              "Sung: Colors:   SungTurn: False  SungPts: 0\n");

    // Without trump, contract and engaged seat the short seat line is written; the local seat 1 is odd.
    bot.SetMyLogicalPlayerId(1);
    GameData::PartScore() = std::vector<int>{30, 50};
    GameData::CurrentPlayer() = 4;
    // Trump alone does not bring the long seat line: with no contract and no engaged seat, the O
    // set here is left out of it.
    GameData::PartFire() = 'O';
    const std::string text = match->PrintGameData();
    EXPECT_NE(text.find("Part Score: 30-50\n"), std::string::npos);
    // Seat 4 is printed as 3, and the first player, never set, leaves only blanks.
    EXPECT_NE(text.find("FirstP:    CurrentP: 3     wa:False\n"), std::string::npos);
}

TEST_F(StatePublicationTest, TableMessagesArriveAtTheNextDrain) {
    FakeGameManager own;
    auto match = LocalMatch(&own);
    match->AppendMessageToUI("P0 +20 C");
    match->ClearMessagesUI();
    // Both calls are only queued at this point. They reach the table during the frame, in the
    // order they were made.
    EXPECT_TRUE(own.calls.empty());
    RunFrame();
    EXPECT_EQ(own.calls, (std::vector<std::string>{"AppendGameMessage P0 +20 C", "ClearGameMessages"}));

    // Without a table of its own the controller uses the scene's; with neither the message is dropped.
    auto bare = LocalMatch();
    bare->AppendMessageToUI("dropped");
    // The table is looked up when the frame drains the queue. No scene exists yet, so the message
    // is gone for good and does not appear once a scene is registered below.
    RunFrame();
    FakeGameManager scene;
    GameManagerLocator::SetSceneLookup([&scene] { return &scene; });
    bare->AppendMessageToUI("shown");
    RunFrame();
    EXPECT_EQ(scene.calls, std::vector<std::string>{"AppendGameMessage shown"});
}

TEST_F(StatePublicationTest, TableEffectsForTheOtherClients) {
    auto match = OnlineMatch(client.get());
    match->SendSingMessageToPlayers("P2 +40 O");
    match->SendClearMessagesToPlayers();
    match->SendResetIndicatorsToPlayers();
    match->SendTextToPlayers("Player 3 wins the play with card 1E.", ReceiverGroup::Others);
    match->SendBotData();

    // The loop below indexes raised by the length of the expected list, so the count has to hold
    // before it runs.
    ASSERT_EQ(client->raised.size(), 5u);
    // Clearing messages and resetting indicators carry an empty payload, as the code alone tells
    // the receiver what to do. The other three send their text as it is.
    const std::vector<std::pair<int, RoomValue>> expected{
        {16, RoomValue("P2 +40 O")},
        {17, RoomValue()},
        {18, RoomValue()},
        {5, RoomValue("Player 3 wins the play with card 1E.")},
        {6, RoomValue("BotData")},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(client->raised[i].code, expected[i].first);
        EXPECT_EQ(client->raised[i].payload, expected[i].second);
        EXPECT_EQ(client->raised[i].options.Receivers, ReceiverGroup::Others);
        EXPECT_TRUE(client->raised[i].reliable);
    }
    EXPECT_TRUE(log.Contains("Sending text to players: Player 3 wins the play with card 1E."));
}

TEST_F(StatePublicationTest, LateJoinerSnapshotGoesToOnePlayerFromTheMasterOnly) {
    auto match = OnlineMatch(client.get());
    GameData::GamePhase() = 3;
    // The text is three bytes long in UTF-8, but the log has to report 2, so the length is counted
    // in UTF-16 units and not with size().
    bot.botData = "P\xC3\xA9";  // two UTF-16 units
    match->SendLateJoinerSnapshot(4);
    ASSERT_EQ(client->raised.size(), 1u);
    const auto& sent = client->raised[0];
    EXPECT_EQ(sent.code, 20);
    // The snapshot is addressed to the joining actor alone, so players already at the table do not
    // load a state they have.
    EXPECT_EQ(sent.options.TargetActors, std::vector<int>{4});
    EXPECT_TRUE(sent.reliable);
    const auto* table = sent.payload.AsTable();
    ASSERT_NE(table, nullptr);
    // State and bot data travel as two entries of one table, so the joiner gets both in a single
    // event.
    EXPECT_EQ(table->at("gameData"), RoomValue(GameData::Serialize()));
    EXPECT_EQ(table->at("botData"), RoomValue(bot.botData));
    EXPECT_TRUE(log.Contains("[Late Joiner] send full game state snapshot to actor 4 GamePhase: 3, PlayerAssignments: 0"));
    EXPECT_TRUE(log.Contains("Bot data serialized (length: 2)"));
    EXPECT_TRUE(log.Contains("[Late Joiner] Snapshot sent via event code 20 to actor 4"));

    auto other = FakeRoomsClient::InRoomAs(2, false);
    OnlineMatch(other.get())->SendLateJoinerSnapshot(4);
    LocalMatch()->SendLateJoinerSnapshot(4);
    EXPECT_TRUE(other->raised.empty());
    // One line comes from the client that is not master and one from the local match; both are
    // turned away by the same check.
    EXPECT_EQ(CountLines("[Late Joiner] Cannot send snapshot - not master or in local mode"), 2);
}

TEST_F(StatePublicationTest, LocalGameSendsNothingToOtherClients) {
    // A client that is in a room and could send is made current, so the silence below is due to
    // local mode and not to a missing connection.
    kelvo::platform::RoomsClientLocator::SetCurrent(client.get());
    auto match = LocalMatch();
    match->SendSingMessageToPlayers("P0 +20 C");
    match->SendClearMessagesToPlayers();
    match->SendResetIndicatorsToPlayers();
    match->SendTextToPlayers("text", ReceiverGroup::Others);
    match->SendBotData();
    EXPECT_TRUE(client->raised.empty());
    // The text is logged before the mode is checked, so a local game still leaves a trace of it.
    EXPECT_TRUE(log.Contains("Sending text to players: text"));
}

TEST_F(StatePublicationTest, FailedTableEffectIsLoggedAndPlayGoesOn) {
    auto match = OnlineMatch(client.get());
    // From here each raise fails. All three calls must still return, each logging the failure
    // under its own name; an exception that got out of the first would end the test there.
    client->failRaise = true;
    match->SendSingMessageToPlayers("P0 +20 C");
    match->SendClearMessagesToPlayers();
    match->SendResetIndicatorsToPlayers();
    EXPECT_TRUE(log.Contains("Error in SendSingMessageToPlayers: raise failed"));
    EXPECT_TRUE(log.Contains("Error in SendClearMessagesToPlayers: raise failed"));
    EXPECT_TRUE(log.Contains("Error in SendResetIndicatorsToPlayers: raise failed"));
}

TEST_F(StatePublicationTest, ResumeUnpausesTheRoomAndClearsTheBanner) {
    RecordingBanner banner;
    MessageBannerLocator::SetInstance(&banner);
    auto match = OnlineMatch(client.get());
    // The lifecycle state is set by hand, apart from the match's own pause flag, because a resume
    // has to change both.
    GameData::LifecycleState() = GameLifecycleState::GamePaused;
    match->ResumeGame();

    EXPECT_FALSE(match->IsGamePaused());
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::GameInProgress);
    EXPECT_EQ(GameData::StateSequence(), 1);
    ASSERT_EQ(client->Room()->updates.size(), 2u);
    // The full state goes out first and the cleared pause flag second, in an update of its own. A
    // client that sees the room unpaused can then already have the current snapshot.
    EXPECT_EQ(client->Room()->updates[1], (kelvo::platform::RoomTable{{"GamePaused", RoomValue(false)}}));
    EXPECT_EQ(banner.clearCount, 1);
    EXPECT_TRUE(log.Contains("[ResumeGame] Game resumed - lifecycle state updated to GameInProgress"));
    EXPECT_TRUE(log.Contains("PublishStateChange from ResumeGame (StateSequence=1)"));
    EXPECT_EQ(log.Messages().back(), "[ResumeGame] Completed");
}

TEST_F(StatePublicationTest, ResumeOutsideARoomOnlyUnpausesAndOtherClientsCannotResume) {
    client->LeaveRoom();
    auto match = OnlineMatch(client.get());
    // The match comes paused from OnlineMatch. Outside a room the resume clears that flag and
    // stops, before it touches the lifecycle state or publishes, so the sequence stays at 0.
    match->ResumeGame();
    EXPECT_FALSE(match->IsGamePaused());
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::WaitingInRoom);
    EXPECT_EQ(GameData::StateSequence(), 0);
    EXPECT_TRUE(log.Contains("[WARNING] ResumeGame() skipped - not in room"));

    auto other = FakeRoomsClient::InRoomAs(2, false);
    auto notMaster = OnlineMatch(other.get());
    notMaster->ResumeGame();
    // The master check comes before the flag is cleared, so another client stays paused and writes
    // nothing to the room.
    EXPECT_TRUE(notMaster->IsGamePaused());
    EXPECT_TRUE(other->journal.empty());
}

}  // namespace
}  // namespace kelvo_game_logic::testing
