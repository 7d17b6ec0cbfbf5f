// The joined room's life as the lobby follows it: players entering, the room's properties that the master
// writes ("GameData" and "GamePaused"), the late joiner's page, kicks (remembered, or detected when a
// snapshot no longer names this client), leaving the room while staying connected, the human count, and
// the clean-up when the object ends or the app quits.
#include <algorithm>

#include "presentation/messages/message_formatter.h"
#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "game_model/room_seating_logic.h"
#include "match/add_player_result.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "online/match_making.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/services/application_services.h"
#include "table/game_manager.h"
#include "table/game_table_controller.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::host::GameObject;
using kelvo_game_logic::AddPlayerResult;
using kelvo_game_logic::GameData;
using kelvo_game_logic::GameLifecycleState;
using kelvo_game_logic::KickReason;
using kelvo_game_logic::PlayerAssignment;

namespace {

// Returns a pointer into the live seat list, so it must not be kept across anything that rebuilds
// the seats, such as a Deserialize or a merge. A seat without an actor number matches no actor,
// and null means the actor holds no active seat.
const PlayerAssignment* SeatOfActor(int actor) {
    const auto& seats = GameData::PlayerAssignments();
    const auto found =
        std::find_if(seats.begin(), seats.end(), [actor](const PlayerAssignment& s) { return s.ActorNumber == actor; });
    return found == seats.end() ? nullptr : &*found;
}

// The same lookup over the waiting claims. A seat records its active actor and its pending actor
// separately, so an actor found here is waiting for a seat and does not play it yet.
const PlayerAssignment* PendingSeatOfActor(int actor) {
    const auto& seats = GameData::PlayerAssignments();
    const auto found = std::find_if(seats.begin(), seats.end(),
                                    [actor](const PlayerAssignment& s) { return s.PendingActorNumber == actor; });
    return found == seats.end() ? nullptr : &*found;
}

void SetLocalSeat(int seat) { kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(seat); }

}  // namespace

// --- Kicks ---------------------------------------------------------------------------------------------------------

void MatchMaking::SetKickedState(const std::string& masterNickname, const std::string& roomName, KickReason reason) {
    // Records the kick without leaving. The caller issues the leave, and OnLeftRoom later reads
    // this flag to tell a kick from an unexpected exit.
    wasKickedFromRoom = true;
    kickedByNickname = masterNickname;
    kickedFromRoomName = roomName;
    kickReason = reason;
    Log(Format("[Kick] Kicked from '{0}' by {1} (reason {2})", roomName, masterNickname,
               kelvo_game_logic::ToString(reason)));
}

void MatchMaking::DetectKickAndLeave() {
    Log("[Kick] Local player assignment not found in room update - detected kick via state sync");
    // A kick already recorded keeps its nickname, room and reason. The fallback details are filled
    // in just when the missing seat is the first sign of it.
    if (!wasKickedFromRoom) {
        SetKickedState(CurrentMasterNickname().value_or("Host"), CurrentRoomName().value_or("the room"),
                       KickReason::ManualKick);
    }
    // The leave goes out without setting isIntentionalLeaveRoom, and the match controller stays
    // alive until OnLeftRoom disposes of it.
    if (auto* client = Client()) client->LeaveRoom();
}

// --- Another player entered -------------------------------------------------------------------------------------

void MatchMaking::OnPlayerEnteredRoom(const kelvo::platform::RoomPlayer& player) {
    Log(Format("Player entered: {0} ({1})", player.NickName, player.ActorNumber));
    // The master alone changes the seats. Other clients merely redraw what they hold, and the
    // newcomer's seat reaches them with the next "GameData" snapshot in OnRoomPropertiesUpdate.
    if (IsMaster()) {
        if (networkKelvo_) {
            const AddPlayerResult result = networkKelvo_->AddPlayer(player.ActorNumber);
            const std::string lifecycle = kelvo_game_logic::ToString(GameData::LifecycleState());
            const std::vector<std::pair<std::string, std::string>> name{{"PlayerName", player.NickName}};
            switch (result) {
                case AddPlayerResult::AlreadyAssigned: Log("[PlayerEntered] Already assigned"); break;
                case AddPlayerResult::Reclaimed:
                    // Messages about waiting for the absent player are dropped before the
                    // reconnect message is queued, otherwise they could still appear after the
                    // player is back.
                    ClearQueuedMessages(MessageKey::Disconnect_WaitingForReconnect);
                    ClearQueuedMessages(MessageKey::Disconnect_GamePausedPlayerLeft);
                    EnqueueMessage(MessageKey::Disconnect_PlayerReconnected, 5, name);
                    Log(Format("[PlayerEntered] {0} reconnected (lifecycle {1})", player.NickName, lifecycle));
                    break;
                case AddPlayerResult::AddedAsPending:
                    EnqueueMessage(MessageKey::Pending_PlayerWaiting, 5, name);
                    Log(Format("[PlayerEntered] {0} waiting to join (lifecycle {1})", player.NickName, lifecycle));
                    break;
                case AddPlayerResult::AssignedDirectly:
                    EnqueueMessage(MessageKey::Room_PlayerJoined, 3, name);
                    Log(Format("[PlayerEntered] {0} joined (lifecycle {1})", player.NickName, lifecycle));
                    break;
                case AddPlayerResult::NoSeatAvailable: Log("[PlayerEntered] No seat available"); break;
            }
        }
        RefreshRoomUI("OnPlayerEnteredRoom");
    } else {
        UpdatePlayerListUI();
        UpdateControlButtons();
    }
    UpdateRoomUserMessage();
}

// The start of a match is inferred from the recorded original seats: an empty list means no match
// has begun. OnPlayerLeftRoom relies on this to choose between a bot replacement and a probation.
bool MatchMaking::MatchBegan() { return !GameData::OriginalPlayerAssignments().empty(); }

namespace {

// The leaver's account id: the "PlayFabId" property the service forces, else the id it signed in with.
std::string AccountIdOf(const kelvo::platform::RoomPlayer& player) {
    // The property counts when it exists, is text and is not empty. In every other case the
    // sign-in id is returned, which may itself be empty.
    if (const auto found = player.CustomProperties.find("PlayFabId");
        found != player.CustomProperties.end() && found->second.AsText() && !found->second.AsText()->empty()) {
        return *found->second.AsText();
    }
    return player.UserId;
}

// A seat already on probation for the leaver (a turn time-out kick put it there). Nicknames are the players'
// own and may repeat in a room, so the account id decides whenever the seat recorded one.
const PlayerAssignment* ProbationSeatOfLeaver(const kelvo::platform::RoomPlayer& player) {
    const std::string accountId = AccountIdOf(player);
    for (const PlayerAssignment& seat : GameData::PlayerAssignments()) {
        if (!seat.HasActiveProbation()) continue;
        // Once a seat has recorded an id, the nickname is not consulted. If the seat holds id "A"
        // and the leaver has id "B", they do not match even under the same nickname, and a leaver
        // without an id matches no such seat.
        if (seat.ProbationUserId && !seat.ProbationUserId->empty()) {
            if (!accountId.empty() && *seat.ProbationUserId == accountId) return &seat;
        } else if (seat.ProbationNickname && *seat.ProbationNickname == player.NickName) {
            return &seat;
        }
    }
    return nullptr;
}

}  // namespace

// Three cases are told apart: a leaver who was just waiting, a leaver before the match began, and
// a leaver during the match. The pending check comes first because a waiting player leaves no
// active seat empty, so neither a pause nor a probation is needed.
void MatchMaking::OnPlayerLeftRoom(const kelvo::platform::RoomPlayer& player) {
    const int actor = player.ActorNumber;
    Log(Format("Player left: {0} ({1})", player.NickName, actor));
    const bool master = IsMaster();
    if (PendingSeatOfActor(actor)) {
        if (master) {
            if (networkKelvo_) networkKelvo_->RemovePendingPlayer(actor);
            RefreshRoomUI("PendingPlayerLeft");
            return;
        }
    } else if (!MatchBegan()) {
        if (master) {
            // Before the match there is nothing to hold for a return, so the seat goes to a bot at
            // once, with no pause and no probation timer.
            if (networkKelvo_) networkKelvo_->ReplacePlayerWithBot(actor);
            RefreshRoomUI("PlayerLeftBeforeGameStart");
        }
        EnqueueMessage(MessageKey::Disconnect_PlayerLeftRoom, 3, {{"PlayerName", player.NickName}});
        return;
    } else {
        // Each client with a controller pauses locally straight away, without waiting for the
        // pause that the master announces further down.
        if (networkKelvo_) networkKelvo_->SetLocalPauseState(true);
        if (master) {
            if (const PlayerAssignment* seat = ProbationSeatOfLeaver(player)) {
                Log(Format("[Probation] Seat {0} is already on probation for {1} - no new timer", seat->LogicalPlayerId,
                           player.NickName));
            } else if (networkKelvo_) {
                const int seatNumber = networkKelvo_->StartProbationForPlayer(actor);
                // Seat numbers start at 1, so a lower result means that no probation was started.
                // A result of 3 starts the timer for seat 3, while 0 is merely logged.
                if (seatNumber >= 1) {
                    StartProbationTimer(seatNumber);
                } else {
                    Log(Format("[Probation] No probation for actor {0} (result {1})", actor, seatNumber));
                }
            }
            if (networkKelvo_) networkKelvo_->PauseGame("PlayerLeft");
            const int humans = GetHumanPlayerCount();
            Log(Format("[PlayerLeft] {0} human(s) remain", humans));
            const auto& seats = GameData::PlayerAssignments();
            // A seat counts as an active human when it is not a bot's and its actor number is
            // positive. A missing number is read as 0 and so does not count.
            const bool activeHumanLeft = std::any_of(seats.begin(), seats.end(), [](const PlayerAssignment& s) {
                return !s.IsBot && s.ActorNumber.value_or(0) > 0;
            });
            if (!activeHumanLeft && kelvo_game_logic::RoomSeatingLogic::CountPendingPlayers(seats) > 0 &&
                networkKelvo_) {
                Log("[Room Lifecycle] All active players left - merging pending players");
                // The waiting players are collected before the merge, because the merge changes
                // the seats they are read from. The list then serves to notify exactly those
                // players.
                const auto pending = CollectPendingPlayers();
                networkKelvo_->MergePendingPlayersIntoActive();
                NotifyPendingPlayersMerged(pending);
            }
            RefreshRoomUI("OnPlayerLeftRoom");
            return;
        }
    }
    // Only clients other than the master get here, since each master path above has returned. They
    // redraw from the seats they already hold.
    UpdatePlayerListUI();
    // A client that is itself waiting for a seat keeps its control buttons as they are.
    if (!PendingSeatOfActor(LocalActor())) UpdateControlButtons();
}

void MatchMaking::OnMasterClientSwitched(const kelvo::platform::RoomPlayer& newMaster) {
    Log(Format("Master client switched to {0} ({1})", newMaster.NickName, newMaster.ActorNumber));
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    const int local = LocalActor();
    // Clients that were not promoted just announce the new host. Everything below is the take-over
    // by the new master and needs a room to read from.
    if (!room || newMaster.ActorNumber != local) {
        EnqueueMessage(MessageKey::Master_HostDisconnected, 5, {{"NewMasterName", newMaster.NickName}});
        return;
    }

    // State is reloaded from the room's stored properties, not trusted from memory: a client that
    // was pending has been loading just the seats from snapshots, so its own copy of the match may
    // be incomplete.
    const auto& properties = room->CustomProperties();
    const auto data = properties.find("GameData");
    const bool hadSnapshot = data != properties.end() && data->second.AsText();
    if (hadSnapshot) {
        // The order matters. Trick tracking and the bots' data are both derived from GameData, so
        // the snapshot has to be loaded first.
        GameData::Deserialize(*data->second.AsText());
        if (networkKelvo_) networkKelvo_->InitializeTrickTrackingFromSnapshot();
        const std::string bots = GameData::BotInformationSetData().value_or("");
        if (!bots.empty()) kelvo_game_logic::BotFrontLocator::Current().DeserializeBotData(bots);
    }

    // This client was still waiting for the former master to seat it. Being the master now, it has
    // to find its own seat.
    if (currentJoinState == JoinState::AwaitingAssignment && networkKelvo_) {
        // Without a snapshot, or with one that has no seats, the default bot seats are created
        // first so that there is something to look up and to claim below.
        if (!hadSnapshot || GameData::PlayerAssignments().empty()) networkKelvo_->InitializeRoomWithDefaultBots();
        if (const PlayerAssignment* own = SeatOfActor(local)) {
            SetLocalSeat(own->LogicalPlayerId);
            currentJoinState = JoinState::AssignedToSeat;
        } else {
            const AddPlayerResult result = networkKelvo_->AddPlayer(local);
            // A pending claim would leave the master waiting for a merge. Its claims are cleared
            // before a bot seat is taken, so that it is not both seated and pending and does not
            // trigger the pending merge further down.
            if (result == AddPlayerResult::AddedAsPending || result == AddPlayerResult::NoSeatAvailable) {
                for (PlayerAssignment& seat : GameData::PlayerAssignments()) {
                    if (seat.PendingActorNumber == local) seat.ClearPending();
                }
                const int free = networkKelvo_->GetFirstUnlockedBotSeat();
                // Seats count from 1, so zero or less means no unlocked bot seat. The join state
                // then stays at AwaitingAssignment.
                if (free > 0) {
                    networkKelvo_->TryAssignPlayerToSeat(local, free);
                    SetLocalSeat(free);
                    currentJoinState = JoinState::AssignedToSeat;
                } else {
                    Log::Warning("[Master Switch] New master found no free bot seat - staying unseated");
                }
            } else if (const PlayerAssignment* seated = SeatOfActor(local)) {
                SetLocalSeat(seated->LogicalPlayerId);
                currentJoinState = JoinState::AssignedToSeat;
            } else {
                Log::Warning("[Master Switch] New master has no seat after AddPlayer");
            }
        }
        unnamedWhileAwaiting = false;
        ClearUserMessage();
    }

    // The match is paused before any pending player is merged, so the seats do not change under a
    // running game.
    if (networkKelvo_) networkKelvo_->PauseGame("MasterSwitched");

    if (PendingSeatOfActor(local) && networkKelvo_) {
        Log("[Master Switch] New master was pending - merging into active seat");
        const auto pending = CollectPendingPlayers();
        networkKelvo_->MergePendingPlayersIntoActive();
        // The state is set before the broadcast so that the seats go out together with
        // WaitingInRoom. Clients still showing the table return to the room view when they read
        // that state in OnRoomPropertiesUpdate.
        GameData::LifecycleState() = GameLifecycleState::WaitingInRoom;
        networkKelvo_->UpdateAndBroadcastAssignments("MasterMergedPending");
        NotifyPendingPlayersMerged(pending);
    }
    // The seat is looked up again because the merge may just have given this client one. A pending
    // join state becomes AssignedToSeat here.
    if (const PlayerAssignment* own = SeatOfActor(local)) {
        SetLocalSeat(own->LogicalPlayerId);
        if (currentJoinState == JoinState::PendingForNextDeal) currentJoinState = JoinState::AssignedToSeat;
    }

    RefreshRoomUI("OnMasterClientSwitched");
    EnqueueMessage(MessageKey::Master_YouAreNowHost, 5);
    ShowRoom();
    ShowPauseMessage(BuildPauseStatusMessage());
}

// --- Room properties ------------------------------------------------------------------------------------------------

void MatchMaking::OnRoomPropertiesUpdate(const kelvo::platform::RoomTable& changed) {
    // This client has already given the room up (its controller went as it started leaving): what the
    // room still reports, its own last writes included, is no longer followed.
    if (!networkKelvo_) {
        Log("Room properties changed without a match controller - ignored");
        return;
    }
    const int actor = LocalActor();
    const auto data = changed.find("GameData");
    // Only a write that carries the snapshot says anything about the seats: a pause flag alone is checked
    // against nothing.
    if (data != changed.end()) {
        const std::string text = data->second.AsText() ? *data->second.AsText() : std::string();
        // Whether this client is pending is read from the raw text before anything is loaded,
        // since the answer decides how much of the snapshot to load. An actor number of 0 or less
        // is never pending.
        const bool pending = actor > 0 && GameData::IsActorPendingInSerializedData(text, actor);
        const bool master = networkKelvo_->IsMasterPlayer();
        // The master does not load snapshots, because it works from its own GameData and would
        // otherwise overwrite newer local state with an echo of an earlier write.
        if (!master) {
            if (pending) {
                // A waiting client takes the seats alone. Trick tracking, the bots' data and the
                // table update are skipped, as it has no part in the running round.
                GameData::DeserializeAssignmentsOnly(text);
            } else {
                GameData::Deserialize(text);
                if (networkKelvo_) networkKelvo_->InitializeTrickTrackingFromSnapshot();
                const std::string bots = GameData::BotInformationSetData().value_or("");
                if (!bots.empty()) {
                    kelvo_game_logic::BotFrontLocator::Current().DeserializeBotData(bots);
                }
                // The table is told last, when the match data, the trick tracking and the bots'
                // data all belong to the same snapshot.
                if (gameManager_) gameManager_->HandleExternalGameDataUpdate("OnRoomPropertiesUpdate");
            }
        }

        // Being named in an active seat settles the join. A client waiting for the next deal just
        // changes state, while one awaiting its first assignment also gets the room page and the
        // navigation event.
        if (const PlayerAssignment* own = SeatOfActor(actor)) {
            SetLocalSeat(own->LogicalPlayerId);
            unnamedWhileAwaiting = false;
            if (currentJoinState == JoinState::PendingForNextDeal) {
                currentJoinState = JoinState::AssignedToSeat;
            } else if (currentJoinState == JoinState::AwaitingAssignment) {
                currentJoinState = JoinState::AssignedToSeat;
                ClearUserMessage();
                ShowRoom();
                UpdatePlayerListUI();
                UpdateControlButtons();
                UpdateRoomUserMessage();
                if (navigationController) navigationController->OnEnteredRoom();
            }
        } else if (!master) {
            if (PendingSeatOfActor(actor)) {
                unnamedWhileAwaiting = false;
                Log(Format("Local player is pending in the room's seats (actor {0})", actor));
                // The waiting page is opened only when the room canvas is hidden, so repeated
                // snapshots do not open it again.
                if (RoomCanvas && !RoomCanvas->ActiveInHierarchy()) ShowPendingPlayerView();
                // Parked after its join: it waits for the next deal as a joiner that found its claim at once,
                // and the merge that seats it later tells the navigation nothing more.
                if (currentJoinState == JoinState::AwaitingAssignment) {
                    currentJoinState = JoinState::PendingForNextDeal;
                    if (navigationController) navigationController->OnEnteredRoom();
                }
            } else if (currentJoinState == JoinState::AwaitingAssignment &&
                       Now() - roomJoinedTime < AWAITING_SEAT_GRACE) {
                // Likely written before the master saw this client enter; the grace decides.
                unnamedWhileAwaiting = true;
                Log(Format("[Kick] Snapshot does not name actor {0} yet - waiting for a seat ({1}s in the room)", actor,
                           Now() - roomJoinedTime));
                // Nothing is redrawn and no leave is started. A later snapshot that names this
                // client clears the mark, and one that still omits it after the grace falls
                // through to the kick branch.
                return;
            } else {
                // Reached by a client that is not the master, has neither an active seat nor a
                // pending claim, and is not covered by the grace. A client that was already seated
                // gets no grace.
                DetectKickAndLeave();
                return;
            }
        }

        if (PendingSeatOfActor(actor)) {
            // A waiting client receives snapshots throughout a match that mostly do not concern
            // it, so its list is redrawn only when the hash of the seats changes. Seated clients
            // clear the hash, which makes a later wait begin with a redraw.
            const std::string hash = ComputeAssignmentsHash();
            if (hash != lastKnownAssignmentsHash) {
                lastKnownAssignmentsHash = hash;
                UpdatePlayerListUI();
            }
        } else {
            lastKnownAssignmentsHash.clear();
            UpdatePlayerListUI();
            UpdateControlButtons();
        }

        if (!pending) {
            // The check on the showing canvas makes this a one-time transition: further
            // WaitingInRoom snapshots find the table already hidden and do nothing here.
            if (GameData::LifecycleState() == GameLifecycleState::WaitingInRoom && GameCanvasShowing()) {
                Log("[LifecycleState] Transitioned to WaitingInRoom - showing room view");
                if (gameManager_) {
                    // The turn timer is stopped before the table is cleared, so it cannot run out
                    // against a table that is being emptied.
                    gameManager_->StopTurnTimer();
                    gameManager_->ClearAllCardViews();
                    gameManager_->ClearPlayedAreas();
                    gameManager_->ClearLastPlayedCards();
                    gameManager_->ClearPlayerIndicators();
                    if (auto* controller = gameManager_->GameTableController()) controller->Reset();
                }
                ShowRoom();
                UpdatePlayerListUI();
                UpdateRoomUserMessage();
                ShowPauseMessage(BuildPauseStatusMessage());
            } else if (GameData::LifecycleState() == GameLifecycleState::GameInProgress &&
                       GameData::GamePhase().value_or(0) > 0 && !GameCanvasShowing()) {
                // The table opens when a game is in progress, its phase is above 0 and the table
                // is not showing yet. A missing phase is read as 0 and keeps the current page. The
                // local pause is lifted before the table is shown and rebuilt.
                if (networkKelvo_) networkKelvo_->SetLocalPauseState(false);
                ShowGameplay();
                if (gameManager_) gameManager_->ExecuteResumeRebuild();
                HidePauseMessage();
            }
        }
    }

    // The pause flag is handled after the snapshot, so when both arrive in one update the pause is
    // applied to the new seats. A value that is not a boolean is ignored.
    if (const auto paused = changed.find("GamePaused"); paused != changed.end() && paused->second.AsBool()) {
        HandlePauseStateUpdate(*paused->second.AsBool());
    }
}

void MatchMaking::ShowCanvasForLateJoiner() {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    if (!room) {
        Log("ShowCanvasForLateJoiner: not in a room");
        return;
    }
    const auto& properties = room->CustomProperties();
    const auto found = properties.find("GamePaused");
    // A missing flag, or one that is not a boolean, counts as not paused, and the late joiner then
    // goes straight to the table.
    const bool paused = found != properties.end() && found->second.AsBool() && *found->second.AsBool();
    if (paused) {
        if (PendingSeatOfActor(LocalActor())) {
            ShowPendingPlayerView();
        } else {
            ShowRoom();
            UpdatePlayerListUI();
        }
        ShowPauseMessage(BuildPauseStatusMessage());
    } else {
        ShowGameplay();
    }
}

// --- Leaving
// ----------------------------------------------------------------------------------------------------------

void MatchMaking::QuitGameAndLeaveRoom() {
    Log("QuitGameAndLeaveRoom");
    SetUserMessage(MessageFormatter::Format(MessageKey::Connection_LeavingRoom, {}));
    auto* client = Client();
    // With no room to leave, OnLeftRoom will not follow, so the lobby is shown here directly. The
    // lobby is joined only when the connection is ready and the client is not already in it.
    if (!client || !client->InRoom()) {
        ShowLobby();
        if (client && client->IsConnectedAndReady() && !client->InLobby()) client->JoinLobby();
        ClearCachedRoomList();
        return;
    }
    // The pause has to go out first: it needs the controller and the match state, and both are
    // discarded in the next steps.
    if (IsMaster() && networkKelvo_) networkKelvo_->PauseGame("PlayerQuit");
    GameData::Reset(true);
    if (gameManager_) {
        gameManager_->ClearGameUI();
        gameManager_->HideGameCanvas();
    }
    // With the controller gone, OnRoomPropertiesUpdate ignores what still arrives from the room,
    // and OnLeftRoom skips its own reset.
    DisposeNetworkInstance();
    // This comes before LeaveRoom because the room's flags can be changed only while this client
    // is still in it.
    CloseAndHideRoomIfLastHuman();
    // The flag is set before the request so that OnLeftRoom sees it however soon the callback
    // arrives.
    isIntentionalLeaveRoom = true;
    client->LeaveRoom();
    ClearCachedRoomList();
}

void MatchMaking::OnLeftRoom() {
    currentJoinState = JoinState::None;
    unnamedWhileAwaiting = false;
    if (isIntentionalLeaveRoom) {
        Log("Left the room (own request)");
    } else if (wasKickedFromRoom) {
        Log("Left the room after a kick");
    } else {
        Log::Error("[MatchMaking] Left the room unexpectedly");
    }
    // A leave this client did not start through QuitGameAndLeaveRoom (a detected kick) still holds the
    // room's controller and match state: both go with the room.
    if (networkKelvo_) {
        GameData::Reset(true);
        DisposeNetworkInstance();
    }
    ShowLobby();
    if (navigationController) navigationController->OnEnteredLobby();
    lastJoinAttemptRoomName.reset();
    // Cleared after each leave, otherwise a later exit that this client did not ask for would be
    // logged as its own request.
    isIntentionalLeaveRoom = false;
}

int MatchMaking::GetHumanPlayerCount() const {
    try {
        const auto& seats = GameData::PlayerAssignments();
        int count = 0;
        std::string source;
        if (!seats.empty()) {
            // Each seat with an actor number is counted, and pending claims are not. Four seats of
            // which two carry a number give 2. When there are no seats at all, the room's own
            // player count is used instead.
            count = static_cast<int>(std::count_if(
                seats.begin(), seats.end(), [](const PlayerAssignment& s) { return s.ActorNumber.has_value(); }));
            source = "seats";
        } else if (auto* client = Client(); client && client->CurrentRoom()) {
            count = client->CurrentRoom()->PlayerCount();
            source = "room";
        } else {
            source = "none";
        }
        Log(Format("[HumanCount] {0} (from {1})", count, source));
        return count;
    } catch (const std::exception& e) {
        Log::Warning(std::string("[MatchMaking] Counting humans failed: ") + e.what());
        // A failure is reported as 0, so callers cannot tell it from an empty room except through
        // the log.
        return 0;
    }
}

void MatchMaking::CleanupForAppExit(bool isApplicationQuit) {
    // The clean-up may be requested both when the object ends and when the app quits. The first
    // call does the work and later ones return at once, including a later call that asks for the
    // application to quit.
    if (exitCleanupPerformed) return;
    exitCleanupPerformed = true;
    auto* client = Client();
    if (client && client->IsConnected()) {
        const bool inRoom = client->InRoom();
        if (inRoom) {
            if (IsMaster()) {
                if (networkKelvo_) networkKelvo_->PauseGame("AppQuit");
                // With other humans still here the room stays listed and joinable: the new master's
                // refresh decides its flags, and this player may come back for its seat.
                if (auto* room = client->CurrentRoom(); room && room->PlayerCount() == 1) {
                    // A player count of 1 means that this client is the only one left. The flags
                    // are written before LeaveRoom, while it is still in the room as master.
                    Log("Last human quitting - closing and hiding the room");
                    room->SetIsOpen(false);
                    room->SetIsVisible(false);
                }
            }
        }
        // The controller goes after the pause it had to send and before the leave, so updates
        // arriving during the exit are ignored.
        DisposeNetworkInstance();
        if (inRoom) client->LeaveRoom();
        // The leave is requested before the connection is closed, and the callback target is
        // removed last, since this object may be about to end.
        client->Disconnect();
        client->RemoveCallbackTarget(this);
        registeredAsCallbackTarget = false;
    }
    // This stands outside the connection check, so the application services are shut down even
    // when the client was never connected.
    if (isApplicationQuit) kelvo::platform::services::ApplicationServices::Quit();
    _roomList.clear();
}

}  // namespace kelvo_ui
