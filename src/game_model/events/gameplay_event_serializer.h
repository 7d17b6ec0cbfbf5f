// Writes and reads the binary envelope in which a gameplay event travels to the other clients of a room:
// version byte, kind byte, 64-bit event id and state sequence, then the record's fields, little-endian.
// Stateless: calls may run on any thread at once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game_model/events/gameplay_event_envelope.h"
#include "game_model/events/i_game_event.h"

namespace kelvo_game_logic::Infrastructure::Events {

class GameplayEventSerializer {
public:
    GameplayEventSerializer() = delete;

    static constexpr uint8_t CurrentVersion = 2;

    // Raises NotSupportedException "Unsupported gameplay event type: {name}" for a type that is not one of
    // the sixteen records, ArgumentNullException("gameEvent") for a null event.
    static std::vector<uint8_t> SerializeGameplayEvent(const IGameEvent& gameEvent);
    static std::vector<uint8_t> SerializeGameplayEvent(const IGameEvent* gameEvent);

    // Checks the version first (InvalidDataException), then that the whole header is there
    // (EndOfStreamException), then the kind (NotSupportedException). Data that ends early, or a count or
    // length that runs past the end, raises EndOfStreamException; malformed lengths, negative counts and
    // malformed UTF-8 raise InvalidDataException. Bytes after the body are ignored.
    static GameplayEventEnvelope DeserializeGameplayEvent(std::span<const uint8_t> data);
    // Raises ArgumentNullException("data") for null data.
    static GameplayEventEnvelope DeserializeGameplayEvent(const std::vector<uint8_t>* data);
};

}  // namespace kelvo_game_logic::Infrastructure::Events
