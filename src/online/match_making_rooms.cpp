// The lobby's rooms: creating one (from the panel or the new-table row), joining a listed or persistent
// room, what a client does once it has joined, the room's bot strength and turn timer, and the master's
// start button with the announcement of merged pending players.
#include <algorithm>

#include "presentation/messages/message_formatter.h"
#include "presentation/settings/player_settings.h"
#include "presentation/settings/preference_keys.h"
#include "presentation/messages/message_queue_service.h"
#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "game_model/room_seating_logic.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "online/lobby_rules.h"
#include "online/match_making.h"
#include "online/room_settings_controller.h"
#include "platform/core/format.h"
#include "platform/core/guid.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/prefs/preferences.h"
#include "platform/rooms/rooms_error_codes.h"
#include "platform/ui/rich_text.h"
#include "table/game_manager.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::RoomOptions;
using kelvo::platform::RoomValue;
using kelvo_game_logic::AddPlayerResult;
using kelvo_game_logic::GameData;
using kelvo_game_logic::RoomSeatingLogic;

namespace {

// Works on two indices and copies once at the end. Two spaces, "Ana" and one more space give begin
// 2 and end 5, so the result is "Ana". For text that is all white space begin runs up to end and
// the result is empty, which DefaultRoomName tests for.
std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && kelvo::platform::IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && kelvo::platform::IsWhiteSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// What every room is created with: visible, open, four players, the six properties and the lobby keys.
RoomOptions BuildRoomOptions(int timerSeconds, int scoreLimit, int botLevel) {
    RoomOptions options;
    options.IsVisible = true;
    options.IsOpen = true;
    options.MaxPlayers = 4;
    // GetTurnTimerSeconds and GetBotPerformanceLevel find their values again by these same key
    // strings. A key renamed here alone would raise no error there: they would quietly use their
    // defaults. The two seat counts start at 4 and 0, in line with MaxPlayers.
    options.CustomRoomProperties = {
        {"TurnTimerSeconds", RoomValue(static_cast<int32_t>(timerSeconds))},
        {"ScoreLimit", RoomValue(static_cast<int32_t>(scoreLimit))},
        {"BotPerformanceLevel", RoomValue(static_cast<int32_t>(botLevel))},
        {"GameData", RoomValue(std::string())},
        {"EmptySeats", RoomValue(4)},
        {"OccupiedSeats", RoomValue(0)},
    };
    // Four of the six properties above; ScoreLimit and BotPerformanceLevel are left out. The names
    // must match the keys above letter for letter.
    options.CustomRoomPropertiesForLobby = {"EmptySeats", "GameData", "OccupiedSeats", "TurnTimerSeconds"};
    return options;
}

// Gives the same nullopt for a missing key and for a value that is not an integer, so a caller
// covers both with a single value_or.
std::optional<int> IntProperty(const kelvo::platform::RoomTable& properties, const char* key) {
    const auto found = properties.find(key);
    // The end test has to come first, because an end iterator must not be dereferenced.
    if (found == properties.end() || !found->second.AsInt()) return std::nullopt;
    return *found->second.AsInt();
}

}  // namespace

// Tries the client's nickname first and the stored preference second, trimming both, so a nickname
// made of spaces counts as none. The result can still be blank or break the naming rules, which is
// why CreateRoomWithDefaults validates it before use.
std::string MatchMaking::DefaultRoomName() const {
    auto* client = Client();
    std::string name = client ? Trimmed(client->NickName()) : std::string();
    if (name.empty()) {
        name = Trimmed(kelvo::platform::Preferences::Current().GetString(PreferenceKeys::UserNickname,
                                                                         PreferenceKeys::DefaultUserNickname));
    }
    return name;
}

// Accepts either the error code or a hint in the text. The text test is case-sensitive and looks
// for a part of the message, so "room already open" and "name exists" both count.
// OnCreateRoomFailed uses the answer to choose between asking for another name and giving up.
bool MatchMaking::IsNameTakenFailure(int code, const std::string& message) {
    return code == kelvo::platform::RoomsErrorCodes::NameTaken || message.find("already") != std::string::npos ||
           message.find("exist") != std::string::npos;
}

// --- Creating ------------------------------------------------------------------------------------------------

void MatchMaking::OnCreateRoomButtonClicked() {
    // Checked before the panel opens; OnCreateRoomWithName checks again, because the connection
    // can drop while the player is still filling in the panel.
    if (!IsConnectedAndReady()) {
        Log::Error("[MatchMaking] Cannot create room: not connected! State: " + ClientStateText());
        return;
    }
    ShowRoomSettings();
}

void MatchMaking::ShowRoomSettings() {
    RoomSettingsController* panel = roomSettingsController.Get();
    if (!panel) {
        Log::Warning("[MatchMaking] No room settings panel - creating the room with the defaults");
        CreateRoomWithDefaults();
        return;
    }
    panel->Show(DefaultRoomName(), LobbyCanvas.Get());
}

// ShowRoomSettings also comes here when there is no panel, so each use of the panel below has a
// substitute: the shared name rules, a plain user message and a timer of 60 seconds.
void MatchMaking::CreateRoomWithDefaults() {
    const std::string name = DefaultRoomName();
    RoomSettingsController* panel = roomSettingsController.Get();
    // The nickname is held to the panel's rules: a name the lobby would never list (a persistent name in
    // another case, too short, too long) must not become a room nobody can see or join.
    const std::optional<std::string> error =
        panel ? panel->GetValidationError(name) : RoomNameRules::GetValidationError(name);
    // A refused name stops here, before any request goes out. With a panel the player gets the
    // name back together with the reason; without one the reason appears as the user message.
    if (error) {
        Log(Format("Cannot create a room named '{0}': {1}", name, *error));
        if (panel) {
            panel->ShowWithError(name, LobbyCanvas.Get(), *error);
        } else {
            SetUserMessage(*error);
        }
        return;
    }
    const int timer = panel ? panel->GetTimerSeconds() : 60;
    OnCreateRoomWithName(name, timer);
}

// Uses the name as given and does not validate it: CreateRoomWithDefaults has done so before it
// calls.
void MatchMaking::OnCreateRoomWithName(const std::string& roomName, int timerSeconds) {
    auto* client = Client();
    if (!client || !client->IsConnectedAndReady()) {
        Log::Error("[MatchMaking] Cannot create room: not connected! State: " + ClientStateText());
        return;
    }
    RoomSettingsController* panel = roomSettingsController.Get();
    // The score limit can come from the panel, while the bot level is taken from the player
    // settings in either case.
    const int scoreLimit = panel ? panel->GetScoreLimit() : PlayerSettings::Default().ScoreLimit;
    const RoomOptions options =
        BuildRoomOptions(timerSeconds, scoreLimit, PlayerSettings::Default().BotPerformanceLevel);
    Log(Format("Creating room '{0}' (timer {1}s, score limit {2})", roomName, timerSeconds, scoreLimit));
    // Goes up before the request is sent. If the creation fails, OnCreateRoomFailed clears this
    // message or replaces it.
    SetUserMessageWithProcessing(MessageFormatter::Format(MessageKey::Connection_JoiningRoom, {}));
    if (!client->CreateRoom(roomName, options)) Log::Warning("[MatchMaking] The client refused the creation");
}

void MatchMaking::OnCreatedRoom() {
    // Our client reports the creation before the joined room exists: the game id then waits for it.
    createdRoomAwaitingGameId = true;
    // Does its work here if the room object already exists. If not, the flag stays set and the
    // same call in OnJoinedRoom completes it.
    WriteGameIdIfCreator();
    CreateNetworkInstanceIfMissing();
    ShowRoomNameText();
}

// Makes the two possible orders of "created" and "joined" come out the same. Whichever callback
// first finds both the flag and a room takes the write; clearing the flag turns the other call
// into a no-op.
void MatchMaking::WriteGameIdIfCreator() {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!createdRoomAwaitingGameId || !room) return;
    // Cleared before the remaining checks and the write, so a client that is not master, an id
    // already present or a failed write does not lead to a second attempt.
    createdRoomAwaitingGameId = false;
    // An id that is already in the room is kept, so whatever refers to the game by it stays valid.
    if (!IsMaster() || room->CustomProperties().count("game_id")) return;
    try {
        const std::string gameId = kelvo::platform::Guid::NewGuid().ToString("N");
        // The refusal is turned into an exception so that it ends in the same log line as a thrown
        // error, and neither escapes into the room callback.
        if (!room->SetCustomProperties({{"game_id", RoomValue(gameId)}}))
            throw std::runtime_error("refused by the client");
        Log("[Room Created] game_id = " + gameId);
    } catch (const std::exception& e) {
        Log(std::string("[Room Created] Failed to set room properties: ") + e.what());
    }
}

void MatchMaking::OnCreateRoomFailed(int code, const std::string& message) {
    // This attempt yields no room. Left set, the flag would make the next join of some other room
    // try to write a game id there.
    createdRoomAwaitingGameId = false;
    Log(Format("Room creation failed: {0} (code {1})", message, code));
    RoomSettingsController* panel = roomSettingsController.Get();
    // A taken name is something the player can correct, so the panel stays in use and shows the
    // error. For other failures the panel is closed and the service's message is shown.
    if (IsNameTakenFailure(code, message)) {
        ClearUserMessage();
        if (panel) {
            panel->ShowDuplicateError();
        } else {
            SetUserMessage(MessageFormatter::Format(MessageKey::Room_NameAlreadyExists, {}));
        }
        return;
    }
    HideRoomSettings();
    // The message comes from outside the UI, so it is escaped; otherwise characters in it could be
    // read as rich text tags.
    SetUserMessage(MessageFormatter::Format(MessageKey::Room_FailedToCreate,
                                            {{"ErrorMessage", kelvo::platform::ui::RichText::Escape(message)}}));
}

// --- Joining -------------------------------------------------------------------------------------------------

void MatchMaking::JoinRoom(const std::string& roomName) {
    auto* client = Client();
    Log(Format("Joining room '{0}' as {1} ({2})", roomName, client ? client->UserId() : std::string(),
               client ? client->NickName() : std::string()));
    // Noted before the request, because OnJoinRoomFailed receives just a code and a message and
    // needs the name to drop the right room from the cache.
    lastJoinAttemptRoomName = roomName;
    if (!client || !client->JoinRoom(roomName)) Log::Warning("[MatchMaking] The client refused the join");
}

void MatchMaking::JoinOrCreatePersistentRoom(const std::string& roomName) {
    auto* client = Client();
    if (!client || !client->IsConnectedAndReady()) {
        Log::Error("[MatchMaking] Cannot join/create persistent room: not connected! State: " + ClientStateText());
        return;
    }
    lastJoinAttemptRoomName = roomName;
    SetUserMessageWithProcessing(MessageFormatter::Format(MessageKey::Connection_JoiningRoom, {}));
    // The options count if the room has to be created: a 60 second timer, a score limit of 600 and
    // bot level 0. They are fixed here and ignore the player's own settings, so the room does not
    // depend on who happens to open it.
    if (!client->JoinOrCreateRoom(roomName, BuildRoomOptions(60, 600, 0))) {
        Log::Warning("[MatchMaking] The client refused the join-or-create");
    }
}

void MatchMaking::OnJoinRoomFailed(int code, const std::string& message) {
    Log(Format("Room join failed: {0} (code {1})", message, code));
    // The name is copied out before the reset because the removal still needs it. The reset keeps
    // a later failure from removing the same room a second time.
    if (lastJoinAttemptRoomName) {
        const std::string name = *lastJoinAttemptRoomName;
        lastJoinAttemptRoomName.reset();
        RemoveRoomFromCache(name, "JoinFailed");
    }
    ConnectionStatusManager* banner = connectionStatusManager.Get();
    if (!banner) return;
    // The spinner stays as it was.
    banner->Show(ConnectionStatusManager::Owner::MatchMaking,
                 MessageFormatter::Format(MessageKey::Room_FailedToJoin,
                                          {{"ErrorMessage", kelvo::platform::ui::RichText::Escape(message)}}));
}

void MatchMaking::ShowRoomNameText() {
    if (kelvo::platform::ui::Text* label = RoomNameText.Get()) {
        // Outside a room there is no name, and the label is blanked.
        label->SetText(kelvo::platform::ui::RichText::Escape(CurrentRoomName().value_or("")));
    }
}

// Takes one of three paths. A master on its own sets the room up; a client that is not master and
// sees fewer than two players just shows the room; with two or more players the shared match state
// is loaded and this client's place in it decides what is shown.
void MatchMaking::OnJoinedRoom() {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    Log(Format("Joined room '{0}'", room ? room->Name() : std::string()));
    // Second chance for the game id, for when the creation was reported before the room existed.
    WriteGameIdIfCreator();
    StopLobbyCheck();
    roomJoinedTime = Now();
    unnamedWhileAwaiting = false;
    const bool master = IsMaster();
    // A missing room counts as 0 players. That keeps it out of the last branch below, which uses
    // the room pointer without testing it.
    const int players = room ? room->PlayerCount() : 0;
    const int actor = LocalActor();
    // Has to come before the branches, since they call networkKelvo_ without a null test.
    CreateNetworkInstanceIfMissing();
    ApplyBotPerformanceSettings();

    // Shared by the paths that end on the normal room page. The pending and the waiting client do
    // not use it, as they show something else.
    auto enteredRoom = [this] {
        ShowRoom();
        UpdatePlayerListUI();
        if (navigationController) navigationController->OnEnteredRoom();
    };
    if (master && players <= 1) {
        networkKelvo_->InitializeRoomWithMaster(actor);
        // Both time-to-live values are 0 for every room of this service: nothing to send.
        enteredRoom();
    } else if (players < 2) {
        enteredRoom();
    } else {
        try {
            const auto& properties = room->CustomProperties();
            // Must run before the seats are used: AddPlayer and the searches below work on the
            // state it loads. If the property is missing or holds no text, loading is skipped and
            // they see what GameData already holds.
            if (const auto found = properties.find("GameData"); found != properties.end() && found->second.AsText()) {
                GameData::Deserialize(*found->second.AsText());
            }
            if (master) {
                const AddPlayerResult result = networkKelvo_->AddPlayer(actor);
                // A reclaimed seat may still be on probation. It is looked up by nickname rather
                // than by actor number, and then both the timer kept here and the controller's own
                // probation are cancelled; ending just one would leave the other running.
                if (result == AddPlayerResult::Reclaimed) {
                    const auto nickname = client->NickName();
                    if (auto* seat =
                            RoomSeatingLogic::GetProbationSeatForNickname(GameData::PlayerAssignments(), nickname)) {
                        // Copied out so that the two calls below do not depend on the pointer into
                        // the seat list.
                        const int logicalId = seat->LogicalPlayerId;
                        CancelProbationTimer(logicalId);
                        networkKelvo_->CancelProbation(logicalId);
                    }
                }
                currentJoinState = JoinState::AssignedToSeat;
                enteredRoom();
            } else {
                if (gameManager_) gameManager_->RegisterNetworkInstance(networkKelvo_.get());
                const auto& seats = GameData::PlayerAssignments();
                const auto own = std::find_if(seats.begin(), seats.end(),
                                              [actor](const auto& seat) { return seat.ActorNumber == actor; });
                const auto pending = std::find_if(
                    seats.begin(), seats.end(), [actor](const auto& seat) { return seat.PendingActorNumber == actor; });
                // The order decides. With local actor 3, a seat whose ActorNumber is 3 wins and
                // the client counts as seated; if 3 appears merely as a PendingActorNumber it
                // waits for the next deal; if it appears in neither, it waits to be given a seat.
                if (own != seats.end()) {
                    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(own->LogicalPlayerId);
                    currentJoinState = JoinState::AssignedToSeat;
                    enteredRoom();
                } else if (pending != seats.end()) {
                    currentJoinState = JoinState::PendingForNextDeal;
                    ShowPendingPlayerView();
                    EnqueueMessage(MessageKey::Pending_YouWillJoinNextRound, 5);
                    if (navigationController) navigationController->OnEnteredRoom();
                } else {
                    currentJoinState = JoinState::AwaitingAssignment;
                    // Until a snapshot names it: should none do so within the grace, it leaves as kicked.
                    unnamedWhileAwaiting = true;
                    Log("Late join: waiting for a seat");
                    // Neither enteredRoom nor the refresh at the end of this method runs in this
                    // state, so the waiting message is not replaced from here.
                    SetUserMessageWithProcessing(MessageFormatter::Format(MessageKey::Connection_JoiningRoom, {}));
                }
            }
        } catch (const std::exception& e) {
            // If loading the state or finding the seat throws, the room page is shown all the
            // same, so the client is not stuck between lobby and room.
            Log(std::string("[Phase 5] Error syncing late join: ") + e.what());
            enteredRoom();
        }
    }
    ShowRoomNameText();
    if (currentJoinState != JoinState::AwaitingAssignment) {
        UpdatePlayerListUI();
        UpdateControlButtons();
        UpdateRoomUserMessage();
    }
}

// --- The room's settings ----------------------------------------------------------------------------------------

int MatchMaking::GetTurnTimerSeconds() const {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room) return 60;
    // The fallback is 60 whether there is no room, no such property or one that is not an integer.
    // It matches the timer used for rooms created without a panel.
    return IntProperty(room->CustomProperties(), "TurnTimerSeconds").value_or(60);
}

int MatchMaking::GetBotPerformanceLevel() const {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    // The room's value goes before the player's own setting, so clients in one room agree on the
    // strength. A stored 0 is a real value and is kept: value_or steps in just when nothing could
    // be read.
    const std::optional<int> level = room ? IntProperty(room->CustomProperties(), "BotPerformanceLevel") : std::nullopt;
    return level.value_or(PlayerSettings::Default().BotPerformanceLevel);
}

// Turns the level into a pair of search sizes and hands it to KelvoBot through a static call. The
// setting is not tied to a room, so OnJoinedRoom applies it anew after a join.
void MatchMaking::ApplyBotPerformanceSettings() {
    const int level = GetBotPerformanceLevel();
    const auto [determinizations, iterations] = RoomSettingsController::GetBotPerformanceForLevel(level);
    kelvo_ai::KelvoBot::ApplyPerformanceSettings(determinizations, iterations);
    Log(Format("Applied bot performance: Level {0} ({1}x{2})", level, determinizations, iterations));
}

void MatchMaking::SendAssignmentRequest(int logicalPlayerId) {
    if (networkKelvo_) networkKelvo_->SendAssignmentRequest(logicalPlayerId);
}

void MatchMaking::SendPendingSeatSwapRequest(int targetLogicalId) {
    if (networkKelvo_) networkKelvo_->SendPendingSeatSwapRequest(targetLogicalId);
}

// --- Start button and merges --------------------------------------------------------------------------------------

std::vector<MatchMaking::PendingPlayer> MatchMaking::CollectPendingPlayers() const {
    // The entries are copies, so the list stays usable after a merge has changed the seats it was
    // read from.
    std::vector<PendingPlayer> pending;
    for (const auto& seat : GameData::PlayerAssignments()) {
        // No pending number is treated as 0, and actor numbers are positive, so this passes just
        // the seats somebody is waiting for. A missing nickname becomes an empty one, which
        // NotifyPendingPlayersMerged shows as "Player".
        if (seat.PendingActorNumber.value_or(0) > 0) {
            pending.push_back(PendingPlayer{seat.PendingActorNumber, seat.PendingNickname.value_or("")});
        }
    }
    return pending;
}

void MatchMaking::OnStartGameButtonClicked() {
    if (!networkKelvo_) {
        Log::Warning("[MatchMaking] Start pressed without a match controller");
        return;
    }
    // Waiting players are merged while the phase is 0, below 0 or not set. With phase 2 and one
    // waiting player the merge is skipped, and that player goes on waiting.
    if (GameData::GamePhase().value_or(0) <= 0 &&
        RoomSeatingLogic::CountPendingPlayers(GameData::PlayerAssignments()) > 0) {
        // Must be read before the merge, because afterwards the seats can no longer tell who had
        // been waiting.
        const auto pending = CollectPendingPlayers();
        networkKelvo_->MergePendingPlayersIntoActive();
        NotifyPendingPlayersMerged(pending);
    }
    if (gameManager_) {
        // The order matters: the manager first gets the controller, then the assignments are
        // refreshed with any players just merged, and the rebuild works from those. The match is
        // started after that.
        gameManager_->RegisterNetworkInstance(networkKelvo_.get());
        networkKelvo_->RefreshPlayerAssignments();
        gameManager_->ExecuteResumeRebuild();
    }
    ClearUserMessage();
    networkKelvo_->StartGameHosted();
    ShowGameplay();
    UpdateStartButtonLabel();
    UpdateNewGameButtonLabel();
    HidePauseMessage();
}

void MatchMaking::OnNewGameButtonClicked() {
    if (!networkKelvo_) {
        Log::Warning("[MatchMaking] New game pressed without a match controller");
        return;
    }
    // The controller drops its stale probations and returns their seats, so that the timers kept
    // here can be stopped too. A timer left running would act on a probation that has ended.
    for (const int seat : networkKelvo_->ClearStaleProbations()) CancelProbationTimer(seat);
    // Unlike the start button, this merges in any phase, since the match is reset right after.
    if (RoomSeatingLogic::CountPendingPlayers(GameData::PlayerAssignments()) > 0) {
        const auto pending = CollectPendingPlayers();
        networkKelvo_->MergePendingPlayersIntoActive();
        NotifyPendingPlayersMerged(pending);
    }
    // Reset comes after the merge and the broadcast after both, so the other clients receive one
    // finished state instead of the steps in between.
    GameData::Reset(false);
    networkKelvo_->UpdateAndBroadcastAssignments("NewGame");
    UpdateStartButtonLabel();
    UpdateNewGameButtonLabel();
}

void MatchMaking::NotifyPendingPlayersMerged(const std::vector<PendingPlayer>& pendingPlayers) {
    // Without a message queue there is nowhere to announce anything, so the merge stays silent.
    if (pendingPlayers.empty() || !MessageQueueService::Instance()) return;
    const int local = LocalActor();
    for (const PendingPlayer& player : pendingPlayers) {
        EnqueueMessage(MessageKey::Pending_PlayerAdded, 3,
                       {{"PlayerName", player.nickname.empty() ? std::string("Player") : player.nickname}});
        // If the local player was among those waiting, the queued promise to join next round is
        // out of date. It is removed before the confirmation goes in, so the two do not appear one
        // after the other.
        if (player.actorNumber && *player.actorNumber == local) {
            ClearQueuedMessages(MessageKey::Pending_YouWillJoinNextRound);
            EnqueueMessage(MessageKey::Pending_YouHaveBeenAdded, 5);
        }
    }
}

}  // namespace kelvo_ui
