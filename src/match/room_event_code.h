// The room events of an online table, by their one-byte wire codes: who sends each, to whom, with what.
// Codes 0, 1, 7, 8 and everything above 21 are not part of the protocol; a receiver only logs them.
#pragma once

#include <cstdint>

namespace kelvo_game_logic {

enum class RoomEventCode : uint8_t {
    // name = wire code           // sender -> receivers; payload
    Acknowledgment = 2,           // no sender in the system; int: a player number, only logged
    CardToMaster = 3,             // client -> master; text: card name, or "A" for the seat's bot
    PlayerInputCard = 4,          // any -> all; int: actor number, for the console turn prompt
    TextToPlayers = 5,            // master -> as asked; text: logged by the receivers
    BotData = 6,                  // master -> others; text: the bots' knowledge of the hidden cards
    EngagementMoveToMaster = 9,   // client -> master; table: "move" text, "playerId" int
    ChooseFire = 10,              // master -> the engaged human; none: opens the trump selector
    FireSelection = 11,           // client -> master; text: one suit letter
    SingRequest = 12,             // client -> master; text: card name of the suit to sing
    BotStatusChange = 13,         // client -> master; table: "playerId" int, "isBot" bool
    PendingSeatSwapRequest = 14,  // client -> master; table: "targetLogicalId" int
    AssignmentRequest = 15,       // client -> master; table: "actor" int, "logicalId" int
    SingMessage = 16,             // master -> others; text: "P{seat from 0} +{points} {suit}"
    ClearMessages = 17,           // master -> others; none
    ResetIndicators = 18,         // master -> others; none
    GameplayEvent = 19,           // master -> others; bytes: one gameplay event envelope
    LateJoinerSnapshot = 20,      // master -> one actor; table: "gameData" text, "botData" text
    KickNotice = 21,              // master -> kicked actor; array: master nickname, room name, reason int
};

constexpr uint8_t WireCode(RoomEventCode code) { return static_cast<uint8_t>(code); }

// What only the master sends: taken from the master alone.
constexpr bool IsSentByTheMaster(RoomEventCode code) {
    switch (code) {
        case RoomEventCode::TextToPlayers:
        case RoomEventCode::BotData:
        case RoomEventCode::ChooseFire:
        case RoomEventCode::SingMessage:
        case RoomEventCode::ClearMessages:
        case RoomEventCode::ResetIndicators:
        case RoomEventCode::GameplayEvent:
        case RoomEventCode::LateJoinerSnapshot:
        case RoomEventCode::KickNotice: return true;
        default: return false;
    }
}

// What only the master acts on: the moves and requests of the other clients.
constexpr bool IsActedOnByTheMaster(RoomEventCode code) {
    switch (code) {
        case RoomEventCode::CardToMaster:
        case RoomEventCode::EngagementMoveToMaster:
        case RoomEventCode::FireSelection:
        case RoomEventCode::SingRequest:
        case RoomEventCode::BotStatusChange:
        case RoomEventCode::PendingSeatSwapRequest:
        case RoomEventCode::AssignmentRequest: return true;
        default: return false;
    }
}

}  // namespace kelvo_game_logic
