// The game sessions: what each operation does locally, on an online master, on another online client and
// without a lobby; the online advance rules; the clean-up branches; the factory.
#include <functional>

#include "presentation/settings/player_settings.h"
#include "platform/core/errors.h"
#include "platform/rooms/rooms_client_locator.h"
#include "support/fake_rooms_client.h"
#include "table/game_session_factory.h"
#include "table/local_game_session.h"
#include "table/photon_game_session.h"
#include "table_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::testing::FakeRoomsClient;

// A match controller whose phase steps and moves are only recorded.
class RecordingMatch : public NetworkKelvo {
public:
    using NetworkKelvo::NetworkKelvo;
    // None of these overrides calls its base, so a step changes neither the phase nor the state
    // sequence, and a test sees purely which step the session chose.
    void InitializeNewGame() override { steps.push_back("InitializeNewGame"); }
    void StartNewRound() override { steps.push_back("StartNewRound"); }
    void EngagementPhase() override { steps.push_back("EngagementPhase"); }
    void PlayCardsPhase() override { steps.push_back("PlayCardsPhase"); }
    // The recorded text keeps the order of the arguments: card before seat here, seat before move
    // for an engagement.
    void ProcessPlayerMove(const std::string& card, int seat) override {
        steps.push_back("ProcessPlayerMove " + card + " " + std::to_string(seat));
    }
    void ProcessEngagementMove(int seat, const std::string& move) override {
        steps.push_back("ProcessEngagementMove " + std::to_string(seat) + " " + move);
    }
    // The literal is made a std::string first, because adding a char to a bare literal would move
    // the pointer instead of appending the letter.
    void ProcessFireSelection(char suit) override { steps.push_back(std::string("ProcessFireSelection ") + suit); }
    std::vector<std::string> steps;
};

class GameSessionTest : public TableTest {
protected:
    // An online controller in a room, this client the master or not, unpaused.
    void OnlineMatch(bool master) {
        // Each call replaces the rooms client and so destroys the previous one. The loops below
        // therefore drop the old match at the end of every pass, before its client goes.
        rooms = FakeRoomsClient::InRoomAs(2, master);
        if (!master) rooms->Room()->masterClientId = 1;
        kelvo::platform::RoomsClientLocator::SetCurrent(rooms.get());
        match = std::make_unique<RecordingMatch>(false, 0, nullptr, nullptr);
        match->SetLocalPauseState(false);
        // The session finds its match through the lobby, and the lobby through the table, so both
        // links must be in place before a session is initialized.
        lobby.match = match.get();
        table->matchMaking = &lobby;
    }
    void TearDown() override {
        // Members outlive TearDown. Without this the match would still exist while the base
        // fixture takes its own state down.
        match.reset();
        TableTest::TearDown();
    }
    std::vector<int> RaisedCodes() const {
        std::vector<int> codes;
        for (const auto& raised : rooms->raised) codes.push_back(raised.code);
        return codes;
    }

    // Declared before the match, so it is destroyed after it, as members go in reverse order.
    std::unique_ptr<FakeRoomsClient> rooms;
    std::unique_ptr<RecordingMatch> match;
    FakeTableMatchMaking lobby;
};

TEST_F(GameSessionTest, OnlineMovesGoToTheMasterUnlessThisClientIsIt) {
    for (const bool master : {true, false}) {
        OnlineMatch(master);
        PhotonGameSession session(*table);
        session.Initialize();
        EXPECT_EQ(lobby.table, table);
        EXPECT_TRUE(session.IsOnline());
        EXPECT_EQ(session.IsMasterPlayer(), master);
        EXPECT_EQ(session.EventBus(), match->EventBus());
        // Taken before the three moves, so the check at the end can show that a client which is
        // not the master leaves the local state alone and waits for the master.
        const int64_t sequence = GameData::StateSequence();
        session.ProcessPlayerMove("7B", 3);
        session.ProcessEngagementMove(3, "Pass");
        session.ProcessFireSelection('C');
        if (master) {
            // The master handles the moves itself: three direct calls in order, and nothing raised
            // to the room.
            EXPECT_EQ(match->steps, (std::vector<std::string>{"ProcessPlayerMove 7B 3", "ProcessEngagementMove 3 Pass",
                                                              "ProcessFireSelection C"}));
            EXPECT_TRUE(RaisedCodes().empty());
        } else {
            // The card goes without its seat: the master knows the sender's seat.
            EXPECT_TRUE(match->steps.empty());
            // One event for each call, in the same order: 3 for the card, 9 for the engagement and
            // 11 for the fire selection.
            EXPECT_EQ(RaisedCodes(), (std::vector<int>{3, 9, 11}));
            // Ends the test when the payload is not text, since the next line follows this
            // pointer.
            ASSERT_NE(rooms->raised[0].payload.AsText(), nullptr);
            EXPECT_EQ(*rooms->raised[0].payload.AsText(), "7B");
            EXPECT_EQ(GameData::StateSequence(), sequence);
        }
        match.reset();
    }
}

TEST_F(GameSessionTest, OnlineAdvanceRules) {
    struct Case {
        const char* name;
        std::optional<int> phase;
        bool master;
        bool waiting;
        std::vector<std::string> steps;
    };
    // The card play row is the base: phase 3, master, not waiting. The last two rows each change
    // one condition of it, and either change alone is enough to stop the advance. The first two
    // rows separate phase 0 from no phase.
    const Case cases[] = {
        {"phase 0 after an acknowledged end", 0, true, false, {}},
        {"no phase: a new game", std::nullopt, true, false, {"InitializeNewGame"}},
        {"card play", 3, true, false, {"PlayCardsPhase"}},
        {"waiting for a decision", 3, true, true, {}},
        {"not the master", 3, false, false, {}},
    };
    for (const Case& c : cases) {
        OnlineMatch(c.master);
        PhotonGameSession session(*table);
        session.Initialize();
        // The phase and the waiting flag are set after the initialization, so the advance works on
        // exactly the state of the row.
        GameData::GamePhase() = c.phase;
        match->SetWaitingForAction(c.waiting);
        session.ServiceClient();
        session.AdvanceGamePhase();
        EXPECT_EQ(match->steps, c.steps) << c.name;
        match.reset();
    }
    // The lobby is shared by all rows: five rows with one ServiceClient each give five calls.
    // Servicing does not depend on being master, and the advance itself adds no lobby call.
    EXPECT_EQ(lobby.calls, std::vector<std::string>(5, "ServiceClient"));
}

TEST_F(GameSessionTest, LocalSessionAdvancesAtPhaseZeroButNotWhileWaiting) {
    Frame();
    LocalGameSession session(*table);
    EXPECT_TRUE(session.IsMasterPlayer());
    EXPECT_FALSE(session.IsOnline());
    session.AdvanceGamePhase();  // no instance yet: nothing
    session.Initialize();
    // The session owns the instance, so this reference may be used until Cleanup, after which
    // networkKelvo() is null.
    NetworkKelvo& instance = *session.networkKelvo();
    EXPECT_EQ(table->CurrentNetworkBinding(), &instance);
    // Waiting is tried first: the sequence still at 0 shows that the advance was held back, so the
    // later rise can come only from the second attempt.
    instance.SetWaitingForAction(true);
    session.AdvanceGamePhase();
    EXPECT_EQ(GameData::StateSequence(), 0);
    instance.SetWaitingForAction(false);
    // Here the local session differs from the online one, which does nothing at phase 0: a local
    // advance from 0 starts a new game and raises the sequence.
    GameData::GamePhase() = 0;
    session.AdvanceGamePhase();
    EXPECT_GT(GameData::StateSequence(), 0);  // a new game started
    EXPECT_FALSE(session.PrintGameData().empty());
    session.Cleanup();
    EXPECT_EQ(session.networkKelvo(), nullptr);
    EXPECT_EQ(session.PrintGameData(), "");
    EXPECT_TRUE(log.Contains("[LocalGameSession] Cleaning up..."));
    EXPECT_TRUE(log.Contains("[LocalGameSession] Cleanup complete."));
}

TEST_F(GameSessionTest, LocalSessionTakesTheBotStrengthOfTheSavedLevel) {
    // The level must be set before Initialize, which applies it. Level 2 means 75 determinizations
    // of 750 iterations, 56250 in all.
    PlayerSettings::Default().BotPerformanceLevel = 2;
    LocalGameSession session(*table);
    session.Initialize();
    EXPECT_EQ(KelvoBot::Determinizations(), 75);
    EXPECT_EQ(KelvoBot::IterationsPerDeterminization(), 750);
    const std::vector<std::string> expected = {
        "[LocalGameSession] Initializing new local session...",
        "[LocalGameSession] Applied bot performance: Level 2 (75x750)",
        "[LocalGameSession] NetworkKelvo created, registering with GameManager...",
        "[LocalGameSession] Initialization complete.",
    };
    int previous = -1;
    for (const auto& line : expected) {
        const int at = IndexOf(line);
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    session.Cleanup();
}

TEST_F(GameSessionTest, WithoutALobbyEveryOperationDoesNothing) {
    PhotonGameSession session(*table);
    session.Initialize();
    session.StartGame();
    EXPECT_TRUE(log.Contains("[PhotonGameSession] MatchMaking not assigned to GameManager!"));
    EXPECT_TRUE(log.Contains("[PhotonGameSession] Cannot start game: MatchMaking is null"));
    // With no lobby there is no match to pass these calls to. They must return quietly, and the
    // queries below answer with null, false or an empty text.
    session.AdvanceGamePhase();
    session.ServiceClient();
    session.ProcessPlayerMove("1O", 1);
    session.SendSingRequest("11O");
    EXPECT_EQ(session.EventBus(), nullptr);
    EXPECT_FALSE(session.IsMasterPlayer());
    EXPECT_FALSE(session.IsWaitingForAction());
    EXPECT_FALSE(session.CanPlayerSing(1));
    EXPECT_EQ(session.PrintGameData(), "");
    session.Cleanup();
    EXPECT_TRUE(log.Contains("[PhotonGameSession] Cleanup complete."));

    // A lobby without a room's controller: the start still reaches it.
    table->matchMaking = &lobby;
    PhotonGameSession bound(*table);
    bound.Initialize();
    bound.StartGame();
    bound.ProcessPlayerMove("1O", 1);
    // StartClient is the whole list: the start needs just the lobby, while the card move finds no
    // match and leaves no trace.
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"StartClient"}));
    EXPECT_TRUE(log.Contains("[PhotonGameSession] Starting Photon client..."));
}

TEST_F(GameSessionTest, OnlineCleanupLeavesTheRoomOrDisconnectsOrOnlyLogs) {
    struct Case {
        bool inRoom;
        bool connected;
        std::vector<std::string> calls;
        const char* line;
    };
    // The room is looked at before the connection. The first row is both in a room and connected,
    // yet it leaves the room and does not disconnect.
    const Case cases[] = {
        {true,
         true,
         {"QuitGameAndLeaveRoom"},
         "[PhotonGameSession] Leaving room and returning to lobby (staying connected)"},
        {false, true, {"DisconnectIntentionally"}, "[PhotonGameSession] Not in room but connected - disconnecting"},
        {false, false, {}, "[PhotonGameSession] Not connected - skipping network cleanup"},
    };
    for (const Case& c : cases) {
        // A new lobby for each row keeps the recorded calls apart, so every list holds the calls
        // of one clean-up.
        FakeTableMatchMaking each;
        each.inRoom = c.inRoom;
        each.connected = c.connected;
        table->matchMaking = &each;
        PhotonGameSession session(*table);
        session.Initialize();
        // The lines of the initialization are dropped, which lets the check below compare the
        // complete log: opening line, one branch line, closing line.
        log.Clear();
        session.Cleanup();
        EXPECT_EQ(each.calls, c.calls) << c.line;
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"[PhotonGameSession] Cleaning up...", c.line,
                                                            "[PhotonGameSession] Cleanup complete."}));
    }
    // The last lobby went with its loop pass, so the table must not keep pointing at it.
    table->matchMaking = nullptr;
}

TEST_F(GameSessionTest, TheFactoryMakesAndInitialisesTheSessionOfTheMode) {
    table->matchMaking = &lobby;
    auto online = GameSessionFactory::CreateSession(GameMode::Online, *table);
    EXPECT_TRUE(online->IsOnline());
    // The lobby already knows the table, which shows that the factory initialized the session
    // before returning it.
    EXPECT_EQ(lobby.table, table);
    EXPECT_TRUE(log.Contains("[GameSessionFactory] Created Online session"));
    try {
        // 7 is neither of the two modes used here. The factory must refuse it with an error naming
        // the number, and ADD_FAILURE catches the case where it returns normally.
        GameSessionFactory::CreateSession(static_cast<GameMode>(7), *table);
        ADD_FAILURE() << "no error";
    } catch (const kelvo::platform::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Unknown game mode: 7");
    }
}

}  // namespace
}  // namespace kelvo_ui::testing
