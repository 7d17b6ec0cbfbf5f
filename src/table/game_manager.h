// The table screen's controller: one component of the host's scene that lives as long as the app. It owns
// the current game session and drives it every frame, keeps the table's event feed (a presentation adapter
// and a view model) attached to the match controller's event bus, decides whether this client runs the
// match, hands each frame's queued table commands to the view model, sweeps the predictions for time-outs,
// and cleans up after a game. It is the match controller's table (IGameManager) and installs the scene
// lookup through which the match finds it. Main thread only.
#pragma once

#include <cstdint>
#include <array>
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
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "table/game_mode.h"
#include "table/game_table_command.h"
#include "table/game_table_controller.h"
#include "table/i_game_session.h"
#include "table/i_table_match_making.h"
#include "table/i_table_navigation.h"
#include "table/optimistic_update_manager.h"
#include "table/pieces/card_animation_controller.h"
#include "table/pieces/player_indicators_controller.h"
#include "table/presentation_adapter.h"
#include "table/turn_timer_controller.h"

namespace kelvo_game_logic {
class NetworkKelvo;
}

namespace kelvo_ui {

class ButtonHandler;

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
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> playedBottom, playedRight, playedTop, playedLeft;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> lastPlayed1, lastPlayed2, lastPlayed3, lastPlayed4;
    std::vector<kelvo::platform::host::Ref<kelvo::platform::host::RectTransform>> handAnchors, playedAnchors;
    kelvo::platform::host::Ref<GameTable::CardAnimationController> cardAnimationController;
    // The seat bars of the scene; playerIndicators below is what the match controller sees of them.
    kelvo::platform::host::Ref<GameTable::PlayerIndicatorsController> indicators;
    // The online table's turn timer.
    kelvo::platform::host::Ref<GameTable::TurnTimerController> turnTimerController;
    kelvo::platform::host::Ref<kelvo::platform::ui::Image> partFireColor;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> partValueText, scoresText;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> engagementBottom, engagementRight, engagementLeft,
        engagementTop;
    kelvo::platform::host::Ref<kelvo::platform::ui::Dropdown> engagementMovesScrollList;
    kelvo::platform::host::Ref<kelvo::platform::ui::Button> confirmEngagementButton, singButton;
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
    // The match controller is going: when it is the current binding, the feed goes with it (no redraw).
    void OnNetworkInstanceDisposed(kelvo_game_logic::NetworkKelvo* binding);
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

    kelvo_game_logic::IPlayerIndicatorsController* playerIndicatorsController() override {
        if (GameTable::PlayerIndicatorsController* bars = indicators.Get()) return bars;
        return playerIndicators;
    }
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

    // --- Drawing from the match state -----------------------------------------------------------------------

    // Bottom, Right, Top, Left for the local seat; seat 1 stands for a seat outside 1..4.
    static std::array<int, 4> GetPlayerOrder(int myId);
    static std::array<int, 4> GetPlayerOrderSafe();
    static kelvo::platform::host::Quaternion GetSeatRotation(const std::string& areaName);
    static int CompareCardsForHandDisplay(const kelvo_game_logic::Card& a, const kelvo_game_logic::Card& b);
    static std::string TransformEngagementForDisplay(const std::optional<std::string>& engagement);
    static std::string BuildCardSpriteResourceName(const std::string& cardName) { return cardName; }
    static std::shared_ptr<const kelvo::platform::Sprite> LoadSuitSprite(char suit);
    void RenderHandWithLayout(int seatIndex, const std::vector<std::string>& cardIds, bool isOwnPlayer);
    void SortPlayerHandsForDisplay();
    bool TryEnsureCardView(const std::string& cardId, kelvo::platform::host::GameObject*& card);
    void SetCardVisibility(kelvo::platform::host::GameObject* card, const std::string& cardId, bool showFace);
    bool HideOpponentsCards() const;
    bool ShouldRevealCard(int logicalPlayerId) const;
    void DrawPlayedTrick(const std::vector<GameTable::Commands::TrickCardView>& cards, int trickLeaderId);
    kelvo::platform::host::GameObject* GetPlayedAreaByPlayerId(int seat) const;
    void DrawPlayedCard(const kelvo_game_logic::Card& card, kelvo::platform::host::GameObject* area);
    void DrawLastPlayedCards(const std::vector<GameTable::Commands::TrickCardView>& cards);
    // Into that picture of the slot when one is given, else into a new one.
    void DrawCardInSlot(const kelvo_game_logic::Card& card, kelvo::platform::host::GameObject* slot, int sortingOrder,
                        kelvo::platform::host::GameObject* picture = nullptr);
    void ApplyPlayedCardLayering(const std::optional<kelvo_game_logic::Card>& newlyPlayedCard);
    // Spares each slot's kept object (by index), if any.
    void ClearCardSlots(const std::vector<kelvo::platform::host::GameObject*>& slots,
                        const std::vector<kelvo::platform::host::GameObject*>& kept = {});
    void ParkCard(kelvo::platform::host::GameObject* card);
    void MoveWonCardsToFullDeck();
    void ClearPlayedAreas();
    void ClearLastPlayedCards();
    void ClearAllCardViews();
    void ClearPlayerIndicators();
    kelvo::platform::host::RectTransform* GetPlayedAnchor(int logicalPlayerId) const;
    kelvo::platform::host::RectTransform* GetHandAnchorForPlayer(int logicalPlayerId) const;
    kelvo::platform::host::RectTransform* GetHandAnchor(int logicalPlayerId) const;
    void UpdatePartFire(std::optional<char> fire);
    void UpdatePartValue(std::optional<int> value);
    void UpdateTrump(std::optional<char> trump);
    void ApplyEngagementArray(const std::vector<std::optional<std::string>>& engagements);
    void UpdateScoresFromSnapshot(bool showPartScore);

    // --- Presentation copy steps and animations ---------------------------------------------------------

    void HandleCommandAnimations(const GameTable::Commands::CommandPtr& command);
    void HandleTrickCollectionAnimation(const GameTable::Commands::TrickCollectedCommand& command);
    void PlayCollapseAnimationForAllHands(std::function<void()> onComplete);
    void PrepareDealAnimationForAllHands();
    bool AnyHandHasCards() const;
    void UpdateScoresFromController(const GameTable::ScoreboardController& scoreboard);
    void ApplyPlayerStatusFromController();
    void ApplyRoundStateFromController(const GameTable::RoundStateController& roundState);
    void CleanupActiveTrick(bool animationActive);
    void UpdatePlayerIndicators(bool activePlayerDirty);
    void PlayLocalPlayerTurnSound(int playerId);
    bool IsCollapseAnimationInProgress() const { return collapseAnimationInProgress; }
    bool IsPendingHandsRefresh() const { return pendingHandsRefresh; }

    // --- Input ----------------------------------------------------------------------------------------------

    void OnCardClicked(const ButtonHandler& clickedCard);
    void ShowEngagementOptions();
    void HideEngagementOptions();
    void UpdateEngagementVisibility();
    bool ShouldShowEngagementOptions() const;
    void ConfirmEngagementButton();
    static std::vector<std::string> TransformEngagementOptionsForDisplay(const std::vector<std::string>& options);
    static std::string GetTranslatedEngagementOption(const std::string& option);
    static std::string TransformDisplayToBackendFormat(const std::string& text);
    void SendEngagementMoveToMaster(const std::string& chosenMove);
    void OnSingButtonClicked();
    bool IsLocalPlayersTurn() const;
    bool IsSelectingSingCard() const { return isSelectingSingCard; }
    bool IsLocalEngagementSubmitted() const { return localEngagementSubmitted; }
    const std::vector<std::string>& EngagementOriginalOptions() const { return _engagementOriginalOptions; }

    // --- Snapshots, pause and resume ---------------------------------------------------------------------

    void PopulateControllersFromSnapshot();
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
    bool AnimationsRunning() const;
    // The seat that leads the view model's current trick, by the leader rule of the drain.
    int CurrentTrickLeader() const;
    void RedrawTricksFromController();
    void EndSingSelection();
    bool IsHumanSeat(int seat) const;
    // The scene's lobby, else the installed one, else none.
    ITableMatchMaking* Lobby() const;
    // A seat that acts again without a new active-player announcement still gets a fresh turn.
    void RestartStaleTurnAfterTrump(const kelvo_game_logic::Infrastructure::Events::TrumpChosenEvent& evt);
    void RestartStaleTurnAtDealStart(const kelvo_game_logic::Infrastructure::Events::RoundStartedEvent& evt);
    bool IsOnlineNonMaster() const;
    void QueueOptimistic(GameTable::Commands::CommandPtr command);
    GameTable::Commands::CommandMetadata OptimisticMetadata(const GameTable::PredictionEntry& prediction) const;
    void PickSingSuit(char suit);
    std::vector<kelvo::platform::host::GameObject*> PlayedAreas() const;
    std::vector<kelvo::platform::host::GameObject*> LastPlayedSlots() const;
    kelvo::platform::host::Routine EnsurePlayedLayeringAfterAnimation();
    void InitializeCardDictionary();
    void FillPlayerAreas();
    void ValidateAnchors();
    void HideAllCardViews();
    // The table's face back to empty: no card views, messages, bar progress, fire lock or sing choice.
    void ClearTableView();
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
    kelvo::platform::host::RoutineHandle endGameMessageRoutine;
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> diagnosticSubscriptions;
    kelvo_ai::BotInformationSetSubscriptions botInformationSetSubscriptions;
};

}  // namespace kelvo_ui
