// Fuzzes the match state's snapshot text with arbitrary text, as other clients (and the room properties)
// carry it. The readers never raise: a bad value falls back to its field's default. Whatever was read
// writes a snapshot that, once settled, reads back to the same text; the newer-only reader loads exactly the texts of a
// higher sequence; the seats-only reader and the room-list scans take any text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game_model/game_data.h"
#include "fuzz/text_fuzz_target.h"

using kelvo_game_logic::GameData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = kelvo::fuzzing::InputText(data, size);

    // The first snapshot written may still differ from the next (an empty "GamePhase:" reads as no phase,
    // which is written as no record, which reads as phase 0); from the second on the text must be stable.
    GameData::ResetContext();
    GameData::Deserialize(text);
    GameData::ResetContext();
    GameData::Deserialize(GameData::Serialize());
    const std::string written = GameData::Serialize();
    GameData::ResetContext();
    GameData::Deserialize(written);
    if (GameData::Serialize() != written) std::abort();

    GameData::ResetContext();
    GameData::StateSequence() = 5;
    const bool newer = GameData::ExtractStateSequence(text) > 5;
    if (GameData::DeserializeIfNewer(text) != newer) std::abort();
    if (!newer && GameData::Serialize() != [] {
            GameData::ResetContext();
            GameData::StateSequence() = 5;
            return GameData::Serialize();
        }()) {
        std::abort();
    }

    GameData::ResetContext();
    GameData::DeserializeAssignmentsOnly(text);
    GameData::Serialize();

    GameData::IsActorPendingInSerializedData(text, 3);
    GameData::GetAvailableSeatsCount(text);
    GameData::GetOccupiedSeatsCount(text);
    GameData::GetLifecycleState(text);
    GameData::GetPlayerAssignmentsCount(text);
    return 0;
}
