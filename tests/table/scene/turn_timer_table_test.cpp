// The turn timer on the whole table screen of an online master: the table initialises it for online
// sessions only, stops it at a round end and a pause, restarts it at a resume and disposes it when it
// clears up; a late human is kicked into probation with the match paused, the master's own late turn
// leaves the room; and, with the match controller running four human seats, every turn starts on a fresh
// countdown, also for a seat that acts twice in a row without a new active-player announcement.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_model/events/gameplay_events.h"
#include "match/network_kelvo.h"
#include "platform/rooms/rooms_client_locator.h"
#include "support/fake_rooms_client.h"
#include "table/turn_timer_controller.h"
#include "table_scene_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::TimeSpan;
using kelvo::platform::testing::FakeRoomsClient;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;
namespace E = kelvo_game_logic::Infrastructure::Events;

class TurnTimerTableTest : public TableSceneTest {
protected:
    static constexpr int kTurnSeconds = 30;

    void SetUp() override {
        TableSceneTest::SetUp();
        rooms->Room()->AddPlayer(1, "Ana", "acct-1");
        rooms->Room()->AddPlayer(2, "Ben", "acct-2");
        rooms->Room()->AddPlayer(3, "Cy", "acct-3");
        rooms->Room()->AddPlayer(4, "Dan", "acct-4");
        kelvo::platform::RoomsClientLocator::SetCurrent(rooms.get());
        lobby.turnTimerSeconds = kTurnSeconds;
        table->matchMaking = &lobby;
        match = std::make_unique<NetworkKelvo>(false, 0, table, nullptr);
        lobby.match = match.get();
        timer = table->turnTimerController.Get();
        Frame();
    }

    void TearDown() override {
        TableSceneTest::TearDown();
        match.reset();
        kelvo::platform::RoomsClientLocator::SetCurrent(nullptr);
    }

    // Ana's online table with Ben, Cy and Dan seated as the master seats joining players, match started.
    void StartMatch() {
        table->StartGame(GameMode::Online);
        table->RegisterNetworkInstance(match.get());
        match->InitializeRoomWithMaster(1);
        for (int actor = 2; actor <= 4; ++actor) match->AddPlayer(actor);
        match->StartGameHosted();
    }

    // One frame of 100 ms and as much of the virtual clock (the table pauses).
    void Step() {
        host->Tick(0.1);
        runner.Advance(TimeSpan::FromMilliseconds(100));
    }

    // A human decision waits: a bid, the trump choice or a card.
    bool Due() const {
        const int phase = GameData::GamePhase().value_or(-1);
        return match->isWaitingForAction() && !match->IsTablePauseInFlight() && !match->IsGamePaused() &&
               (phase == 2 || phase == 3) && GameData::CurrentPlayer().has_value();
    }

    // The first bid of the match falls to the seat after the given one; nobody answers it until its time
    // (3 s) has run out, and a few seconds more.
    void LetTheFirstTurnRunOut(int seatBefore) {
        lobby.turnTimerSeconds = 3;
        GameData::PartFirstPlayer() = seatBefore;
        StartMatch();
        for (int i = 0; i < 5 && !Due(); ++i) Step();
        ASSERT_TRUE(Due());
        ASSERT_EQ(GameData::CurrentPlayer(), seatBefore % 4 + 1);
        for (int i = 0; i < 60; ++i) Step();
    }

    int LobbyCalls(const std::string& call) const {
        return static_cast<int>(std::count(lobby.calls.begin(), lobby.calls.end(), call));
    }

    std::unique_ptr<FakeRoomsClient> rooms = FakeRoomsClient::InRoomAs(1, true);
    FakeTableMatchMaking lobby;
    std::unique_ptr<NetworkKelvo> match;
    GameTable::TurnTimerController* timer = nullptr;
};

// On the master's table a late human is kicked into probation and the match pauses, once.
TEST_F(TurnTimerTableTest, ALateHumanOnTheMastersTableIsKickedIntoProbationAndTheMatchPauses) {
    LetTheFirstTurnRunOut(1);
    EXPECT_EQ(CountContaining("[TurnTimer] Timer expired for player 2, IsMasterClient=True"), 1);
    EXPECT_EQ(CountContaining("[TurnTimer] Timeout kick: SUCCESS"), 1);
    EXPECT_EQ(CountContaining("[KickPlayer] Timeout: started probation for actor 2 at seat 2"), 1);
    EXPECT_EQ(rooms->closed, std::vector<int>{2});
    EXPECT_TRUE(match->IsGamePaused());
    EXPECT_EQ(CountContaining("[PauseGame] Completed with reason: TurnTimeout"), 1);
    EXPECT_EQ(LobbyCalls("StartProbationTimer 2"), 1);
    EXPECT_EQ(LobbyCalls("LeaveRoom"), 0);
    EXPECT_TRUE(GameData::PlayerAssignments()[1].IsOnProbation);
    EXPECT_FALSE(timer->IsRunning());
}

// The master's own time running out takes it out of the room; nobody is kicked.
TEST_F(TurnTimerTableTest, TheMastersOwnLateTurnLeavesTheRoom) {
    LetTheFirstTurnRunOut(4);
    EXPECT_EQ(CountContaining("[TurnTimer] Timer expired for player 1, IsMasterClient=True"), 1);
    EXPECT_EQ(CountContaining("[TurnTimer] Master timed out, leaving room"), 1);
    EXPECT_EQ(LobbyCalls("LeaveRoom"), 1);
    EXPECT_EQ(CountContaining("[TurnTimer] Timeout kick"), 0);
    EXPECT_TRUE(rooms->closed.empty());
}

TEST_F(TurnTimerTableTest, TheTableInitialisesItsTimerOnlineAndStopsRestartsAndDisposesIt) {
    ASSERT_NE(timer, nullptr);
    // The lobby may register its controller before any session exists: no timer then.
    table->RegisterNetworkInstance(match.get());
    EXPECT_EQ(CountContaining("[GameManager] Turn timer skipped: not online session"), 1);
    EXPECT_FALSE(timer->IsInitialized());

    // The same controller registered again once the session exists starts it, with the room's turn time.
    StartMatch();
    EXPECT_EQ(CountContaining("[GameManager] RegisterNetworkInstance: same binding - still trying to init timer"), 1);
    EXPECT_EQ(CountContaining("[GameManager] InitializeTurnTimer called: session=True, isOnline=True, "
                              "timerController=True, indicators=True"),
              1);
    EXPECT_EQ(CountContaining("[GameManager] Turn timer initialized with 30s duration"), 1);
    ASSERT_TRUE(timer->IsInitialized());
    EXPECT_EQ(timer->EventBus(), match->EventBus().get());
    EXPECT_EQ(timer->TimerDurationSeconds(), kTurnSeconds);
    for (int i = 0; i < 5 && !Due(); ++i) Step();
    ASSERT_TRUE(Due());
    const int first = *GameData::CurrentPlayer();
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->CurrentActivePlayerId(), first);

    // A pause stops it, a resume restarts it for the current seat, a round end stops it.
    table->ExecutePauseCleanup();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(CountContaining("[GameManager] Turn timer stopped (game paused)"), 1);
    Step();
    table->ExecuteResumeRebuild();
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->RemainingSeconds(), kTurnSeconds);
    EXPECT_EQ(CountContaining("[GameManager] Turn timer restarted for player " + std::to_string(first)), 1);
    match->EventBus()->Publish(E::RoundEndedEvent(900, 900, std::vector<int32_t>{80, 50}, 1, std::nullopt));
    EXPECT_FALSE(timer->IsRunning());

    // Without the lobby a turn lasts 60 s; without bars there is no timer, with a warning.
    table->matchMaking = nullptr;
    table->RegisterNetworkInstance(match.get());
    EXPECT_EQ(timer->TimerDurationSeconds(), 60);
    table->matchMaking = &lobby;
    auto bars = table->indicators;
    table->indicators = nullptr;
    table->RegisterNetworkInstance(match.get());
    EXPECT_EQ(CountContaining("[GameManager] PlayerIndicatorsController not assigned, timer progress won't display"),
              1);
    EXPECT_EQ(timer->TimerDurationSeconds(), 60);  // untouched
    table->indicators = bars;

    // Leaving the table disposes it; so does the clean-up after a game.
    table->ClearGameUI();
    EXPECT_FALSE(timer->IsInitialized());
    table->RegisterNetworkInstance(match.get());
    ASSERT_TRUE(timer->IsInitialized());
    table->CleanupCurrentSession();
    EXPECT_FALSE(timer->IsInitialized());
    EXPECT_EQ(CountContaining("[TurnTimer] Disposed - unsubscribed from events"), 3);
}

// Each turn is checked where it begins: its seat's countdown runs and has lost no more than the time since
// the move before it. Every decision first lets the countdown drain a second, so a turn that went on with
// the previous countdown would be short by at least that. The first seat buys in even deals, the second in
// odd ones; everyone else passes, the trump is O and each seat plays its first legal card.
TEST_F(TurnTimerTableTest, EveryTurnStartsOnAFreshCountdownAlsoForASeatThatActsTwiceInARow) {
    StartMatch();
    int deals = 0;
    bool matchEnded = false;
    bool dealStarted = false;
    int lastTrickWinner = 0;
    auto& bus = *match->EventBus();
    auto roundEnded = bus.Subscribe<E::RoundEndedEvent>([&deals](E::RoundEndedEvent) { ++deals; });
    auto matchEnd = bus.Subscribe<E::MatchEndedEvent>([&matchEnded](E::MatchEndedEvent) { matchEnded = true; });
    auto roundStarted =
        bus.Subscribe<E::RoundStartedEvent>([&dealStarted](E::RoundStartedEvent) { dealStarted = true; });
    auto trickWon = bus.Subscribe<E::TrickWonEvent>(
        [&lastTrickWinner](E::TrickWonEvent e) { lastTrickWinner = e.WinnerPlayerId(); });

    struct Move {
        int seat;
        std::string kind;
    };
    std::vector<std::string> stale;
    // How a seat came to act twice in a row: "card -> card", "trump -> card", "last trick -> first bid".
    std::vector<std::string> repeats;
    std::optional<Move> previous;
    double lastMove = 0;
    double dueSince = -1;
    int decisions = 0;
    for (int step = 0; step < 20000 && deals < 4 && !matchEnded; ++step) {
        Step();
        if (!Due()) continue;
        const double now = host->Clock().Time();
        const bool trump = GameData::GamePhase() == 2 && GameData::EngagedPlayer() && !GameData::PartFire();
        const int seat = trump ? *GameData::EngagedPlayer() : *GameData::CurrentPlayer();
        const std::string kind = trump ? "trump" : GameData::GamePhase() == 2 ? "bid" : "card";
        if (dueSince < 0) {
            dueSince = now;
            const bool fresh = timer->IsRunning() && timer->CurrentActivePlayerId() == seat &&
                               timer->RemainingSeconds() > kTurnSeconds - (now - lastMove) - 0.5;
            if (!fresh) {
                stale.push_back("deal " + std::to_string(deals) + ", " + kind + " of seat " + std::to_string(seat) +
                                ": " + std::to_string(timer->RemainingSeconds()) + " s left");
            }
            if (previous && previous->seat == seat && kind != "bid") repeats.push_back(previous->kind + " -> " + kind);
            if (dealStarted && deals > 0 && kind == "bid" && seat == lastTrickWinner) {
                repeats.push_back("last trick -> first bid");
            }
            dealStarted = false;
            ++decisions;
        }
        if (now - dueSince < 1.0) continue;

        IGameSession& session = *table->CurrentSession();
        if (kind == "trump") {
            session.ProcessFireSelection('O');
        } else if (kind == "bid") {
            const auto offered = NetworkKelvo::PossibleEngagementMoves();
            const int buyer = (*GameData::PartFirstPlayer() + deals % 2 - 1) % 4 + 1;
            std::string bid = "Pass";
            if (seat == buyer || std::find(offered.begin(), offered.end(), "Pass") == offered.end()) {
                bid = offered.front();
                for (const auto& option : offered) {
                    if (option.rfind("Buy", 0) == 0) {
                        bid = option;
                        break;
                    }
                }
            }
            session.ProcessEngagementMove(seat, bid);
        } else {
            session.ProcessPlayerMove(NetworkKelvo::PossibleMoves()[0].CardName(), seat);
        }
        previous = Move{seat, kind};
        lastMove = now;
        dueSince = -1;
    }

    EXPECT_GE(deals, 3);
    EXPECT_GT(decisions, 100);
    EXPECT_TRUE(stale.empty()) << stale.size() << " stale turns, the first: " << stale.front();
    // A trick's last card that wins and leads, the first seat's own contract led at once, and a first seat
    // that won the previous deal's last trick.
    auto seen = [&repeats](const std::string& repeat) {
        return std::find(repeats.begin(), repeats.end(), repeat) != repeats.end();
    };
    EXPECT_TRUE(seen("card -> card"));
    EXPECT_TRUE(seen("trump -> card"));
    EXPECT_TRUE(seen("last trick -> first bid"));
}

}  // namespace
}  // namespace kelvo_ui::testing
