// What every gameplay event record offers its subscribers: its number in the publisher's event stream and
// the state sequence it was published at. IGameEventPayload adds the metadata record of bus payloads.
#pragma once

#include <cstdint>
#include <string_view>

#include "game_model/events/game_event_metadata.h"

namespace kelvo_game_logic::Infrastructure::Events {

class IGameEvent {
public:
    virtual ~IGameEvent() = default;

    virtual int64_t EventId() const = 0;
    virtual int64_t StateSequence() const = 0;

    // The type's fixed qualified name ("namespace.Type", with "+" before a nested type). C++ has no
    // reflection, so each record names itself; this is its text form and the name error messages show.
    virtual std::string_view GetTypeFullName() const = 0;

protected:
    IGameEvent() = default;
    IGameEvent(const IGameEvent&) = default;
    IGameEvent& operator=(const IGameEvent&) = default;
};

class IGameEventPayload : public IGameEvent {
public:
    virtual const GameEventMetadata& Metadata() const = 0;

protected:
    IGameEventPayload() = default;
    IGameEventPayload(const IGameEventPayload&) = default;
    IGameEventPayload& operator=(const IGameEventPayload&) = default;
};

}  // namespace kelvo_game_logic::Infrastructure::Events
