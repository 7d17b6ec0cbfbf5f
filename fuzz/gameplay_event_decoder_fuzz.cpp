// Fuzzes the gameplay event decoder with arbitrary bytes, as other clients could send them. Any byte
// sequence must end in a decoded envelope or one of the platform's errors; whatever decodes must encode to
// bytes that decode and encode to the very same bytes again.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game_model/events/gameplay_event_serializer.h"
#include "platform/core/errors.h"

using kelvo_game_logic::Infrastructure::Events::GameplayEventSerializer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto envelope = GameplayEventSerializer::DeserializeGameplayEvent(std::span<const uint8_t>(data, size));
        const auto encoded = GameplayEventSerializer::SerializeGameplayEvent(*envelope.Payload());
        const auto again = GameplayEventSerializer::DeserializeGameplayEvent(encoded);
        if (GameplayEventSerializer::SerializeGameplayEvent(*again.Payload()) != encoded) std::abort();
        if (again.Kind() != envelope.Kind() || again.EventId() != envelope.EventId()) std::abort();
    } catch (const kelvo::platform::Exception&) {
        // The decoder's own errors are the expected answer to bad data.
    }
    return 0;
}
