// The lobby's pure rules: persistent names, the room cache and row order, seats of listed rooms, the
// seat-list fingerprint, seat row placement, the room's banner texts and the room-name check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_model/game_data.h"
#include "online/lobby_rules.h"
#include "platform/core/time.h"
#include "platform/host/rect_transform.h"
#include "platform/host/engine_host.h"
#include "platform/ui/rich_text.h"

namespace kelvo_ui {
namespace {

using kelvo::platform::RoomInfo;
using kelvo::platform::RoomTable;
using kelvo::platform::RoomValue;
using kelvo_game_logic::BotStatus;
using kelvo_game_logic::GameData;
using kelvo_game_logic::GameLifecycleState;
using kelvo_game_logic::PlayerAssignment;
using Kind = LobbyRow::Kind;

// The account id is built from the actor number, so Human(1, 4, "Ana") carries "acct-4", the text
// the fingerprint test expects. Bot flag and pending fields keep their defaults.
PlayerAssignment Human(int seat, int actor, const std::string& nickname) {
    PlayerAssignment a;
    a.LogicalPlayerId = seat;
    a.ActorNumber = actor;
    a.UserId = "acct-" + std::to_string(actor);
    a.Nickname = nickname;
    return a;
}

// Actor number, account id and nickname stay unset, which is how the fingerprint test gets its
// empty fields. An unlocked bot seat counts as a free seat, hence the default status.
PlayerAssignment Bot(int seat, BotStatus status = BotStatus::Unlocked) {
    PlayerAssignment a;
    a.LogicalPlayerId = seat;
    a.IsBot = true;
    a.BotStatus = status;
    return a;
}

// A room snapshot whose seat list has the given number of unlocked bot seats (the others humans).
std::string SnapshotWithFreeSeats(int free, GameLifecycleState state = GameLifecycleState::WaitingInRoom) {
    std::vector<PlayerAssignment> seats;
    // Humans take the low seats and bots the rest: with free = 1, seats 1 to 3 are human and seat
    // 4 is a bot; with free = 0 there is no bot.
    for (int seat = 1; seat <= 4; ++seat) {
        seats.push_back(seat <= 4 - free ? Human(seat, seat, "P" + std::to_string(seat)) : Bot(seat));
    }
    // Serialize reads the shared GameData state, so seats and lifecycle state have to be in place
    // before it runs.
    GameData::PlayerAssignments() = seats;
    GameData::LifecycleState() = state;
    std::string text = GameData::Serialize();
    // The text is already taken, so the shared state can be reset here; otherwise these seats
    // would stay behind for whatever reads GameData next.
    GameData::Reset(true);
    return text;
}

// Leaving freeSeats out is not the same as passing 0: without a value the room has no "GameData"
// property and counts as four free seats, while 0 stores a snapshot of four humans.
RoomInfo Room(const std::string& name, std::optional<int> freeSeats = std::nullopt) {
    RoomInfo room;
    room.Name = name;
    if (freeSeats) room.CustomProperties.emplace("GameData", RoomValue(SnapshotWithFreeSeats(*freeSeats)));
    return room;
}

TEST(LobbyRulesTest, PersistentNamesAreTrimmedAndCompareInAnyCase) {
    struct Case {
        std::optional<std::string> name;
        bool persistent;
    };
    // Trimming covers tabs as well as spaces, but a space inside the name stays and makes it a
    // different name. A missing, empty or blank name is not persistent.
    const std::vector<Case> cases = {
        {"Dravok", true}, {"dravok", true}, {"  NELPI\t", true}, {"nElPi", true},    {"Nelpi2", false},
        {"Dra vok", false}, {"", false},    {"   ", false},      {std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LobbyRules::IsPersistentRoomName(c.name), c.persistent) << c.name.value_or("<none>");
    }
}

TEST(LobbyRulesTest, RoomListUpdatesRemoveAndReplaceByExactName) {
    std::vector<RoomInfo> cache = {Room("Alpha"), Room("Beta"), Room("Gamma")};
    RoomInfo alphaFull = Room("Alpha", 0);
    RoomInfo betaGone = Room("Beta");
    betaGone.RemovedFromList = true;
    RoomInfo lowerGammaGone = Room("gamma");  // another name: nothing to remove
    lowerGammaGone.RemovedFromList = true;
    RoomInfo unknownGone = Room("Omega");
    unknownGone.RemovedFromList = true;

    // The entries mix removals, a new room and a replacement on purpose. Beta leaves, Delta goes
    // to the end and Alpha keeps its place, so the cache should end as Alpha, Gamma, Delta; the
    // two removals that match no name change nothing.
    LobbyRules::ApplyRoomListUpdate(cache, {betaGone, Room("Delta"), alphaFull, lowerGammaGone, unknownGone});

    // Stops the test on a wrong size, because the lines below index three entries.
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache[0].Name, "Alpha");  // replaced in its place
    // Zero seats proves the entry itself was replaced: the first Alpha had no snapshot and would
    // report four.
    EXPECT_EQ(LobbyRules::GetAvailableSeatsFromRoom(cache[0]), 0);
    EXPECT_EQ(cache[1].Name, "Gamma");
    EXPECT_EQ(cache[2].Name, "Delta");  // appended

    // Removal compares the name exactly, unlike the persistent-name check, so the lower-case name
    // finds nothing and Delta is still there for the next call.
    EXPECT_FALSE(LobbyRules::RemoveRoomFromCache(cache, "delta"));
    EXPECT_TRUE(LobbyRules::RemoveRoomFromCache(cache, "Delta"));
    EXPECT_EQ(cache.size(), 2u);
}

TEST(LobbyRulesTest, RowsShowPersistentRoomsThenTheNewTableThenRoomsByFreeSeatsInAStableOrder) {
    // With four free seats this room would stand near the top of the ordinary rooms if visibility
    // were ignored.
    RoomInfo hidden = Room("Hidden", 4);
    hidden.IsVisible = false;
    // Positions matter here: Nelpi is at index 3 and Fresh at index 9, which the cacheIndex checks
    // rely on. The rooms are deliberately not sorted by free seats, and the empty name and the
    // padded " Nelpi " must both stay out of the rows.
    std::vector<RoomInfo> cache = {
        Room("Full", 0), Room("dravok", 4),  // a persistent name in another case: shown nowhere
        Room("OneA", 1), Room("Nelpi", 2), Room("Three", 3), hidden, Room("", 4), Room("OneB", 1), Room(" Nelpi ", 4),
        Room("Fresh"),  // no snapshot: four free seats
    };

    std::vector<LobbyRow> rows = LobbyRules::OrderLobbyRows(cache);

    std::vector<std::string> shown;
    for (const LobbyRow& row : rows) {
        // Each row becomes one text such as "room:Three:3", so kind, name, seats and order are
        // compared together and a failure prints the whole list.
        std::string kind = row.kind == Kind::PersistentListed    ? "listed"
                           : row.kind == Kind::PersistentOffered ? "offered"
                           : row.kind == Kind::NewTable          ? "new"
                                                                 : "room";
        shown.push_back(kind + ":" + row.name + ":" + std::to_string(row.availableSeats));
    }
    // Dravok is offered with 0 seats although "dravok" has four free, since only the exact
    // spelling counts as listed. OneA and OneB tie at one free seat and keep their cache order.
    // The new-table row has no name.
    EXPECT_EQ(shown, (std::vector<std::string>{"offered:Dravok:0", "listed:Nelpi:2", "new::0", "room:Fresh:4",
                                               "room:Three:3", "room:OneA:1", "room:OneB:1", "room:Full:0"}));
    // cacheIndex points into the cache that was passed in, not into the rows: row 1 is Nelpi from
    // cache position 3.
    EXPECT_EQ(rows[1].cacheIndex, 3);
    EXPECT_EQ(rows[3].cacheIndex, 9);
}

TEST(LobbyRulesTest, SeatsOfAListedRoomComeFromItsProperties) {
    // Available and occupied seats are separate expectations because they need not add up to four:
    // an explicit "OccupiedSeats" of 3 overrides the occupied count, while the available count
    // still comes from the snapshot, giving 3 and 3.
    struct Case {
        const char* what;
        RoomTable properties;
        int available;
        int occupied;
        bool inProgress;
    };
    // Three free seats leave one human, so the snapshot reads as 3 available and 1 occupied. The
    // running one has a single free seat, so 1 and 3.
    std::string oneHuman = SnapshotWithFreeSeats(3);
    std::string running = SnapshotWithFreeSeats(1, GameLifecycleState::GameInProgress);
    const std::vector<Case> cases = {
        {"no properties", {}, 4, 0, false},
        {"snapshot only", {{"GameData", RoomValue(oneHuman)}}, 3, 1, false},
        {"occupied seats win", {{"GameData", RoomValue(oneHuman)}, {"OccupiedSeats", RoomValue(3)}}, 3, 3, false},
        {"snapshot not text", {{"GameData", RoomValue(7)}}, 4, 0, false},
        {"empty snapshot", {{"GameData", RoomValue("")}}, 4, 0, false},
        {"in progress", {{"GameData", RoomValue(running)}}, 1, 3, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LobbyRules::GetAvailableSeatsFromProperties(c.properties), c.available) << c.what;
        EXPECT_EQ(LobbyRules::GetOccupiedSeats(c.properties), c.occupied) << c.what;
        EXPECT_EQ(LobbyRules::IsRoomInProgress(c.properties), c.inProgress) << c.what;
    }
}

TEST(RoomPageRulesTest, FingerprintWritesSeatsInOrderAndMissingValuesAsNothing) {
    // Locked rather than the default, so that the sixth field of the fingerprint differs: 1 for
    // this bot, 0 for the human.
    PlayerAssignment pending = Bot(3, BotStatus::Locked);
    pending.PendingActorNumber = 7;
    pending.PendingNickname = "Eve";
    // Seat 3 is put before seat 1 to show that the fingerprint follows seat numbers, not list
    // order.
    std::vector<PlayerAssignment> seats = {pending, Human(1, 4, "Ana")};

    // Each seat gives nine fields parted by colons and ends with a semicolon. An unset value
    // leaves its field empty but keeps the colons, so later fields do not shift.
    EXPECT_EQ(RoomPageRules::ComputeAssignmentsHash(seats), "1:False:4:acct-4:Ana:0:::;3:True::::1:7::Eve;");
    EXPECT_EQ(RoomPageRules::ComputeAssignmentsHash({}), "");
    // Index 1 is Ana's seat in the caller's list. A changed nickname alone has to change the
    // fingerprint.
    seats[1].Nickname = "Ann";
    EXPECT_NE(RoomPageRules::ComputeAssignmentsHash(seats), "1:False:4:acct-4:Ana:0:::;3:True::::1:7::Eve;");
}

TEST(RoomPageRulesTest, SeatRowsSitAroundTheTable) {
    struct Case {
        int seat;
        float anchorX, anchorY, pivotX, pivotY, offsetX, offsetY, rotation;
    };
    // Seats 1 and 3 sit at opposite ends of the vertical axis, seats 2 and 4 at the sides, with
    // offsets pointing inwards. The side rows pivot at their centre and are turned, so half of
    // their height of 40 reaches back to the edge: 30 - 20 leaves the same gap of 10 as the other
    // two.
    const std::vector<Case> cases = {
        {1, 0.5f, 0, 0.5f, 0, 0, 10, 0},
        {2, 1, 0.5f, 0.5f, 0.5f, -30, 0, 90},
        {3, 0.5f, 1, 0.5f, 1, 0, -10, 0},
        {4, 0, 0.5f, 0.5f, 0.5f, 30, 0, -90},
    };
    kelvo::platform::host::EngineHost host;
    for (const Case& c : cases) {
        // A new object for each seat, so no value from the previous placement can make a check
        // pass.
        auto& row = host.MainScene().CreateObject("Row")->Transform();
        RoomPageRules::PlaceSeatRow(row, c.seat);
        EXPECT_EQ(row.SizeDelta().x, 240) << c.seat;
        EXPECT_EQ(row.SizeDelta().y, 40) << c.seat;
        EXPECT_EQ(row.AnchorMin().x, c.anchorX) << c.seat;
        EXPECT_EQ(row.AnchorMax().y, c.anchorY) << c.seat;
        EXPECT_EQ(row.Pivot().x, c.pivotX) << c.seat;
        EXPECT_EQ(row.Pivot().y, c.pivotY) << c.seat;
        EXPECT_EQ(row.AnchoredPosition().x, c.offsetX) << c.seat;
        EXPECT_EQ(row.AnchoredPosition().y, c.offsetY) << c.seat;
        EXPECT_NEAR(RoomPageRules::GetSeatRowPlacement(c.seat).rotationDegrees, c.rotation, 1e-6) << c.seat;
        float z = row.LocalEulerAngles().z;
        // An angle may be read back as -90 or as 270. Adding 360 before the remainder brings both
        // to 270, since fmod keeps the sign of a negative number.
        EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), std::fmod(c.rotation + 360.0f, 360.0f), 1e-3) << c.seat;
    }
    auto& outside = host.MainScene().CreateObject("Row")->Transform();
    // A position no seat uses, so that the check below can tell whether PlaceSeatRow moved the
    // row.
    outside.SetAnchoredPosition({5, 5});
    RoomPageRules::PlaceSeatRow(outside, 5);
    // A seat outside 1 to 4 still gets the row size, but its position stays as it was.
    EXPECT_EQ(outside.SizeDelta().x, 240);
    EXPECT_EQ(outside.AnchoredPosition().x, 5);
    EXPECT_FALSE(RoomPageRules::GetSeatRowPlacement(0).placed);
}

TEST(RoomPageRulesTest, RoomBannerBeforeAMatch) {
    // A first argument of 2 gives no banner, while nullopt is treated like 0. With four players
    // the last argument decides who sees the waiting text; with fewer, the count is shown either
    // way.
    EXPECT_EQ(RoomPageRules::RoomUserMessage(2, 4, false), std::nullopt);
    EXPECT_EQ(RoomPageRules::RoomUserMessage(0, 4, true), std::nullopt);
    EXPECT_EQ(RoomPageRules::RoomUserMessage(0, 4, false), "Waiting for host to start the game");
    EXPECT_EQ(RoomPageRules::RoomUserMessage(std::nullopt, 2, true), "Waiting for players to join... (2/4)");
    EXPECT_EQ(RoomPageRules::RoomUserMessage(0, 0, false), "Waiting for players to join... (0/4)");
}

class PauseTextTest : public ::testing::Test {
protected:
    // Probation is measured on the current clock, so the virtual one has to be installed before a
    // test body starts a probation.
    void SetUp() override { kelvo::platform::Clock::SetCurrent(&clock); }

    kelvo::platform::VirtualClock clock;
};

TEST_F(PauseTextTest, FirstRuleThatAppliesGivesTheText) {
    using Seats = std::vector<PlayerAssignment>;
    const Seats twoHumans = {Human(1, 1, "Ana"), Human(2, 2, "Ben"), Bot(3), Bot(4)};
    const Seats oneHuman = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    // The variants are copies of one base list with a single seat changed, so each differs from
    // the original seats in just the point its rule looks at.
    Seats withPending = twoHumans;
    withPending[2].PendingActorNumber = 5;
    withPending[2].PendingNickname = "Eve";
    Seats onProbation = twoHumans;
    // Probation starts at the clock's initial time, before the 20 seconds pass. The table below
    // therefore sees it 20 seconds old, still within its window.
    onProbation[1].StartProbation("acct-2", "<b>Ben</b>");
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(20));
    // Copied after the probation began, so both rules apply to this list and the case shows which
    // text wins.
    Seats pendingAndProbation = onProbation;
    pendingAndProbation[2].PendingActorNumber = 5;
    Seats newHuman = twoHumans;
    newHuman[2] = Human(3, 3, "Cy");

    // The seat lists are held by pointer so that a missing list can be told from an empty one; the
    // vectors are locals that outlive the table.
    struct Case {
        const char* what;
        const Seats* seats;
        const Seats* original;
        std::optional<int> phase;
        std::optional<std::string> room;
        bool master;
        std::string text;
    };
    const Seats three = {Human(1, 1, "Ana"), Bot(2), Bot(3)};
    // The nickname contains markup, and the expected text holds it escaped, so a player's name
    // cannot format the message.
    const std::string probationText =
        "Cannot resume - waiting for " + kelvo::platform::ui::RichText::Escape("<b>Ben</b>");
    // Phase 0 or no phase means a new match, phase 3 a resumed one. Two humans are required only
    // for a new match, and a persistent room, matched trimmed and in any case, lifts that too.
    const std::vector<Case> cases = {
        {"no list", nullptr, nullptr, 0, "Room", true, "Waiting for players to join..."},
        {"three seats", &three, nullptr, 0, "Room", true, "Waiting for players to join..."},
        {"one human", &oneHuman, nullptr, 0, "Room", true, "Need at least 2 human players"},
        {"one human, no phase", &oneHuman, nullptr, std::nullopt, "Room", false, "Need at least 2 human players"},
        {"one human in a persistent room", &oneHuman, nullptr, 0, " nelpi", true, "Ready to start the game"},
        {"new match, others", &twoHumans, nullptr, 0, "Room", false, "Waiting for master to start the game..."},
        {"pending before probation", &pendingAndProbation, &twoHumans, 3, "Room", true,
         "New players waiting to join. Start a new game to include them."},
        {"pending", &withPending, &twoHumans, 3, "Room", true,
         "New players waiting to join. Start a new game to include them."},
        {"probation", &onProbation, &twoHumans, 3, "Room", true, probationText},
        {"a new human", &newHuman, &twoHumans, 3, "Room", true, "Cannot resume - start a new game"},
        {"resume, master", &twoHumans, &twoHumans, 3, "Room", true, "Ready to resume the game"},
        {"resume, others", &twoHumans, &twoHumans, 3, "Room", false, "Waiting for master to resume the game..."},
        {"one human resuming needs no second", &oneHuman, &oneHuman, 3, "Room", true, "Ready to resume the game"},
    };
    for (const Case& c : cases) {
        RoomPageRules::PauseInputs in;
        in.seats = c.seats;
        in.originalSeats = c.original;
        in.gamePhase = c.phase;
        in.roomName = c.room;
        in.isMasterClient = c.master;
        EXPECT_EQ(RoomPageRules::BuildPauseStatusMessage(in), c.text) << c.what;
    }

    // A smaller room: capacity is the room's maximum.
    RoomPageRules::PauseInputs small;
    // The same three seats gave "Waiting for players to join..." in the table. With a maximum of 3
    // the room is full, so the next rule, the number of humans, decides.
    small.seats = &three;
    small.roomMaxPlayers = 3;
    small.gamePhase = 0;
    small.isMasterClient = true;
    EXPECT_EQ(RoomPageRules::BuildPauseStatusMessage(small), "Need at least 2 human players");

    // Once the window is over the seat no longer holds the match back.
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(60));
    RoomPageRules::PauseInputs lapsed;
    lapsed.seats = &onProbation;
    lapsed.originalSeats = &twoHumans;
    lapsed.gamePhase = 3;
    // The probation is now 20 + 60 = 80 seconds old. Just the absence of the waiting text is
    // checked, not which message replaces it.
    EXPECT_NE(RoomPageRules::BuildPauseStatusMessage(lapsed), probationText);
}

TEST(RoomNameRulesTest, FirstFailureWinsAndLengthsCountSixteenBitUnitsOfTheTrimmedName) {
    const std::string enter = "Please enter a room name";
    const std::string reserved = "This room name is not available. Please choose a different one.";
    const std::string tooShort = "Room name must be at least 3 characters";
    const std::string tooLong = "Room name must be at most 30 characters";
    std::string emoji = "\xF0\x9F\x83\x8F";  // one character, two 16-bit units
    std::string fifteenEmoji, sixteenEmoji;
    // Fifteen of them make 30 units, exactly the limit, though they take 60 bytes; the sixteenth
    // makes 32. Counting bytes would refuse both and counting characters would accept both.
    for (int i = 0; i < 15; ++i) fifteenEmoji += emoji;
    sixteenEmoji = fifteenEmoji + emoji;

    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> error;
    };
    // The name is trimmed before it is measured: 30 letters with two spaces on each side are 34
    // characters and still pass. No error means the name is accepted.
    const std::vector<Case> cases = {
        {std::nullopt, enter},
        {"", enter},
        {"   ", enter},
        {" dRAVOK ", reserved},
        {"Nelpi", reserved},
        {"ab", tooShort},
        {"  ab  ", tooShort},
        {"\xC3\xA9\xC3\xA9", tooShort},  // two characters, four bytes
        {"abc", std::nullopt},
        {"  abc  ", std::nullopt},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt},
        {std::string(30, 'x'), std::nullopt},
        {"  " + std::string(30, 'x') + "  ", std::nullopt},
        {std::string(31, 'x'), tooLong},
        {fifteenEmoji, std::nullopt},
        {sixteenEmoji, tooLong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoomNameRules::GetValidationError(c.name), c.error) << c.name.value_or("<none>");
    }
    // The limits can be passed in and the message is built from them: four letters pass the
    // default minimum of 3 but not 5.
    EXPECT_EQ(RoomNameRules::GetValidationError("abcd", 5, 10), "Room name must be at least 5 characters");
}

}  // namespace
}  // namespace kelvo_ui
