// Keeps the game history of one match controller: a game stack under a header that the controller's
// factory makes, fed by the gameplay events of the controller's bus.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game_model/events/i_game_event_bus.h"
#include "platform/core/disposable.h"
#include "telemetry/game_stack.h"
#include "telemetry/game_stack_header.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class GameHistoryRecorder {
public:
    using HeaderFactory = std::function<GameStackHeader()>;

    // Raises ArgumentNullException naming "eventBus" or "headerFactory" when one is absent. Calls the
    // factory once for the stack's header, then subscribes to the match's gameplay events.
    GameHistoryRecorder(std::shared_ptr<Events::IGameEventBus> eventBus, HeaderFactory headerFactory);
    ~GameHistoryRecorder();
    GameHistoryRecorder(const GameHistoryRecorder&) = delete;
    GameHistoryRecorder& operator=(const GameHistoryRecorder&) = delete;

    const std::shared_ptr<GameStack>& GetGameStack() const { return gameStack_; }

    // A new match: the stack starts again under a new header from the factory.
    void BeginNewSession();
    // Ends the subscriptions; the stack stays readable. A second call does nothing.
    void Dispose();

private:
    template <class TEvent>
    void Subscribe(Events::IGameEventBus& bus);

    HeaderFactory headerFactory_;
    std::shared_ptr<GameStack> gameStack_;
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions_;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
