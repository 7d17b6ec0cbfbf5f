// The table screen's controller: one component of the host's scene that lives as long as the app. It owns
// the current game session and drives it every frame, keeps the table's event feed (a presentation adapter
// and a view model) attached to the match controller's event bus, decides whether this client runs the
// match, hands each frame's queued table commands to the view model, sweeps the predictions for time-outs,
// and cleans up after a game. It is the match controller's table (IGameManager) and installs the scene
// lookup through which the match finds it. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot_front/bot_information_set_subscriptions.h"
#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "match/i_game_manager.h"
#include "platform/core/disposable.h"
#include "platform/core/time.h"
#include "platform/host/component.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "platform/resources/sprite.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"
#include "table/game_mode.h"
#include "table/game_table_command.h"
#include "table/game_table_controller.h"
#include "table/i_game_session.h"
#include "table/i_table_match_making.h"
#include "table/i_table_navigation.h"
#include "table/optimistic_update_manager.h"
#include "table/presentation_adapter.h"

namespace kelvo_game_logic {
class NetworkKelvo;
}

namespace kelvo_ui {

class GameManager : public kelvo::platform::host::Component, public kelvo_game_logic::IGameManager {
public:
    static constexpr int ACTIVE_FRAME_RATE = 30;
    static constexpr int BACKGROUND_FRAME_RATE = 10;
    static constexpr size_t CommandBufferLimit = 128;
    static constexpr double OptimisticTimeoutCheckInterval = 1.0;  // seconds of game time
    static constexpr kelvo::platform::TimeSpan OptimisticPredictionTimeout = kelvo::platform::TimeSpan::FromSeconds(5);
    static constexpr int PlayedCardSortingBase = 100;

    GameManager();
    ~GameManager() override;

    // --- Scene references (set by the scene; each may be missing) --------------------------------------

    std::vector<kelvo::platform::host::Ref<kelvo::platform::host::GameObject>> allCardPrefabs;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> fullCardDeck;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> playerBottomArea, playerRightArea, playerTopArea,
        playerLeftArea;
    std::vector<kelvo::platform::host::Ref<kelvo::platform::host::RectTransform>> handAnchors, playedAnchors;
    kelvo::platform::host::Ref<kelvo::platform::ui::Toggle> hideOpponentsToggle;
    kelvo::platform::host::Ref<kelvo::platform::ui::Toggle> botToggle;
    kelvo::platform::host::Ref<kelvo::platform::ui::Button> copyGameDataButton;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> GameMessages;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> EndGameMessage;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> GameCanvas;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> MatchMakingCanvas;
    // The lobby and the navigation, or none.
    ITableMatchMaking* matchMaking = nullptr;
    ITableNavigation* navigationController = nullptr;
    // The seat bars, or none.
    kelvo_game_logic::IPlayerIndicatorsController* playerIndicators = nullptr;

    // --- Game start, feed and clean-up -------------------------------------------------------------------

    // Raises the session factory's ArgumentException for an unknown mode.
    void StartGame(GameMode mode);
    void RegisterNetworkInstance(kelvo_game_logic::NetworkKelvo* binding);
    void UpdateAuthorityState();
    void AttachPresentationAdapter(const std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus>& bus);
    void DetachPresentationAdapter(bool skipRefresh);
    void CleanupCurrentSession();
    void CleanupAndHideGameUI(bool isOnlineSession);
    // An online player quits the room; the session stays.
    void ClearGameUI();
    void SetGameCanvas();
    void HideGameCanvas();
    void HideMatchMakingCanvas();
    void ShowGameCanvas();
    void ShowMatchMakingCanvas();

    // --- Presentation queue -------------------------------------------------------------------------------

    // The adapter's handler: appended, the oldest dropped beyond CommandBufferLimit.
    void OnPresentationCommand(const GameTable::Commands::CommandPtr& command);
    // Applies every queued command to the view model in order (nothing without one).
    void ProcessPresentationQueue();
    void ClearPresentationBuffer();
    void OnOptimisticReconciliationRequired();

    // --- What the match controller asks of the table (IGameManager) -------------------------------------

    kelvo_game_logic::IPlayerIndicatorsController* playerIndicatorsController() override { return playerIndicators; }
    void ShowFireSelector(const std::vector<char>& suitsInOrder, std::function<void(char)> onSuitPicked) override;
    void CompleteFireSelection(char suit);
    void ResetIndicatorsForNewPart() override;
    void OnPlayerSangColor(int seat, char suit) override;
    void AppendGameMessage(const std::string& message) override;
    void ClearGameMessages() override;
    void DrawGameData(const std::string& caller, const std::string& reason) override;
    void RefreshAllControllersFromSnapshot(const std::string& reason) override;
    // A host object component of this controller's own scene object.
    kelvo::platform::host::IHostObject& HostObject() override;

    // --- Snapshots, pause and resume ---------------------------------------------------------------------

    void RequestSnapshotRefresh(const std::optional<std::string>& reason);
    void HandleExternalGameDataUpdate(const std::optional<std::string>& reason);
    void ExecutePauseCleanup();
    void ExecuteResumeRebuild();

    // --- Reactions to match events -------------------------------------------------------------------------

    // Without a bus, the session's; without either, nothing.
    void SubscribeToDiagnostics(std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> bus);
    void DisposeDiagnostics();
    void SubscribeToBotInformationSetUpdates(
        std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> bus);
    void DisposeBotInformationSetSubscriptions();
    void OnRoundEnded(const kelvo_game_logic::Infrastructure::Events::RoundEndedEvent& evt);
    void ShowRoundEndPopup(const kelvo_game_logic::Infrastructure::Events::RoundEndedEvent& evt);
    void OnMatchEnded(const kelvo_game_logic::Infrastructure::Events::MatchEndedEvent& evt);
    void OnMatchEndPopupComplete();
    void EnqueueEndGameMessage(std::string message, double durationSeconds, std::function<void()> onComplete);
    void ClearEndGameMessage();
    void InitializeTurnTimer(const std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus>& bus);
    void RestartTurnTimer(int playerId);
    void StopTurnTimer();
    // The table's controls.
    void OnCopyGameDataButtonClicked();
    void OnHideOpponentsToggleChanged();
    void OnBotToggleChanged();
    // The view model's hands onto the hand areas (the hand layout comes with the table's scene).
    void RefreshHandsFromController();

    // Offline: the seat is human; online or without a session: it is the local seat.
    bool IsActivePlayerLocal(int seat) const;
    // The local human's seat (KelvoBot.MyLogicalPlayerId), as the match controller reads it.
    static int LocalSeat();

    // --- Read-only state ---------------------------------------------------------------------------------

    GameTable::GameTableController* GameTableController() const { return gameTableController.get(); }
    bool UsingPresentationHands() const { return hasGameplayEventFeed && presentationAdapter && gameTableController; }
    bool IsFireSelectionLocked() const { return fireSelectionLocked; }
    IGameSession* CurrentSession() const { return currentSession.get(); }
    kelvo_game_logic::NetworkKelvo* CurrentNetworkBinding() const { return currentNetworkBinding; }
    GameTable::PresentationAdapter* CurrentPresentationAdapter() const { return presentationAdapter.get(); }
    GameTable::OptimisticUpdateManager* OptimisticUpdates() const { return optimisticUpdateManager.get(); }
    bool HasGameplayEventFeed() const { return hasGameplayEventFeed; }
    bool IsAuthoritativeEventFeed() const { return isAuthoritativeEventFeed; }
    size_t QueuedCommandCount() const { return commandBuffer.size(); }
    size_t DiagnosticSubscriptionCount() const { return diagnosticSubscriptions.size(); }
    size_t BotInformationSetSubscriptionCount() const { return botInformationSetSubscriptions.Count(); }
    size_t CardDictionaryCount() const { return cardDictionary.size(); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    struct EndGameMessageEntry {
        std::string message;
        double durationSeconds = 0;
        std::function<void()> onComplete;
    };

    // Authoritative: an online session on the master client, or any session that is not online.
    bool ComputeAuthority() const;
    void InitializeCardDictionary();
    void FillPlayerAreas();
    void ValidateAnchors();
    void HideAllCardViews();
    void LogScoreUpdate(const std::string& source);
    kelvo::platform::host::Routine ProcessEndGameMessageQueue();
    kelvo::platform::host::Routine ProbationCountdown();
    template <class TEvent>
    void Diagnose(kelvo_game_logic::Infrastructure::Events::IGameEventBus& bus, std::function<void(TEvent)> handler);

    // Run-time state.
    std::unique_ptr<IGameSession> currentSession;
    kelvo_game_logic::NetworkKelvo* currentNetworkBinding = nullptr;
    std::unique_ptr<GameTable::PresentationAdapter> presentationAdapter;
    int presentationHandler = 0;
    std::unique_ptr<GameTable::GameTableController> gameTableController;
    std::unique_ptr<GameTable::OptimisticUpdateManager> optimisticUpdateManager;
    int reconciliationHandler = 0;
    std::deque<GameTable::Commands::CommandPtr> commandBuffer;

    bool hasGameplayEventFeed = false;
    bool isAuthoritativeEventFeed = false;
    bool snapshotRefreshPending = false;
    bool pendingHandsRefresh = false;
    bool collapseAnimationInProgress = false;
    bool isSelectingSingCard = false;
    bool localEngagementSubmitted = false;
    bool engagementResolvedThisPhase = false;
    bool fireSelectionLocked = false;
    bool isShowingEndGameMessage = false;

    std::optional<int> lastCommandActivePlayerId;
    int lastScreenWidth = 0;
    int lastScreenHeight = 0;
    double lastOptimisticTimeoutCheck = 0;
    int64_t lastScoreLogStateSequence = -1;
    std::string lastScoreLogSource;

    std::map<std::string, kelvo::platform::host::Ref<kelvo::platform::host::GameObject>> cardDictionary;
    std::map<std::string, std::shared_ptr<const kelvo::platform::Sprite>> originalCardSprites;
    std::shared_ptr<const kelvo::platform::Sprite> cardBackSprite;
    std::vector<kelvo::platform::host::Ref<kelvo::platform::host::GameObject>> playerAreas;
    std::vector<std::string> _engagementOriginalOptions;

    std::deque<EndGameMessageEntry> endGameMessageQueue;
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> diagnosticSubscriptions;
    kelvo_ai::BotInformationSetSubscriptions botInformationSetSubscriptions;
};

}  // namespace kelvo_ui
