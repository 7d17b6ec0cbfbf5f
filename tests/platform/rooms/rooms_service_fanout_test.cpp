// What the service hands a network server for its fan-out: the copies of one message to several peers
// share one slot for their encoded bytes, and a peer with a waker is woken through it instead of the hook.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/rooms/rooms_service.h"
#include "platform/rooms/test_rooms_auth_verifier.h"

namespace kelvo::platform::testing {
namespace {

class RoomsServiceFanOut : public ::testing::Test {
protected:
    RoomsServiceFanOut() {
        for (int i = 0; i < 4; ++i) {
            const std::string account = "acct-" + std::to_string(i);
            verifier_->Allow(account, "token-" + account);
            peers_.push_back(service_.Connect({"app", RoomsAuthValues::Custom(account, "token-" + account), account}));
            EXPECT_TRUE(service_.JoinOrCreateRoom(peers_.back(), "Table", RoomOptions{}));
        }
        for (RoomsService::PeerId peer : peers_) service_.TakeMessages(peer);
    }

    std::shared_ptr<TestRoomsAuthVerifier> verifier_ = std::make_shared<TestRoomsAuthVerifier>();
    RoomsService service_{{"app", "PlayFabId", {}}, verifier_};
    std::vector<RoomsService::PeerId> peers_;
};

TEST_F(RoomsServiceFanOut, CopiesOfOneMessageShareTheirFramesAndNoOtherMessageDoes) {
    const RoomsService::PeerId master = peers_[0];
    ASSERT_TRUE(service_.RaiseEvent(master, 7, RoomValue(1), RaiseEventOptions::To(ReceiverGroup::Others), true));
    ASSERT_TRUE(service_.RaiseEvent(master, 7, RoomValue(2), RaiseEventOptions::To(ReceiverGroup::Others), true));
    ASSERT_TRUE(service_.SetRoomProperties(master, {{"k", RoomValue(3)}}));
    // The master gets its own copy of the write only.
    std::vector<std::vector<RoomsMessage>> received;
    for (RoomsService::PeerId peer : peers_) received.push_back(service_.TakeMessages(peer));
    ASSERT_EQ(received[0].size(), 1u);
    EXPECT_NE(received[0][0].Shared, nullptr);
    for (std::size_t i = 1; i < received.size(); ++i) {
        ASSERT_EQ(received[i].size(), 3u);
        for (std::size_t m = 0; m < 3; ++m) {
            EXPECT_NE(received[i][m].Shared, nullptr);
            EXPECT_EQ(received[i][m].Shared, received[1][m].Shared) << "receiver " << i << ", message " << m;
        }
        EXPECT_NE(received[i][0].Shared, received[i][1].Shared);
        EXPECT_NE(received[i][1].Shared, received[i][2].Shared);
    }
    EXPECT_EQ(received[1][2].Shared, received[0][0].Shared);

    // A message to one peer has none to share.
    const RoomsService::PeerId alone =
        service_.Connect({"app", RoomsAuthValues::Custom("acct-1", "token-acct-1"), "y"});
    for (const RoomsMessage& message : service_.TakeMessages(alone)) EXPECT_EQ(message.Shared, nullptr);
}

TEST_F(RoomsServiceFanOut, APeerWithAWakerIsWokenThroughItOncePerRequestAndTheOthersThroughTheHook) {
    std::map<RoomsService::PeerId, int> hooked;
    int woken = 0;
    service_.SetQueueHook([&](RoomsService::PeerId peer) { ++hooked[peer]; });
    service_.SetWaker(peers_[1], [&] { ++woken; });
    ASSERT_TRUE(service_.RaiseEvent(peers_[0], 7, RoomValue(1), RaiseEventOptions::To(ReceiverGroup::All), true));
    ASSERT_TRUE(service_.SetRoomProperties(peers_[0], {{"k", RoomValue(3)}}));
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(hooked, (std::map<RoomsService::PeerId, int>{{peers_[0], 2}, {peers_[2], 2}, {peers_[3], 2}}));
    // Leaving queues two messages to the peer (left, and back on the master server): one wake.
    woken = 0;
    ASSERT_TRUE(service_.LeaveRoom(peers_[1]));
    EXPECT_EQ(woken, 1);
    // Forgotten with the peer (its release may still wake it once, to no effect).
    service_.Release(peers_[1]);
    woken = 0;
    ASSERT_TRUE(service_.RaiseEvent(peers_[0], 7, RoomValue(1), RaiseEventOptions::To(ReceiverGroup::All), true));
    EXPECT_EQ(woken, 0);
}

}  // namespace
}  // namespace kelvo::platform::testing
