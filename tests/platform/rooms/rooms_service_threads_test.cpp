// Requests from many threads at once: rooms run side by side, yet within each room every member sees the
// room's events and writes in one and the same order, each sender's in the order sent, while others sign
// in, join, leave and watch the lobby around them.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/rooms/rooms_service.h"
#include "platform/rooms/test_rooms_auth_verifier.h"

namespace kelvo::platform::testing {
namespace {

constexpr int kRooms = 3;
constexpr int kSeats = 4;
constexpr int kEventsPerSender = 300;

struct Received {
    // Per member, what it heard in its room, in order: "e<sender>:<n>" for events, "w<n>" for writes.
    std::vector<std::string> Traffic;
};

std::string Describe(const RoomsMessage& message) {
    if (const auto* event = std::get_if<RoomsMessage::EventReceived>(&message.Content)) {
        return "e" + std::to_string(event->Event.Sender) + ":" + std::to_string(*event->Event.Payload.AsInt());
    }
    if (const auto* changed = std::get_if<RoomsMessage::RoomPropertiesChanged>(&message.Content)) {
        const auto found = changed->Changed.find("Turn");
        if (found != changed->Changed.end()) return "w" + std::to_string(*found->second.AsInt());
    }
    return {};
}

TEST(RoomsServiceThreads, EachRoomKeepsOneOrderForAllItsMembersWhileRoomsRunSideBySide) {
    auto verifier = std::make_shared<TestRoomsAuthVerifier>();
    RoomsService service({"app", "PlayFabId", {}}, verifier);
    const auto connect = [&](const std::string& account) {
        verifier->Allow(account, "token-" + account);
        return service.Connect({"app", RoomsAuthValues::Custom(account, "token-" + account), account});
    };
    std::vector<std::vector<RoomsService::PeerId>> rooms(kRooms);
    RoomOptions options;
    options.CustomRoomProperties = {{"Turn", RoomValue(0)}};
    options.CustomRoomPropertiesForLobby = {"Turn"};
    for (int r = 0; r < kRooms; ++r) {
        for (int s = 0; s < kSeats; ++s) {
            rooms[r].push_back(connect("acct-" + std::to_string(r) + "-" + std::to_string(s)));
            ASSERT_TRUE(service.JoinOrCreateRoom(rooms[r].back(), "Room " + std::to_string(r), options));
        }
    }
    const RoomsService::PeerId watcher = connect("watcher");
    std::map<RoomsService::PeerId, Received> received;
    for (const auto& room : rooms) {
        for (const RoomsService::PeerId peer : room) {
            service.TakeMessages(peer);
            received[peer];
        }
    }

    std::atomic<bool> sending{true};
    std::vector<std::thread> threads;
    for (int r = 0; r < kRooms; ++r) {
        for (int s = 0; s < kSeats; ++s) {
            threads.emplace_back([&service, peer = rooms[r][s], master = s == 0] {
                for (int n = 0; n < kEventsPerSender; ++n) {
                    EXPECT_TRUE(service.RaiseEvent(peer, 9, RoomValue(n), RaiseEventOptions::To(ReceiverGroup::All), true));
                    if (master && n % 10 == 0) {
                        EXPECT_TRUE(service.SetRoomProperties(peer, {{"Turn", RoomValue(n)}}));
                    }
                }
            });
        }
    }
    // Around the rooms: peers that come and go, and a lobby that hears every listed write.
    threads.emplace_back([&] {
        for (int n = 0; n < 100; ++n) {
            const RoomsService::PeerId guest = connect("guest-" + std::to_string(n));
            service.JoinRoom(guest, "Room " + std::to_string(n % kRooms));  // full: refused
            service.JoinOrCreateRoom(guest, "Side " + std::to_string(n), RoomOptions{});
            service.LeaveRoom(guest);
            service.Release(guest);
            if (n % 2 == 0) {
                service.JoinLobby(watcher);
            } else {
                service.LeaveLobby(watcher);
            }
            service.TakeMessages(watcher);
        }
    });
    // Queues drained while they fill, as the network threads do.
    std::thread drainer([&] {
        while (sending.load()) {
            for (auto& [peer, heard] : received) {
                for (const RoomsMessage& message : service.TakeMessages(peer)) {
                    if (std::string text = Describe(message); !text.empty()) heard.Traffic.push_back(std::move(text));
                }
            }
        }
    });
    for (std::thread& thread : threads) thread.join();
    sending = false;
    drainer.join();
    for (auto& [peer, heard] : received) {
        for (const RoomsMessage& message : service.TakeMessages(peer)) {
            if (std::string text = Describe(message); !text.empty()) heard.Traffic.push_back(std::move(text));
        }
    }

    for (int r = 0; r < kRooms; ++r) {
        const std::vector<std::string>& first = received[rooms[r][0]].Traffic;
        EXPECT_EQ(first.size(), static_cast<std::size_t>(kSeats * kEventsPerSender + kEventsPerSender / 10));
        for (int s = 1; s < kSeats; ++s) {
            EXPECT_EQ(received[rooms[r][s]].Traffic, first) << "room " << r << ", seat " << s;
        }
        // Each sender's events in the order sent.
        std::map<std::string, int> next;
        for (const std::string& text : first) {
            if (text[0] != 'e') continue;
            const std::string sender = text.substr(0, text.find(':'));
            EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[sender]++) << "room " << r << ": " << text;
        }
    }
}

}  // namespace
}  // namespace kelvo::platform::testing
