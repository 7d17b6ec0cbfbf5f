// The lobby's rooms-service object: its start and end, the connection with its time-out and lobby check,
// the lobby's room cache, disconnects and the banner operations.
#include "online/match_making.h"

#include <algorithm>

#include "online/auth/auth_runtime.h"
#include "online/auth/play_fab_photon_authenticator.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/settings/preference_keys.h"
#include "presentation/messages/message_queue_service.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "online/hold_to_kick_handler.h"
#include "online/lobby_rules.h"
#include "online/room_list_item.h"
#include "online/room_settings_controller.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/host/frame_clock.h"
#include "platform/host/scene.h"
#include "platform/prefs/preferences.h"
#include "platform/rooms/rooms_client_locator.h"
#include "platform/services/application_services.h"
#include "platform/services/screen_services.h"
#include "platform/ui/rich_text.h"
#include "table/game_manager.h"
#include "table/table_match_making_locator.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::RoomsDisconnectCause;
using kelvo::platform::host::GameObject;
using kelvo::platform::host::Routine;
using kelvo::platform::host::WaitForSeconds;
using kelvo_game_logic::GameData;
using kelvo_game_logic::KickReason;
using kelvo_game_logic::NetworkKelvo;

namespace {
// Runs the lobby's side of the rooms service. Start publishes this object and subscribes it to the
// panel and the message queue; StartClient then registers for callbacks and connects, and control
// comes back through OnConnected, OnConnectedToMaster and OnJoinedLobby, which ends in ShowLobby.
// Room lists are merged into a cache from which the rows are rebuilt. Update and a delayed check
// catch attempts that hang, and OnDisconnected resets the match state and uses the intentional and
// kicked flags to choose between stopping, reconnecting and the main menu. Banner texts are shown
// under MatchMaking's ownership.
std::string Escaped(const std::string& text) { return kelvo::platform::ui::RichText::Escape(text); }
}  // namespace

// Copies of the names in LobbyRules, so the two lists cannot drift apart. The source is constexpr,
// so the order of static initialisation does not matter.
const std::array<std::string, 2> MatchMaking::PersistentRoomNames{std::string(LobbyRules::PersistentRoomNames[0]),
                                                                  std::string(LobbyRules::PersistentRoomNames[1])};

// A value outside the named states is written as its number, so a log line still shows it.
std::string ToString(MatchMaking::JoinState state) {
    switch (state) {
        case MatchMaking::JoinState::None: return "None";
        case MatchMaking::JoinState::AwaitingAssignment: return "AwaitingAssignment";
        case MatchMaking::JoinState::AssignedToSeat: return "AssignedToSeat";
        case MatchMaking::JoinState::PendingForNextDeal: return "PendingForNextDeal";
    }
    return std::to_string(static_cast<int>(state));
}

// The locator holds the lobby under a more general type; the cast gives null when it is empty or
// holds some other kind of object, so callers must test the result.
MatchMaking* MatchMaking::Instance() { return dynamic_cast<MatchMaking*>(TableMatchMakingLocator::Instance()); }

MatchMaking::MatchMaking() = default;

GameManager* MatchMaking::gameManager() { return gameManager_.Get(); }
// The flag remembers that a table was given even after the reference has gone empty. OnDestroy can
// thereby tell a table destroyed first from a lobby that never had one.
void MatchMaking::SetGameManager(GameManager* gameManager) {
    gameManager_ = gameManager;
    hadGameManager_ = gameManager != nullptr;
}

MatchMaking::~MatchMaking() {
    // The host delivers OnDestroy first; this only guards a component that never got it.
    if (Instance() == this) TableMatchMakingLocator::SetInstance(nullptr);
    // OnDestroy clears this flag and empties the controller pointer, so after a normal end neither
    // of the next two steps does anything.
    if (registeredAsCallbackTarget) {
        if (auto* client = Client()) client->RemoveCallbackTarget(this);
    }
    if (networkKelvo_) networkKelvo_->Dispose();
}

// --- Helpers ---------------------------------------------------------------------------------------------------

kelvo::platform::IRoomsServiceClient* MatchMaking::Client() const {
    // A client given explicitly wins over the shared one. The shared one is looked up on each
    // call, so it may be installed late or be null; callers test for null each time.
    if (roomsClient) return roomsClient;
    return dynamic_cast<kelvo::platform::IRoomsServiceClient*>(kelvo::platform::RoomsClientLocator::Current());
}

bool MatchMaking::IsMaster() const {
    auto* client = Client();
    const auto local = client ? client->LocalPlayer() : std::nullopt;
    return client && client->InRoom() && local && local->IsMasterClient;
}

// Gives 0 when there is no local player; use LocalActorNumber where a missing player must be told
// apart from a number.
int MatchMaking::LocalActor() const { return LocalActorNumber().value_or(0); }

std::optional<int> MatchMaking::LocalActorNumber() const {
    auto* client = Client();
    const auto local = client ? client->LocalPlayer() : std::nullopt;
    if (!local) return std::nullopt;
    return local->ActorNumber;
}

std::optional<std::string> MatchMaking::LocalNickname() const {
    auto* client = Client();
    if (!client || !client->LocalPlayer()) return std::nullopt;
    return client->NickName();
}

std::string MatchMaking::ClientStateText() const {
    auto* client = Client();
    return client ? kelvo::platform::ToString(client->State()) : std::string("NoClient");
}

double MatchMaking::Now() const { return kelvo::platform::host::FrameClock::Current().Time(); }

bool MatchMaking::InRoom() const {
    auto* client = Client();
    return client && client->InRoom();
}

bool MatchMaking::IsConnected() const {
    auto* client = Client();
    return client && client->IsConnected();
}

bool MatchMaking::IsConnectedAndReady() const {
    auto* client = Client();
    return client && client->IsConnectedAndReady();
}

void MatchMaking::Log(const std::string& message) const { Log::Info("[MatchMaking] " + message); }

std::optional<std::string> MatchMaking::CurrentRoomName() const {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room) return std::nullopt;
    return room->Name();
}

std::optional<std::string> MatchMaking::CurrentMasterNickname() const {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room) return std::nullopt;
    // The master's number may name a player the room does not hold, and a nickname may be empty.
    // Both give none, so a returned name always has text.
    const kelvo::platform::RoomPlayer* master = room->GetPlayer(room->MasterClientId());
    if (!master || master->NickName.empty()) return std::nullopt;
    return master->NickName;
}

void MatchMaking::HideRoomSettings() {
    if (RoomSettingsController* panel = roomSettingsController.Get()) panel->Hide();
}

// The canvas counts as showing only when its parents are active as well. No table or no canvas
// means not showing.
bool MatchMaking::GameCanvasShowing() const {
    GameObject* canvas = gameManager_ ? gameManager_->GameCanvas.Get() : nullptr;
    return canvas && canvas->ActiveInHierarchy();
}

void MatchMaking::EnqueueMessage(MessageKey key, float seconds,
                                 const std::vector<std::pair<std::string, std::string>>& tokens) {
    // Without a queue the message is dropped, not kept for later.
    MessageQueueService* queue = MessageQueueService::Instance();
    if (!queue) return;
    queue->Enqueue(key, seconds, tokens);
}

void MatchMaking::ClearQueuedMessages(MessageKey key) {
    if (MessageQueueService* queue = MessageQueueService::Instance()) queue->Clear(key);
}

// --- Start and end -----------------------------------------------------------------------------------------

void MatchMaking::Start() {
    // From here Instance() answers with this lobby. OnDestroy and the destructor withdraw it only
    // while it is still the registered one, so a lobby that has taken its place is left alone.
    TableMatchMakingLocator::SetInstance(this);
    isNetworkSession = true;
    // A client given to this object directly becomes the shared one only when none is installed
    // yet; an installed one is not replaced.
    if (auto* client = Client(); client && !kelvo::platform::RoomsClientLocator::Current()) {
        kelvo::platform::RoomsClientLocator::SetCurrent(client);
    }
    EnsureNetworkInstance();
    kelvo::platform::services::ApplicationServices::SetRunInBackground(true);
    kelvo::platform::services::ScreenServices::SetSleepTimeout(kelvo::platform::services::SleepTimeout::NeverSleep);
    if (RoomSettingsController* panel = roomSettingsController.Get()) {
        // The handler captures this object, so its handle is kept and removed in OnDestroy.
        createRoomSubscription = panel->OnCreateRoom.AddListener(
            [this](const std::string& name, int timer) { OnCreateRoomWithName(name, timer); });
    }
    if (MessageQueueService* queue = MessageQueueService::Instance()) {
        queueEmptySubscription = queue->OnQueueEmpty.Add([this] { OnMessageQueueEmpty(); });
        // The queue itself is remembered, because Instance() may return a different queue, or
        // none, by the time the handler has to be removed.
        subscribedQueue = queue;
    }
    StartRoutine(ProbationCountdownDisplay());
    // The table's seat indicators get their hold-to-kick handlers from here on.
    HoldToKickHandler::InstallFactory();
}

void MatchMaking::OnDestroy() {
    if (Instance() == this) TableMatchMakingLocator::SetInstance(nullptr);
    // The panel may have been destroyed already, so both the reference and the handle are tested.
    // A handle of 0 stands for no subscription.
    if (RoomSettingsController* panel = roomSettingsController.Get(); panel && createRoomSubscription) {
        panel->OnCreateRoom.RemoveListener(createRoomSubscription);
    }
    createRoomSubscription = 0;
    if (MessageQueueService* queue = subscribedQueue.Get(); queue && queueEmptySubscription) {
        queue->OnQueueEmpty.Remove(queueEmptySubscription);
    }
    queueEmptySubscription = 0;
    // The controller writes its last checkpoint through its table's scene object: with the table gone
    // first, disposing it would reach a destroyed object, so it is let go without its clean-up.
    if (networkKelvo_ && hadGameManager_ && !gameManager_) {
        Log::Warning(
            "[MatchMaking] The table went before the lobby - its match controller is dropped without clean-up");
        (void)networkKelvo_.release();
    }
    CleanupForAppExit(false);
    // Returns at once when the controller was let go above, since release() left the pointer
    // empty.
    DisposeNetworkInstance();
    // Whatever the clean-up did, this object hears nothing more.
    if (auto* client = Client()) client->RemoveCallbackTarget(this);
    registeredAsCallbackTarget = false;
}

void MatchMaking::OnApplicationQuit() { CleanupForAppExit(true); }

void MatchMaking::OnApplicationPause(bool paused) {
    // Coming back to the foreground does nothing here. Of the clients in the room just the master,
    // and only with a controller, pauses the match.
    if (!paused) return;
    if (IsConnected() && InRoom() && IsMaster() && networkKelvo_) {
        Log("[Background] Application paused - pausing the match");
        networkKelvo_->PauseGame("AppBackgrounded");
    }
}

// --- The match controller ----------------------------------------------------------------------------------

void MatchMaking::EnsureNetworkInstance() {
    // Without a table of its own the lobby searches the scene, which needs a host object; a
    // component without one goes on with no table. An existing controller is kept, so repeated
    // calls are harmless. A new one is registered with the table, which
    // CreateNetworkInstanceIfMissing does not do.
    GameManager* table = gameManager_.Get();
    if (!table && GetGameObject()) table = GetScene().FindFirstObjectByType<GameManager>(true);
    if (networkKelvo_) return;
    networkKelvo_ = std::make_unique<NetworkKelvo>(false, 0, table, nullptr);
    if (table) table->RegisterNetworkInstance(networkKelvo_.get());
}

void MatchMaking::CreateNetworkInstanceIfMissing() {
    // Makes the same controller as EnsureNetworkInstance but does not register it with the table;
    // a caller that needs the table to know about it must see to that.
    if (networkKelvo_) return;
    GameManager* table = gameManager_.Get();
    if (!table && GetGameObject()) table = GetScene().FindFirstObjectByType<GameManager>(true);
    networkKelvo_ = std::make_unique<NetworkKelvo>(false, 0, table, nullptr);
}

void MatchMaking::DisposeNetworkInstance() {
    if (!networkKelvo_) return;
    // The table is told after the controller's clean-up but before it is freed, so the pointer it
    // receives still refers to a live object. Freeing first would hand it a dangling one.
    NetworkKelvo* old = networkKelvo_.get();
    old->Dispose();
    if (gameManager_) gameManager_->OnNetworkInstanceDisposed(old);
    networkKelvo_.reset();
}

// --- Connecting ----------------------------------------------------------------------------------------------

void MatchMaking::StartClient() {
    auto* client = Client();
    Log(Format("StartClient: state={0}, isNetworkSession={1}, isConnecting={2}, wasKicked={3}", ClientStateText(),
               isNetworkSession, isConnecting, wasKickedFromRoom));
    isNetworkSession = true;
    SetUserMessageWithProcessing(MessageFormatter::Format(MessageKey::Connection_ConnectingToGameServer, {}));
    // Needed on a reconnect as well: OnDisconnected disposes the controller before it calls this
    // method after a kick.
    EnsureNetworkInstance();
    if (!client) {
        Log::Error("[MatchMaking] No rooms-service client - cannot connect");
        return;
    }
    // Removing before adding keeps one registration however often a connection is started; a
    // second one would deliver callbacks twice.
    client->RemoveCallbackTarget(this);
    client->AddCallbackTarget(this);
    registeredAsCallbackTarget = true;
    // The credentials must be on the client before Connect. Without a signed-in state this only
    // warns, and the attempt goes on without them.
    const auto& state = Auth::AuthRuntime::State();
    if (state) {
        Auth::PlayFabPhotonAuthenticator::ApplyAuthentication(state, *client);
    } else {
        Log::Warning("[MatchMaking] AuthRuntime.State is NULL! Cannot apply authentication.");
    }
    // Set before Connect, so that a refused attempt is covered too: the refusal is just logged,
    // and Update's time-out later brings the player back to the menu.
    isConnecting = true;
    connectionStartTime = Now();
    if (!client->Connect(applicationId))
        Log::Warning("[MatchMaking] The client refused to connect in state " + ClientStateText());
    // A check left from an earlier attempt would judge this one too soon, so it is stopped before
    // a new one starts.
    StopLobbyCheck();
    lobbyCheck = StartRoutine(LobbyUITimeoutCheck());
}

void MatchMaking::Update() {
    if (isConnecting && Now() - connectionStartTime > CONNECTION_TIMEOUT) {
        Log::Error(
            Format("[MatchMaking] Connection timed out after {0}s (state {1})", CONNECTION_TIMEOUT, ClientStateText()));
        // Cleared first so that the time-out is handled once and not again on the next frame.
        // OnConnectedToMaster and OnDisconnected clear it as well.
        isConnecting = false;
        ReturnToMainMenuWithMessage(MessageFormatter::Format(MessageKey::Connection_Timeout, {}));
    }
    // A client still waiting for its seat whose last snapshot did not name it leaves once the grace is over,
    // even when no further snapshot comes.
    if (unnamedWhileAwaiting && currentJoinState == JoinState::AwaitingAssignment && InRoom() &&
        Now() - roomJoinedTime >= AWAITING_SEAT_GRACE) {
        // Cleared before the test, so the check is made once for each time the flag is set,
        // whatever it finds.
        unnamedWhileAwaiting = false;
        const int actor = LocalActor();
        const auto& seats = GameData::PlayerAssignments();
        // The seats are read afresh, since a seat may have been given after the flag was set.
        // Being pending for a seat counts as being named, so such a client stays.
        const bool named = std::any_of(seats.begin(), seats.end(), [actor](const auto& seat) {
            return seat.ActorNumber == actor || seat.PendingActorNumber == actor;
        });
        if (!named) {
            Log(Format("[Kick] No seat for actor {0} after {1}s in the room", actor, AWAITING_SEAT_GRACE));
            DetectKickAndLeave();
        }
    }
}

void MatchMaking::OnConnected() {
    if (!isNetworkSession) return;
    auto* client = Client();
    const auto& state = Auth::AuthRuntime::State();
    const bool playerMissing = !client || !client->LocalPlayer();
    const bool stateMissing = !state.has_value();
    const bool nameEmpty = !state || state->DisplayName.empty();
    // Setting the nickname needs a local player and a signed-in state with a display name. When
    // one is missing this warns and returns, and neither the name nor the PlayFabId property is
    // set; the connection itself is not ended.
    if (playerMissing || stateMissing || nameEmpty) {
        Log::Warning(
            Format("[MatchMaking.OnConnected] Cannot set nickname! LocalPlayer null={0}, AuthState null={1}, "
                   "DisplayName empty={2}",
                   playerMissing, stateMissing, nameEmpty));
        return;
    }
    client->SetNickName(state->DisplayName);
    if (!state->PlayFabId.empty()) {
        client->SetLocalPlayerProperties({{"PlayFabId", kelvo::platform::RoomValue(state->PlayFabId)}});
    }
    Log(Format("Connected as {0} ({1})", state->DisplayName, state->PlayFabId));
}

void MatchMaking::OnConnectedToMaster() {
    if (!isNetworkSession) return;
    // Ends Update's connection time-out. The delayed check from StartClient keeps running, so a
    // lobby join that never completes is still noticed.
    isConnecting = false;
    isIntentionalLeaveRoom = false;
    Log("Connected to master server - joining the lobby");
    if (auto* client = Client()) client->JoinLobby();
}

void MatchMaking::OnCustomAuthenticationFailed(const std::string& message) {
    // Only logged here. The player's text comes from OnDisconnected when it reports the matching
    // cause, which maps to Disconnect_AuthFailed.
    Log("Custom authentication failed: " + message);
}
void MatchMaking::OnLeftLobby() { Log("Left lobby"); }
void MatchMaking::OnPlayerPropertiesUpdate(const kelvo::platform::RoomPlayer& player,
                                           const kelvo::platform::RoomTable&) {
    Log(Format("Player properties updated: {0} ({1})", player.NickName, player.ActorNumber));
}

// --- Lobby ---------------------------------------------------------------------------------------------------------

std::string MatchMaking::BuildKickMessage() const {
    // Names are escaped because the banner's text may carry markup, and a name with tags in it
    // would otherwise be read as formatting. Missing or empty names fall back to plain words: with
    // neither known, the message names "Host" and "the room". A turn time-out names the room
    // alone.
    const std::string room =
        Escaped(kickedFromRoomName && !kickedFromRoomName->empty() ? *kickedFromRoomName : "the room");
    if (kickReason == KickReason::TurnTimeout) {
        return MessageFormatter::Format(MessageKey::Kick_ForTimeout, {{"RoomName", room}});
    }
    const std::string kicker = Escaped(kickedByNickname && !kickedByNickname->empty() ? *kickedByNickname : "Host");
    return MessageFormatter::Format(MessageKey::Kick_ByPlayer, {{"KickerName", kicker}, {"RoomName", room}});
}

void MatchMaking::ShowKickMessageAndForget() {
    // Built before the resets, because BuildKickMessage reads the very fields they clear.
    const std::string message = BuildKickMessage();
    wasKickedFromRoom = false;
    kickedByNickname.reset();
    kickedFromRoomName.reset();
    kickReason = KickReason::ManualKick;
    SetUserMessage(message);
    // A timer left from an earlier kick would otherwise clear this message before its time is up.
    if (kickMessageClear) StopRoutine(kickMessageClear);
    kickMessageClear = StartRoutine(ClearBannerAfter(KICK_MESSAGE_SECONDS));
}

Routine MatchMaking::ClearBannerAfter(double seconds) {
    co_await WaitForSeconds{seconds};
    ClearUserMessage();
}

void MatchMaking::OnJoinedLobby() {
    // The lobby has been reached, so the delayed check has nothing left to catch.
    StopLobbyCheck();
    Log("Joined lobby");
    // With a kick remembered, the lobby page shows its message once (and forgets the kick).
    if (!wasKickedFromRoom) ClearUserMessage();
    ShowLobby();
    if (navigationController) navigationController->OnEnteredLobby();
}

void MatchMaking::ShowLobby() {
    auto* client = Client();
    // Without a connection there is no lobby to show; the pages are left as they are and the
    // player goes to the main menu with the reason.
    if (!client || !client->IsConnected()) {
        Log::Warning("[MatchMaking] ShowLobby: not connected - returning to the main menu");
        ReturnToMainMenuWithMessage(MessageFormatter::Format(MessageKey::Connection_LostReturningToMenu, {}));
        return;
    }
    HideRoomSettings();
    if (GameObject* lobby = LobbyCanvas.Get()) lobby->SetActive(true);
    if (GameObject* room = RoomCanvas.Get()) room->SetActive(false);
    if (GameObject* screen = MatchMakingCanvas.Get()) screen->SetActive(true);
    if (gameManager_) gameManager_->HideGameCanvas();
    // The pages are already switched, so the player waits on the lobby page under a spinner. When
    // the join completes, OnJoinedLobby calls this method again and the second pass goes past this
    // point.
    if (!client->InLobby()) {
        SetUserMessageWithProcessing(MessageFormatter::Format(MessageKey::Connection_ConnectingToLobby, {}));
        client->JoinLobby();
        return;
    }
    // Showing the message also clears the flag, so the next visit to the lobby takes the other
    // branch.
    if (wasKickedFromRoom) {
        ShowKickMessageAndForget();
    } else {
        ClearUserMessage();
    }
}

void MatchMaking::StopLobbyCheck() {
    if (lobbyCheck) StopRoutine(lobbyCheck);
    // An empty handle means no check is running, so a second call stops nothing.
    lobbyCheck = {};
}

Routine MatchMaking::LobbyUITimeoutCheck() {
    co_await WaitForSeconds{LOBBY_UI_TIMEOUT};
    auto* client = Client();
    const bool inRoom = client && client->InRoom();
    const bool lobbyShown =
        LobbyCanvas && LobbyCanvas->ActiveInHierarchy() && MatchMakingCanvas && MatchMakingCanvas->ActiveInHierarchy();
    // Three outcomes count as arrived: being in a room, the table showing, or the lobby page
    // visible while the service also reports the lobby. A visible page alone is not enough,
    // because ShowLobby shows it before the join has completed.
    if (inRoom || GameCanvasShowing() || (lobbyShown && client && client->InLobby())) {
        Log("[LobbyUITimeout] Lobby check passed");
    } else {
        Log::Error(
            Format("[LobbyUITimeout] LOBBY UI ISSUE DETECTED after {0}s! State={1}, "
                   "LobbyCanvas={2}, RoomCanvas={3}, MatchMakingCanvas={4}, isConnecting={5}, "
                   "isNetworkSession={6}",
                   LOBBY_UI_TIMEOUT, ClientStateText(), LobbyCanvas && LobbyCanvas->ActiveInHierarchy(),
                   RoomCanvas && RoomCanvas->ActiveInHierarchy(),
                   MatchMakingCanvas && MatchMakingCanvas->ActiveInHierarchy(), isConnecting, isNetworkSession));
        // With a live connection the lobby is shown again, which also repeats the join when
        // needed; without one the player is sent to the main menu.
        if (client && client->IsConnected()) {
            ShowLobby();
        } else {
            ReturnToMainMenuWithMessage(MessageFormatter::Format(MessageKey::Connection_LostReturningToMenu, {}));
        }
    }
    // The routine is at its end, so the handle is dropped and StopLobbyCheck will not try to stop
    // a finished one.
    lobbyCheck = {};
}

void MatchMaking::OnRoomListUpdate(const std::vector<kelvo::platform::RoomInfo>& rooms) {
    // The cache takes every update, even while the page is hidden, because reports are changes to
    // merge and a skipped one would leave it wrong. Rebuilding the rows is limited to a visible
    // page.
    LobbyRules::ApplyRoomListUpdate(_roomList, rooms);
    if (LobbyCanvas && LobbyCanvas->ActiveInHierarchy()) UpdateRoomListUI();
}

bool MatchMaking::IsPersistentRoomName(const std::optional<std::string>& name) {
    return LobbyRules::IsPersistentRoomName(name);
}

int MatchMaking::GetAvailableSeatsFromRoom(const kelvo::platform::RoomInfo& room) {
    return LobbyRules::GetAvailableSeatsFromRoom(room);
}

void MatchMaking::UpdateRoomListUI() {
    GameObject* parent = RoomsList.Get();
    if (!parent) return;
    // Walks a copy of the child list, so destroying children cannot disturb the iteration.
    for (GameObject* child : std::vector<GameObject*>(parent->Children())) GetScene().Destroy(child);
    GameObject* rowTemplate = RoomListItemButton.Get();
    if (!rowTemplate) return;
    auto makeRow = [&]() -> RoomListItem* {
        GameObject* row = GetScene().Instantiate(*rowTemplate, parent);
        // The template is inactive and so is its copy; without this the row would not appear.
        row->SetActive(true);
        return row->GetComponent<RoomListItem>();
    };
    // With an empty cache this still gives three rows: both persistent rooms as offers, then the
    // new-table row. A cached "Dravok" turns the first into a listed row.
    for (const LobbyRow& entry : LobbyRules::OrderLobbyRows(_roomList)) {
        RoomListItem* item = makeRow();
        if (!item) continue;
        // Null for rows without a cache index; the two cases that dereference it are the listed
        // kinds, which carry one. It points into _roomList, so the cache must not change during
        // this loop.
        const kelvo::platform::RoomInfo* cached =
            entry.cacheIndex >= 0 ? &_roomList[static_cast<size_t>(entry.cacheIndex)] : nullptr;
        switch (entry.kind) {
            case LobbyRow::Kind::PersistentListed: item->Setup(*cached, entry.availableSeats, true); break;
            case LobbyRow::Kind::PersistentOffered:
                item->SetupAsPersistentRoom(entry.name,
                                            [this](const std::string& name) { JoinOrCreatePersistentRoom(name); });
                break;
            case LobbyRow::Kind::NewTable: item->SetupAsNewGame(); break;
            case LobbyRow::Kind::Room: item->Setup(*cached, entry.availableSeats, false); break;
        }
    }
}

void MatchMaking::ClearCachedRoomList() {
    // When nothing was cached the rows are left standing, as they can only be the persistent
    // offers and the new-table row. Otherwise all rows go, those included, until the next rebuild.
    const bool held = !_roomList.empty();
    _roomList.clear();
    if (!held) return;
    if (GameObject* parent = RoomsList.Get()) {
        for (GameObject* child : std::vector<GameObject*>(parent->Children())) GetScene().Destroy(child);
    }
}

void MatchMaking::RemoveRoomFromCache(const std::string& roomName, const std::string& reason) {
    // A name the cache does not hold ends here, with no log line and no rebuild.
    if (!LobbyRules::RemoveRoomFromCache(_roomList, roomName)) return;
    Log(Format("Removed room '{0}' from the cache ({1})", roomName, reason));
    if (LobbyCanvas && LobbyCanvas->ActiveInHierarchy()) UpdateRoomListUI();
}

// --- Disconnects ---------------------------------------------------------------------------------------------------

MessageKey MatchMaking::DisconnectMessageKey(RoomsDisconnectCause cause) {
    // Several causes share one text, for example both time-outs. A cause not listed gets the
    // generic text, so there is always something to show.
    switch (cause) {
        case RoomsDisconnectCause::ExceptionOnConnect:
        case RoomsDisconnectCause::Exception: return MessageKey::Disconnect_ConnectionError;
        case RoomsDisconnectCause::ServerTimeout:
        case RoomsDisconnectCause::ClientTimeout: return MessageKey::Disconnect_Timeout;
        case RoomsDisconnectCause::DisconnectByServerLogic:
        case RoomsDisconnectCause::DisconnectByServerReasonUnknown: return MessageKey::Disconnect_ByServer;
        case RoomsDisconnectCause::InvalidAuthentication:
        case RoomsDisconnectCause::CustomAuthenticationFailed:
        case RoomsDisconnectCause::AuthenticationTicketExpired: return MessageKey::Disconnect_AuthFailed;
        case RoomsDisconnectCause::MaxCcuReached: return MessageKey::Disconnect_ServerFull;
        case RoomsDisconnectCause::InvalidRegion: return MessageKey::Disconnect_InvalidRegion;
        default: return MessageKey::Disconnect_Generic;
    }
}

// First drops everything that belonged to the old connection, then picks one of three ways on. The
// reset must come before the reconnect, because StartClient sets isConnecting and builds a new
// controller that a later reset would undo.
void MatchMaking::OnDisconnected(RoomsDisconnectCause cause) {
    HideRoomSettings();
    isConnecting = false;
    StopLobbyCheck();
    currentJoinState = JoinState::None;
    unnamedWhileAwaiting = false;
    createdRoomAwaitingGameId = false;
    GameData::Reset(true);
    DisposeNetworkInstance();
    // Tested before the kick, so a player who asked to leave is not reconnected because of a kick
    // still remembered.
    if (isIntentionalDisconnect) {
        Log("[Disconnect] Intentional disconnect complete");
    } else if (wasKickedFromRoom) {
        // wasKickedFromRoom stays set through the reconnect; ShowLobby needs it to show the kick
        // message once the lobby is back.
        Log("[Kick] Disconnected after a kick - reconnecting");
        SetUserMessageWithProcessing(MessageFormatter::Format(MessageKey::Connection_ReturningToLobby, {}));
        StartClient();
    } else {
        Log::Error(Format("[CRITICAL] Unexpected disconnect! Cause: {0}", kelvo::platform::ToString(cause)));
        const std::string message = MessageFormatter::Format(DisconnectMessageKey(cause), {});
        if (!navigationController) {
            Log("Cannot navigate to main menu - NavigationController is null");
            SetUserMessage(message);
        } else {
            ReturnToMainMenuWithMessage(message);
        }
    }
    // Cleared on every path, so the next disconnect is judged on its own.
    isIntentionalDisconnect = false;
}

void MatchMaking::DisconnectIntentionally() {
    Log("[Disconnect] Intentional disconnect requested");
    // Set before Disconnect, because OnDisconnected reads it to tell this from a lost connection.
    isIntentionalDisconnect = true;
    SetUserMessageWithProcessing(MessageFormatter::Format(MessageKey::Connection_Disconnecting, {}));
    auto* client = Client();
    if (client && client->IsConnected() && client->InRoom()) {
        // The master pauses the match while the controller still exists; two lines further on it
        // is disposed. The room is closed before LeaveRoom, as CloseAndHideRoomIfLastHuman needs
        // the current room.
        if (IsMaster() && networkKelvo_) networkKelvo_->PauseGame("Disconnecting");
        GameData::Reset(true);
        DisposeNetworkInstance();
        CloseAndHideRoomIfLastHuman();
        client->LeaveRoom();
    }
    // Stands outside the room branch, so a player who is only in the lobby is disconnected too.
    // The state is asked again because leaving the room may have changed it.
    if (client && client->IsConnected()) client->Disconnect();
    ClearCachedRoomList();
}

void MatchMaking::CloseAndHideRoomIfLastHuman() {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    // Applies only to a master who is the sole human left. With two humans the room stays open, so
    // the other can go on and new players can still join.
    if (!room || GetHumanPlayerCount() != 1 || !IsMaster()) return;
    Log("Last human leaving - closing and hiding the room");
    room->SetIsOpen(false);
    room->SetIsVisible(false);
}

void MatchMaking::ReturnToMainMenuWithMessage(const std::string& message) {
    // Navigation comes first, so the message is the last thing written to the banner.
    if (navigationController) navigationController->ReturnToMainMenu();
    SetUserMessage(message);
}

// --- Banner ----------------------------------------------------------------------------------------------------------

void MatchMaking::SetUserMessage(const std::string& text) {
    ConnectionStatusManager* banner = connectionStatusManager.Get();
    if (!banner) return;
    banner->Show(ConnectionStatusManager::Owner::MatchMaking, text);
    // Show does not guarantee ownership: when another owner holds the banner, its spinner must not
    // be switched off from here.
    if (banner->GetCurrentOwner() == ConnectionStatusManager::Owner::MatchMaking) {
        banner->SetProcessing(ConnectionStatusManager::Owner::MatchMaking, false);
    }
}

void MatchMaking::SetUserMessageWithProcessing(const std::string& text) {
    ConnectionStatusManager* banner = connectionStatusManager.Get();
    if (!banner) return;
    banner->Show(ConnectionStatusManager::Owner::MatchMaking, text);
    // The same ownership test as in SetUserMessage, here so that a spinner is not started on
    // another owner's text.
    if (banner->GetCurrentOwner() == ConnectionStatusManager::Owner::MatchMaking) {
        banner->SetProcessing(ConnectionStatusManager::Owner::MatchMaking, true);
    }
}

void MatchMaking::ClearUserMessage() {
    if (ConnectionStatusManager* banner = connectionStatusManager.Get()) {
        banner->Hide(ConnectionStatusManager::Owner::MatchMaking, false);
    }
}

void MatchMaking::ShowPauseMessage(const std::string& text) {
    ConnectionStatusManager* banner = connectionStatusManager.Get();
    if (!banner) return;
    MessageQueueService* queue = MessageQueueService::Instance();
    // A queued message is not overwritten. The text is not stored either: OnMessageQueueEmpty
    // builds a fresh one when the queue has run out, so a change of seats in between is taken into
    // account.
    if (queue && queue->IsShowingMessage()) {
        Log("Deferring pause message (MessageQueue is showing): " + text);
        return;
    }
    banner->Show(ConnectionStatusManager::Owner::MatchMaking, text);
}

void MatchMaking::HidePauseMessage() { ClearUserMessage(); }

void MatchMaking::OnMessageQueueEmpty() {
    // No controller counts as paused. The text is restored only while the room page is visible, so
    // it does not turn up over the lobby or the menu.
    const bool paused = !networkKelvo_ || networkKelvo_->IsGamePaused();
    if (!paused || !RoomCanvas || !RoomCanvas->ActiveInHierarchy()) return;
    ConnectionStatusManager* banner = connectionStatusManager.Get();
    if (!banner) return;
    const std::string text = BuildPauseStatusMessage();
    banner->Show(ConnectionStatusManager::Owner::MatchMaking, text);
    Log("Restored pause message after queue empty: " + text);
}

}  // namespace kelvo_ui
