// The in-process event bus each match controller owns: routes any value by its exact type and an optional
// scope text to the handlers subscribed for it, synchronously, on the publishing thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "game_model/events/i_game_event_bus.h"

namespace kelvo_game_logic::Infrastructure::Events {

class GameEventBus final : public IGameEventBus {
public:
    GameEventBus();
    ~GameEventBus() override;
    GameEventBus(const GameEventBus&) = delete;
    GameEventBus& operator=(const GameEventBus&) = delete;

    void Clear(const std::optional<std::string>& scope = std::nullopt) override;

    // The text that ComputePayloadHash hashes.
    template <class TEvent>
    static std::string SerializePayload(const TEvent& payload) {
        return detail::PayloadText(payload);
    }

    // An unscoped subscription (absent or empty scope) hears only unscoped publications; a scoped one only
    // publications of exactly its scope (case-sensitive).
    static bool ScopeMatches(const std::optional<std::string>& subscriptionScope,
                             const std::optional<std::string>& publishScope);

    // The state the handles reach. Shared with them, so a handle that outlives its bus disposes safely.
    class Registry;

protected:
    std::unique_ptr<kelvo::platform::IDisposable> SubscribeErased(std::type_index eventType,
                                                                  std::optional<std::string> scope,
                                                                  std::shared_ptr<const void> handler) override;
    std::vector<std::shared_ptr<const void>> MatchingHandlers(std::type_index eventType,
                                                              const std::optional<std::string>& scope) override;

private:
    std::shared_ptr<Registry> registry_;
};

}  // namespace kelvo_game_logic::Infrastructure::Events
