// The room page of the lobby: the three pages (room, pending view, table), the seat rows in their four
// places, the start and new-game buttons, the master's refresh that opens and closes the room, the room's
// banner texts, the pause text and the "GamePaused" flag, the probation countdown and timers.
#include <algorithm>

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_queue_service.h"
#include "game_model/game_data.h"
#include "game_model/room_seating_logic.h"
#include "match/network_kelvo.h"
#include "online/lobby_rules.h"
#include "online/match_making.h"
#include "online/player_list_item.h"
#include "online/room_settings_controller.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/scene.h"
#include "table/game_manager.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::host::GameObject;
using kelvo::platform::host::Routine;
using kelvo::platform::host::WaitForSeconds;
using kelvo_game_logic::GameData;
using kelvo_game_logic::PlayerAssignment;
using kelvo_game_logic::RoomSeatingLogic;

namespace {

// True when some seat records this actor as its pending player. An actor number of zero or below
// answers false without reading the seats, so a client that has no valid number cannot match one.
bool LocalPending(int actor) {
    if (actor <= 0) return false;
    const auto& seats = GameData::PlayerAssignments();
    return std::any_of(seats.begin(), seats.end(),
                       [actor](const PlayerAssignment& s) { return s.PendingActorNumber == actor; });
}

}  // namespace

// --- Pages ---------------------------------------------------------------------------------------------------------

void MatchMaking::ShowRoom() {
    // Without a connected client in a room this page leads back to the main menu with a message,
    // as ShowGameplay does, whereas ShowPendingPlayerView only logs and leaves the screen as it
    // is.
    if (!IsConnectedAndReady() || !InRoom()) {
        Log::Warning("[MatchMaking] ShowRoom: not connected or not in a room - returning to the main menu");
        ReturnToMainMenuWithMessage(MessageFormatter::Format(MessageKey::Connection_LostReturningToMenu, {}));
        return;
    }
    HideRoomSettings();
    if (GameObject* lobby = LobbyCanvas.Get()) lobby->SetActive(false);
    if (GameObject* room = RoomCanvas.Get()) room->SetActive(true);
    if (GameObject* screen = MatchMakingCanvas.Get()) screen->SetActive(true);
    if (gameManager_) gameManager_->HideGameCanvas();
    if (GameObject* controls = MasterRoomControls.Get()) controls->SetActive(IsMaster());
    // Only the buttons are refreshed here. The seat rows are left alone, so a caller that needs
    // them current also calls UpdatePlayerListUI, as HandlePauseStateUpdate does.
    UpdateControlButtons();
}

// Uses the same canvases as ShowRoom, but rebuilds the seat rows itself, hides the master's
// controls whoever is master, and puts the waiting text in the banner.
void MatchMaking::ShowPendingPlayerView() {
    if (!IsConnectedAndReady() || !InRoom()) {
        Log::Warning("[ShowPendingPlayerView] Cannot show pending view - not connected or not in room.");
        return;
    }
    if (GameObject* lobby = LobbyCanvas.Get()) lobby->SetActive(false);
    if (GameObject* room = RoomCanvas.Get()) room->SetActive(true);
    if (GameObject* screen = MatchMakingCanvas.Get()) screen->SetActive(true);
    if (gameManager_) gameManager_->HideGameCanvas();
    UpdatePlayerListUI();
    if (GameObject* controls = MasterRoomControls.Get()) controls->SetActive(false);
    SetUserMessage(MessageFormatter::Format(MessageKey::Room_WaitingForDealToEnd, {}));
}

void MatchMaking::ShowGameplay() {
    if (!IsConnectedAndReady() || !InRoom()) {
        Log::Warning("[MatchMaking] ShowGameplay: not connected or not in a room - returning to the main menu");
        ReturnToMainMenuWithMessage(MessageFormatter::Format(MessageKey::Connection_LostReturningToMenu, {}));
        return;
    }
    ClearUserMessage();
    if (GameObject* lobby = LobbyCanvas.Get()) lobby->SetActive(false);
    if (GameObject* room = RoomCanvas.Get()) room->SetActive(false);
    if (GameObject* screen = MatchMakingCanvas.Get()) screen->SetActive(false);
    if (gameManager_) gameManager_->SetGameCanvas();
    // Navigation is told last, once the lobby canvases are hidden and the table has been asked to
    // show its own.
    if (navigationController) navigationController->OnOnlineGameStarted();
}

// --- Seat rows and buttons --------------------------------------------------------------------------------------

bool MatchMaking::StartButtonAllowed(bool localPending) const {
    if (localPending || !IsMaster() || !networkKelvo_) return false;
    // A missing phase counts as 0, and 0 or below means there is no match to resume. With no phase
    // the answer comes from CanStartGame, with phase 2 from CanResumeGame. UpdateStartButtonLabel
    // makes the same test, so change both together or the caption and the condition will disagree.
    return GameData::GamePhase().value_or(0) <= 0 ? networkKelvo_->CanStartGame() : networkKelvo_->CanResumeGame();
}

void MatchMaking::SetStartInteractable(bool interactable) {
    if (kelvo::platform::ui::Button* start = StartGameButton.Get()) start->SetInteractable(interactable);
}

// Rebuilds the rows from GameData's seats instead of patching them, so nothing stored in a row
// outlives a call. Without a list object or a row template no rows are made, yet the start button
// is still brought up to date.
void MatchMaking::UpdatePlayerListUI() {
    GameObject* parent = PlayersInRoomList.Get();
    const int actor = LocalActor();
    const bool master = IsMaster();
    const bool pending = LocalPending(actor);
    if (parent) {
        // Walks a copy of the child list, because destroying a child may change the parent's own
        // list during the loop.
        for (GameObject* child : std::vector<GameObject*>(parent->Children())) GetScene().Destroy(child);
        if (GameObject* rowTemplate = PlayerListItemButton.Get()) {
            // Seats are numbered from 1, and each number is both the key for finding the record
            // and the place of the row.
            for (int seat = 1; seat <= 4; ++seat) {
                GameObject* row = GetScene().Instantiate(*rowTemplate, parent);
                row->SetActive(true);
                RoomPageRules::PlaceSeatRow(row->Transform(), seat);
                PlayerListItem* item = row->GetComponent<PlayerListItem>();
                if (!item) continue;
                const auto& seats = GameData::PlayerAssignments();
                const auto record = std::find_if(seats.begin(), seats.end(), [seat](const PlayerAssignment& s) {
                    return s.LogicalPlayerId == seat;
                });
                if (record != seats.end()) {
                    // The row is the local player's own only when the actor number is positive, so
                    // a client without a number claims no seat.
                    item->Setup(*record, actor > 0 && record->ActorNumber == actor, master, pending);
                } else {
                    Log::Warning(
                        Format("[UpdatePlayerListUI] No assignment for seat {0} - this shouldn't happen", seat));
                    // A seat without a record still gets its row, so the page keeps a place for
                    // each of the four seats.
                    item->SetupEmpty(seat);
                }
            }
        }
    }
    // A pending local player never gets an interactable start, whatever the match state.
    SetStartInteractable(StartButtonAllowed(pending));
}

void MatchMaking::UpdateControlButtons() {
    // On a client that is not master, the buttons and captions keep whatever state they had.
    if (!IsMaster()) return;
    if (kelvo::platform::ui::Button* newGame = NewGameButton.Get()) {
        // A new game can be asked for only when a phase is present and not 0: a missing phase and
        // phase 0 both disable the button.
        newGame->SetInteractable(GameData::GamePhase().has_value() && *GameData::GamePhase() != 0);
    }
    SetStartInteractable(StartButtonAllowed(LocalPending(LocalActor())));
    UpdateStartButtonLabel();
    UpdateNewGameButtonLabel();
}

void MatchMaking::UpdateStartButtonLabel() {
    kelvo::platform::ui::Text* label = startGameButtonLabel.Get();
    if (!label) return;
    label->SetRightToLeftText(LocalizationManager::IsRTL());
    label->SetText(MessageFormatter::Format(
        GameData::GamePhase().value_or(0) <= 0 ? MessageKey::Button_StartGame : MessageKey::Button_ResumeGame, {}));
}

void MatchMaking::UpdateNewGameButtonLabel() {
    kelvo::platform::ui::Text* label = newGameButtonLabel.Get();
    if (!label) return;
    label->SetRightToLeftText(LocalizationManager::IsRTL());
    label->SetText(MessageFormatter::Format(MessageKey::Button_NewGame, {}));
}

// The master's one refresh after a seat change: it settles first whether the room is open, then
// redraws rows and buttons. On other clients it does nothing but log, so callers need not check
// the role first.
void MatchMaking::RefreshRoomUI(const std::string& caller) {
    if (!IsMaster()) {
        Log("[RefreshRoomUI] Not master - skipping (" + caller + ")");
        return;
    }
    Log("[RefreshRoomUI] " + caller);
    auto* client = Client();
    if (kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr) {
        // The room is open while at least one bot seat is unlocked. With two humans, one locked
        // bot and one unlocked bot the count is 1 and the room is open; locking that last bot
        // makes it 0 and closes the room.
        const bool open = RoomSeatingLogic::CountUnlockedBots(GameData::PlayerAssignments()) > 0;
        // Written only when the value differs, so repeated refreshes do not set the same openness
        // again.
        if (room->IsOpen() != open) room->SetIsOpen(open);
    }
    UpdatePlayerListUI();
    UpdateControlButtons();
}

bool MatchMaking::ToggleBotLockStatus(int logicalPlayerId) {
    // A missing match controller or a refused toggle returns false, and the room is not refreshed.
    if (!networkKelvo_ || !networkKelvo_->ToggleBotLockStatus(logicalPlayerId)) return false;
    // A lock may take the last seat a human could join, an unlock give one back.
    RefreshRoomUI("BotLockToggled");
    return true;
}

// --- Banner texts of the room -----------------------------------------------------------------------------------

void MatchMaking::UpdateRoomUserMessage() {
    const std::optional<std::string> text = RoomPageRules::RoomUserMessage(
        GameData::GamePhase(), static_cast<int>(GameData::PlayerAssignments().size()), IsMaster());
    if (text) {
        SetUserMessage(*text);
    } else {
        // No text for the present state means the banner is emptied, so an earlier message does
        // not linger.
        ClearUserMessage();
    }
}

std::string MatchMaking::BuildPauseStatusMessage() const {
    auto* client = Client();
    kelvo::platform::IJoinedRoom* room = client ? client->CurrentRoom() : nullptr;
    RoomPageRules::PauseInputs inputs;
    // The inputs point at GameData's seat lists instead of copying them, which suits a structure
    // that is used only within this call.
    inputs.seats = &GameData::PlayerAssignments();
    inputs.originalSeats = &GameData::OriginalPlayerAssignments();
    inputs.gamePhase = GameData::GamePhase();
    // Outside a room the room's size and name keep the defaults of PauseInputs, and the message is
    // still built.
    if (room) {
        inputs.roomMaxPlayers = room->MaxPlayers();
        inputs.roomName = room->Name();
    }
    inputs.isMasterClient = IsMaster();
    return RoomPageRules::BuildPauseStatusMessage(inputs);
}

// Applies a pause or a resume to this client. The match controller learns the new state first;
// then a pause cleans up the table before leaving it, and a resume shows the table before
// rebuilding it.
void MatchMaking::HandlePauseStateUpdate(bool isPaused) {
    Log(Format("[Pause] GamePaused = {0}, GamePhase={1}", isPaused, GameData::GamePhase()));
    if (networkKelvo_) networkKelvo_->SetLocalPauseState(isPaused);
    const bool pending = LocalPending(LocalActor());
    if (isPaused) {
        if (gameManager_) gameManager_->ExecutePauseCleanup();
        if (pending) {
            ShowPendingPlayerView();
        } else {
            ShowRoom();
            UpdatePlayerListUI();
        }
        // Comes after the page is chosen, since ShowPendingPlayerView sets a banner text of its
        // own.
        ShowPauseMessage(BuildPauseStatusMessage());
    } else {
        ShowGameplay();
        if (gameManager_) gameManager_->ExecuteResumeRebuild();
        HidePauseMessage();
    }
}

std::string MatchMaking::ComputeAssignmentsHash() {
    return RoomPageRules::ComputeAssignmentsHash(GameData::PlayerAssignments());
}

// --- Probation ------------------------------------------------------------------------------------------------------

Routine MatchMaking::ProbationCountdownDisplay() {
    for (;;) {
        // The wait stands at the top so that each `continue` below still passes through it;
        // otherwise a hidden list would make the loop spin without yielding.
        co_await WaitForSeconds{1};
        GameObject* parent = PlayersInRoomList.Get();
        if (!parent || !parent->ActiveInHierarchy()) continue;
        // Fetched anew after each wait, so no reference to the seats is held while the routine
        // sleeps.
        const auto& seats = GameData::PlayerAssignments();
        if (std::none_of(seats.begin(), seats.end(),
                         [](const PlayerAssignment& s) { return s.HasActiveProbation(); })) {
            continue;
        }
        for (GameObject* row : parent->Children()) {
            PlayerListItem* item = row->GetComponent<PlayerListItem>();
            if (!item) continue;
            // Rows are matched by the seat number they carry, not by their position among the
            // children.
            const auto record = std::find_if(seats.begin(), seats.end(), [item](const PlayerAssignment& s) {
                return s.LogicalPlayerId == item->LogicalPlayerId();
            });
            if (record == seats.end() || !record->HasActiveProbation()) continue;
            item->UpdateProbationCountdown(record->ProbationNickname.value_or("Player"),
                                           record->GetProbationSecondsRemaining());
        }
    }
}

void MatchMaking::StartProbationTimer(int logicalPlayerId) {
    // Cancelling comes before the master check, so a seat never has two timers and a client that
    // is no longer master still drops its old one.
    CancelProbationTimer(logicalPlayerId);
    if (!IsMaster()) return;
    probationTimers[logicalPlayerId] = StartRoutine(ProbationTimer(logicalPlayerId));
}

void MatchMaking::CancelProbationTimer(int logicalPlayerId) {
    const auto found = probationTimers.find(logicalPlayerId);
    if (found == probationTimers.end()) return;
    if (found->second) StopRoutine(found->second);
    // A stopped routine does not reach the erase at its own end, so the entry is removed here.
    probationTimers.erase(found);
    Log(Format("[Probation] Timer cancelled for seat {0}", logicalPlayerId));
}

Routine MatchMaking::ProbationTimer(int seat) {
    Log(Format("[Probation] Timer started for seat {0} (60 seconds)", seat));
    co_await WaitForSeconds{static_cast<double>(PlayerAssignment::ProbationWindowSeconds)};
    // The seat is looked up after the wait, because its record may have changed or gone meanwhile.
    // Only a probation that is still active is expired.
    const auto& seats = GameData::PlayerAssignments();
    const auto record = std::find_if(seats.begin(), seats.end(),
                                     [seat](const PlayerAssignment& s) { return s.LogicalPlayerId == seat; });
    if (record != seats.end() && record->HasActiveProbation() && networkKelvo_) {
        Log(Format("[Probation] Timer expired for seat {0}", seat));
        networkKelvo_->ExpireProbation(seat);
        // Runs after the expiry, so the room's openness and the rows are worked out from the seats
        // as ExpireProbation left them.
        RefreshRoomUI("ProbationExpired");
    }
    // Reached whether or not the probation expired, so HasProbationTimer stops reporting a timer
    // that has run out.
    probationTimers.erase(seat);
}

}  // namespace kelvo_ui
