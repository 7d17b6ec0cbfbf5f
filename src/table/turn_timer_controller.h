// The online table's turn timer: a component of the table scene that counts down the active seat's time on
// every client, drains that seat's turn bar, warns with the late sound and a blinking bar in the last
// seconds and, when the time runs out on the rooms-service master, takes the late human off the table (a
// timeout kick into probation and a pause) or, for the master's own seat, leaves the room. It restarts on
// every active-player change of the match's bus and nothing else. Main thread only.
#pragma once

#include <memory>

#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "platform/core/disposable.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "table/pieces/player_indicators_controller.h"
#include "table/table_event.h"

namespace kelvo_ui {
class ITableMatchMaking;
}

namespace kelvo_ui::GameTable {

class TurnTimerController final : public kelvo::platform::host::Component {
public:
    static constexpr float DefaultDurationSeconds = 60;

    // Settings of the scene object.
    float flashThresholdSeconds = 10;
    float flashIntervalSeconds = 0.15f;
    // The lobby that acts on an expiry; none: the installed one (TableMatchMakingLocator).
    ITableMatchMaking* matchMaking = nullptr;

    TurnTimerController() = default;
    ~TurnTimerController() override;

    // Subscribes to the bus's active-player changes; a duration of 0 or less is a 60 s turn. The same bus
    // with the same duration (within a millionth) keeps everything; anything else disposes first.
    void Initialize(PlayerIndicatorsController* indicators,
                    std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> bus,
                    float durationSeconds);
    void Stop();
    void RestartForPlayer(int playerId);
    // Once: the countdown stopped and the subscription dropped.
    void Dispose();

    // Raised on every client when a countdown runs out, with its seat; the table does not listen.
    TableEvent<int> OnTimerExpired;

    float RemainingSeconds() const { return remainingSeconds; }
    // The share of the turn left, 0 when the duration is not positive.
    float Progress() const { return timerDurationSeconds > 0 ? remainingSeconds / timerDurationSeconds : 0; }
    bool IsRunning() const { return isTimerRunning; }
    bool IsFlashing() const { return isFlashing; }
    bool IsInitialized() const { return isInitialized; }
    float TimerDurationSeconds() const { return timerDurationSeconds; }
    int CurrentActivePlayerId() const { return currentActivePlayerId; }
    const kelvo_game_logic::Infrastructure::Events::IGameEventBus* EventBus() const { return eventBus.get(); }

protected:
    void OnDestroy() override;

private:
    void OnActivePlayerChanged(const kelvo_game_logic::Infrastructure::Events::ActivePlayerChangedEvent& evt);
    void StartTimer(int playerId);
    void StopTimer();
    void StartFlashing();
    void StopFlashing();
    // The active seat's bar image shown or hidden (the blink); nothing without a bar.
    void SetBarImageVisible(bool visible);
    void SetBarProgress(float progress);
    kelvo::platform::host::Routine TimerCoroutine(uint64_t generation);
    kelvo::platform::host::Routine FlashCoroutine(uint64_t generation);
    void HandleTimerExpired(int playerId);
    ITableMatchMaking* Lobby() const;

    kelvo::platform::host::Ref<PlayerIndicatorsController> playerIndicatorsController;
    std::shared_ptr<kelvo_game_logic::Infrastructure::Events::IGameEventBus> eventBus;
    float timerDurationSeconds = DefaultDurationSeconds;
    float remainingSeconds = 0;
    int currentActivePlayerId = -1;
    bool isTimerRunning = false;
    bool isFlashing = false;
    kelvo::platform::host::RoutineHandle timerCoroutine;
    kelvo::platform::host::RoutineHandle flashCoroutine;
    // Each start of a routine takes a new number, so a routine that ends after a newer one started leaves
    // the newer one's state alone.
    uint64_t timerGeneration = 0;
    uint64_t flashGeneration = 0;
    bool isInitialized = false;
    std::unique_ptr<kelvo::platform::IDisposable> activePlayerSubscription;
};

}  // namespace kelvo_ui::GameTable
