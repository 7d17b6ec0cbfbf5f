// The table controller's answers to the match controller and its reactions to match events
// (diagnostics, the bots' information set, the round and match results, the turn timer, the controls).
#include "presentation/messages/message_formatter.h"
#include "game_model/game_data.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/services/clipboard.h"
#include "table/game_manager.h"
#include "table/game_table_commands.h"
#include "table/table_match_making_locator.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;
namespace Events = kelvo_game_logic::Infrastructure::Events;
namespace Commands = GameTable::Commands;

// Carries the table's side of a running match: calls from the match controller reset indicators or
// edit the message box, while handlers on the match event bus turn results into popups and keep
// the turn countdown in step with the seat to play. Diagnostic subscriptions are kept in a list
// and replaced as a whole when a bus is attached again. End messages go through one queue shown by
// a single routine, and the match-end entry carries a callback that tells the network binding and
// leaves a local game. Seats count from 1, and the local team is derived from the seat returned
// here.
int GameManager::LocalSeat() { return kelvo_game_logic::BotFrontLocator::Current().MyLogicalPlayerId(); }

// --- What the match controller asks of the table ------------------------------------------------------------

void GameManager::ResetIndicatorsForNewPart() {
    // The indicators may be absent; the selection lock and the sing selection are still reset,
    // because only the bars depend on them.
    if (auto* bars = indicators.Get()) bars->ResetForNewPart();
    fireSelectionLocked = false;
    // A new deal ends a sing selection that the old hand allowed.
    EndSingSelection();
}

void GameManager::OnPlayerSangColor(int seat, char suit) {
    if (auto* bars = indicators.Get()) bars->RegisterSungColorWithAnimation(seat, suit, LocalSeat());
}

// Keeps a rolling log of at most eight lines. The old text and the new message are joined, split
// at line breaks and cut from the top, so a message that contains line breaks uses up several of
// the eight.
void GameManager::AppendGameMessage(const std::string& message) {
    if (!GameMessages) return;
    // An empty box takes the message alone, so the log does not start with a blank line.
    std::string text = GameMessages->GetText().empty() ? message : GameMessages->GetText() + "\n" + message;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The loop stops at the last line break, so the text after it is added here; without this the
    // newest line would be lost.
    lines.push_back(text.substr(start));
    if (lines.size() > 8) {
        text.clear();
        // With 9 lines the loop starts at index 1 and drops only the oldest. The break is skipped
        // before the first kept line, so the text gains no blank line at its top.
        for (size_t i = lines.size() - 8; i < lines.size(); ++i) {
            if (i > lines.size() - 8) text += "\n";
            text += lines[i];
        }
    }
    GameMessages->SetText(text);
}

void GameManager::ClearGameMessages() {
    if (GameMessages) GameMessages->SetText("");
}

// --- Reactions to match events -------------------------------------------------------------------------------

template <class TEvent>
void GameManager::Diagnose(Events::IGameEventBus& bus, std::function<void(TEvent)> handler) {
    if (!handler) handler = [](TEvent) {};  // a tap that writes nothing keeps its subscription
    diagnosticSubscriptions.push_back(bus.Subscribe<TEvent>(std::move(handler)));
}

// Replaces the diagnostic subscriptions. The handlers with work to do capture this, so the
// subscriptions must be disposed before the table object is destroyed.
void GameManager::SubscribeToDiagnostics(std::shared_ptr<Events::IGameEventBus> bus) {
    // Disposing first keeps a second call from doubling the handlers, which would queue each
    // round-end popup twice. It also means that a call which finds no bus leaves the table
    // unsubscribed.
    DisposeDiagnostics();
    if (!bus && currentSession) bus = currentSession->EventBus();
    if (!bus) return;
    // Read once at subscription time: a later change of the flag does not add or remove the two
    // score subscriptions until this method runs again.
    const bool authoritative = isAuthoritativeEventFeed;
    Diagnose<Events::CardsDealtEvent>(*bus, nullptr);
    Diagnose<Events::MatchStartedEvent>(*bus, nullptr);
    Diagnose<Events::RoundStartedEvent>(*bus, [this](Events::RoundStartedEvent e) { RestartStaleTurnAtDealStart(e); });
    if (authoritative) {
        Diagnose<Events::RoundScoreUpdatedEvent>(*bus, nullptr);
        Diagnose<Events::ScoreSummaryUpdatedEvent>(*bus, nullptr);
    }
    Diagnose<Events::EngagementDeclaredEvent>(*bus, nullptr);
    Diagnose<Events::EngagementResolvedEvent>(*bus, nullptr);
    Diagnose<Events::TrumpChosenEvent>(*bus, [this](Events::TrumpChosenEvent e) { RestartStaleTurnAfterTrump(e); });
    Diagnose<Events::CardPlayedEvent>(*bus, nullptr);
    Diagnose<Events::TrickWonEvent>(*bus, nullptr);
    Diagnose<Events::SingDeclaredEvent>(*bus, nullptr);
    Diagnose<Events::RoundEndedEvent>(*bus, [this](Events::RoundEndedEvent e) { OnRoundEnded(e); });
    Diagnose<Events::PlayerAssignmentsChangedEvent>(*bus, [this](Events::PlayerAssignmentsChangedEvent) {
        if (auto* bars = indicators.Get()) bars->RefreshKickHandlers();
    });
    Diagnose<Events::ActivePlayerChangedEvent>(*bus, nullptr);
    Diagnose<Events::MatchEndedEvent>(*bus, [this](Events::MatchEndedEvent e) { OnMatchEnded(e); });
}

// Tries to dispose each subscription even when an earlier one throws, so one failure can't leave
// the rest attached. The first exception is kept and later ones are dropped.
void GameManager::DisposeDiagnostics() {
    std::exception_ptr first;
    for (auto& subscription : diagnosticSubscriptions) {
        try {
            subscription->Dispose();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    // The list is emptied before the rethrow, so a caller that catches the exception and
    // subscribes again starts from an empty list.
    diagnosticSubscriptions.clear();
    if (first) std::rethrow_exception(first);
}

// Falls back on the session's bus like the diagnostics do. With no bus at all the old
// subscriptions are dropped, so the bots' information set does not stay tied to an earlier match.
void GameManager::SubscribeToBotInformationSetUpdates(std::shared_ptr<Events::IGameEventBus> bus) {
    if (!bus && currentSession) bus = currentSession->EventBus();
    if (!bus) {
        botInformationSetSubscriptions.Dispose();
        return;
    }
    botInformationSetSubscriptions.Subscribe(bus.get());
}

void GameManager::DisposeBotInformationSetSubscriptions() { botInformationSetSubscriptions.Dispose(); }

namespace {
// The local player's team: 1 for seats 1 and 3, 2 for seats 2 and 4.
int LocalTeam() { return NetworkKelvo::GetTeamId(GameManager::LocalSeat()); }
}  // namespace

void GameManager::OnRoundEnded(const Events::RoundEndedEvent& evt) {
    Log::Info(Format("[GameManager] RoundEndedEvent received: WinnerTeam={0}", evt.WinnerTeamId()));
    // The countdown is halted before the popup is queued. RestartStaleTurnAtDealStart relies on
    // this stop when the next deal opens with the seat that was announced last.
    StopTurnTimer();
    // Seats start at 1, so -1 matches no seat.
    if (auto* bars = indicators.Get()) bars->HighlightCurrentPlayer(-1, LocalSeat());
    ShowRoundEndPopup(evt);
}

void GameManager::ShowRoundEndPopup(const Events::RoundEndedEvent& evt) {
    const int team = LocalTeam();
    const auto& score = evt.PartScore();
    // The score list is indexed by team number minus one: team 1 reads its own score at 0 and the
    // opponent's at 1, team 2 reads 1 and 0. A list with fewer than two entries shows 0 for both
    // sides instead of being read out of range.
    const int own = score.size() >= 2 ? score[static_cast<size_t>(team - 1)] : 0;
    const int opponent = score.size() >= 2 ? score[static_cast<size_t>(2 - team)] : 0;
    // The winner comes from the event and not from comparing the two scores, so the popup can
    // report a loss for a team with the higher score.
    const MessageKey key =
        evt.WinnerTeamId() == team ? MessageKey::RoundEnd_YourTeamWon : MessageKey::RoundEnd_YourTeamLost;
    EnqueueEndGameMessage(
        MessageFormatter::Format(key, {{"OwnScore", std::to_string(own)}, {"OpponentScore", std::to_string(opponent)}}),
        3.0, nullptr);
}

void GameManager::OnMatchEnded(const Events::MatchEndedEvent& evt) {
    Log::Info(Format("[GameManager] MatchEndedEvent received: Team1={0}, Team2={1}, Winner={2}", evt.Team1Total(),
                     evt.Team2Total(), evt.WinningTeamId()));
    const int team = LocalTeam();
    const int own = team == 1 ? evt.Team1Total() : evt.Team2Total();
    const int opponent = team == 1 ? evt.Team2Total() : evt.Team1Total();
    const MessageKey key = evt.WinningTeamId() == team ? MessageKey::GameEnd_YouWon : MessageKey::GameEnd_YouLost;
    // The callback runs once the message has had its 10 seconds. If a round-end message of 3
    // seconds was queued just before, the match is completed about 13 seconds after that first
    // message appeared.
    EnqueueEndGameMessage(
        MessageFormatter::Format(key, {{"OwnScore", std::to_string(own)}, {"OpponentScore", std::to_string(opponent)}}),
        10.0, [this] { OnMatchEndPopupComplete(); });
}

// The network binding is told first, and the session is looked at afterwards, so the check for a
// local game uses the state the binding leaves behind. An online session does not go back to the
// menu from here.
void GameManager::OnMatchEndPopupComplete() {
    Log::Info("[GameManager] Match end popup complete");
    if (currentNetworkBinding) currentNetworkBinding->HandleMatchEndComplete();
    if (currentSession && !currentSession->IsOnline() && navigationController) {
        navigationController->EndLocalGameAndReturnToMenu();
    }
}

void GameManager::EnqueueEndGameMessage(std::string message, double durationSeconds, std::function<void()> onComplete) {
    endGameMessageQueue.push_back({std::move(message), durationSeconds, std::move(onComplete)});
    // While a message is showing, the running routine's loop picks up the new entry, so a second
    // routine would make two messages overwrite each other in the same label.
    if (!isShowingEndGameMessage) endGameMessageRoutine = StartRoutine(ProcessEndGameMessageQueue());
}

kelvo::platform::host::Routine GameManager::ProcessEndGameMessageQueue() {
    if (!EndGameMessage) {
        Log::Warning("[GameManager] EndGameMessage UI reference not set!");
        // Without a label nothing can be shown, but the callbacks still run, and without waiting;
        // otherwise a match end would never be completed.
        while (!endGameMessageQueue.empty()) {
            EndGameMessageEntry entry = std::move(endGameMessageQueue.front());
            endGameMessageQueue.pop_front();
            if (entry.onComplete) entry.onComplete();
        }
        co_return;
    }
    isShowingEndGameMessage = true;
    while (!endGameMessageQueue.empty()) {
        EndGameMessageEntry entry = std::move(endGameMessageQueue.front());
        // The entry leaves the queue before the wait and its callback, so clearing or extending
        // the queue in the meantime does not touch the message in hand.
        endGameMessageQueue.pop_front();
        // The label is tested again for each entry because it may have gone during an earlier
        // wait; the timing and the callbacks carry on without it.
        if (EndGameMessage) {
            EndGameMessage->SetText(entry.message);
            EndGameMessage->GetGameObject()->SetActive(true);
        }
        co_await kelvo::platform::host::WaitForSeconds{entry.durationSeconds};
        if (entry.onComplete) entry.onComplete();
    }
    if (EndGameMessage) {
        EndGameMessage->GetGameObject()->SetActive(false);
        EndGameMessage->SetText("");
    }
    isShowingEndGameMessage = false;
}

void GameManager::ClearEndGameMessage() {
    // The routine showing a message stops where it waits: a cleared match-end message never completes
    // later, on whatever match has started since.
    StopRoutine(endGameMessageRoutine);
    endGameMessageRoutine = {};
    endGameMessageQueue.clear();
    // A stopped routine does not reach its own reset of this flag. Left true, it would make later
    // messages wait in the queue with no routine to show them.
    isShowingEndGameMessage = false;
    if (EndGameMessage) {
        EndGameMessage->GetGameObject()->SetActive(false);
        EndGameMessage->SetText("");
    }
}

ITableMatchMaking* GameManager::Lobby() const {
    // A lobby set on the table takes precedence over the shared one from the locator. Callers must
    // allow for null, as InitializeTurnTimer does.
    return matchMaking ? matchMaking : TableMatchMakingLocator::Instance();
}

void GameManager::InitializeTurnTimer(const std::shared_ptr<Events::IGameEventBus>& bus) {
    const bool online = currentSession && currentSession->IsOnline();
    GameTable::TurnTimerController* timer = turnTimerController.Get();
    GameTable::PlayerIndicatorsController* bars = indicators.Get();
    Log::Info(
        Format("[GameManager] InitializeTurnTimer called: session={0}, isOnline={1}, timerController={2}, "
               "indicators={3}",
               currentSession != nullptr, online, timer != nullptr, bars != nullptr));
    if (!online) {
        Log::Info("[GameManager] Turn timer skipped: not online session");
        return;
    }
    if (!timer) Log::Warning("[GameManager] TurnTimerController not assigned in Inspector");
    if (!bars) Log::Warning("[GameManager] PlayerIndicatorsController not assigned, timer progress won't display");
    // Both warnings come before this test, so a table lacking both parts reports both.
    if (!timer || !bars) return;
    ITableMatchMaking* lobby = Lobby();
    // With no lobby to ask, a turn lasts 60 seconds.
    const int duration = lobby ? lobby->GetTurnTimerSeconds() : 60;
    // The timer acts on its expiry through the same lobby as the table.
    if (!timer->matchMaking) timer->matchMaking = matchMaking;
    timer->Initialize(bars, bus, static_cast<float>(duration));
    Log::Info(Format("[GameManager] Turn timer initialized with {0}s duration", duration));
}

// Does nothing for a local game or a missing timer, so the handlers below can call it without
// testing the kind of session themselves.
void GameManager::RestartTurnTimer(int playerId) {
    if (!currentSession || !currentSession->IsOnline()) return;
    GameTable::TurnTimerController* timer = turnTimerController.Get();
    if (!timer) return;
    timer->RestartForPlayer(playerId);
    Log::Info(Format("[GameManager] Turn timer restarted for player {0}", playerId));
}

void GameManager::StopTurnTimer() {
    GameTable::TurnTimerController* timer = turnTimerController.Get();
    if (!timer) return;
    timer->Stop();
    Log::Info("[GameManager] Turn timer stopped (game paused)");
}

// The match controller announces the active seat only when it changes. The deal's first seat leads the
// first trick, so an engaged seat that is also the first seat goes from its trump choice to its lead with
// no announcement, and its lead would run on what the trump choice left of the countdown.
void GameManager::RestartStaleTurnAfterTrump(const Events::TrumpChosenEvent& evt) {
    GameTable::TurnTimerController* timer = turnTimerController.Get();
    const int chooser = evt.PlayerId();
    // If the timer is already on another seat, the turn has moved on with its own announcement,
    // and a restart for the chooser would put the countdown back on the wrong seat.
    if (!timer || !timer->IsInitialized() || timer->CurrentActivePlayerId() != chooser) return;
    const std::optional<int>& firstSeat = GameData::PartFirstPlayer();
    // If seat 2 chose trump and seat 1 leads, nothing is done here. If seat 2 is also the first
    // seat, or no first seat is known, its countdown starts again.
    if (firstSeat && *firstSeat != chooser) return;  // the leader's own announcement follows
    RestartTurnTimer(chooser);
}

// The same at a new deal: a first seat that won the last trick of the deal before was the last seat
// announced, so its first bid comes with no announcement, after the round end stopped the countdown.
void GameManager::RestartStaleTurnAtDealStart(const Events::RoundStartedEvent& evt) {
    GameTable::TurnTimerController* timer = turnTimerController.Get();
    const int firstSeat = evt.PartFirstPlayer();
    if (!timer || !timer->IsInitialized() || firstSeat < 1) return;
    // A countdown already running for this seat is left alone, so the seat gains no extra time.
    // One that is stopped, or that runs for another seat, is restarted.
    if (timer->IsRunning() && timer->CurrentActivePlayerId() == firstSeat) return;
    RestartTurnTimer(firstSeat);
}

void GameManager::OnCopyGameDataButtonClicked() {
    const std::string text = currentSession ? currentSession->PrintGameData() : "";
    // Returning here leaves the clipboard as it was instead of replacing its content with empty
    // text.
    if (text.empty()) {
        Log::Warning("Unable to copy: no game data available.");
        return;
    }
    kelvo::platform::services::Clipboard::SetText(text);
    Log::Info("Game data copied to clipboard.");
}

void GameManager::OnHideOpponentsToggleChanged() {
    // Redrawing just the hands needs the event feed, the adapter and the table model together; if
    // one is missing, the whole table is drawn from the match data.
    if (hasGameplayEventFeed && presentationAdapter && gameTableController) {
        RefreshHandsFromController();
    } else {
        DrawGameData("OnHideOpponentsToggleChanged", "Toggle hide opponents");
    }
}

void GameManager::OnBotToggleChanged() {
    if (!currentSession) {
        Log::Error("Cannot change bot status: currentSession is null");
        return;
    }
    Log::Info(std::string("Changing bot status (mode: ") + (currentSession->IsOnline() ? "Online" : "Local") + ")");
    // A missing toggle counts as switched off.
    currentSession->BotChange(botToggle && botToggle->IsOn());
}

}  // namespace kelvo_ui
