// The rooms server stopping (as kelvo-server does on SIGTERM): every WebSocket, signed in or still waiting
// for its hello, gets a close with 1001 (going away), and the stop ends once the peers have answered.
#include <gtest/gtest.h>

#include <thread>

#include "tests/platform/rooms/rooms_raw_peers.h"
#include "tests/platform/rooms/rooms_test_support.h"

namespace kelvo::platform::testing {
namespace {

class RoomsServerShutdownTest : public RoomsTest {};

TEST_P(RoomsServerShutdownTest, EveryWebSocketIsClosedAsGoingAway) {
    TestPlayer ana = InRoom("acct-1", "Ana", "Alpha");
    verifier_->Allow("acct-raw", "token-acct-raw");
    RawPeer member(server_->Port());
    member.SendText(R"({"op":"hello","app_id":"kelvo-test-app","nickname":"Raw",)"
                    R"("auth":{"username":"acct-raw","token":"token-acct-raw"}})");
    ASSERT_TRUE(member.ReadUntil("connected_to_master"));
    member.SendText(R"({"op":"join_room","name":"Alpha"})");
    ASSERT_TRUE(member.ReadUntil("joined_room"));
    RawPeer withoutHello(server_->Port());
    ASSERT_TRUE(withoutHello.IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return server_->ConnectionCount() == 3; }));

    std::thread stopping([&] { server_->Stop(); });
    EXPECT_EQ(member.ReadUntilClosed(), 1001);
    EXPECT_EQ(withoutHello.ReadUntilClosed(), 1001);
    EXPECT_TRUE(WaitUntil([&] {
        ana->Service();
        return ana->State() == RoomsClientState::Disconnected;
    }));
    stopping.join();
    EXPECT_EQ(server_->ConnectionCount(), 0u);
    const Lines heard = ana.Take();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "Disconnected DisconnectByServerReasonUnknown");
}

INSTANTIATE_TEST_SUITE_P(Transports, RoomsServerShutdownTest, ::testing::Values(RoomsTransport::Network),
                         TransportName);

}  // namespace
}  // namespace kelvo::platform::testing
