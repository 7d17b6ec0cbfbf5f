// Common ground of the room tests (seats, kicks and probation, room events): a controller on an online
// table whose rooms client is a fake room named "Alpha" with the master Ana (actor 1), a recorded banner and
// lobby object, the seat announcements of its bus, and helpers that lay seats out and describe them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game_model/room_seating_logic.h"
#include "match/match_fixture.h"
#include "support/recording_lobby.h"

namespace kelvo_game_logic::testing {

using kelvo::platform::RoomEvent;
using kelvo::platform::RoomTable;
using kelvo::platform::RoomValue;
using kelvo::platform::testing::FakeRoomsClient;

class RoomTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        MessageBannerLocator::SetInstance(&banner);
        MatchMakingLocator::SetInstance(&lobby);
        client->Room()->AddPlayer(1, "Ana", "acct-1");
        match = OnlineMatch(client.get(), &table);
        seatings = std::make_unique<Recorded<Events::PlayerAssignmentsChangedEvent>>(*match->EventBus());
    }

    void TearDown() override {
        seatings.reset();
        match.reset();
        MatchTest::TearDown();
    }

    // A member of the room with an account id "acct-{actor}".
    void Join(int actor, const std::string& nickname) {
        client->Room()->AddPlayer(actor, nickname, "acct-" + std::to_string(actor));
    }

    static PlayerAssignment Human(int seat, int actor, const std::string& nickname, std::string userId = {}) {
        PlayerAssignment record;
        record.LogicalPlayerId = seat;
        record.IsBot = false;
        record.ActorNumber = actor;
        record.UserId = userId.empty() ? "acct-" + std::to_string(actor) : userId;
        record.Nickname = nickname;
        return record;
    }

    static PlayerAssignment Bot(int seat, BotStatus status = BotStatus::Unlocked) {
        PlayerAssignment record;
        record.LogicalPlayerId = seat;
        record.IsBot = true;
        record.BotStatus = status;
        return record;
    }

    // Ana (1) on seat 1, Ben (2), Cy (3), Dan (4) on seats 2 to 4, all members of the room.
    void SeatFourHumans() {
        Join(2, "Ben");
        Join(3, "Cy");
        Join(4, "Dan");
        GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Human(2, 2, "Ben"), Human(3, 3, "Cy"), Human(4, 4, "Dan")};
    }

    // One seat per line-free entry in seat order: "1:Ana@1", "2:bot", "3:bot(L)", "2:bot+Eve@5" (pending),
    // "4:bot~Dan" (on probation), "2:Ben@2(B)" (a human's seat on autoplay).
    static std::string Seats() {
        std::vector<PlayerAssignment> seats = GameData::PlayerAssignments();
        std::stable_sort(seats.begin(), seats.end(),
                         [](const auto& a, const auto& b) { return a.LogicalPlayerId < b.LogicalPlayerId; });
        std::string text;
        for (const PlayerAssignment& seat : seats) {
            if (!text.empty()) text += " ";
            text += std::to_string(seat.LogicalPlayerId) + ":";
            if (seat.ActorNumber) {
                text +=
                    seat.Nickname.value_or("?") + "@" + std::to_string(*seat.ActorNumber) + (seat.IsBot ? "(B)" : "");
            } else {
                text += seat.IsBot ? "bot" : "human?";
                if (seat.BotStatus == BotStatus::Locked) text += "(L)";
            }
            if (seat.HasPending())
                text += "+" + seat.PendingNickname.value_or("?") + "@" + std::to_string(*seat.PendingActorNumber);
            if (seat.IsOnProbation) text += "~" + seat.ProbationNickname.value_or("?");
        }
        return text;
    }

    std::vector<std::string> AnnouncedReasons() const {
        std::vector<std::string> reasons;
        for (const auto& e : seatings->events) reasons.push_back(e.Reason());
        return reasons;
    }

    // The reasons of the broadcasts so far. The bus hears only those that changed what a seat shows; a
    // pending joiner or a probation alone changes the snapshot only.
    std::vector<std::string> BroadcastReasons() const {
        const std::string prefix = "[UpdateAndBroadcastAssignments] Completed with reason: ";
        std::vector<std::string> reasons;
        for (const std::string& line : log.Messages()) {
            if (line.rfind(prefix, 0) == 0) reasons.push_back(line.substr(prefix.size()));
        }
        return reasons;
    }

    // The room property updates that carried a snapshot.
    int SnapshotWrites() const {
        int writes = 0;
        for (const auto& update : client->Room()->updates) writes += update.count("GameData") ? 1 : 0;
        return writes;
    }

    std::vector<const FakeRoomsClient::Raised*> RaisedWithCode(uint8_t code) const {
        std::vector<const FakeRoomsClient::Raised*> found;
        for (const auto& raised : client->raised) {
            if (raised.code == code) found.push_back(&raised);
        }
        return found;
    }

    void Deliver(uint8_t code, RoomValue payload, int sender) {
        client->Deliver(RoomEvent{code, std::move(payload), sender});
    }

    std::unique_ptr<FakeRoomsClient> client = FakeRoomsClient::InRoomAs(1, true);
    FakeGameManager table;
    RecordingBanner banner;
    RecordingMatchMaking lobby;
    std::unique_ptr<ScriptedMatch> match;
    std::unique_ptr<Recorded<Events::PlayerAssignmentsChangedEvent>> seatings;
};

}  // namespace kelvo_game_logic::testing
