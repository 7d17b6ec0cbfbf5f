// The rooms server under attack on loopback, each case bounded in count and time: sockets that never sign
// in (from one address and from several), accepts that fail as when the file table is full, and members
// that stop reading while their room talks on. Loopback addresses other than 127.0.0.1 stand in for other
// hosts; the server itself listens on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "tests/platform/rooms/rooms_raw_peers.h"
#include "tests/platform/rooms/rooms_test_support.h"

namespace kelvo::platform::testing {
namespace {

namespace net = rawnet::net;
using rawnet::tcp;

// Plain TCP sockets from one local address that never send a byte; tells which the server has closed.
class RawSockets {
public:
    RawSockets(const std::string& from, int port, int count) {
        for (int i = 0; i < count; ++i) {
            tcp::socket socket(io_);
            rawnet::beast::error_code ec;
            socket.open(tcp::v4(), ec);
            if (!ec) socket.bind(tcp::endpoint(net::ip::make_address(from), 0), ec);
            if (!ec)
                socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                               ec);
            if (!ec) socket.non_blocking(true, ec);
            EXPECT_FALSE(ec) << from << ": " << ec.message();
            sockets_.push_back(std::move(socket));
            closed_.push_back(false);
        }
    }

    // Sockets whose other end is gone.
    std::size_t Closed() {
        for (std::size_t i = 0; i < sockets_.size(); ++i) {
            if (closed_[i]) continue;
            char byte = 0;
            rawnet::beast::error_code ec;
            sockets_[i].read_some(net::buffer(&byte, 1), ec);
            if (ec && ec != net::error::would_block) closed_[i] = true;
        }
        return static_cast<std::size_t>(std::count(closed_.begin(), closed_.end(), true));
    }

private:
    net::io_context io_;
    std::vector<tcp::socket> sockets_;
    std::vector<bool> closed_;
};

class RoomsServerAbuse : public RoomsTest {
protected:
    void Step(TimeSpan by) {
        clock_.Advance(by);
        server_->CheckTimers();
    }

    // A raw peer signed in as acct-raw, in the room "Alpha", its frames so far read.
    std::unique_ptr<RawPeer> RawMemberOfAlpha() {
        verifier_->Allow("acct-raw", "token-acct-raw");
        auto peer = std::make_unique<RawPeer>(server_->Port());
        EXPECT_TRUE(peer->IsOpen());
        peer->SendText(R"({"op":"hello","app_id":"kelvo-test-app","nickname":"Raw",)"
                       R"("auth":{"username":"acct-raw","token":"token-acct-raw"}})");
        EXPECT_TRUE(peer->ReadUntil("connected_to_master"));
        peer->SendText(R"({"op":"join_room","name":"Alpha"})");
        EXPECT_TRUE(peer->ReadUntil("joined_room"));
        return peer;
    }
};

TEST_P(RoomsServerAbuse, SocketsThatNeverSignInTakeNoPlaceFromOthers) {
    limits_.MaxConnections = 8;
    limits_.MaxConnectionsPerAddress = 6;
    limits_.MaxPendingConnectionsPerAddress = 4;
    limits_.MaxPendingConnections = 10;
    SetUp();

    // One address opens five times the signed-in places: its own pending budget is all it holds.
    RawSockets flood("127.0.0.2", server_->Port(), 40);
    ASSERT_TRUE(WaitUntil([&] { return flood.Closed() == 36; })) << flood.Closed() << " closed at accept";
    EXPECT_EQ(server_->PendingCount(), 4u);
    TestPlayer honest = SignedIn("acct-1", "Ana");
    EXPECT_TRUE(honest->IsConnectedAndReady()) << "a client from another address still signs in";

    // Three more addresses: together they fill the pending budget, and a new client waits for the
    // handshake limit to clear it.
    RawSockets second("127.0.0.3", server_->Port(), 4);
    RawSockets third("127.0.0.4", server_->Port(), 4);
    ASSERT_TRUE(WaitUntil([&] { return second.Closed() + third.Closed() == 2; }));
    EXPECT_EQ(server_->PendingCount(), limits_.MaxPendingConnections);
    TestPlayer turnedAway = NewPlayer("acct-2", "Ben");
    ASSERT_TRUE(turnedAway->Connect(kApplicationId));
    ASSERT_TRUE(WaitUntil([&] {
        turnedAway->Service();
        return turnedAway->State() == RoomsClientState::Disconnected;
    }));
    EXPECT_EQ(turnedAway.Take(), (Lines{"Disconnected ExceptionOnConnect"}));

    // Overdue at the first check, cut off at the next; the signed-in client stays.
    Step(limits_.HandshakeLimit);
    Step(TimeSpan::FromSeconds(1));
    ASSERT_TRUE(WaitUntil([&] { return server_->PendingCount() == 0; })) << server_->PendingCount() << " still pending";
    EXPECT_TRUE(WaitUntil([&] { return flood.Closed() == 40 && second.Closed() == 4 && third.Closed() == 4; }));
    EXPECT_TRUE(honest->IsConnectedAndReady());
    TestPlayer later = SignedIn("acct-2", "Ben");
    EXPECT_TRUE(later->IsConnectedAndReady());
}

TEST_P(RoomsServerAbuse, FailedAcceptsWaitForTheClockAndAreLoggedOncePerInterval) {
    LogCapture log;
    std::mutex mutex;
    std::vector<DateTime> attempts;
    bool failing = true;
    server_.reset();
    server::rooms::RoomsServerOptions options = ServerOptions();
    options.AcceptFault = [&] {
        std::lock_guard lock(mutex);
        // Bounded, should accepts spin.
        if (attempts.size() < 1000) attempts.push_back(clock_.UtcNow());
        return failing ? EMFILE : 0;
    };
    server_ = std::make_unique<server::rooms::RoomsServer>(options, service_);
    const auto attemptCount = [&] {
        std::lock_guard lock(mutex);
        return attempts.size();
    };
    ASSERT_TRUE(WaitUntil([&] { return attemptCount() >= 1; }));
    // Each step passes the longest wait; the first line and the one after the interval get through.
    const int steps = 12;
    for (int step = 1; step <= steps; ++step) {
        Step(TimeSpan::FromSeconds(1));
        ASSERT_TRUE(WaitUntil([&] { return attemptCount() >= static_cast<std::size_t>(step) + 1; })) << step;
    }
    {
        std::lock_guard lock(mutex);
        failing = false;
    }
    Step(TimeSpan::FromSeconds(1));
    TestPlayer honest = SignedIn("acct-1", "Ana");
    EXPECT_TRUE(honest->IsConnectedAndReady()) << "accepts again once the fault is gone";

    std::lock_guard lock(mutex);
    ASSERT_EQ(attempts.size(), static_cast<std::size_t>(steps) + 3) << "no accept without the clock moving on";
    for (std::size_t i = 1; i + 1 < attempts.size(); ++i) EXPECT_LT(attempts[i - 1], attempts[i]) << i;
    std::vector<std::string> lines;
    for (const std::string& line : log.Messages()) {
        if (line.find("Accept failed") != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Too many open files"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("(9 more since the last line)"), std::string::npos) << lines[1];
}

TEST_P(RoomsServerAbuse, AMemberThatStopsReadingIsDroppedByTheBytesItIsOwed) {
    // Far fewer bytes than the frames allowed would hold, more than one burst below.
    limits_.MaxOutboundBytes = 1024 * 1024;
    // The host's events and the pings that settle them stay within its rate.
    limits_.RequestBurst = 1000;
    SetUp();
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    std::unique_ptr<RawPeer> sleeper = RawMemberOfAlpha();
    TestPlayer guest = InRoom("acct-2", "Ben", "Alpha");
    host.ServiceAndTake();
    // 18 MB, more than the socket buffers hold, in bursts that the guest takes in full before the next.
    const RoomValue big(std::string(60 * 1024, 'z'));
    const int events = 300;
    ASSERT_LT(static_cast<std::size_t>(events), limits_.MaxOutboundFrames);
    int heard = 0;
    auto subscription = guest->SubscribeEvents([&](const RoomEvent&) { ++heard; });
    for (int i = 0; i < events; ++i) {
        ASSERT_TRUE(host->RaiseEvent(7, big, RaiseEventOptions::To(ReceiverGroup::Others), true));
        if (i % 5 == 4) {
            Settle();
            guest->Service();
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return service_->ConnectedCount() == 2; })) << "the sleeper stays";
    const Lines atGuest = guest.ServiceAndTake();
    EXPECT_EQ(heard, events);
    EXPECT_EQ(std::count(atGuest.begin(), atGuest.end(), "Left 2 Raw"), 1);
    subscription->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Transports, RoomsServerAbuse, ::testing::Values(RoomsTransport::Network), TransportName);

}  // namespace
}  // namespace kelvo::platform::testing
