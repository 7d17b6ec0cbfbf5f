// The lobby's pure rules: the persistent room names, the room cache's updates and the order of the lobby's
// rows, free and occupied seats of a listed room, the seat-list fingerprint, where the room page places its
// four seat rows, the room's banner texts (waiting and pause), and the room-name check of the settings
// panel. MatchMaking and the rows call these; they touch no scene and no service.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_model/player_assignment.h"
#include "platform/host/vector2.h"
#include "platform/rooms/room_info.h"

namespace kelvo::platform::host {
class RectTransform;
}

namespace kelvo_ui {

// One row of the lobby, in display order (see LobbyRules::OrderLobbyRows).
struct LobbyRow {
    enum class Kind {
        PersistentListed,   // a persistent room the cache holds under exactly its name: Setup(room, seats, true)
        PersistentOffered,  // a persistent room not listed yet: SetupAsPersistentRoom(name, ...)
        NewTable,           // SetupAsNewGame()
        Room,               // any other visible room: Setup(room, seats, false)
    };
    Kind kind = Kind::Room;
    std::string name;                 // the persistent name, or the room's name; empty for the new-table row
    int cacheIndex = -1;              // the room's index in the cache (listed kinds), else -1
    int availableSeats = 0;           // free seats of the listed room (listed kinds)
};

class LobbyRules {
public:
    // The two persistent rooms, in the lobby's order.
    static constexpr std::array<std::string_view, 2> PersistentRoomNames{"Dravok", "Nelpi"};

    // The name, trimmed of white space at both ends, equals a persistent name ignoring case; false for a
    // missing or empty name.
    static bool IsPersistentRoomName(std::string_view name);
    static bool IsPersistentRoomName(const std::optional<std::string>& name);

    // A room-list update: each reported room, in order, removed from the cache (flagged as removed: the
    // first of exactly that name, if any) or put in place of the first of exactly that name, else appended.
    static void ApplyRoomListUpdate(std::vector<kelvo::platform::RoomInfo>& cache,
                                    const std::vector<kelvo::platform::RoomInfo>& reported);
    // Drops the first cached room of exactly that name; true when one was dropped.
    static bool RemoveRoomFromCache(std::vector<kelvo::platform::RoomInfo>& cache, std::string_view roomName);

    // The lobby's rows: the persistent rooms (listed when the cache holds one of exactly that name), the
    // new-table row, then every visible, named, non-persistent cached room, those with a free seat first,
    // more free seats first, ties in cache order.
    static std::vector<LobbyRow> OrderLobbyRows(const std::vector<kelvo::platform::RoomInfo>& cache);

    // Free seats of a listed room: 4 without properties or without "GameData", else the snapshot's count
    // of unlocked bot seats (4 when the value is not text or is empty).
    static int GetAvailableSeatsFromRoom(const kelvo::platform::RoomInfo& room);
    // "GameData" free seats as a room row's own set-up counts them (4 when the property is missing).
    static int GetAvailableSeatsFromProperties(const kelvo::platform::RoomTable& properties);
    // Occupied seats: "OccupiedSeats" (integer) when present, else from "GameData" (text), else 0.
    static int GetOccupiedSeats(const kelvo::platform::RoomTable& properties);
    // Only with "GameData": its lifecycle state is GameInProgress. The lifecycle value (or -1) in *state.
    static bool IsRoomInProgress(const kelvo::platform::RoomTable& properties, int* lifecycleState = nullptr);
};

// The room page's seat rows.
struct SeatRowPlacement {
    static constexpr float Width = 240;
    static constexpr float Height = 40;

    bool placed = false;  // false for a seat outside 1 to 4: only the size is set
    kelvo::platform::host::Vector2 anchor;
    kelvo::platform::host::Vector2 pivot;
    kelvo::platform::host::Vector2 offset;
    float rotationDegrees = 0;  // about the axis out of the screen
};

class RoomPageRules {
public:
    // Seat 1 bottom centre, 2 right middle (+90), 3 top centre, 4 left middle (-90).
    static SeatRowPlacement GetSeatRowPlacement(int logicalPlayerId);
    // Sizes the row and, for seats 1 to 4, anchors, pivots, offsets and rotates it.
    static void PlaceSeatRow(kelvo::platform::host::RectTransform& row, int logicalPlayerId);

    // Change detector of the seat list: per seat, ascending by seat number,
    // "seat:isBot:actor:userId:nickname:botStatus:pendingActor:pendingUserId:pendingNickname;" with missing
    // values written as nothing; an empty list gives the empty text.
    static std::string ComputeAssignmentsHash(const std::vector<kelvo_game_logic::PlayerAssignment>& seats);

    // What the room's banner reads before a match (no spinner); none means "clear the banner".
    static std::optional<std::string> RoomUserMessage(const std::optional<int>& gamePhase, int seatRecordCount,
                                                      bool isMasterClient);

    struct PauseInputs {
        const std::vector<kelvo_game_logic::PlayerAssignment>* seats = nullptr;          // none: no list
        const std::vector<kelvo_game_logic::PlayerAssignment>* originalSeats = nullptr;  // the match's start
        std::optional<int> gamePhase;
        std::optional<int> roomMaxPlayers;     // none without a room (capacity 4)
        std::optional<std::string> roomName;   // none without a room
        bool isMasterClient = false;
    };
    // Why a paused match waits: the first rule that applies gives the text. Inserted names are escaped for
    // rich text.
    static std::string BuildPauseStatusMessage(const PauseInputs& inputs);
};

class RoomNameRules {
public:
    static constexpr int DefaultMinLength = 3;
    static constexpr int DefaultMaxLength = 30;

    // The settings panel's check, first failure wins: missing or blank; a persistent name (trimmed, any
    // case); trimmed length (16-bit text units) below minLength; above maxLength. None when valid.
    static std::optional<std::string> GetValidationError(const std::optional<std::string>& roomName,
                                                         int minLength = DefaultMinLength,
                                                         int maxLength = DefaultMaxLength);
};

}  // namespace kelvo_ui
