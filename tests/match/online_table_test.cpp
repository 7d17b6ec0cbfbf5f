// Gameplay events on the wire and several clients of one online table: the master sends every published
// event as room event 19, another client publishes what it receives (only seat changes while it waits as a
// late joiner, a dealt snapshot only when newer); a master and three other clients in one process, each with
// its own process-wide state, play a whole deal on the in-process rooms service, and a whole match through
// the rooms server on loopback.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game_model/events/gameplay_event_serializer.h"
#include "match/room_fixture.h"
#include "platform/core/random.h"
#include "platform/rooms/in_process_rooms_client.h"
#include "platform/rooms/network_rooms_client.h"
#include "platform/rooms/rooms_wire_codec.h"
#include "platform/rooms/rooms_service.h"
#include "platform/rooms/test_rooms_auth_verifier.h"
#include "server/rooms/rooms_server.h"
#include "support/online_table_client.h"

namespace kelvo_game_logic::testing {
namespace {

using Events::GameplayEventSerializer;
using kelvo::platform::RoomBytes;

// --- Event 19 out -------------------------------------------------------------------------------------------

class GameplayEventWireTest : public RoomTest {
protected:
    std::vector<Events::GameplayEventEnvelope> SentEnvelopes(const FakeRoomsClient& rooms) const {
        std::vector<Events::GameplayEventEnvelope> sent;
        for (const auto& raised : rooms.raised) {
            if (raised.code != 19) continue;
            EXPECT_EQ(raised.options.Receivers, kelvo::platform::ReceiverGroup::Others);
            EXPECT_TRUE(raised.options.TargetActors.empty());
            EXPECT_TRUE(raised.reliable);
            sent.push_back(GameplayEventSerializer::DeserializeGameplayEvent(*raised.payload.AsBytes()));
        }
        return sent;
    }
};

TEST_F(GameplayEventWireTest, MasterSendsEveryPublishedEventToTheOthersInOrder) {
    GameData::StateSequence() = 4;
    match->EnqueueMatchStartedEvent();
    match->SetCurrentPlayer(3, "NewGameStart");
    match->PublishStateChange("InitializeNewGame");

    const auto sent = SentEnvelopes(*client);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Kind(), Events::GameplayEventKind::MatchStarted);
    EXPECT_EQ(sent[1].Kind(), Events::GameplayEventKind::ActivePlayerChanged);
    EXPECT_EQ(sent[1].EventId(), 2);
    EXPECT_EQ(sent[1].StateSequence(), 5);
    EXPECT_TRUE(log.Contains("[Net] Sent gameplay event MatchStartedEvent (EventId=1, State=5)"));
    EXPECT_TRUE(log.Contains("[Net] Sent gameplay event ActivePlayerChangedEvent (EventId=2, State=5)"));
}

namespace {
// A record the envelope has no kind for.
class UnknownEvent final : public Events::IGameEvent {
public:
    int64_t EventId() const override { return 41; }
    int64_t StateSequence() const override { return 0; }
    std::string_view GetTypeFullName() const override { return "tests.UnknownEvent"; }
};
}  // namespace

TEST_F(GameplayEventWireTest, AnEventThatCannotBeEncodedIsDroppedAndTheOthersGoOut) {
    GameData::StateSequence() = 1;
    match->EnqueueNetworkEvent(std::make_shared<UnknownEvent>());
    match->SetCurrentPlayer(2, "TurnAdvance");
    match->DispatchStateEvents("Test");
    EXPECT_TRUE(log.Contains("Error sending gameplay event UnknownEvent: Unsupported gameplay event type: "));
    ASSERT_EQ(SentEnvelopes(*client).size(), 1u);
    EXPECT_EQ(SentEnvelopes(*client)[0].Kind(), Events::GameplayEventKind::ActivePlayerChanged);
}

TEST_F(GameplayEventWireTest, AnotherClientKeepsItsEventsUntilItIsTheMaster) {
    GameData::StateSequence() = 1;
    auto other = FakeRoomsClient::InRoomAs(2, false);
    auto later = OnlineMatch(other.get());
    later->SetCurrentPlayer(2, "TurnAdvance");
    later->DispatchStateEvents("Test");
    EXPECT_TRUE(other->raised.empty());

    other->localPlayer->IsMasterClient = true;
    later->SetCurrentPlayer(3, "TurnAdvance");
    later->DispatchStateEvents("Test");
    const auto sent = SentEnvelopes(*other);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].EventId(), 1);
    EXPECT_EQ(sent[1].EventId(), 2);
}

// --- Event 19 in ----------------------------------------------------------------------------------------------

class ReceivedGameplayEventTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        other->Room()->masterClientId = 1;
        receiver = OnlineMatch(other.get(), &table);
    }
    void TearDown() override {
        receiver.reset();
        RoomTest::TearDown();
    }

    void Receive(const Events::IGameEvent& gameEvent) {
        other->Deliver(RoomEvent{19, RoomValue(GameplayEventSerializer::SerializeGameplayEvent(gameEvent)), 1});
    }

    std::unique_ptr<FakeRoomsClient> other = FakeRoomsClient::InRoomAs(2, false);
    std::unique_ptr<ScriptedMatch> receiver;
};

TEST_F(ReceivedGameplayEventTest, LateJoinerWaitingForTheDealSeesOnlySeatChanges) {
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    GameData::PlayerAssignments()[2].PendingActorNumber = 2;
    Recorded<Events::ActivePlayerChangedEvent> active(*receiver->EventBus());
    Recorded<Events::PlayerAssignmentsChangedEvent> seats(*receiver->EventBus());

    Receive(Events::ActivePlayerChangedEvent(5, 2, 3, "TurnAdvance"));
    Receive(
        Events::PlayerAssignmentsChangedEvent(6, 2, std::vector<Events::PlayerAssignmentSnapshot>{}, "PendingMerged"));
    RunFrame();
    EXPECT_TRUE(active.events.empty());
    ASSERT_EQ(seats.events.size(), 1u);
    EXPECT_EQ(seats.events[0].EventId(), 6);
    EXPECT_TRUE(log.Contains("[Net] Skipping ActivePlayerChanged event - local player is pending"));

    // Seated, it sees everything.
    GameData::PlayerAssignments()[2].ClearPending();
    Receive(Events::ActivePlayerChangedEvent(7, 3, 3, "TurnAdvance"));
    RunFrame();
    EXPECT_EQ(active.events.size(), 1u);
}

TEST_F(ReceivedGameplayEventTest, DealtSnapshotIsLoadedBeforeTheSubscribersOnlyWhenNewer) {
    GameData::StateSequence() = 10;
    GameData::GamePhase() = 3;
    const std::string stale = GameData::Serialize();
    GameData::StateSequence() = 12;
    GameData::GamePhase() = 2;
    const std::string newer = GameData::Serialize();
    GameData::StateSequence() = 11;
    GameData::GamePhase() = 5;

    std::vector<int> phasesSeen;
    auto subscription = receiver->EventBus()->Subscribe<Events::CardsDealtEvent>(
        [&phasesSeen](Events::CardsDealtEvent) { phasesSeen.push_back(GameData::GamePhase().value_or(-1)); });
    const std::vector<Events::PlayerHandSnapshot> hands{{1, std::vector<std::string>{"1O"}}};
    Receive(Events::CardsDealtEvent(8, 11, 1, hands, stale, std::string()));
    RunFrame();
    EXPECT_TRUE(log.Contains("[Net] Ignored stale GameData from CardsDealtEvent."));
    EXPECT_TRUE(log.Contains("[Net] Dispatching CardsDealtEvent (Hands=1) to event bus."));
    Receive(Events::CardsDealtEvent(9, 11, 1, hands, newer, std::string()));
    RunFrame();
    EXPECT_TRUE(log.Contains("[Net] GameData updated from CardsDealtEvent."));
    EXPECT_EQ(phasesSeen, (std::vector<int>{5, 2}));
    EXPECT_EQ(GameData::StateSequence(), 12);
    subscription->Dispose();
}

TEST_F(ReceivedGameplayEventTest, UnsupportedKindsAndFailingSubscribersAreLogged) {
    Recorded<Events::TrumpSelectionOpenedEvent> opened(*receiver->EventBus());
    Receive(Events::TrumpSelectionOpenedEvent(3, 1, 2, std::vector<char16_t>{u'O'}));
    auto failing = receiver->EventBus()->Subscribe<Events::TrickWonEvent>(
        [](Events::TrickWonEvent) { throw std::runtime_error("table broke"); });
    Receive(Events::TrickWonEvent(4, 1, 2, 1, 0, std::vector<Events::TrickCardSnapshot>{}, 0));
    Recorded<Events::CardPlayedEvent> played(*receiver->EventBus());
    Receive(
        Events::CardPlayedEvent(5, 1, 3, 4, "7B", 0, std::vector<Events::TrickCardSnapshot>{}, 9, "", true, "Bot 4"));
    RunFrame();
    EXPECT_TRUE(opened.events.empty());
    EXPECT_TRUE(log.Contains("[Net] Received unsupported gameplay event kind: TrumpSelectionOpened"));
    EXPECT_TRUE(log.Contains("Error publishing received gameplay event TrickWon: table broke"));
    EXPECT_EQ(played.events.size(), 1u);
    EXPECT_TRUE(log.Contains("[Net] RECEIVED CardPlayedEvent: Player 4 played '7B', MyLogicalPlayerId="));
    failing->Dispose();
}

// --- Several clients of one table ---------------------------------------------------------------------------

class OnlineTableTest : public MatchTest {
protected:
    void TearDown() override {
        clients.clear();
        OnlineTableClient::Deactivate();
        MatchTest::TearDown();
    }

    int PlayOneDeal(uint64_t seed);

    // Ana, Ben, Cy and Dan join and Ana, the master, seats them; the journals start after the seating.
    OnlineTableClient& SeatFourPlayers() {
        OnlineTableClient& master = Join("acct-1", "Ana");
        Join("acct-2", "Ben");
        Join("acct-3", "Cy");
        Join("acct-4", "Dan");
        master.Activate();
        for (auto& each : clients) each->journal->entries.clear();
        return master;
    }

    // Signed in, with its controller, in the room "Alpha" (created by the first).
    OnlineTableClient& Join(const std::string& accountId, const std::string& nickname) {
        verifier->Allow(accountId, "token-" + accountId);
        std::unique_ptr<kelvo::platform::IRoomsServiceClient> client =
            makeRooms ? makeRooms() : std::make_unique<kelvo::platform::InProcessRoomsClient>(service);
        clients.push_back(std::make_unique<OnlineTableClient>(std::move(client), accountId, nickname));
        if (settle) clients.back()->settle = [this, client = clients.back().get()] { settle(*client); };
        OnlineTableClient& joined = *clients.back();
        joined.CreateMatch();
        EXPECT_TRUE(joined.rooms->Connect(kApplicationId));
        joined.Frame();
        kelvo::platform::RoomOptions options;
        options.CustomRoomProperties = {
            {"GameData", RoomValue("")}, {"EmptySeats", RoomValue(4)}, {"OccupiedSeats", RoomValue(0)}};
        for (const auto& [key, value] : extraRoomProperties) options.CustomRoomProperties.insert_or_assign(key, value);
        EXPECT_TRUE(joined.rooms->JoinOrCreateRoom("Alpha", options));
        joined.Frame();
        EXPECT_TRUE(joined.rooms->InRoom()) << accountId;
        if (clients.size() == 1) joined.match->InitializeRoomWithMaster(joined.ActorNumber());
        FramesForAll(2);
        return joined;
    }

    void FramesForAll(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (auto& each : clients) each->Frame();
        }
    }

    // What a player at that client decides when it is its seat's turn: a contract of 80 when nobody has
    // bought yet, else a pass, else the first offer; the first legal card; the trump O. The master's own
    // player hands its moves to its controller, the others send theirs to the master.
    void Decide(OnlineTableClient& player) {
        player.Activate();
        if (player.table.pickSuit) {
            auto pick = std::move(player.table.pickSuit);
            player.table.pickSuit = nullptr;
            pick('O');
            return;
        }
        const int seat = player.bot.MyLogicalPlayerId();
        const bool master = player.IsMaster();
        // A player takes a moment: it acts on a state it already saw in the frame before, by which time the
        // master has asked for the move. One move per state.
        int64_t& seen = lastSeen[&player];
        const bool settled = seen == GameData::StateSequence();
        seen = GameData::StateSequence();
        if (!settled || seat < 1 || GameData::CurrentPlayer() != seat) return;
        if (master && !player.match->isWaitingForAction()) return;
        int64_t& acted = lastActed[&player];
        if (acted == GameData::StateSequence()) return;

        if (GameData::GamePhase() == 2 && !GameData::EngagedPlayer()) {
            const auto offers = NetworkKelvo::PossibleEngagementMoves();
            if (offers.empty()) return;
            std::string bid = offers.front();
            // A lone 70 is never awarded, so the first buyer opens at 80.
            const auto buy = std::find(offers.begin(), offers.end(), "Buy 80");
            const bool pass = std::find(offers.begin(), offers.end(), "Pass") != offers.end();
            if (NetworkKelvo::GetHighestBid()[0] == 0 && buy != offers.end()) {
                bid = *buy;
            } else if (pass) {
                bid = "Pass";
            }
            acted = GameData::StateSequence();
            if (master) {
                player.match->ProcessEngagementMove(seat, bid);
            } else {
                player.match->SendEngagementMoveToMaster(bid);
            }
        } else if (GameData::GamePhase() == 3) {
            const Deck legal = NetworkKelvo::PossibleMoves();
            if (legal.Count() == 0) return;
            acted = GameData::StateSequence();
            if (master) {
                player.match->ProcessPlayerMove(legal[0].CardName(), seat);
            } else {
                player.match->SendCardNameToMaster(legal[0].CardName());
            }
        }
    }

    int CountLinesStartingWith(const std::string& prefix) const {
        int count = 0;
        for (const auto& line : log.Messages()) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    static constexpr const char* kApplicationId = "kelvo-test-app";
    std::shared_ptr<kelvo::platform::TestRoomsAuthVerifier> verifier =
        std::make_shared<kelvo::platform::TestRoomsAuthVerifier>();
    std::shared_ptr<kelvo::platform::RoomsService> service = std::make_shared<kelvo::platform::RoomsService>(
        kelvo::platform::RoomsServiceSettings{kApplicationId, "PlayFabId", {}}, verifier);
    // Over the network: the clients' rooms clients, and the wait before each frame.
    std::function<std::unique_ptr<kelvo::platform::IRoomsServiceClient>()> makeRooms;
    std::function<void(OnlineTableClient&)> settle;
    kelvo::platform::RoomTable extraRoomProperties;
    std::vector<std::unique_ptr<OnlineTableClient>> clients;
    std::map<OnlineTableClient*, int64_t> lastSeen;
    std::map<OnlineTableClient*, int64_t> lastActed;
};

// One deal from the master's start to the round's score, with every shuffle fixed by the seed; the seat
// that won the contract.
int OnlineTableTest::PlayOneDeal(uint64_t seed) {
    clients.clear();
    lastSeen.clear();
    lastActed.clear();
    log.Clear();
    kelvo::platform::RandomSeeds::SetFixed(seed);
    OnlineTableClient& master = SeatFourPlayers();
    EXPECT_EQ(RoomSeatingLogic::CountHumans(GameData::PlayerAssignments()), 4);

    master.Activate();
    std::vector<int> biddersSeen;
    auto bids = master.match->EventBus()->Subscribe<Events::EngagementDeclaredEvent>(
        [&biddersSeen](Events::EngagementDeclaredEvent e) { biddersSeen.push_back(e.PlayerId()); });
    master.match->StartGameHosted();

    // Frames of 100 ms until the round is scored; the trick pauses come due on the way.
    for (int frame = 0; frame < 3000 && master.journal->CountOf("ScoreSummaryUpdatedEvent") == 0; ++frame) {
        for (auto& each : clients) {
            each->Frame();
            Decide(*each);
        }
        runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(100));
    }
    FramesForAll(2);
    bids->Dispose();
    // The round pause comes due into the master's queue while that still exists; nobody drains it.
    runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(5000));

    const BusJournal& seen = *master.journal;
    EXPECT_EQ(seen.CountOf("ScoreSummaryUpdatedEvent"), 1) << "seed " << seed << ": the deal did not end";
    EXPECT_EQ(seen.CountOf("CardsDealtEvent"), 1) << "seed " << seed;
    EXPECT_EQ(seen.CountOf("EngagementResolvedEvent"), 1) << "seed " << seed;
    EXPECT_EQ(seen.CountOf("TrumpChosenEvent"), 1) << "seed " << seed;
    EXPECT_EQ(seen.CountOf("CardPlayedEvent"), 40) << "seed " << seed;
    EXPECT_EQ(seen.CountOf("TrickWonEvent"), 10) << "seed " << seed;
    EXPECT_EQ(seen.CountOf("RoundEndedEvent"), 1) << "seed " << seed;

    // Every client heard the master's events in the master's order, ids and sequences, and holds its state.
    master.Activate();
    const int engaged = GameData::EngagedPlayer().value_or(0);
    const std::string state = GameData::Serialize();
    for (size_t i = 1; i < clients.size(); ++i) {
        EXPECT_EQ(clients[i]->journal->entries, seen.entries) << "seed " << seed << ", client " << i;
        clients[i]->Activate();
        EXPECT_EQ(GameData::Serialize(), state) << "seed " << seed << ", client " << i;
        EXPECT_EQ(clients[i]->bot.MyLogicalPlayerId(), static_cast<int>(i) + 1);
    }

    // The other clients' cards, bids and trump reached the master as room events, every one of them taken.
    EXPECT_EQ(CountLinesStartingWith("Master client received move '"), 30) << "seed " << seed;
    const auto othersBids = std::count_if(biddersSeen.begin(), biddersSeen.end(), [](int seat) { return seat != 1; });
    EXPECT_EQ(CountLinesStartingWith("Master client received engagement move '"), othersBids) << "seed " << seed;
    EXPECT_EQ(CountLines("Sending selected fire color 'O' to master client."), engaged == 1 ? 0 : 1) << "seed " << seed;
    for (const char* refused : {"Invalid move by player", "Invalid engagement move", "Ignoring", "[OnEvent] Ignored",
                                "Received fire selection from unexpected player."}) {
        EXPECT_EQ(CountLinesStartingWith(refused), 0) << "seed " << seed << ": " << refused;
    }
    return engaged;
}

TEST_F(OnlineTableTest, MasterAndThreeClientsPlayAWholeDealAndSeeTheSameEvents) {
    std::set<int> engaged;
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) engaged.insert(PlayOneDeal(seed));
    // The master's own trump came back to it as room event 10 at least once, and another client's as well.
    EXPECT_TRUE(engaged.count(1)) << "no seed gave the master the contract";
    EXPECT_GE(engaged.size(), 2u);
}

// The master switch reaches a client after what the old master sent before it left, so those events are the
// master's as this client knows it; afterwards only the new master counts.
TEST_F(OnlineTableTest, OldMastersLastEventsAreTakenAndTheNewMasterTakesOver) {
    OnlineTableClient& ana = Join("acct-1", "Ana");
    OnlineTableClient& ben = Join("acct-2", "Ben");
    OnlineTableClient& cy = Join("acct-3", "Cy");
    OnlineTableClient& dan = Join("acct-4", "Dan");

    ana.Activate();
    ana.match->SendSingMessageToPlayers("P0 +20 C");
    ASSERT_TRUE(ana.rooms->LeaveRoom());
    cy.Frame();
    EXPECT_EQ(cy.masterSwitches, 1);
    EXPECT_EQ(cy.table.calls, (std::vector<std::string>{"AppendGameMessage P0 +20 C", "OnPlayerSangColor 1 C"}));

    // Ben, the lowest remaining actor, is the master now; a forged table message from Dan is not taken.
    ben.Frame();
    ASSERT_TRUE(ben.IsMaster());
    EXPECT_TRUE(ben.match->IsGamePaused());
    dan.Activate();
    dan.match->SendClearMessagesToPlayers();
    ben.Activate();
    ben.match->SendSingMessageToPlayers("P1 +40 E");
    cy.Frame();
    EXPECT_EQ(cy.table.calls, (std::vector<std::string>{"AppendGameMessage P0 +20 C", "OnPlayerSangColor 1 C",
                                                        "AppendGameMessage P1 +40 E", "OnPlayerSangColor 2 E"}));
    EXPECT_EQ(CountLines("[OnEvent] Ignored event code 17 from actor 4 - not the master client"), 1);
}


// --- The same table through the rooms server on loopback ------------------------------------------------------

// The master and three other clients of the test above, each on its own network client against a rooms
// server on 127.0.0.1 port 0; before each frame a client waits until what was sent so far has arrived, as
// it has at once in-process. The stepped clock is the server's and the clients' too.
class OnlineTableOverServerTest : public OnlineTableTest {
protected:
    void SetUp() override {
        OnlineTableTest::SetUp();
        kelvo::server::rooms::RoomsServerOptions options;
        options.Clock = &clock;
        options.TickInterval = kelvo::platform::TimeSpan::FromSeconds(3600);
        server = std::make_unique<kelvo::server::rooms::RoomsServer>(options, service);
        makeRooms = [this]() -> std::unique_ptr<kelvo::platform::IRoomsServiceClient> {
            kelvo::platform::NetworkRoomsClientSettings settings;
            settings.ServerAddress = server->Address();
            settings.Clock = &clock;
            return std::make_unique<kelvo::platform::NetworkRoomsClient>(settings);
        };
        settle = [this](OnlineTableClient& client) { Settle(client); };
    }
    void TearDown() override {
        OnlineTableTest::TearDown();
        server.reset();
    }

    // Every client's answer means its requests so far were handled; the client's own second answer then
    // comes after everything they caused for it.
    // Nothing to wait for when no request went out since the last wait.
    void Settle(OnlineTableClient& client) {
        uint64_t sent = 0;
        for (auto& each : clients) {
            if (auto* network = dynamic_cast<kelvo::platform::NetworkRoomsClient*>(each->rooms.get())) {
                sent += network->RequestsSent();
            }
        }
        if (sent == settledAfter && settledFor.count(&client)) return;
        if (sent != settledAfter) settledFor.clear();
        settledAfter = sent;
        settledFor.insert(&client);
        for (auto& each : clients) Flush(*each);
        Flush(client);
    }
    static void Flush(OnlineTableClient& client) {
        auto* network = dynamic_cast<kelvo::platform::NetworkRoomsClient*>(client.rooms.get());
        if (network) {
            EXPECT_TRUE(network->Flush(std::chrono::seconds(10)));
        }
    }

    // The encoded size of room event 20 (the snapshot and the bot data for a late joiner) as the master
    // would send it now.
    static std::size_t LateJoinerSnapshotSize(OnlineTableClient& master) {
        master.Activate();
        kelvo::platform::RoomTable snapshot;
        snapshot.emplace("gameData", RoomValue(GameData::Serialize()));
        snapshot.emplace("botData", RoomValue(master.bot.SerializeBotData()));
        const kelvo::platform::RoomsMessage message{
            kelvo::platform::RoomsMessage::EventReceived{kelvo::platform::RoomEvent{20, RoomValue(snapshot), 1}}};
        return kelvo::platform::RoomsWireCodec::EncodeMessage(message).size();
    }

    std::unique_ptr<kelvo::server::rooms::RoomsServer> server;
    // Requests sent by all clients at the last wait, and the clients that waited since.
    uint64_t settledAfter = 0;
    std::set<OnlineTableClient*> settledFor;
};

TEST_F(OnlineTableOverServerTest, MasterAndThreeClientsPlayAWholeMatchThroughTheServerAndSeeTheSameEvents) {
    extraRoomProperties = {{"ScoreLimit", RoomValue(200)}};
    kelvo::platform::RandomSeeds::SetFixed(11);
    OnlineTableClient& master = SeatFourPlayers();
    ASSERT_EQ(RoomSeatingLogic::CountHumans(GameData::PlayerAssignments()), 4);
    log.Clear();

    master.Activate();
    master.match->StartGameHosted();
    std::size_t largestSnapshot = 0;
    for (int frame = 0; frame < 40000 && master.journal->CountOf("MatchEndedEvent") == 0; ++frame) {
        for (auto& each : clients) {
            each->Frame();
            Decide(*each);
        }
        // Late in a deal the snapshot is at its largest.
        if (GameData::GamePhase() == 3) largestSnapshot = std::max(largestSnapshot, LateJoinerSnapshotSize(master));
        runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(100));
    }
    FramesForAll(2);

    const BusJournal& seen = *master.journal;
    ASSERT_EQ(seen.CountOf("MatchEndedEvent"), 1) << "the match did not end";
    const int deals = seen.CountOf("ScoreSummaryUpdatedEvent");
    EXPECT_GE(deals, 2) << "a whole match, not one deal";
    EXPECT_EQ(seen.CountOf("CardsDealtEvent"), deals);
    EXPECT_EQ(seen.CountOf("CardPlayedEvent"), 40 * deals);
    EXPECT_EQ(seen.CountOf("TrickWonEvent"), 10 * deals);
    master.Activate();
    const std::string state = GameData::Serialize();
    for (size_t i = 1; i < clients.size(); ++i) {
        EXPECT_EQ(clients[i]->journal->entries, seen.entries) << "client " << i;
        clients[i]->Activate();
        EXPECT_EQ(GameData::Serialize(), state) << "client " << i;
    }
    for (const char* refused : {"Invalid move by player", "Invalid engagement move", "Ignoring", "[OnEvent] Ignored",
                                "Received fire selection from unexpected player."}) {
        EXPECT_EQ(CountLinesStartingWith(refused), 0) << refused;
    }
    // The largest message stays under a quarter of the limit.
    const std::size_t quarter = service->Settings().Limits.MaxMessageBytes / 4;
    EXPECT_LT(largestSnapshot, quarter);
    EXPECT_LT(server->LargestFrameSent(), quarter);
    RecordProperty("deals", deals);
    RecordProperty("largest_event_20_bytes", static_cast<int>(largestSnapshot));
    RecordProperty("largest_frame_bytes", static_cast<int>(server->LargestFrameSent()));
}

}  // namespace
}  // namespace kelvo_game_logic::testing
