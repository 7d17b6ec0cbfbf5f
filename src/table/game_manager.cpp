// The table controller's start-up, game start, frame loop, event feed, authority and clean-up.
#include "table/game_manager.h"

#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "match/game_manager_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/application_state.h"
#include "platform/host/frame_clock.h"
#include "platform/host/host_object_component.h"
#include "platform/host/scene.h"
#include "platform/resources/resources.h"
#include "platform/ui/image.h"
#include "table/pieces/debug_log_filters.h"
#include "table/game_session_factory.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::host::ApplicationState;
using kelvo::platform::host::GameObject;
using kelvo::platform::host::Scene;
using kelvo_game_logic::GameData;
using kelvo_infrastructure::Logging::GameLogExporter;
namespace Events = kelvo_game_logic::Infrastructure::Events;

GameManager::GameManager() = default;

GameManager::~GameManager() = default;

// --- Start-up ----------------------------------------------------------------------------------------------

void GameManager::Awake() {
    // The match controller finds the table of the scene being run (each scene carries its own).
    kelvo_game_logic::GameManagerLocator::SetSceneLookup([]() -> kelvo_game_logic::IGameManager* {
        // The lookup captures nothing and asks for the active scene on each call, so it holds no
        // pointer to a table that could go stale. With no active scene the match gets null.
        Scene* scene = Scene::Active();
        return scene ? scene->FindFirstObjectByType<GameManager>() : nullptr;
    });
}

void GameManager::Start() {
    ApplicationState& application = ApplicationState::Current();
    application.SetRunInBackground(true);
    application.SetTargetFrameRate(ACTIVE_FRAME_RATE);
    application.SetVSyncCount(0);

    InitializeCardDictionary();
    FillPlayerAreas();
    ValidateAnchors();

    // Update compares against this size only while a session exists. A size change made in the
    // menu is therefore noticed, and answered with a redraw, on the first frame of the next
    // session.
    lastScreenWidth = application.ScreenWidth();
    lastScreenHeight = application.ScreenHeight();
    cardBackSprite = kelvo::platform::Resources::LoadSprite("Sprites/CardsBack");

    if (hideOpponentsToggle)
        hideOpponentsToggle->onValueChanged.AddListener([this](bool) { OnHideOpponentsToggleChanged(); });
    if (botToggle) botToggle->onValueChanged.AddListener([this](bool) { OnBotToggleChanged(); });
    if (singButton) singButton->onClick.AddListener([this] { OnSingButtonClicked(); });
    if (confirmEngagementButton) confirmEngagementButton->onClick.AddListener([this] { ConfirmEngagementButton(); });
    if (copyGameDataButton) {
        // Only this button is emptied first, so a click on it runs just the handler added below.
        // The other controls keep the listeners they already had.
        copyGameDataButton->onClick.RemoveAllListeners();
        copyGameDataButton->onClick.AddListener([this] { OnCopyGameDataButtonClicked(); });
    }

    if (matchMaking) matchMaking->SetGameManager(this);

    // AttachPresentationAdapter hands the adapter a raw pointer to this object, so the manager has
    // to outlive each adapter. The returned handler id is kept because OnDestroy needs it to
    // unsubscribe.
    optimisticUpdateManager = std::make_unique<GameTable::OptimisticUpdateManager>();
    reconciliationHandler =
        optimisticUpdateManager->OnReconciliationRequired.Add([this] { OnOptimisticReconciliationRequired(); });

    StartRoutine(ProbationCountdown());
    Log::Info("[GameManager] Initialized, waiting for StartGame() call from MainMenu");
}

void GameManager::InitializeCardDictionary() {
    for (const auto& prefab : allCardPrefabs) {
        GameObject* card = prefab.Get();
        if (!card) continue;
        const std::string& name = card->Name();
        // The first prefab with a name wins. A later one is skipped whole, so it changes neither
        // the dictionary entry nor the stored picture.
        if (cardDictionary.count(name) > 0) {
            Log::Warning("Duplicate card name detected: " + name);
            continue;
        }
        cardDictionary[name] = card;
        auto* image = card->GetComponent<kelvo::platform::ui::Image>();
        if (auto sprite = kelvo::platform::Resources::LoadSprite("Sprites/" + name)) {
            originalCardSprites[name] = sprite;
            if (image) image->SetSprite(sprite);
        } else {
            // The loaded resource picture has priority, and the prefab's own picture is the
            // fallback. If neither exists the card stays in cardDictionary but has no entry in
            // originalCardSprites, so a reader of that map must allow for a missing name.
            if (originalCardSprites.count(name) == 0 && image && image->GetSprite()) {
                originalCardSprites[name] = image->GetSprite();
            }
            Log::Warning("[GameManager] No picture \"Sprites/" + name + "\" for card " + name +
                         " - using the card's own picture");
        }
    }
}

void GameManager::FillPlayerAreas() {
    // Filling only an empty list makes repeated calls harmless. HideAllCardViews relies on that,
    // as it calls this again in case Start has not run yet.
    if (playerAreas.empty()) playerAreas = {playerBottomArea, playerRightArea, playerTopArea, playerLeftArea};
}

// The findings are only logged and Start goes on regardless, so code that uses the anchors still
// has to cope with short lists and null entries.
void GameManager::ValidateAnchors() {
    const std::pair<const char*, const std::vector<kelvo::platform::host::Ref<kelvo::platform::host::RectTransform>>*>
        lists[] = {{"handAnchors", &handAnchors}, {"playedAnchors", &playedAnchors}};
    for (const auto& [name, anchors] : lists) {
        if (anchors->size() != 4) {
            Log::Error(
                Format("[Anim] {0} must be assigned in Inspector with exactly 4 elements (Bottom, Right, Top, "
                       "Left)",
                       name));
            return;
        }
        for (size_t i = 0; i < anchors->size(); ++i) {
            if (!(*anchors)[i]) {
                Log::Error(
                    Format("[Anim] {0}[{1}] is null! Must be assigned in Inspector.", name, static_cast<int64_t>(i)));
            }
        }
    }
}

kelvo::platform::host::Routine GameManager::ProbationCountdown() {
    // The loop has no exit of its own; the wait hands control back to the host between passes. The
    // bars are looked up anew each time, so a pass without them does nothing and the next one
    // tries again.
    while (true) {
        if (auto* bars = indicators.Get()) bars->UpdateProbationCountdowns();
        co_await kelvo::platform::host::WaitForSeconds{1.0};
    }
}

kelvo::platform::host::IHostObject& GameManager::HostObject() {
    // The component is added on the first call and found again on later ones, so callers share one
    // host object.
    auto* host = GetComponent<kelvo::platform::host::HostObjectComponent>();
    if (!host) host = GetGameObject()->AddComponent<kelvo::platform::host::HostObjectComponent>();
    return *host;
}

// --- Game start ----------------------------------------------------------------------------------------------

void GameManager::StartGame(GameMode mode) {
    Log::Info(Format("[GameManager] StartGame called with mode: {0}", ToString(mode)));
    GameLogExporter::Initialize(mode == GameMode::Local);
    GameLogExporter::WriteMarker(Format("GameManager.StartGame(mode={0})", ToString(mode)));
    // Stored only once made: a local session registers its match inside CreateSession, while the previous
    // session (none after a clean-up) is still current, so that first attachment is not authoritative.
    std::unique_ptr<IGameSession> session = GameSessionFactory::CreateSession(mode, *this);
    currentSession = std::move(session);
    // The session is started through the member, after it was stored, so anything StartGame calls
    // back on the table already sees the new session and the authority that follows from it.
    currentSession->StartGame();
    if (navigationController) {
        Log::Info(Format("[GameManager] Notifying NavigationController: OnGameStarted({0})", ToString(mode)));
        navigationController->OnGameStarted(mode);
    } else {
        Log::Warning("[GameManager] NavigationController reference is NULL! Navigation state won't update.");
    }
    // An online start leaves both canvases as they are at this point; only an offline game
    // switches straight from the lobby to the table.
    if (!currentSession->IsOnline()) SetGameCanvas();
}

// --- Frame loop ----------------------------------------------------------------------------------------------

void GameManager::Update() {
    // Without a session the whole loop rests, including the command queue and the prediction
    // sweep. Commands queued meanwhile wait for a session or are dropped by the next detach.
    if (!currentSession) return;
    ApplicationState& application = ApplicationState::Current();
    if (application.ScreenWidth() != lastScreenWidth || application.ScreenHeight() != lastScreenHeight) {
        Log::Info(Format("[GameManager] Screen rotation detected: {0}x{1} -> {2}x{3}", lastScreenWidth,
                         lastScreenHeight, application.ScreenWidth(), application.ScreenHeight()));
        DrawGameData("Update", "ScreenRotation");
        lastScreenWidth = application.ScreenWidth();
        lastScreenHeight = application.ScreenHeight();
    }
    currentSession->ServiceClient();
    // A quit or a clean-up from inside the match step may drop the session.
    if (currentSession) currentSession->AdvanceGamePhase();
    // This follows the session's step so that a change of master, or a session dropped during the
    // step, counts in the same frame, before the queued commands are applied.
    UpdateAuthorityState();
    ProcessPresentationQueue();
    const double now = kelvo::platform::host::FrameClock::Current().Time();
    // The comparison is strict: after a sweep at 10.0 a frame at exactly 11.0 does nothing and one
    // at 11.03 sweeps again. A prediction can thus outlive its five seconds by about one more
    // second.
    if (optimisticUpdateManager && optimisticUpdateManager->IsEnabled &&
        now - lastOptimisticTimeoutCheck > OptimisticTimeoutCheckInterval) {
        lastOptimisticTimeoutCheck = now;
        optimisticUpdateManager->CleanupTimedOutPredictions(OptimisticPredictionTimeout);
    }
}

bool GameManager::ComputeAuthority() const {
    if (!currentSession) return false;
    return currentSession->IsOnline() ? currentSession->IsMasterPlayer() : true;
}

void GameManager::UpdateAuthorityState() {
    const bool authoritative = ComputeAuthority();
    // Only a change gets past this line, so the log line and the refresh below happen once per
    // switch and not every frame.
    if (authoritative == isAuthoritativeEventFeed) return;
    isAuthoritativeEventFeed = authoritative;
    Log::Info(Format("[Diag] Authority state changed. isAuthoritative={0}", authoritative));
    // Gaining authority cancels a waiting snapshot refresh. Losing it calls for a redraw only when
    // no feed is attached, because an attached feed goes on delivering commands to the view model.
    if (authoritative) {
        snapshotRefreshPending = false;
    } else if (!hasGameplayEventFeed) {
        Log::Info("[Authority] Lost event feed - refreshing controllers from snapshot");
        RefreshAllControllersFromSnapshot("AuthorityLost");
    }
}

// --- Event feed --------------------------------------------------------------------------------------------

void GameManager::RegisterNetworkInstance(kelvo_game_logic::NetworkKelvo* binding) {
    // An empty optional lets the log tell "no session yet" from "offline session".
    const std::optional<bool> isOnline =
        currentSession ? std::optional<bool>(currentSession->IsOnline()) : std::optional<bool>();
    Log::Info(Format(
        "[GameManager] RegisterNetworkInstance called, binding={0}, currentBinding={1}, sameBinding={2}, isOnline={3}",
        binding != nullptr, currentNetworkBinding != nullptr, binding == currentNetworkBinding, isOnline));
    if (!binding) {
        Log::Warning("[GameManager] RegisterNetworkInstance called with null binding");
        return;
    }
    // A repeated registration keeps the adapter and the subscriptions and only sets up the timer
    // again. Attaching anew would go through the detach and throw away queued commands.
    if (binding == currentNetworkBinding) {
        Log::Info("[GameManager] RegisterNetworkInstance: same binding - still trying to init timer");
    } else {
        // A match can register before Start has filled the dictionary, so it is built here on
        // demand.
        if (cardDictionary.empty()) {
            Log::Warning("[RegisterNetworkInstance] cardDictionary empty - rebuilding before attaching adapter");
            InitializeCardDictionary();
            Log::Info(Format("[RegisterNetworkInstance] cardDictionary rebuilt with {0} cards",
                             static_cast<int64_t>(cardDictionary.size())));
        }
        currentNetworkBinding = binding;
        AttachPresentationAdapter(binding->EventBus());
        // After the attachment, so the diagnostics see the authority it decided.
        SubscribeToDiagnostics(binding->EventBus());
        SubscribeToBotInformationSetUpdates(binding->EventBus());
    }
    InitializeTurnTimer(binding->EventBus());
}

void GameManager::OnNetworkInstanceDisposed(kelvo_game_logic::NetworkKelvo* binding) {
    // A notice from a match controller that has already been replaced is ignored; otherwise its
    // late end would tear down the feed of its successor.
    if (!binding || binding != currentNetworkBinding) return;
    DisposeDiagnostics();
    DisposeBotInformationSetSubscriptions();
    DetachPresentationAdapter(true);
    currentNetworkBinding = nullptr;
}

void GameManager::AttachPresentationAdapter(const std::shared_ptr<Events::IGameEventBus>& bus) {
    // Detaching first guarantees at most one adapter and an empty queue. It also clears both feed
    // flags, which is why they are set again below.
    DetachPresentationAdapter(false);
    if (!bus) {
        Log::Warning("[GameManager] EventBus is null, cannot attach adapter");
        hasGameplayEventFeed = false;
        isAuthoritativeEventFeed = false;
        RequestSnapshotRefresh(std::nullopt);
        return;
    }
    // Authority is stored directly, so the next UpdateAuthorityState sees no change and does not
    // treat the attachment as a switch.
    isAuthoritativeEventFeed = ComputeAuthority();
    hasGameplayEventFeed = true;
    presentationAdapter = std::make_unique<GameTable::PresentationAdapter>(bus, std::nullopt);
    presentationAdapter->Initialize();
    presentationAdapter->SetOptimisticUpdateManager(optimisticUpdateManager.get());
    // The queue handler is added last, so only commands raised after the adapter's set-up reach
    // commandBuffer.
    presentationHandler = presentationAdapter->CommandGenerated.Add(
        [this](const GameTable::Commands::CommandPtr& command) { OnPresentationCommand(command); });
    gameTableController = std::make_unique<GameTable::GameTableController>();
    // The pending request is used up in both branches, but only an authoritative table redraws for
    // it.
    if (isAuthoritativeEventFeed && snapshotRefreshPending) {
        snapshotRefreshPending = false;
        DrawGameData("AttachPresentationAdapter", "AttachPresentationAdapter.authoritativeCatchUp");
    } else {
        snapshotRefreshPending = false;
    }
}

void GameManager::DetachPresentationAdapter(bool skipRefresh) {
    // This must be read before the teardown, which clears all it looks at. It makes a second
    // detach quiet: when OnDestroy follows OnDisable, nothing is attached any more and no refresh
    // runs.
    const bool wasAttached =
        presentationAdapter || gameTableController || hasGameplayEventFeed || !commandBuffer.empty();
    commandBuffer.clear();
    if (presentationAdapter) {
        // The handler captures this table, so it is removed before Dispose; a command raised
        // during disposal can then no longer enter the queue that was just emptied.
        presentationAdapter->CommandGenerated.Remove(presentationHandler);
        presentationHandler = 0;
        presentationAdapter->Dispose();
        presentationAdapter.reset();
    }
    hasGameplayEventFeed = false;
    isAuthoritativeEventFeed = false;
    gameTableController.reset();
    if (!wasAttached || skipRefresh) return;
    const auto& phase = GameData::GamePhase();
    // With no phase, or phase 0, the match state is not ready to be drawn, so the refresh is left
    // out.
    if (!phase.has_value() || *phase == 0) {
        Log::Info(
            "[Adapter] Detached presentation adapter during initialization (Phase 0) - skipping controller refresh");
        return;
    }
    Log::Info("[Adapter] Detached presentation adapter - refreshing controllers from snapshot");
    RefreshAllControllersFromSnapshot("AdapterDetached");
}

// --- Clean-up ----------------------------------------------------------------------------------------------

void GameManager::CleanupCurrentSession() {
    Log::Info("[GameManager] Cleaning up current session...");
    DisposeDiagnostics();
    DisposeBotInformationSetSubscriptions();
    if (auto* timer = turnTimerController.Get()) timer->Dispose();
    // The detach may redraw from GameData, so it comes before the reset, while the match state
    // still exists. ClearTableView runs last and wipes whatever that redraw put on the table.
    DetachPresentationAdapter(false);
    if (optimisticUpdateManager) optimisticUpdateManager->Clear();
    if (currentSession) {
        // The member stays set during Cleanup so that callbacks can still reach the session.
        // Should one report the binding as disposed, it still matches, and the repeated detach
        // finds nothing left to do.
        currentSession->Cleanup();
        currentSession.reset();
        Log::Info("[GameManager] Session cleaned up and nulled.");
    }
    currentNetworkBinding = nullptr;
    GameData::Reset(true);
    Log::Info("[GameManager] GameData reset.");
    ClearTableView();
    Log::Info("[GameManager] Session cleanup complete.");
}

void GameManager::HideAllCardViews() {
    FillPlayerAreas();
    for (const auto& area : playerAreas) {
        if (!area) continue;
        for (GameObject* child : area->Children()) {
            // The child named "HandAnchor" marks a position and is no card, so it stays active.
            // The others are switched off, not destroyed, and can be shown again.
            if (child->Name() != "HandAnchor") child->SetActive(false);
        }
    }
    Log::Info("[GameManager] Card views cleared");
}

void GameManager::ClearTableView() {
    HideAllCardViews();
    ClearGameMessages();
    ClearEndGameMessage();
    if (auto* bars = indicators.Get()) {
        bars->ResetForNewPart();
        bars->ResetAllTimerProgress();
    }
    // A suit choice or sing selection left half done would otherwise carry over into the next
    // game.
    fireSelectionLocked = false;
    EndSingSelection();
}

// Besides the session, this leaves the binding, GameData and the diagnostic and bot subscriptions
// in place; CleanupCurrentSession is the path that ends those too.
void GameManager::ClearGameUI() {
    DebugLogFilters::LogUiCleanup("[GameManager] Clearing game UI (online quit cleanup)");
    if (auto* timer = turnTimerController.Get()) timer->Dispose();
    ClearTableView();
    DetachPresentationAdapter(false);
    if (optimisticUpdateManager) optimisticUpdateManager->Clear();
    DebugLogFilters::LogUiCleanup("[GameManager] Game UI cleared");
}

void GameManager::CleanupAndHideGameUI(bool isOnlineSession) {
    if (isOnlineSession) {
        ClearGameUI();
    } else {
        CleanupCurrentSession();
    }
    HideGameCanvas();
}

void GameManager::SetGameCanvas() {
    if (currentSession) currentSession->Log("SetGameCanvas()...");
    HideMatchMakingCanvas();
    ShowGameCanvas();
}

void GameManager::HideGameCanvas() {
    if (GameCanvas) GameCanvas->SetActive(false);
}

void GameManager::HideMatchMakingCanvas() {
    if (MatchMakingCanvas) MatchMakingCanvas->SetActive(false);
}

void GameManager::ShowGameCanvas() {
    if (GameCanvas) GameCanvas->SetActive(true);
}

void GameManager::ShowMatchMakingCanvas() {
    if (MatchMakingCanvas) MatchMakingCanvas->SetActive(true);
}

// --- Host callbacks ------------------------------------------------------------------------------------------

void GameManager::OnApplicationFocus(bool focused) {
    // Start lets the app run in the background, so the loop goes on without focus, at a target of
    // 10 frames a second instead of 30, and the session is still serviced.
    const int rate = focused ? ACTIVE_FRAME_RATE : BACKGROUND_FRAME_RATE;
    ApplicationState::Current().SetTargetFrameRate(rate);
    Log::Info(Format("[GameManager] Focus changed: {0}, targetFrameRate={1}", focused, rate));
}

void GameManager::OnApplicationQuit() {
    // The marker has to be written before the exporter is shut down.
    GameLogExporter::WriteMarker("GameManager.OnApplicationQuit");
    GameLogExporter::Shutdown();
    CleanupCurrentSession();
}

void GameManager::OnDisable() { DetachPresentationAdapter(false); }

void GameManager::OnDestroy() {
    DetachPresentationAdapter(false);
    // The listener captures this table, so it is taken off before the table goes away. The manager
    // is missing if Start never ran.
    if (optimisticUpdateManager) optimisticUpdateManager->OnReconciliationRequired.Remove(reconciliationHandler);
    reconciliationHandler = 0;
}

}  // namespace kelvo_ui
