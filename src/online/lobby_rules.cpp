// The lobby's pure rules: persistent names, the room cache and row order, seats of a listed room, the seat
// list's fingerprint, seat row placement, the room's banner texts and the room-name check.
#include "online/lobby_rules.h"

#include <algorithm>
#include <cmath>

#include "presentation/messages/message_formatter.h"
#include "game_model/game_data.h"
#include "game_model/game_lifecycle_state.h"
#include "game_model/room_seating_logic.h"
#include "game_model/room_settings.h"
#include "platform/core/format.h"
#include "platform/core/parse.h"
#include "platform/host/quaternion.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rich_text.h"

namespace kelvo_ui {

using kelvo::platform::RoomInfo;
using kelvo::platform::RoomTable;
using kelvo_game_logic::GameData;
using kelvo_game_logic::PlayerAssignment;
using kelvo_game_logic::RoomSeatingLogic;

namespace {

// Works out what the lobby and room pages show from plain inputs: cached rooms, their property
// tables and seat records. Room list reports are merged into a cache, which is then turned into
// ordered rows whose seat counts are read from each room's "GameData" text. The room page rules
// place seat rows, fingerprint the seat list and pick one message by testing conditions in a fixed
// order. The name check shares the persistent-name test with the row order and the pause message.
const std::string* TextProperty(const RoomTable& properties, std::string_view key) {
    auto it = properties.find(key);
    return it == properties.end() ? nullptr : it->second.AsText();
}

// A message without tokens, in the current language.
std::string Text(MessageKey key) { return MessageFormatter::Format(key, std::vector<MessageToken>{}); }

}  // namespace

// ---- persistent names and the room cache ----

bool LobbyRules::IsPersistentRoomName(std::string_view name) {
    // Surrounding spaces and letter case are ignored, so a padded or recased variant of a
    // persistent name counts as that name too.
    std::string_view trimmed = kelvo::platform::TrimView(name);
    if (trimmed.empty()) return false;
    return std::any_of(PersistentRoomNames.begin(), PersistentRoomNames.end(),
                       [&](std::string_view p) { return kelvo::platform::EqualsIgnoreCase(trimmed, p); });
}

bool LobbyRules::IsPersistentRoomName(const std::optional<std::string>& name) {
    return name && IsPersistentRoomName(std::string_view(*name));
}

// The report is a list of changes: cached rooms it does not mention stay as they are. A known room
// is overwritten in its place, which keeps the cache order that later breaks ties between rows.
void LobbyRules::ApplyRoomListUpdate(std::vector<RoomInfo>& cache, const std::vector<RoomInfo>& reported) {
    for (const RoomInfo& room : reported) {
        auto same = std::find_if(cache.begin(), cache.end(), [&](const RoomInfo& c) { return c.Name == room.Name; });
        if (room.RemovedFromList) {
            // A removal for a room that was never cached is simply ignored.
            if (same != cache.end()) cache.erase(same);
        } else if (same != cache.end()) {
            *same = room;
        } else {
            cache.push_back(room);
        }
    }
}

bool LobbyRules::RemoveRoomFromCache(std::vector<RoomInfo>& cache, std::string_view roomName) {
    auto same = std::find_if(cache.begin(), cache.end(), [&](const RoomInfo& c) { return c.Name == roomName; });
    if (same == cache.end()) return false;
    // Erasing shifts the later rooms down by one, so cacheIndex values in rows built earlier no
    // longer fit the cache.
    cache.erase(same);
    return true;
}

// The result is in three blocks: one row for each persistent name, the new-table row, then the
// other visible rooms. The first two blocks are there even with an empty cache.
std::vector<LobbyRow> LobbyRules::OrderLobbyRows(const std::vector<RoomInfo>& cache) {
    std::vector<LobbyRow> rows;
    for (std::string_view persistent : PersistentRoomNames) {
        LobbyRow row;
        row.name = std::string(persistent);
        auto same = std::find_if(cache.begin(), cache.end(), [&](const RoomInfo& c) { return c.Name == persistent; });
        if (same != cache.end()) {
            row.kind = LobbyRow::Kind::PersistentListed;
            // The index points into the cache as passed in, not into the returned rows, and holds
            // only until the cache changes.
            row.cacheIndex = static_cast<int>(same - cache.begin());
            row.availableSeats = GetAvailableSeatsFromRoom(*same);
        } else {
            row.kind = LobbyRow::Kind::PersistentOffered;
        }
        rows.push_back(row);
    }
    LobbyRow newTable;
    newTable.kind = LobbyRow::Kind::NewTable;
    rows.push_back(newTable);

    std::vector<LobbyRow> others;
    for (size_t i = 0; i < cache.size(); ++i) {
        const RoomInfo& room = cache[i];
        // Persistent rooms already have their rows above, so they are skipped here along with
        // hidden and nameless ones.
        if (!room.IsVisible || room.Name.empty() || IsPersistentRoomName(std::string_view(room.Name))) continue;
        LobbyRow row;
        row.kind = LobbyRow::Kind::Room;
        row.name = room.Name;
        row.cacheIndex = static_cast<int>(i);
        row.availableSeats = GetAvailableSeatsFromRoom(room);
        others.push_back(row);
    }
    // Rooms with free seats come first, the most free seats leading, and full rooms go last. Free
    // counts of 0, 3, 1 and 3 become 3, 3, 1, 0, and the two equal rooms keep their cache order.
    std::stable_sort(others.begin(), others.end(), [](const LobbyRow& a, const LobbyRow& b) {
        bool aFree = a.availableSeats > 0, bFree = b.availableSeats > 0;
        if (aFree != bFree) return aFree;
        return a.availableSeats > b.availableSeats;
    });
    rows.insert(rows.end(), others.begin(), others.end());
    return rows;
}

// ---- seats of a listed room ----

int LobbyRules::GetAvailableSeatsFromRoom(const RoomInfo& room) { return GetAvailableSeatsFromProperties(room.CustomProperties); }

int LobbyRules::GetAvailableSeatsFromProperties(const RoomTable& properties) {
    // A room that has published no seat data counts as having all four seats free. The same holds
    // below for a value that is not text or is empty.
    if (properties.find("GameData") == properties.end()) return 4;
    const std::string* text = TextProperty(properties, "GameData");
    if (!text || text->empty()) return 4;
    return GameData::GetAvailableSeatsCount(*text);
}

int LobbyRules::GetOccupiedSeats(const RoomTable& properties) {
    auto occupied = properties.find("OccupiedSeats");
    // The explicit number wins over the seat data. If it is missing or not an integer, the count
    // is taken from the "GameData" text, and without that it is 0.
    if (occupied != properties.end()) {
        if (const int32_t* value = occupied->second.AsInt()) return *value;
    }
    if (const std::string* text = TextProperty(properties, "GameData")) return GameData::GetOccupiedSeatsCount(*text);
    return 0;
}

bool LobbyRules::IsRoomInProgress(const RoomTable& properties, int* lifecycleState) {
    // Set before any return, so a caller that passes a pointer reads -1 when there is no seat data
    // instead of an old value.
    if (lifecycleState) *lifecycleState = -1;
    const std::string* text = TextProperty(properties, "GameData");
    if (!text) return false;
    int state = GameData::GetLifecycleState(*text);
    if (lifecycleState) *lifecycleState = state;
    return state == static_cast<int>(kelvo_game_logic::GameLifecycleState::GameInProgress);
}

// ---- the room page ----

SeatRowPlacement RoomPageRules::GetSeatRowPlacement(int logicalPlayerId) {
    using kelvo::platform::host::Vector2;
    // An id outside 1 to 4 keeps the default placement, which PlaceSeatRow checks through its
    // placed flag.
    SeatRowPlacement p;
    switch (logicalPlayerId) {
        case 1: p = {true, Vector2{0.5f, 0}, Vector2{0.5f, 0}, Vector2{0, 10}, 0}; break;
        // The side seats turn by 90 degrees, so their pivot is the row's centre: the turn then
        // leaves the centre where anchor and offset put it. Each offset points inward, here -30
        // from the edge at x = 1.
        case 2: p = {true, Vector2{1, 0.5f}, Vector2{0.5f, 0.5f}, Vector2{-30, 0}, 90}; break;
        case 3: p = {true, Vector2{0.5f, 1}, Vector2{0.5f, 1}, Vector2{0, -10}, 0}; break;
        case 4: p = {true, Vector2{0, 0.5f}, Vector2{0.5f, 0.5f}, Vector2{30, 0}, -90}; break;
        default: break;
    }
    return p;
}

void RoomPageRules::PlaceSeatRow(kelvo::platform::host::RectTransform& row, int logicalPlayerId) {
    using kelvo::platform::host::Vector2;
    SeatRowPlacement p = GetSeatRowPlacement(logicalPlayerId);
    row.SetSizeDelta(Vector2{SeatRowPlacement::Width, SeatRowPlacement::Height});
    // A row without a placement still gets the common size but keeps its anchors, position and
    // rotation.
    if (!p.placed) return;
    row.SetAnchors(p.anchor, p.anchor);
    row.SetPivot(p.pivot);
    row.SetAnchoredPosition(p.offset);
    row.SetLocalRotation(kelvo::platform::host::Quaternion::Euler(0, 0, p.rotationDegrees));
}

std::string RoomPageRules::ComputeAssignmentsHash(const std::vector<PlayerAssignment>& seats) {
    std::vector<const PlayerAssignment*> ordered;
    for (const auto& seat : seats) ordered.push_back(&seat);
    // Sorting by seat number makes the fingerprint independent of the order of the records: seats
    // given as 3, 1 and as 1, 3 yield the same string. Pointers are sorted so that the caller's
    // list stays untouched.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PlayerAssignment* a, const PlayerAssignment* b) { return a->LogicalPlayerId < b->LogicalPlayerId; });
    std::string hash;
    for (const PlayerAssignment* a : ordered) {
        // Only a change in one of these nine fields alters the fingerprint. Anything else in a
        // record, such as its probation, goes unnoticed by a comparison of two fingerprints.
        hash += kelvo::platform::Format("{0}:{1}:{2}:{3}:{4}:{5}:{6}:{7}:{8};", a->LogicalPlayerId, a->IsBot, a->ActorNumber,
                                        a->UserId, a->Nickname, static_cast<int>(a->BotStatus), a->PendingActorNumber,
                                        a->PendingUserId, a->PendingNickname);
    }
    return hash;
}

std::optional<std::string> RoomPageRules::RoomUserMessage(const std::optional<int>& gamePhase, int seatRecordCount,
                                                          bool isMasterClient) {
    // A missing phase counts as not started, so the waiting messages apply to it as well.
    if (gamePhase && *gamePhase > 0) return std::nullopt;
    // With four seat records the master gets no message and the others are told to wait for the
    // host. With three, everyone sees the count, here 3.
    if (seatRecordCount > 3) {
        if (isMasterClient) return std::nullopt;
        return Text(MessageKey::Room_WaitingForHostToStart);
    }
    return MessageFormatter::Format(MessageKey::Room_WaitingForPlayersWithCount, "TotalPlayers", seatRecordCount);
}

std::string RoomPageRules::BuildPauseStatusMessage(const PauseInputs& in) {
    // Stands in for a null seat list, so the list is read as empty; being static, it outlives the
    // reference taken to it.
    static const std::vector<PlayerAssignment> none;
    const std::vector<PlayerAssignment>& seats = in.seats ? *in.seats : none;
    int n = static_cast<int>(seats.size());
    int capacity = in.roomMaxPlayers.value_or(4);
    // Splits the checks below: a missing phase or one below 1 is a start, and a phase of 1 or more
    // is a resume.
    bool newMatch = in.gamePhase.value_or(0) < 1;

    // The tests run from the most basic obstacle to none, and the first that applies gives the
    // message. Three seats in a room for four end here, whatever else is wrong.
    if (n < capacity) return Text(MessageKey::Room_WaitingForPlayers);
    // The minimum number of humans applies only to starting a match in an ordinary room;
    // persistent rooms are exempt, and a resume is judged by the checks further down.
    if (newMatch && !LobbyRules::IsPersistentRoomName(in.roomName)) {
        int humans = static_cast<int>(std::count_if(seats.begin(), seats.end(), [](const PlayerAssignment& a) { return !a.IsBot; }));
        if (humans < kelvo_game_logic::RoomSettings::MIN_HUMANS_TO_START) {
            return Text(MessageKey::Pause_CannotStartMinHumans);
        }
    }
    if (!newMatch) {
        if (RoomSeatingLogic::CountPendingPlayers(seats) > 0) {
            return Text(MessageKey::Pause_CannotResumePendingPlayers);
        }
        if (RoomSeatingLogic::HasAnyProbation(seats)) {
            // Fallback for when no seat has probation time left, or the first one that has carries
            // no nickname. The loop stops at that first seat either way and does not look for a
            // later name.
            std::string name = "Player";
            for (const auto& a : seats) {
                if (a.HasActiveProbation() && a.GetProbationSecondsRemaining() > 0) {
                    if (a.ProbationNickname && !a.ProbationNickname->empty()) name = *a.ProbationNickname;
                    break;
                }
            }
            // The nickname is escaped because the message may be shown as rich text, where tags
            // inside a name would otherwise act as markup.
            return MessageFormatter::Format(MessageKey::Pause_CannotResumeProbation, "PlayerName",
                                            kelvo::platform::ui::RichText::Escape(name));
        }
        if (!RoomSeatingLogic::AssignmentsAllowResume(in.seats, in.originalSeats)) {
            return Text(MessageKey::Pause_CannotResumeNewHumans);
        }
    }
    // Nothing blocks the match any more. What remains is who is reading: the master is told it is
    // ready, the others that they wait for the master.
    if (in.isMasterClient) {
        return Text(newMatch ? MessageKey::Room_ReadyToStart : MessageKey::Room_ReadyToResume);
    }
    return Text(newMatch ? MessageKey::Room_WaitingForMasterToStart : MessageKey::Room_WaitingForMasterToResume);
}

// ---- room names ----

std::optional<std::string> RoomNameRules::GetValidationError(const std::optional<std::string>& roomName, int minLength,
                                                             int maxLength) {
    // Runs before the dereference below, so an absent name gets the same answer as a blank one.
    if (kelvo::platform::IsNullOrWhiteSpace(roomName)) return Text(MessageKey::RoomValidation_EnterName);
    std::string trimmed = kelvo::platform::Trim(*roomName);
    // Comes before the length checks, so a reserved name is reported as reserved whatever its
    // length.
    if (LobbyRules::IsPersistentRoomName(std::string_view(trimmed))) {
        return Text(MessageKey::RoomValidation_NameReserved);
    }
    // Length is counted in UTF-16 units after trimming, not in bytes: an accented letter such as
    // "é" as a single character counts 1, an emoji outside the basic plane 2. Both limits are
    // inclusive, so with a minimum of 3 "abc" passes and " ab " is too short.
    auto length = static_cast<int>(kelvo::platform::ui::InputField::Utf16Length(trimmed));
    if (length < minLength) return MessageFormatter::Format(MessageKey::RoomValidation_TooShort, "MinLength", minLength);
    if (length > maxLength) return MessageFormatter::Format(MessageKey::RoomValidation_TooLong, "MaxLength", maxLength);
    return std::nullopt;
}

}  // namespace kelvo_ui
