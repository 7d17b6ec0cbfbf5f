// The turn timer's countdown, blink and expiry.
#include "table/turn_timer_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "presentation/sounds/sound_manager.h"
#include "game_model/game_data.h"
#include "game_model/kick_reason.h"
#include "match/bot_front_locator.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/frame_clock.h"
#include "platform/rooms/i_rooms_service_client.h"
#include "platform/rooms/rooms_client_locator.h"
#include "table/i_table_match_making.h"
#include "table/table_match_making_locator.h"

namespace kelvo_ui::GameTable {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::host::FrameClock;
using kelvo::platform::host::Routine;
using kelvo::platform::host::WaitForNextFrame;
using kelvo::platform::host::WaitForSeconds;
using kelvo_game_logic::GameData;
using kelvo_game_logic::KickReason;
using kelvo_game_logic::NetworkKelvo;
namespace Events = kelvo_game_logic::Infrastructure::Events;

namespace {

// Runs one seat's countdown as a per-frame routine and, near its end, a second routine that blinks
// the seat's bar. An active-player event or RestartForPlayer stops the old countdown before
// starting the new one, because the clean-up draws on currentActivePlayerId while it still names
// the old seat. Until Initialize has run, no countdown starts. Both routines compare the
// generation number they were given with the current one before they clear shared state. An expiry
// raises OnTimerExpired and goes on to the kick or the leave only on the master.
bool SameDuration(float a, float b) {
    // The tolerance scales with the larger value: at 60 it is 0.00006, so 60.00003 counts as the
    // same and 60.001 does not.
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= scale * 1e-6f;
}

// The local seat as the bot front keeps it (KelvoBot.MyLogicalPlayerId in the app).
int LocalSeat() { return kelvo_game_logic::BotFrontLocator::Current().MyLogicalPlayerId(); }

}  // namespace

TurnTimerController::~TurnTimerController() = default;

// A lobby set on the component wins. The installed one is looked up at each call, so one installed
// after Initialize is still found.
ITableMatchMaking* TurnTimerController::Lobby() const {
    return matchMaking ? matchMaking : TableMatchMakingLocator::Instance();
}

void TurnTimerController::Initialize(PlayerIndicatorsController* indicators, std::shared_ptr<Events::IGameEventBus> bus,
                                     float durationSeconds) {
    Log::Info(
        Format("[TurnTimer] Initialize called: duration={0}s, wasInitialized={1}", durationSeconds, isInitialized));
    if (isInitialized) {
        const bool sameEventBus = bus == eventBus;
        // The given value is compared, so a given 0 (stored as 60) never matches.
        const bool sameDuration = SameDuration(durationSeconds, timerDurationSeconds);
        if (sameEventBus && sameDuration) {
            Log::Info("[TurnTimer] Already initialized with same settings - skipping.");
            return;
        }
        Log::Info(Format("[TurnTimer] Re-initializing: sameEventBus={0}, sameDuration={1} (old={2}, new={3})",
                         sameEventBus, sameDuration, timerDurationSeconds, durationSeconds));
        // Runs while the old indicators are still stored, so StopTimer can refill the old seat's
        // bar before the members are replaced.
        Dispose();
    }

    playerIndicatorsController = indicators;
    eventBus = std::move(bus);
    isInitialized = true;
    timerDurationSeconds = durationSeconds > 0 ? durationSeconds : DefaultDurationSeconds;
    // Without a bus the timer still counts as initialized, but then only RestartForPlayer starts a
    // countdown.
    if (eventBus) {
        // The handler holds a bare this, so the subscription has to be dropped before the
        // component goes; OnDestroy does that through Dispose.
        activePlayerSubscription = eventBus->Subscribe<Events::ActivePlayerChangedEvent>(
            [this](Events::ActivePlayerChangedEvent evt) { OnActivePlayerChanged(evt); });
    }
    Log::Info(Format("[TurnTimer] Initialized with {0}s duration, subscribed to events", timerDurationSeconds));
}

// Ends the countdown but keeps the subscription, so the next active-player change starts a new
// one.
void TurnTimerController::Stop() {
    if (isInitialized) StopTimer();
}

void TurnTimerController::RestartForPlayer(int playerId) {
    Log::Info(Format("[TurnTimer] RestartForPlayer called: playerId={0}, isInitialized={1}", playerId, isInitialized));
    if (!isInitialized) {
        Log::Warning("[TurnTimer] RestartForPlayer skipped - not initialized!");
        return;
    }
    // Refused before StopTimer, so a bad seat leaves a running countdown as it is.
    if (playerId <= 0) {
        Log::Warning(Format("[TurnTimer] RestartForPlayer skipped - invalid playerId: {0}", playerId));
        return;
    }
    StopTimer();
    StartTimer(playerId);
    Log::Info(Format("[TurnTimer] Timer restarted for player {0}", playerId));
}

void TurnTimerController::Dispose() {
    Log::Info(Format("[TurnTimer] Dispose called, wasInitialized={0}", isInitialized));
    if (!isInitialized) return;
    StopTimer();
    if (activePlayerSubscription) {
        // Moved out first, so the member is already empty if disposing the subscription leads back
        // into Dispose.
        std::unique_ptr<kelvo::platform::IDisposable> subscription = std::move(activePlayerSubscription);
        subscription->Dispose();
    }
    // The old bus and duration stay stored, but Initialize compares them only while this flag is
    // set, so a later call with the same values still sets up afresh.
    isInitialized = false;
    Log::Info("[TurnTimer] Disposed - unsubscribed from events");
}

void TurnTimerController::OnDestroy() { Dispose(); }

void TurnTimerController::OnActivePlayerChanged(const Events::ActivePlayerChangedEvent& evt) {
    if (!isInitialized) return;
    StopTimer();
    StartTimer(evt.PlayerId());
}

void TurnTimerController::StartTimer(int playerId) {
    PlayerIndicatorsController* indicators = playerIndicatorsController.Get();
    if (!isInitialized || !indicators) {
        Log::Warning(Format("[TurnTimer] StartTimer skipped: isInitialized={0}, hasIndicators={1}", isInitialized,
                            indicators != nullptr));
        return;
    }
    // The seat is set before the bar is drawn, because SetBarProgress takes it from this member.
    currentActivePlayerId = playerId;
    remainingSeconds = timerDurationSeconds;
    SetBarProgress(1);
    timerCoroutine = StartRoutine(TimerCoroutine(++timerGeneration));
    Log::Info(Format("[TurnTimer] StartTimer: player={0}, duration={1}s", playerId, timerDurationSeconds));
}

void TurnTimerController::StopTimer() {
    Log::Info(
        Format("[TurnTimer] StopTimer called, wasRunning={0}, playerId={1}", isTimerRunning, currentActivePlayerId));
    isTimerRunning = false;
    // A routine stopped from inside its own step (an expiry that pauses the match) runs to its next wait
    // and ends there; the new number keeps it from touching what comes after.
    ++timerGeneration;
    StopRoutine(timerCoroutine);
    timerCoroutine = {};
    StopFlashing();
    // The seat is -1 until the first start, when there is no bar to refill. It is kept after a
    // stop.
    if (playerIndicatorsController && currentActivePlayerId > 0) SetBarProgress(1);
}

void TurnTimerController::StartFlashing() {
    StopFlashing();
    flashCoroutine = StartRoutine(FlashCoroutine(++flashGeneration));
}

void TurnTimerController::StopFlashing() {
    isFlashing = false;
    ++flashGeneration;
    StopRoutine(flashCoroutine);
    flashCoroutine = {};
    // The blink may have been stopped in its hidden half, so the image is shown again while the
    // seat is still the one that blinked.
    SetBarImageVisible(true);
}

void TurnTimerController::SetBarImageVisible(bool visible) {
    PlayerIndicatorsController* indicators = playerIndicatorsController.Get();
    if (!indicators || currentActivePlayerId <= 0) return;
    PlayerIndicatorsController::Bar* bar = indicators->GetBarForPlayer(currentActivePlayerId, LocalSeat());
    if (bar && bar->progressImage) bar->progressImage->SetEnabled(visible);
}

void TurnTimerController::SetBarProgress(float progress) {
    if (PlayerIndicatorsController* indicators = playerIndicatorsController.Get()) {
        indicators->SetTimerProgress(currentActivePlayerId, LocalSeat(), progress);
    }
}

Routine TurnTimerController::TimerCoroutine(uint64_t generation) {
    isTimerRunning = true;
    bool first = true;
    while (true) {
        // The first pass takes nothing off, since that frame's delta covers time before the start;
        // a 60 s turn begins at a full 60.
        if (!first) remainingSeconds -= FrameClock::Current().DeltaTime();
        first = false;
        if (!(remainingSeconds > 0 && isTimerRunning)) break;
        if (!isFlashing) {
            SetBarProgress(remainingSeconds / timerDurationSeconds);
            // At 60 s with a 10 s threshold the bar drains to about a sixth, then is refilled and
            // blinks. Once isFlashing is set this block is skipped, so neither the sound nor the
            // drain goes on. A turn no longer than the threshold warns at its first pass.
            if (remainingSeconds <= flashThresholdSeconds) {
                if (kelvo_ui::SoundManager* sounds = kelvo_ui::SoundManager::Instance()) {
                    sounds->PlayClip(sounds->lateClip);
                }
                SetBarProgress(1);
                StartFlashing();
            }
        }
        co_await WaitForNextFrame{};
    }
    Log::Info(Format("[TurnTimer] Coroutine ended: isTimerRunning={0}, remainingSeconds={1}, playerId={2}",
                     isTimerRunning, remainingSeconds, currentActivePlayerId));
    // A stopped countdown leaves the loop with the flag cleared, so only one that really ran out
    // gets here.
    if (isTimerRunning && remainingSeconds <= 0) HandleTimerExpired(currentActivePlayerId);
    // The expiry may have stopped this countdown or started another; the handle and the flag then
    // belong to that one.
    if (generation != timerGeneration) co_return;
    timerCoroutine = {};
    // This also ends the blink: FlashCoroutine sees the flag at its next pass and leaves the bar
    // shown.
    isTimerRunning = false;
}

Routine TurnTimerController::FlashCoroutine(uint64_t generation) {
    isFlashing = true;
    bool shown = true;
    while (true) {
        if (!isTimerRunning) break;
        SetBarImageVisible(shown);
        shown = !shown;
        // Each wait covers one half of the blink, so 0.15 s gives a full cycle of 0.3 s.
        co_await WaitForSeconds{flashIntervalSeconds};
        // StopFlashing may have run during the wait. Without this check the next pass could hide
        // the bar of a newer seat.
        if (generation != flashGeneration || !isFlashing) break;
    }
    if (generation != flashGeneration) co_return;
    SetBarImageVisible(true);
    flashCoroutine = {};
    isFlashing = false;
}

void TurnTimerController::HandleTimerExpired(int playerId) {
    kelvo::platform::IRoomsClient* rooms = kelvo::platform::RoomsClientLocator::Current();
    const std::optional<kelvo::platform::RoomLocalPlayer> local =
        rooms ? rooms->LocalPlayer() : std::optional<kelvo::platform::RoomLocalPlayer>();
    // With no rooms client or no local player this client does not count as master and only raises
    // the event.
    const bool isMasterClient = local && local->IsMasterClient;
    const int localActor = local ? local->ActorNumber : 0;
    Log::Info(Format("[TurnTimer] Timer expired for player {0}, IsMasterClient={1}", playerId, isMasterClient));
    OnTimerExpired.Raise(playerId);
    if (!isMasterClient) return;

    std::optional<int> actor;
    // A seat without an assignment record keeps this value, so it is treated as a bot and not
    // kicked.
    bool isBot = true;
    for (const auto& record : GameData::PlayerAssignments()) {
        if (record.LogicalPlayerId != playerId) continue;
        isBot = record.IsBot;
        actor = record.ActorNumber;
        break;
    }
    if (isBot || !actor || *actor <= 0) {
        Log::Info(Format("[TurnTimer] Player {0} is bot or has no actor, skipping kick", playerId));
        return;
    }

    // Nothing the lobby or the match controller raises may escape into the frame loop.
    try {
        ITableMatchMaking* lobby = Lobby();
        if (*actor == localActor) {
            Log::Info("[TurnTimer] Master timed out, leaving room");
            // The room keeps no inactive member, so the service names another master.
            if (lobby) {
                lobby->LeaveRoom();
            } else if (auto* service = dynamic_cast<kelvo::platform::IRoomsServiceClient*>(rooms)) {
                // Without a lobby the room is left directly, if the rooms client offers the
                // service interface.
                service->LeaveRoom();
            }
            return;
        }
        // A missing lobby gives a null match too, so the check below also guards the later use of
        // lobby.
        NetworkKelvo* match = lobby ? lobby->networkKelvo() : nullptr;
        if (!match) {
            Log::Error("[TurnTimer] Cannot kick: MatchMaking or NetworkKelvo is null");
            return;
        }
        const bool kicked = match->KickPlayer(*actor, KickReason::TurnTimeout);
        Log::Info(std::string("[TurnTimer] Timeout kick: ") + (kicked ? "SUCCESS" : "FAILED"));
        // The pause and the probation follow only a kick that worked; a failed one leaves the
        // match running.
        if (!kicked) return;
        match->PauseGame("TurnTimeout");
        // Probation goes by the seat, while the kick above went by the actor number.
        lobby->StartProbationTimer(playerId);
    } catch (const std::exception& error) {
        Log::Error(std::string("[TurnTimer] Expiry failed: ") + error.what());
    }
}

}  // namespace kelvo_ui::GameTable
