// One decoded gameplay event as a receiving client gets it: the header's version, kind, event id and state
// sequence, the record's move id where its kind has one, and the record itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "game_model/events/gameplay_event_kind.h"
#include "game_model/events/i_game_event.h"

namespace kelvo_game_logic::Infrastructure::Events {

class GameplayEventEnvelope {
public:
    GameplayEventEnvelope(uint8_t version, GameplayEventKind kind, int64_t eventId, int64_t stateSequence,
                          std::optional<int64_t> moveId, std::shared_ptr<const IGameEvent> payload)
        : version_(version),
          kind_(kind),
          eventId_(eventId),
          stateSequence_(stateSequence),
          moveId_(moveId),
          payload_(std::move(payload)) {}

    uint8_t Version() const { return version_; }
    GameplayEventKind Kind() const { return kind_; }
    int64_t EventId() const { return eventId_; }
    int64_t StateSequence() const { return stateSequence_; }
    const std::optional<int64_t>& MoveId() const { return moveId_; }
    // The decoded record; its dynamic type is the record of Kind().
    const std::shared_ptr<const IGameEvent>& Payload() const { return payload_; }

private:
    uint8_t version_;
    GameplayEventKind kind_;
    int64_t eventId_;
    int64_t stateSequence_;
    std::optional<int64_t> moveId_;
    std::shared_ptr<const IGameEvent> payload_;
};

}  // namespace kelvo_game_logic::Infrastructure::Events
