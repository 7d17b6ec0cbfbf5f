// The table controller: its start-up, the game start and the order of its first attachment, the frame loop,
// registration of match controllers, attaching and detaching the feed, authority, the clean-up, focus and
// quit.
#include <algorithm>

#include "match/game_manager_locator.h"
#include "match/match_making_locator.h"
#include "platform/rooms/rooms_client_locator.h"
#include "support/fake_rooms_client.h"
#include "table/pieces/debug_log_filters.h"
#include "table/local_game_session.h"
#include "table/table_match_making_locator.h"
#include "table_fixture.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::host::ApplicationState;
using kelvo::platform::testing::FakeRoomsClient;
using kelvo_infrastructure::Logging::GameLogExporter;

// Drives one table through frames and direct calls and judges it by its log lines, by the feed and
// subscription counts it reports, and by the calls its fakes recorded. The first Frame() performs
// the start-up, so whatever the start-up reads is set before it. Starting a game binds a match
// whose event bus feeds the table; frames then play the queued events and settle authority, and a
// detach or the clean-up takes the feed away again. The two helpers check the order of log lines
// and look up markers in the exporter's buffer.
class GameManagerTest : public TableTest {
protected:
    // The lines of the log, in order, must include these in this order.
    void ExpectInOrder(const std::vector<std::string>& expected) {
        // Starting at -1 lets the first expected line stand anywhere, position 0 included, while a
        // missing line still fails because its position is negative.
        int previous = -1;
        for (const auto& line : expected) {
            const int at = IndexOf(line);
            EXPECT_GT(at, previous) << line;
            // A missing line leaves the mark where it was, so the lines after it are still
            // compared with the last one found. With positions 4, -1 and 9 the second check fails
            // and the third compares 9 with 4.
            if (at >= 0) previous = at;
        }
    }

    bool HasMarker(const std::string& text) const {
        // Markers are read from the exporter's buffer, not from the test's log. The match is on
        // part of a line, so text before or after the marker does not matter.
        for (const auto& line : GameLogExporter::BufferedLines()) {
            if (line.find("[MARKER] " + text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(GameManagerTest, StartUpSetsTheFrameRateAndMakesThePredictionManager) {
    FakeTableMatchMaking lobby;
    table->matchMaking = &lobby;
    // 60 differs from the active rate, which the focus test logs as 30, so the check below can
    // pass only if the start-up set the rate itself.
    ApplicationState::Current().SetTargetFrameRate(60);
    Frame();
    const ApplicationState& application = ApplicationState::Current();
    EXPECT_EQ(application.TargetFrameRate(), GameManager::ACTIVE_FRAME_RATE);
    EXPECT_EQ(application.VSyncCount(), 0);
    EXPECT_TRUE(application.RunInBackground());
    EXPECT_EQ(lobby.table, table);
    // ASSERT rather than EXPECT: the next line follows this pointer, so the test has to end here
    // when no manager was made.
    ASSERT_NE(table->OptimisticUpdates(), nullptr);
    EXPECT_TRUE(table->OptimisticUpdates()->IsEnabled);
    ExpectInOrder(
        {"[Anim] handAnchors must be assigned in Inspector with exactly 4 elements (Bottom, Right, Top, Left)",
         "[OptimisticUpdateManager] Initialized (IsEnabled=True)",
         "[GameManager] Initialized, waiting for StartGame() call from MainMenu"});
    // The anchor check ends at the first list that is wrong.
    EXPECT_EQ(CountContaining("playedAnchors"), 0);
    // The match controller finds this table through the scene.
    EXPECT_EQ(kelvo_game_logic::GameManagerLocator::FindFirst(), static_cast<kelvo_game_logic::IGameManager*>(table));
}

TEST_F(GameManagerTest, CardObjectsAreEnteredOnceByName) {
    auto& scene = host->MainScene();
    // The list must be filled before the first frame, which enters the objects by name. 1O, 3C and
    // a second 1O give two entries and one duplicate line.
    table->allCardPrefabs = {scene.CreateObject("1O"), scene.CreateObject("3C"), scene.CreateObject("1O")};
    Frame();
    EXPECT_EQ(table->CardDictionaryCount(), 2u);
    EXPECT_EQ(CountLines("Duplicate card name detected: 1O"), 1);
}

// The local session registers its match inside the factory, before the session is stored: that attachment
// is not authoritative, leaves out the two authoritative diagnostics and skips the turn timer; the first
// frame makes the local client authoritative.
TEST_F(GameManagerTest, ALocalGameAttachesBeforeItsSessionIsStoredAndTheFirstFrameMakesItAuthoritative) {
    FakeNavigation navigation;
    table->navigationController = &navigation;
    Frame();
    table->StartGame(GameMode::Local);

    // The order shows the nesting: registration and the timer attempt fall between the creation of
    // the session and the end of its initialization. The timer line therefore still says
    // session=False, and navigation hears of the game last, when the session is complete.
    ExpectInOrder({"[GameManager] StartGame called with mode: Local", "[GameSessionFactory] Created Local session",
                   "[GameManager] RegisterNetworkInstance called, binding=True, currentBinding=False, "
                   "sameBinding=False, isOnline=",
                   "[GameManager] InitializeTurnTimer called: session=False, isOnline=False, timerController=False, "
                   "indicators=False",
                   "[GameManager] Turn timer skipped: not online session",
                   "[LocalGameSession] Initialization complete.",
                   "[GameManager] Notifying NavigationController: OnGameStarted(Local)"});
    EXPECT_TRUE(GameLogExporter::IsInitialized());
    EXPECT_TRUE(GameLogExporter::IsLocalGame());
    EXPECT_TRUE(HasMarker("GameManager.StartGame(mode=Local)"));
    // The whole list is compared, so a second notification or an extra navigation call would fail
    // here as well.
    EXPECT_EQ(navigation.calls, (std::vector<std::string>{"OnGameStarted Local"}));

    EXPECT_TRUE(table->HasGameplayEventFeed());
    EXPECT_FALSE(table->IsAuthoritativeEventFeed());
    // 13 is the full set of 15 less the two diagnostics that need authority. The two bot
    // subscriptions are counted separately and do not depend on it.
    EXPECT_EQ(table->DiagnosticSubscriptionCount(), 13u);
    EXPECT_EQ(table->BotInformationSetSubscriptionCount(), 2u);
    // The first deal's events were queued by the start, before any frame.
    EXPECT_GT(table->QueuedCommandCount(), 0u);
    EXPECT_TRUE(table->UsingPresentationHands());

    // This frame does two things: it finds the session stored and so raises authority, and it
    // works off the queued deal, after which seat 1 holds its ten cards.
    Frame();
    EXPECT_TRUE(table->IsAuthoritativeEventFeed());
    EXPECT_EQ(CountLines("[Diag] Authority state changed. isAuthoritative=True"), 1);
    EXPECT_EQ(table->GameTableController()->HandController.GetHand(1).size(), 10u);
}

TEST_F(GameManagerTest, WithoutNavigationItWarnsAndTheAuthoritativeDiagnosticsComeWithAuthority) {
    Frame();
    table->StartGame(GameMode::Local);
    // The missing navigation is a warning, not an error: the game starts all the same, and the
    // steps below work on its match.
    EXPECT_EQ(CountLines("[GameManager] NavigationController reference is NULL! Navigation state won't update."), 1);
    Frame();
    // Registering the same match again only retries the timer; the feed stays as it is.
    auto* adapter = table->CurrentPresentationAdapter();
    // The session owns this match. The pointer is kept so that the old bus can be used after
    // another match is bound, and the session's match bound again at the end.
    NetworkKelvo* match = table->CurrentNetworkBinding();
    table->RegisterNetworkInstance(match);
    EXPECT_EQ(CountLines("[GameManager] RegisterNetworkInstance: same binding - still trying to init timer"), 1);
    EXPECT_EQ(table->CurrentPresentationAdapter(), adapter);
    // The log is not cleared in this test, so the count covers both attempts: one from StartGame
    // and one from registering the same match again.
    EXPECT_EQ(CountLines("[GameManager] Turn timer skipped: not online session"), 2);
    table->RegisterNetworkInstance(nullptr);
    EXPECT_EQ(CountLines("[GameManager] RegisterNetworkInstance called with null binding"), 1);

    // A new match gets a new adapter and view model, with nothing carried over; now authoritative, all 15
    // diagnostics.
    NetworkKelvo other(true, 1, table, nullptr);
    table->RegisterNetworkInstance(&other);
    // The old feed is gone: its bus reaches the table no more, the new one does.
    namespace E = kelvo_game_logic::Infrastructure::Events;
    // The queue is checked before anything is published, so a 0 here means that no command of the
    // first match was carried over. The next two publishes then tell the buses apart: the old one
    // leaves the count at 0, the new one makes it 1.
    EXPECT_EQ(table->QueuedCommandCount(), 0u);
    match->EventBus()->Publish(E::ActivePlayerChangedEvent(90, 1, 2, "Test"));
    EXPECT_EQ(table->QueuedCommandCount(), 0u);
    other.EventBus()->Publish(E::ActivePlayerChangedEvent(91, 1, 2, "Test"));
    EXPECT_EQ(table->QueuedCommandCount(), 1u);
    // The hands dealt in the first match belonged to the old view model. The new one has seen no
    // deal, so it has no hands at all.
    EXPECT_TRUE(table->GameTableController()->HandController.Hands().empty());
    EXPECT_EQ(table->DiagnosticSubscriptionCount(), 15u);
    EXPECT_EQ(table->BotInformationSetSubscriptionCount(), 2u);  // one feed of the bots, never two
    EXPECT_TRUE(log.Contains("[Adapter] Detached presentation adapter - refreshing controllers from snapshot"));
    table->RegisterNetworkInstance(match);  // back to the session's match before it goes
}

TEST_F(GameManagerTest, DetachingLogsByPhaseAndOnlyWhenSomethingWasAttached) {
    Frame();
    struct Case {
        std::optional<int> phase;
        bool refreshes;
    };
    // An empty phase counts as initialization just like phase 0, so the first two cases skip the
    // refresh. Phases 1 and 6 stand for a running game, where the controllers are refreshed from
    // the snapshot.
    for (const Case c : {Case{std::nullopt, false}, Case{0, false}, Case{1, true}, Case{6, true}}) {
        NetworkKelvo match(true, 1, table, nullptr);
        table->AttachPresentationAdapter(match.EventBus());
        // The phase is set after the attachment and the log cleared after that, so the checks see
        // the lines of the detach alone, chosen by the phase at that moment.
        GameData::GamePhase() = c.phase;
        log.Clear();
        table->DetachPresentationAdapter(false);
        // Exactly one of the two lines may appear. Each check compares presence with the flag of
        // the case, so it also fails when the wrong branch logs.
        EXPECT_EQ(log.Contains("[Adapter] Detached presentation adapter during initialization (Phase 0) - skipping "
                               "controller refresh"),
                  !c.refreshes);
        EXPECT_EQ(log.Contains("[Controller Refresh] Starting universal refresh (reason: AdapterDetached)"),
                  c.refreshes);
        // Whatever the phase, the feed and the table controller are gone. The phase decides about
        // the refresh, not about the detaching.
        EXPECT_FALSE(table->HasGameplayEventFeed());
        EXPECT_EQ(table->GameTableController(), nullptr);
        log.Clear();
        table->DetachPresentationAdapter(false);  // nothing attached any more
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(GameManagerTest, AttachingWithoutABusAsksForASnapshotRedraw) {
    Frame();
    NetworkKelvo match(true, 1, table, nullptr);
    table->AttachPresentationAdapter(match.EventBus());
    // The redraw line below prints the phase, so a known value is set before the log is cleared.
    GameData::GamePhase() = 2;
    log.Clear();
    // A null bus does not leave the old feed in place: the previous attachment is dropped first,
    // and without a feed the table has to draw from the snapshot.
    table->AttachPresentationAdapter(nullptr);
    EXPECT_TRUE(log.Contains("[GameManager] EventBus is null, cannot attach adapter"));
    EXPECT_FALSE(table->HasGameplayEventFeed());
    EXPECT_FALSE(table->IsAuthoritativeEventFeed());
    EXPECT_TRUE(
        log.Contains("[DrawGameData] Called from RequestSnapshotRefresh, reason: RequestSnapshotRefresh, "
                     "GamePhase: 2"));
    // With a feed attached a snapshot changes nothing.
    table->AttachPresentationAdapter(match.EventBus());
    log.Clear();
    // The same table without a feed redrew just above. With one attached the view model owns the
    // picture, so the update must not leave a single log line.
    table->HandleExternalGameDataUpdate(std::nullopt);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GameManagerTest, OnlineAuthorityFollowsTheMasterClient) {
    auto rooms = FakeRoomsClient::InRoomAs(2, false);
    // The local client is 2 and the room names 1 as master. The player's flag and the room's
    // master id are separate in the fake, so each change of master below sets both.
    rooms->Room()->masterClientId = 1;
    kelvo::platform::RoomsClientLocator::SetCurrent(rooms.get());
    FakeTableMatchMaking lobby;
    auto match = std::make_unique<NetworkKelvo>(false, 0, table, nullptr);
    lobby.match = match.get();
    table->matchMaking = &lobby;
    Frame();
    table->StartGame(GameMode::Online);
    // An online start asks the lobby to connect and does not register a match by itself, so the
    // test plays the lobby's part in the next step.
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"StartClient"}));
    // The lobby registers its controller; online without a timer controller the timer is missing.
    table->RegisterNetworkInstance(match.get());
    EXPECT_EQ(CountLines("[GameManager] TurnTimerController not assigned in Inspector"), 1);
    EXPECT_FALSE(table->IsAuthoritativeEventFeed());
    EXPECT_EQ(table->DiagnosticSubscriptionCount(), 13u);
    Frame();
    // Authority is logged on a change. The table began without it and this client is not the
    // master, so a frame adds no line.
    EXPECT_EQ(CountContaining("[Diag] Authority state changed"), 0);

    rooms->localPlayer->IsMasterClient = true;
    rooms->Room()->masterClientId = 2;
    Frame();
    EXPECT_TRUE(table->IsAuthoritativeEventFeed());
    EXPECT_EQ(CountLines("[Diag] Authority state changed. isAuthoritative=True"), 1);

    // Losing it without a feed rebuilds from the match state (a detach clears the flag, so gain it first).
    table->DetachPresentationAdapter(true);
    table->UpdateAuthorityState();
    // Two in total: one from the frame that saw the new master, and one from this direct call
    // after the detach had cleared the flag.
    EXPECT_EQ(CountLines("[Diag] Authority state changed. isAuthoritative=True"), 2);
    rooms->localPlayer->IsMasterClient = false;
    rooms->Room()->masterClientId = 1;
    table->UpdateAuthorityState();
    // The second call finds authority unchanged. The three counts of 1 below show that neither the
    // log line nor the refresh is repeated.
    table->UpdateAuthorityState();
    EXPECT_EQ(CountLines("[Diag] Authority state changed. isAuthoritative=False"), 1);
    EXPECT_EQ(CountLines("[Authority] Lost event feed - refreshing controllers from snapshot"), 1);
    EXPECT_EQ(CountLines("[Controller Refresh] Starting universal refresh (reason: AuthorityLost)"), 1);

    table->CleanupCurrentSession();
    // Neither in a room nor connected: the session only logs.
    EXPECT_EQ(std::count(lobby.calls.begin(), lobby.calls.end(), "StartClient"), 1);
    // One StartClient and otherwise nothing but ServiceClient: with the sum equal to the size of
    // the list, the clean-up cannot have asked the lobby to leave a room or to disconnect.
    EXPECT_EQ(std::count(lobby.calls.begin(), lobby.calls.end(), "ServiceClient"),
              static_cast<long>(lobby.calls.size() - 1));
    match.reset();
}

TEST_F(GameManagerTest, TheFrameLoopDoesNothingWithoutASessionAndRedrawsOnARotation) {
    Frame();
    // The size changes while there is no session. That frame neither redraws nor takes the new
    // size over, which is why the line logged after the start still names 1080x1920 as the old
    // size.
    ApplicationState::Current().SetScreenSize(1920, 1080);
    Frame();
    EXPECT_EQ(CountContaining("Screen rotation detected"), 0);
    table->StartGame(GameMode::Local);
    Frame();
    EXPECT_EQ(CountLines("[GameManager] Screen rotation detected: 1080x1920 -> 1920x1080"), 1);
    EXPECT_EQ(CountLines("[DrawGameData] Called from Update, reason: ScreenRotation, GamePhase: 2"), 1);
    Frame();
    // The count stays at 1 because the frame that redrew also stored the new size, so the next
    // frame sees no difference.
    EXPECT_EQ(CountContaining("Screen rotation detected"), 1);
}

TEST_F(GameManagerTest, AnUnconfirmedPredictionIsRejectedByTheFrameSweepAfterFiveSeconds) {
    Frame();
    table->StartGame(GameMode::Local);
    table->OptimisticUpdates()->TryApplyOptimisticCardPlay(1, "12B");
    // Two measures of time are at work: the age of a prediction follows the virtual clock, while
    // the sweeps are paced by frames. 4.5 s is short of the limit; the further second below makes
    // 5.5 s and passes it.
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(4.5));
    for (int i = 0; i < 45; ++i) Frame();  // 1.5 s of game time: a sweep ran, too early
    EXPECT_EQ(table->OptimisticUpdates()->PendingCount(), 1);
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(1));
    for (int i = 0; i < 45; ++i) Frame();
    EXPECT_EQ(table->OptimisticUpdates()->PendingCount(), 0);
    // One expired prediction causes one reconciliation and one redraw. It leaves the pending list
    // when it is rejected, so later frames of the same loop do not find it again.
    EXPECT_EQ(CountLines("[GameManager] Optimistic reconciliation required - refreshing UI from authoritative state"),
              1);
    EXPECT_EQ(CountContaining("[DrawGameData] Called from OnOptimisticReconciliationRequired, reason: "
                              "OptimisticReconciliation"),
              1);
}

TEST_F(GameManagerTest, CleanupRunsInOrderAndResetsTheSeatsToo) {
    Frame();
    table->StartGame(GameMode::Local);
    Frame();
    // One open prediction gives the clean-up something to clear; the expected log line names
    // exactly this 1.
    table->OptimisticUpdates()->TryApplyOptimisticEngagement(1, "Pass");
    // Without seats assigned beforehand, the check for empty assignments after the clean-up would
    // pass for no reason.
    ASSERT_FALSE(GameData::PlayerAssignments().empty());
    log.Clear();
    table->CleanupCurrentSession();
    // The detach has to come before GameData is reset. It picks its line by the phase, and after
    // the reset the phase is 0, which would give the line for a detach during initialization and
    // skip the refresh.
    ExpectInOrder({"[GameManager] Cleaning up current session...",
                   "[Adapter] Detached presentation adapter - refreshing controllers from snapshot",
                   "[Optimistic] Cleared 1 pending predictions", "[LocalGameSession] Cleaning up...",
                   "[GameManager] Session cleaned up and nulled.", "[GameManager] GameData reset.",
                   "[GameManager] Card views cleared", "[GameManager] Session cleanup complete."});
    EXPECT_EQ(table->CurrentSession(), nullptr);
    EXPECT_EQ(table->CurrentNetworkBinding(), nullptr);
    EXPECT_EQ(table->DiagnosticSubscriptionCount(), 0u);
    EXPECT_EQ(table->BotInformationSetSubscriptionCount(), 0u);
    EXPECT_TRUE(GameData::PlayerAssignments().empty());
    // Zero and not empty: OnlineAdvanceRules shows that an online master without a phase starts a
    // new game, while phase 0 lets it rest.
    EXPECT_EQ(GameData::GamePhase(), 0);
    EXPECT_FALSE(table->IsFireSelectionLocked());
}

TEST_F(GameManagerTest, FocusSetsTheFrameRateAndQuitCleansUpAfterTheMarker) {
    Frame();
    // Focus takes effect at once, without a frame in between: 10 in the background and 30 when it
    // returns.
    host->SetFocus(false);
    EXPECT_EQ(ApplicationState::Current().TargetFrameRate(), GameManager::BACKGROUND_FRAME_RATE);
    EXPECT_EQ(CountLines("[GameManager] Focus changed: False, targetFrameRate=10"), 1);
    host->SetFocus(true);
    EXPECT_EQ(CountLines("[GameManager] Focus changed: True, targetFrameRate=30"), 1);

    table->StartGame(GameMode::Local);
    host->Shutdown();
    // The buffer can still be read after the exporter is shut down, so the marker is found
    // although the next check says that the exporter is no longer initialized.
    EXPECT_TRUE(HasMarker("GameManager.OnApplicationQuit"));
    EXPECT_FALSE(GameLogExporter::IsInitialized());
    EXPECT_EQ(table->CurrentSession(), nullptr);
}

class RecordingIndicators : public kelvo_game_logic::IPlayerIndicatorsController {
public:
    // Counts the requests to hide the selector, so a test can tell a repeated hide from a single
    // one.
    void HideColorSelector() override { ++hidden; }
    int hidden = 0;
};

TEST_F(GameManagerTest, TheTrumpSelectorAndTheScreensWithTheirSceneReferencesMissingOrPresent) {
    Frame();
    table->ShowFireSelector({'O', 'C'}, [](char) {});
    EXPECT_EQ(CountLines("[GameManager] Cannot show fire selector because PlayerIndicatorsController is null."), 1);
    RecordingIndicators indicators;
    table->playerIndicators = &indicators;
    // Completing a selection sets the lock and hides the selector, which makes the first count of
    // 1.
    table->CompleteFireSelection('C');
    EXPECT_TRUE(table->IsFireSelectionLocked());
    EXPECT_EQ(indicators.hidden, 1);
    // While the lock holds, a new request is turned into another hide, so the count rises to 2 and
    // the selector does not open.
    table->ShowFireSelector({'O'}, [](char) {});
    EXPECT_EQ(indicators.hidden, 2);
    EXPECT_EQ(CountLines("[GameManager] Fire selector request ignored because fire color is already locked."), 1);
    table->ResetIndicatorsForNewPart();
    EXPECT_FALSE(table->IsFireSelectionLocked());
    // The recorder is local to this test while the table belongs to the fixture, so the pointer is
    // taken back before the recorder goes.
    table->playerIndicators = nullptr;

    auto& scene = host->MainScene();
    table->GameCanvas = scene.CreateObject("GameCanvas");
    table->MatchMakingCanvas = scene.CreateObject("MatchMakingCanvas");
    // The game canvas starts inactive, so that finding it active after SetGameCanvas proves a
    // change. The match-making canvas goes the other way.
    table->GameCanvas->SetActive(false);
    table->SetGameCanvas();
    EXPECT_TRUE(table->GameCanvas->ActiveSelf());
    EXPECT_FALSE(table->MatchMakingCanvas->ActiveSelf());
    table->CleanupAndHideGameUI(true);
    EXPECT_FALSE(table->GameCanvas->ActiveSelf());
}

// The local seat 2 is on team 2: a round won by team 1 is lost, own score first. Without the result text
// the match end is acknowledged at once, and a local game goes back to the menu.
TEST_F(GameManagerTest, TheResultsOfARoundAndOfTheMatch) {
    namespace E = kelvo_game_logic::Infrastructure::Events;
    FakeNavigation navigation;
    table->navigationController = &navigation;
    auto* result = host->MainScene().CreateObject("EndGameMessage")->AddComponent<kelvo::platform::ui::Text>();
    table->EndGameMessage = result;
    Frame();
    table->StartGame(GameMode::Local);
    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(2);
    auto bus = table->CurrentSession()->EventBus();
    // The scores are in team order, 92 for team 1 and 78 for team 2. Seat 2 belongs to team 2, so
    // its 78 comes first and the text reads 78-92. The publish takes effect at once, with no frame
    // needed.
    bus->Publish(E::RoundEndedEvent(1, 1, std::vector<int32_t>{92, 78}, 1, std::nullopt));
    EXPECT_EQ(result->GetText(), "You lost the round\n78-92");
    EXPECT_TRUE(log.Contains("[GameManager] RoundEndedEvent received: WinnerTeam=1"));

    table->EndGameMessage = nullptr;
    // Clearing must cope with the missing text too. The count of 1 below shows that this call and
    // the match end together report the missing reference once.
    table->ClearEndGameMessage();
    bus->Publish(E::MatchEndedEvent(2, 1, 610, 430, 1));
    EXPECT_TRUE(log.Contains("[GameManager] MatchEndedEvent received: Team1=610, Team2=430, Winner=1"));
    EXPECT_EQ(CountLines("[GameManager] EndGameMessage UI reference not set!"), 1);
    EXPECT_EQ(CountLines("[GameManager] Match end popup complete"), 1);
    EXPECT_EQ(CountLines("HandleMatchEndComplete() - Resetting for new game"), 1);
    // The chain from the event through the finished popup to the reset runs inside the publish,
    // and the return to the menu is the last navigation call.
    EXPECT_EQ(navigation.calls.back(), "EndLocalGameAndReturnToMenu");
}

TEST_F(GameManagerTest, ControlsWithoutASessionAndDisablingDetachesTheFeed) {
    Frame();
    table->OnBotToggleChanged();
    table->OnCopyGameDataButtonClicked();
    // Each control answers a missing session with its own log line and otherwise does nothing, so
    // a button pressed too early does no harm.
    EXPECT_EQ(CountLines("Cannot change bot status: currentSession is null"), 1);
    EXPECT_EQ(CountLines("Unable to copy: no game data available."), 1);

    table->StartGame(GameMode::Local);
    Frame();
    table->OnCopyGameDataButtonClicked();
    EXPECT_EQ(CountLines("Game data copied to clipboard."), 1);
    table->OnBotToggleChanged();
    EXPECT_EQ(CountLines("Changing bot status (mode: Local)"), 1);
    table->OnHideOpponentsToggleChanged();  // with a feed the hands come from the view model: no redraw
    EXPECT_EQ(CountContaining("reason: Toggle hide opponents"), 0);

    // Deactivating the object is a separate way to lose the feed, without the session clean-up.
    // The game is past phase 0, so the detach line is the one with a refresh.
    table->GetGameObject()->SetActive(false);
    EXPECT_FALSE(table->HasGameplayEventFeed());
    EXPECT_EQ(table->GameTableController(), nullptr);
    EXPECT_EQ(CountLines("[Adapter] Detached presentation adapter - refreshing controllers from snapshot"), 1);
}

}  // namespace
}  // namespace kelvo_ui::testing

namespace kelvo_ui::testing {
namespace {

// One lobby object serves the table and the match controller; the process reset puts both back, and the
// diagnostic switches with them.
TEST(TableProcessStateTest, TheLobbyIsInstalledOnceForBothAndResetWithTheProcess) {
    FakeTableMatchMaking lobby;
    TableMatchMakingLocator::SetInstance(&lobby);
    EXPECT_EQ(TableMatchMakingLocator::Instance(), &lobby);
    // The lobby is compared after a cast to the interface, since the match side holds it under
    // that type. Setting it through the table's locator is enough for both.
    EXPECT_EQ(kelvo_game_logic::MatchMakingLocator::Instance(), static_cast<kelvo_game_logic::IMatchMaking*>(&lobby));
    // With an argument this sets the switch, without one it reads it. It is turned on so that the
    // reset has something to undo.
    DebugLogFilters::AnimationLogsEnabled(true);
    kelvo::platform::ProcessState::ResetAll();
    EXPECT_EQ(TableMatchMakingLocator::Instance(), nullptr);
    EXPECT_EQ(kelvo_game_logic::MatchMakingLocator::Instance(), nullptr);
    EXPECT_FALSE(DebugLogFilters::AnimationLogsEnabled());
    const auto names = kelvo::platform::ProcessState::RegisteredNames();
    // The reset reaches what is registered by name. The lobby's entry must be the last in the
    // list, while the place of the diagnostic switches is left open.
    EXPECT_EQ(names.back(), "TableMatchMakingLocator");
    EXPECT_NE(std::find(names.begin(), names.end(), "DebugLogFilters"), names.end());
}

}  // namespace
}  // namespace kelvo_ui::testing
