// MatchMaking: the lobby's one scene object that talks to the rooms service. It is the target of the
// rooms client's callbacks, owns the online match controller of the joined room, keeps the lobby's room
// cache and rows, creates and joins rooms, drives the room page (seat rows, start and new-game buttons,
// the pending view) and its share of the status banner, and follows the room's state that the master
// writes. It drives the client only through IRoomsServiceClient, so the same code runs in-process and
// over the network; the app's frame loop services the client. Main thread only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "presentation/messages/message_key.h"
#include "presentation/messages/connection_status_manager.h"
#include "online/i_lobby_navigation.h"
#include "online/i_navigation_match_making.h"
#include "game_model/kick_reason.h"
#include "online/i_room_rows_lobby.h"
#include "platform/accounts/account_service_defaults.h"
#include "platform/host/component.h"
#include "platform/host/game_object.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "platform/rooms/i_rooms_callbacks.h"
#include "platform/rooms/i_rooms_service_client.h"
#include "platform/rooms/room_info.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"
#include "table/i_table_match_making.h"

namespace kelvo_game_logic {
class NetworkKelvo;
}

namespace kelvo_ui {

class GameManager;
class MessageQueueService;
class RoomSettingsController;

class MatchMaking final : public kelvo::platform::host::Component,
                          public ITableMatchMaking,
                          public INavigationMatchMaking,
                          public IRoomRowsLobby,
                          public kelvo::platform::IRoomsCallbacks {
public:
    enum class JoinState { None = 0, AwaitingAssignment = 1, AssignedToSeat = 2, PendingForNextDeal = 3 };

    // One merged pending player: its actor number and nickname, taken before the merge.
    struct PendingPlayer {
        std::optional<int> actorNumber;
        std::string nickname;
    };

    static constexpr double CONNECTION_TIMEOUT = 15;
    static constexpr double LOBBY_UI_TIMEOUT = 10;
    // How long a client waiting for its seat stays in the room while snapshots do not name it: the
    // master's snapshots written before it saw the client enter must not send the client away.
    static constexpr double AWAITING_SEAT_GRACE = 10;
    static constexpr double KICK_MESSAGE_SECONDS = 5;

    static const std::array<std::string, 2> PersistentRoomNames;

    // The scene's instance (the installed table lobby, when it is this type), or none.
    static MatchMaking* Instance();

    MatchMaking();
    ~MatchMaking() override;

    // --- Scene references (each may be missing) --------------------------------------------------------

    // The rooms-service client; none: the installed one (RoomsClientLocator), when it is a full client.
    kelvo::platform::IRoomsServiceClient* roomsClient = nullptr;
    // The rooms service's application id, for Connect.
    std::string applicationId = kelvo::platform::accounts::DefaultRoomsApplicationId;
    ILobbyNavigation* navigationController = nullptr;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> MatchMakingCanvas, LobbyCanvas, RoomCanvas;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> RoomsList, RoomListItemButton;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> PlayersInRoomList, PlayerListItemButton;
    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> MasterRoomControls;
    kelvo::platform::host::Ref<kelvo::platform::ui::Button> StartGameButton, NewGameButton;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> startGameButtonLabel, newGameButtonLabel, RoomNameText;
    kelvo::platform::host::Ref<ConnectionStatusManager> connectionStatusManager;
    kelvo::platform::host::Ref<RoomSettingsController> roomSettingsController;

    // --- The table's and the navigation's view ----------------------------------------------------------

    void SetKickedState(const std::string& masterNickname, const std::string& roomName,
                        kelvo_game_logic::KickReason reason) override;
    void ShowCanvasForLateJoiner() override;
    kelvo_game_logic::NetworkKelvo* networkKelvo() override { return networkKelvo_.get(); }
    GameManager* gameManager() override;
    void SetGameManager(GameManager* gameManager) override;
    void StartClient() override;
    // Nothing: the app's frame loop services the client.
    void ServiceClient() override {}
    void QuitGameAndLeaveRoom() override;
    void DisconnectIntentionally() override;
    void LeaveRoom() override { QuitGameAndLeaveRoom(); }
    bool InRoom() const override;
    bool IsConnected() const override;
    bool IsConnectedAndReady() const override;
    int GetTurnTimerSeconds() const override;
    void StartProbationTimer(int logicalPlayerId) override;
    void CancelProbationTimer(int logicalPlayerId);

    // --- Connection and lobby ---------------------------------------------------------------------------

    static bool IsPersistentRoomName(const std::optional<std::string>& name);
    static int GetAvailableSeatsFromRoom(const kelvo::platform::RoomInfo& room);
    void ShowLobby();
    void UpdateRoomListUI();
    void ClearCachedRoomList();
    void RemoveRoomFromCache(const std::string& roomName, const std::string& reason);
    void Log(const std::string& message) const;
    const std::vector<kelvo::platform::RoomInfo>& CachedRooms() const { return _roomList; }

    // The message shown for a disconnect cause.
    static MessageKey DisconnectMessageKey(kelvo::platform::RoomsDisconnectCause cause);
    // A refused creation says the name is taken: code 32766, or "already" or "exist" in the message.
    static bool IsNameTakenFailure(int code, const std::string& message);

    // --- Creating and joining ---------------------------------------------------------------------------

    void OnCreateRoomButtonClicked();
    void ShowRoomSettings() override;
    void CreateRoomWithDefaults() override;
    void OnCreateRoomWithName(const std::string& roomName, int timerSeconds);
    void JoinRoom(const std::string& roomName) override;
    void JoinOrCreatePersistentRoom(const std::string& roomName) override;
    int GetBotPerformanceLevel() const;
    void ApplyBotPerformanceSettings();
    void OnStartGameButtonClicked();
    void OnNewGameButtonClicked();
    void NotifyPendingPlayersMerged(const std::vector<PendingPlayer>& pendingPlayers);
    void SendAssignmentRequest(int logicalPlayerId) override;
    void SendPendingSeatSwapRequest(int targetLogicalId) override;

    // --- What the rows ask at the moment of a tap -----------------------------------------------------

    bool IsMasterClient() const override { return IsMaster(); }
    std::optional<int> LocalActorNumber() const override;
    std::optional<std::string> LocalNickname() const override;
    std::optional<std::string> CurrentRoomName() const override;
    // The local player's nickname, else the saved "UserNickname" (default "Player"), trimmed.
    std::string DefaultRoomName() const;

    // --- Room page ----------------------------------------------------------------------------------------

    void ShowRoom();
    void ShowPendingPlayerView();
    void ShowGameplay();
    void UpdatePlayerListUI();
    void UpdateControlButtons();
    void UpdateStartButtonLabel();
    void UpdateNewGameButtonLabel();
    void RefreshRoomUI(const std::string& caller);
    // The bot-lock hold's toggle; a change refreshes the room as master (its openness included).
    bool ToggleBotLockStatus(int logicalPlayerId) override;
    void UpdateRoomUserMessage();
    std::string BuildPauseStatusMessage() const;
    void HandlePauseStateUpdate(bool isPaused);
    static std::string ComputeAssignmentsHash();

    // Banner operations as owner MatchMaking.
    void SetUserMessage(const std::string& text);
    void SetUserMessageWithProcessing(const std::string& text);
    void ClearUserMessage();
    void ShowPauseMessage(const std::string& text);
    void HidePauseMessage();
    void OnMessageQueueEmpty();

    // --- Room state --------------------------------------------------------------------------------------

    int GetHumanPlayerCount() const;
    void CleanupForAppExit(bool isApplicationQuit);

    // --- Read-only state -----------------------------------------------------------------------------------

    JoinState CurrentJoinState() const { return currentJoinState; }
    bool WasKickedFromRoom() const { return wasKickedFromRoom; }
    bool IsConnecting() const { return isConnecting; }
    bool HasProbationTimer(int seat) const { return probationTimers.count(seat) > 0; }
    size_t ProbationTimerCount() const { return probationTimers.size(); }
    const std::optional<std::string>& LastJoinAttemptRoomName() const { return lastJoinAttemptRoomName; }

    // --- Rooms-service callbacks -----------------------------------------------------------------------------

    void OnConnected() override;
    void OnConnectedToMaster() override;
    void OnDisconnected(kelvo::platform::RoomsDisconnectCause cause) override;
    void OnCustomAuthenticationFailed(const std::string& message) override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnRoomListUpdate(const std::vector<kelvo::platform::RoomInfo>& rooms) override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(int code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(int code, const std::string& message) override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const kelvo::platform::RoomPlayer& player) override;
    void OnPlayerLeftRoom(const kelvo::platform::RoomPlayer& player) override;
    void OnMasterClientSwitched(const kelvo::platform::RoomPlayer& newMaster) override;
    void OnRoomPropertiesUpdate(const kelvo::platform::RoomTable& changed) override;
    void OnPlayerPropertiesUpdate(const kelvo::platform::RoomPlayer& player,
                                  const kelvo::platform::RoomTable& changed) override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    kelvo::platform::IRoomsServiceClient* Client() const;
    bool IsMaster() const;
    int LocalActor() const;
    std::string ClientStateText() const;
    double Now() const;
    void EnsureNetworkInstance();
    void CreateNetworkInstanceIfMissing();
    void DisposeNetworkInstance();
    void ReturnToMainMenuWithMessage(const std::string& message);
    void ShowKickMessageAndForget();
    std::string BuildKickMessage() const;
    void ShowRoomNameText();
    void HideRoomSettings();
    bool GameCanvasShowing() const;
    bool StartButtonAllowed(bool localPending) const;
    void SetStartInteractable(bool interactable);
    void CloseAndHideRoomIfLastHuman();
    void WriteGameIdIfCreator();
    void DetectKickAndLeave();
    std::vector<PendingPlayer> CollectPendingPlayers() const;
    // The seat list of the match's start exists and is not empty.
    static bool MatchBegan();
    void EnqueueMessage(MessageKey key, float seconds,
                        const std::vector<std::pair<std::string, std::string>>& tokens = {});
    void ClearQueuedMessages(MessageKey key);
    std::optional<std::string> CurrentMasterNickname() const;

    kelvo::platform::host::Routine LobbyUITimeoutCheck();
    kelvo::platform::host::Routine ClearBannerAfter(double seconds);
    kelvo::platform::host::Routine ProbationTimer(int seat);
    kelvo::platform::host::Routine ProbationCountdownDisplay();
    void StopLobbyCheck();

    std::unique_ptr<kelvo_game_logic::NetworkKelvo> networkKelvo_;
    // A scene reference: it reads as missing once the table's object is gone.
    kelvo::platform::host::Ref<GameManager> gameManager_;
    bool hadGameManager_ = false;
    bool isNetworkSession = false;
    bool isIntentionalDisconnect = false;
    bool isIntentionalLeaveRoom = false;
    bool exitCleanupPerformed = false;
    bool wasKickedFromRoom = false;
    std::optional<std::string> kickedByNickname;
    std::optional<std::string> kickedFromRoomName;
    kelvo_game_logic::KickReason kickReason = kelvo_game_logic::KickReason::ManualKick;
    std::string lastKnownAssignmentsHash;
    JoinState currentJoinState = JoinState::None;
    double connectionStartTime = 0;
    bool isConnecting = false;
    kelvo::platform::host::RoutineHandle lobbyCheck;
    kelvo::platform::host::RoutineHandle kickMessageClear;
    std::vector<kelvo::platform::RoomInfo> _roomList;
    std::optional<std::string> lastJoinAttemptRoomName;
    std::map<int, kelvo::platform::host::RoutineHandle> probationTimers;
    // Engine time at which the current room was joined, for the grace of a client waiting for its seat.
    double roomJoinedTime = 0;
    // A snapshot left this client, while it waits for its seat, neither seated nor pending.
    bool unnamedWhileAwaiting = false;
    int createRoomSubscription = 0;
    int queueEmptySubscription = 0;
    kelvo::platform::host::Ref<MessageQueueService> subscribedQueue;
    bool registeredAsCallbackTarget = false;
    // This client created the room it is joining; its "game_id" is written once the room is there.
    bool createdRoomAwaitingGameId = false;
};

std::string ToString(MatchMaking::JoinState state);

}  // namespace kelvo_ui
