// The table's feed of the bots' information set from a match's event bus: each declared bid adds its
// constraint (an ace called, a contract bought, a seat's first pass) and each sing removes the sung pair
// from the other seats. The table controller keeps one and subscribes it to every match it shows.
#pragma once

#include <memory>
#include <vector>

#include "game_model/events/gameplay_events.h"
#include "game_model/events/i_game_event_bus.h"
#include "platform/core/disposable.h"

namespace kelvo_ai {

class BotInformationSetSubscriptions {
public:
    BotInformationSetSubscriptions() = default;
    ~BotInformationSetSubscriptions();
    BotInformationSetSubscriptions(const BotInformationSetSubscriptions&) = delete;
    BotInformationSetSubscriptions& operator=(const BotInformationSetSubscriptions&) = delete;

    // Ends the previous subscriptions, then subscribes the two handlers on the bus (none: nothing more).
    // The handlers run on the main thread and never raise into the publisher.
    void Subscribe(kelvo_game_logic::Infrastructure::Events::IGameEventBus* bus);
    // Ends every subscription; the first error of a handle is raised after all have been ended.
    void Dispose();
    std::size_t Count() const { return handles_.size(); }

    // What the handlers do, for one event.
    static void OnSingDeclared(const kelvo_game_logic::Infrastructure::Events::SingDeclaredEvent& declared);
    static void OnEngagementDeclared(const kelvo_game_logic::Infrastructure::Events::EngagementDeclaredEvent& declared);

private:
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> handles_;
};

}  // namespace kelvo_ai
