// How the server writes a connection's queue: the frames that pile up while a send is under way go out
// together, so a member that reads late still gets every frame whole and in the order it was sent, the
// WebSocket layer's own answers (pong) among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rooms/rooms_wire_codec.h"
#include "tests/platform/rooms/rooms_raw_peers.h"
#include "tests/platform/rooms/rooms_test_support.h"

namespace kelvo::platform::testing {
namespace {

class RoomsServerWrites : public RoomsTest {
protected:
    // Room for all of the flood below in the late member's queue.
    RoomsServerWrites() { limits_.MaxOutboundBytes = 64 * 1024 * 1024; }
};

TEST_P(RoomsServerWrites, AMemberThatReadsLateGetsEveryFrameWholeAndInOrderAmongItsPongs) {
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    verifier_->Allow("acct-raw", "token-acct-raw");
    RawPeer late(server_->Port());
    ASSERT_TRUE(late.IsOpen());
    late.SendText(R"({"op":"hello","app_id":"kelvo-test-app","nickname":"Raw",)"
                  R"("auth":{"username":"acct-raw","token":"token-acct-raw"}})");
    ASSERT_TRUE(late.ReadUntil("connected_to_master"));
    late.SendText(R"({"op":"join_room","name":"Alpha"})");
    ASSERT_TRUE(late.ReadUntil("joined_room"));
    host.ServiceAndTake();

    // About 14 MB: more than the socket buffers take, so sends wait and frames gather behind them; the
    // pings land in the middle of it.
    const int events = 300;
    const std::string filler(48 * 1024, 'f');
    for (int i = 0; i < events; ++i) {
        ASSERT_TRUE(host->RaiseEvent(7, RoomValue(RoomArray{RoomValue(i), RoomValue(filler)}),
                                     RaiseEventOptions::To(ReceiverGroup::Others), true));
        if (i % 100 == 50) late.SendPing();
    }
    Settle();
    int next = 0;
    for (int frames = 0; frames < events + 50 && next < events; ++frames) {
        const auto frame = late.Read();
        ASSERT_TRUE(frame) << "the connection ended after event " << next;
        if (frame->find("\"op\":\"event\"") == std::string::npos) continue;
        const RoomsServerFrame decoded = RoomsWireCodec::DecodeFrame(*frame, limits_);
        const auto& message = std::get<RoomsMessage>(decoded.Content);
        const RoomValue& payload = std::get<RoomsMessage::EventReceived>(message.Content).Event.Payload;
        const int32_t* number = payload.AsArray() ? payload.AsArray()->at(0).AsInt() : nullptr;
        ASSERT_TRUE(number && *number == next) << "expected event " << next;
        ++next;
    }
    EXPECT_EQ(next, events);
}

INSTANTIATE_TEST_SUITE_P(Transports, RoomsServerWrites, ::testing::Values(RoomsTransport::Network), TransportName);

}  // namespace
}  // namespace kelvo::platform::testing
