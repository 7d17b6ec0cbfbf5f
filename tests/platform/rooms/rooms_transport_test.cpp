// What only the network transport has: the wire form of every room value, malformed frames, the time
// limits on the stepped clock (hello, verifier, idle peers), the client's causes for a lost connection,
// the request rate, refused writes coming back, and room lists split over several messages. The limits
// over both transports are at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/rooms/rooms_client_factory.h"
#include "platform/rooms/rooms_wire_codec.h"
#include "rooms_raw_peers.h"
#include "rooms_test_support.h"

namespace kelvo::platform::testing {
namespace {

// Answers at once, except for the account "acct-stuck", whose check waits until the test releases it.
class StuckVerifier final : public IRoomsAuthVerifier {
public:
    explicit StuckVerifier(std::shared_ptr<IRoomsAuthVerifier> inner) : inner_(std::move(inner)) {}
    // Runs on whatever thread the service checks sign-ins on. The stuck account never reaches
    // inner_: its call is counted, then blocks until Release, and gives the same late rejection
    // whether it was released or its own wait ran out.
    RoomsAuthVerdict Verify(const RoomsAuthValues& values) override {
        if (values.Username != "acct-stuck") return inner_->Verify(values);
        std::unique_lock lock(mutex_);
        ++waiting_;
        // Both this wait and AwaitCall sleep on the one condition variable, so every change is
        // announced to all waiters and each tests its own predicate.
        changed_.notify_all();
        // The 60 seconds are real time, not the stepped clock. They only keep a run from hanging
        // if Release is never called.
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
        return {RoomsAuthOutcome::Rejected, "late"};
    }
    // Returns false if no stuck call arrives within 10 real seconds. It answers for the first call
    // only: waiting_ is not lowered when a call ends, so from then on it returns true at once.
    bool AwaitCall() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return waiting_ > 0; });
    }
    // Lasting, as released_ is not set back: a stuck call that arrives later returns without
    // waiting. Setting the flag under the mutex means a release just before the wait is not lost.
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::shared_ptr<IRoomsAuthVerifier> inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Stuck calls that have arrived so far, guarded by mutex_ like released_.
    int waiting_ = 0;
    bool released_ = false;
};

// Fixture that puts a StuckVerifier between the service and verifier_. Both hold the same inner
// verifier, so an account allowed on verifier_ in the middle of a test counts at the next sign-in.
// GoogleTest runs the constructor before SetUp, so serviceVerifier_ is already in place when SetUp
// runs.
class RoomsWireTest : public RoomsTest {
protected:
    RoomsWireTest() {
        stuck_ = std::make_shared<StuckVerifier>(verifier_);
        serviceVerifier_ = stuck_;
    }
    void TearDown() override {
        // Release comes before the base class takes things down, because a check still blocked
        // would hold its thread for up to 60 seconds.
        stuck_->Release();
        RoomsTest::TearDown();
    }

    // A raw peer signed in as acct-raw, its first messages read.
    std::unique_ptr<RawPeer> SignedInRawPeer() {
        verifier_->Allow("acct-raw", "token-acct-raw");
        auto peer = std::make_unique<RawPeer>(server_->Port());
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions return without a value
        // and cannot stand in a function that returns one.
        EXPECT_TRUE(peer->IsOpen());
        peer->SendText(R"({"op":"hello","app_id":"kelvo-test-app","nickname":"Raw",)"
                       R"("auth":{"username":"acct-raw","token":"token-acct-raw"}})");
        EXPECT_TRUE(peer->ReadUntil("connected_to_master"));
        return peer;
    }

    // Moves the shared clock first and then has the server compare its limits with the new time.
    // Clients look at the clock in their own Service, so a client's limit needs a Service call as
    // well.
    void Step(TimeSpan by) {
        clock_.Advance(by);
        server_->CheckTimers();
    }

    std::shared_ptr<StuckVerifier> stuck_;
};

TEST_P(RoomsWireTest, EveryKindOfRoomValueRoundTripsExactly) {
    // The name serves as failure text and as the property key, so names must differ. Several
    // entries are look-alikes, such as the number 1 and the text "1", or a table whose key "$b" is
    // the marker the wire form uses for bytes.
    const std::vector<std::pair<const char*, RoomValue>> values = {
        {"none", RoomValue()},
        {"false", RoomValue(false)},
        {"true", RoomValue(true)},
        {"zero", RoomValue(0)},
        {"one", RoomValue(1)},
        {"lowest", RoomValue(std::numeric_limits<int32_t>::min())},
        {"highest", RoomValue(std::numeric_limits<int32_t>::max())},
        {"empty text", RoomValue("")},
        {"text of a number", RoomValue("1")},
        {"text of a bool", RoomValue("true")},
        {"text like bytes", RoomValue(R"({"$b":"AAE="})")},
        {"unicode", RoomValue("Ñ€ \xF0\x9F\x83\x8F \"q\" \\ \n")},
        {"no bytes", RoomValue(RoomBytes{})},
        {"bytes", RoomValue(RoomBytes{0, 1, 127, 128, 255})},
        {"empty array", RoomValue(RoomArray{})},
        {"mixed array", RoomValue(RoomArray{RoomValue(), RoomValue(""), RoomValue(0), RoomValue(false), RoomValue(RoomBytes{7})})},
        {"empty table", RoomValue(RoomTable{})},
        {"nested", RoomValue(RoomTable{{"$b", RoomValue("not bytes")},
                                       {"cards", RoomValue(RoomArray{RoomValue(RoomTable{{"7O", RoomValue(3)}})})},
                                       {"", RoomValue(RoomTable{})}})},
    };
    RoomOptions options;
    // Deliberately not in alphabetical order, so a list that was sorted on the way would not
    // match.
    options.CustomRoomPropertiesForLobby = {"Zeta", "Alpha", "Mid"};
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha", options);
    TestPlayer guest = InRoom("acct-2", "Ben", "Alpha");
    host.ServiceAndTake();
    EXPECT_EQ(guest->CurrentRoom()->PropertiesListedInLobby(), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));

    std::vector<RoomEvent> received;
    // The callback writes into received, which is destroyed before guest is; hence the Dispose at
    // the end while both still exist.
    auto subscription = guest->SubscribeEvents([&](const RoomEvent& e) { received.push_back(e); });
    RoomTable all;
    for (const auto& [name, value] : values) {
        ASSERT_TRUE(host->RaiseEvent(1, value, RaiseEventOptions::To(ReceiverGroup::Others), true)) << name;
        // None travels as an event payload only. It is left out of the table, which is compared as
        // a whole at the end.
        if (!value.IsNone()) all.emplace(name, value);
    }
    ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties(all));
    guest.ServiceAndTake();
    // Fatal, because the loop below indexes received by the position in values.
    ASSERT_EQ(received.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The kind is checked apart from the value, so a failure tells a changed type, such as 1
        // turned into "1", from a changed content.
        EXPECT_EQ(received[i].Payload.GetKind(), values[i].second.GetKind()) << values[i].first;
        EXPECT_EQ(received[i].Payload, values[i].second) << values[i].first;
    }
    EXPECT_EQ(guest->CurrentRoom()->CustomProperties(), all);
    subscription->Dispose();
}

TEST_P(RoomsWireTest, MalformedFramesCloseThatConnectionOnlyAndAreLoggedWithoutTheirContent) {
    struct Case {
        const char* name;
        // False sends the frame as the very first message on a fresh connection, without a hello
        // before it.
        bool signIn;
        std::string frame;
        bool binary;
        int closeCode;
    };
    const std::string secret = "s3cr3t-content";
    std::string deep = "1";
    // The loop runs once more than the limit: with a depth limit of 3 it wraps four times and
    // gives [[[[1]]]], one array too many.
    for (int i = 0; i <= limits_.MaxValueDepth; ++i) deep = "[" + deep + "]";
    // Each frame has one thing wrong. The oversized nickname alone is MaxMessageBytes plus the 14
    // bytes of secret; 2147483648 is one above the highest 32-bit int; "@@" lies outside the
    // base64 alphabet; and in the last frame 0xC3 opens a two-byte character that 0x28 cannot
    // continue.
    const std::vector<Case> cases = {
        {"oversized", true, R"({"op":"set_nickname","nickname":")" + secret + std::string(limits_.MaxMessageBytes, 'x') + "\"}",
         false, 1009},
        {"binary", true, R"({"op":"join_lobby","x":")" + secret + "\"}", true, 1008},
        {"not JSON", true, secret + "{", false, 1008},
        {"unknown op", true, R"({"op":")" + secret + "\"}", false, 1008},
        {"wrong type", true, R"({"op":"join_room","name":5,"x":")" + secret + "\"}", false, 1008},
        {"int beyond 32 bits", true, R"({"op":"raise_event","code":1,"payload":2147483648,"receivers":"others","reliable":true})",
         false, 1008},
        {"too deep", true, R"({"op":"raise_event","code":1,"payload":)" + deep + R"(,"receivers":"others","reliable":true})",
         false, 1008},
        {"bytes not base64", true, R"({"op":"raise_event","code":1,"payload":{"$b":"@@"},"receivers":"all","reliable":true})",
         false, 1008},
        {"before hello", false, R"({"op":"join_lobby"})", false, 1008},
        {"a second hello", true,
         R"({"op":"hello","app_id":"kelvo-test-app","nickname":"Raw","auth":{"username":"acct-raw","token":"token-acct-raw"}})",
         false, 1008},
        // Beast checks the text itself and closes with the code WebSocket has for it.
        {"invalid UTF-8", true, "{\"op\":\"set_nickname\",\"nickname\":\"\xC3\x28\"}", false, 1007},
    };
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    TestPlayer guest = InRoom("acct-2", "Ben", "Alpha");
    host.ServiceAndTake();
    // Begins after the two players have signed in and spans all cases, so the count of closes
    // below covers these connections alone.
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection for each case, as the frame before has closed the last one. The same
        // account can sign in again each time.
        std::unique_ptr<RawPeer> peer = c.signIn ? SignedInRawPeer() : std::make_unique<RawPeer>(server_->Port());
        if (c.binary) {
            peer->SendBinary(c.frame);
        } else {
            peer->SendText(c.frame);
        }
        EXPECT_EQ(peer->ReadUntilClosed(), c.closeCode);
    }
    // The others go on.
    ASSERT_TRUE(host->RaiseEvent(4, RoomValue("still here"), RaiseEventOptions::To(ReceiverGroup::Others), true));
    EXPECT_EQ(guest.ServiceAndTake(), (Lines{"Event 4 from 1: still here"}));
    // Back to host and guest. The service may drop the last raw peer a little after that peer has
    // seen the close, so the count is waited for.
    EXPECT_TRUE(WaitUntil([&] { return service_->ConnectedCount() == 2; }));
    int closes = 0;
    for (const std::string& line : log.Messages()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find("token-acct-raw"), std::string::npos) << line;
        // The prefix "closed with 10" fits 1007, 1008 and 1009 alike. With the 11 cases above, 11
        // such lines are due, one for each connection.
        closes += line.find("closed with 10") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(closes, static_cast<int>(cases.size()));
}

TEST_P(RoomsWireTest, APeerThatStopsAnsweringPingsLeavesAndTheMasterSwitches) {
    // The raw peer creates the room and so becomes player 1 and its master; the guest is player 2.
    // The lines expected at the end rest on this order.
    std::unique_ptr<RawPeer> raw = SignedInRawPeer();
    raw->SendText(R"({"op":"join_or_create_room","name":"Alpha","options":{"visible":true,"open":true,)"
                  R"("max_players":4,"properties":{},"lobby_keys":[]}})");
    ASSERT_TRUE(raw->ReadUntil("joined_room"));
    TestPlayer guest = InRoom("acct-2", "Ben", "Alpha");
    EXPECT_FALSE(guest->LocalPlayer()->IsMasterClient);

    // Half the idle limit: each side pings; the raw peer never answers.
    clock_.Advance(TimeSpan(limits_.IdleLimit.Ticks() / 2));
    guest.ServiceAndTake();
    server_->CheckTimers();
    EXPECT_TRUE(raw->ReadUntil(R"("op":"ping")"));
    // The second half completes the limit for the raw peer, whose last message was the join. The
    // guest is serviced ahead of both server checks, so it has been heard from in between.
    clock_.Advance(TimeSpan(limits_.IdleLimit.Ticks() / 2));
    guest.ServiceAndTake();
    server_->CheckTimers();
    ASSERT_TRUE(WaitUntil([&] { return service_->ConnectedCount() == 1; }));
    // The new master is announced before the old one is reported as gone.
    EXPECT_EQ(guest.ServiceAndTake(), (Lines{"Master 2", "Left 1 Raw"}));
    EXPECT_TRUE(guest->LocalPlayer()->IsMasterClient);
    EXPECT_TRUE(guest->IsConnectedAndReady()) << "a client that answered stays";
}

TEST_P(RoomsWireTest, AMissingHelloIsRefusedAtItsLimit) {
    RawPeer peer(server_->Port());
    ASSERT_TRUE(peer.IsOpen());
    // The step is exactly the limit, so a time equal to the limit already counts as past it.
    Step(limits_.HelloLimit);
    EXPECT_EQ(peer.ReadUntilClosed(), 1008);
}

TEST_P(RoomsWireTest, AVerifierThatNeverAnswersIsCutOffAtItsLimitAndTheClientAtItsOwn) {
    verifier_->Allow("acct-stuck", "token-acct-stuck");
    TestPlayer stuck = NewPlayer("acct-stuck", "Stu");
    ASSERT_TRUE(stuck->Connect(kApplicationId));
    // The clock may move only once the check is really waiting. Moved earlier, the step could fall
    // before the hello had been read and would not measure the verifier's limit.
    ASSERT_TRUE(stuck_->AwaitCall());
    // One second short of the limit, then the missing second: with a limit of 10 seconds, 9 pass
    // quietly and the tenth ends the sign-in.
    clock_.Advance(limits_.VerifyLimit - TimeSpan::FromSeconds(1));
    server_->CheckTimers();
    stuck->Service();
    EXPECT_TRUE(stuck.Take().empty()) << "not before the limit";
    Step(TimeSpan::FromSeconds(1));
    // The verifier is still blocked at this point, as Release comes in TearDown; the connection
    // ends through the timer and not through a verdict.
    EXPECT_TRUE(WaitUntil([&] { return server_->ConnectionCount() == 0; }));
    EXPECT_EQ(stuck.ServiceAndTake(), (Lines{"Disconnected DisconnectByServerReasonUnknown"}));

    // A second try, with the server not checking: the client gives up by itself past the lobby's time-out.
    TestPlayer patient = NewPlayer("acct-stuck", "Stu");
    ASSERT_TRUE(patient->Connect(kApplicationId));
    // The server's CheckTimers is left out on purpose, so the outcome is the client's own
    // ExceptionOnConnect and not a reason sent by the server.
    clock_.Advance(limits_.ConnectLimit);
    patient->Service();
    EXPECT_EQ(patient.Take(), (Lines{"Disconnected ExceptionOnConnect"}));
}

TEST_P(RoomsWireTest, TheClientTellsHowItsConnectionEnded) {
    struct Case {
        const char* name;
        RawServer::Behaviour behaviour;
        RawServer::AfterSignIn after;
        // Zero leaves the clock alone; otherwise the clock moves by this much once the sign-in is
        // complete.
        TimeSpan step;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"refused handshake", RawServer::Behaviour::RefuseHandshake, RawServer::AfterSignIn::Cut, TimeSpan(),
         {"Disconnected ExceptionOnConnect"}},
        {"silent server", RawServer::Behaviour::AnswerSignIn, RawServer::AfterSignIn::Silent, limits_.IdleLimit,
         {"Connected", "ConnectedToMaster", "Disconnected ClientTimeout"}},
        {"close without the disconnect", RawServer::Behaviour::AnswerSignIn, RawServer::AfterSignIn::Close, TimeSpan(),
         {"Connected", "ConnectedToMaster", "Disconnected DisconnectByServerReasonUnknown"}},
        {"broken without a close", RawServer::Behaviour::AnswerSignIn, RawServer::AfterSignIn::Cut, TimeSpan(),
         {"Connected", "ConnectedToMaster", "Disconnected Exception"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer raw(c.behaviour, c.after);
        NetworkRoomsClientSettings settings;
        settings.ServerAddress = raw.Address();
        // The client reads the stepped clock, which is how the silent server case passes the idle
        // limit without real waiting.
        settings.Clock = &clock_;
        NetworkRoomsClient client(settings);
        CallbackRecorder heard;
        client.AddCallbackTarget(&heard);
        client.SetAuthValues(RoomsAuthValues::Custom("acct-1", "token-acct-1"));
        ASSERT_TRUE(client.Connect(kApplicationId));
        Lines lines;
        bool stepped = false;
        ASSERT_TRUE(WaitUntil([&] {
            client.Service();
            for (std::string& line : heard.Take()) lines.push_back(std::move(line));
            // Two lines mean Connected and ConnectedToMaster have both arrived, so the step counts
            // as silence after sign-in and not as a slow connect. The flag keeps later polls from
            // moving the clock again.
            if (lines.size() == 2 && c.step.Ticks() > 0 && !stepped) {
                clock_.Advance(c.step);
                stepped = true;
            }
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix; the reason after it is left to the comparison below.
            return !lines.empty() && lines.back().rfind("Disconnected", 0) == 0;
        }));
        EXPECT_EQ(lines, c.expected);
        raw.Release();
    }

    // Nobody listening, and plain WebSocket off this machine, which is refused before any traffic.
    const std::string address = server_->Address();
    server_->Stop();
    NetworkRoomsClientSettings settings;
    settings.ServerAddress = address;
    NetworkRoomsClient nobody(settings);
    CallbackRecorder heard;
    nobody.AddCallbackTarget(&heard);
    nobody.SetAuthValues(RoomsAuthValues::Custom("acct-1", "token-acct-1"));
    // Connect accepts the address and answers true; the failure comes later, through Service and
    // the callback.
    ASSERT_TRUE(nobody.Connect(kApplicationId));
    EXPECT_TRUE(WaitUntil([&] {
        nobody.Service();
        return nobody.State() == RoomsClientState::Disconnected;
    }));
    EXPECT_EQ(heard.Take(), (Lines{"Disconnected ExceptionOnConnect"}));
    settings.ServerAddress = "ws://rooms.example.org:8471";
    NetworkRoomsClient offMachine(settings);
    // In contrast to the dead address above, the refusal is the return value of Connect itself.
    EXPECT_FALSE(offMachine.Connect(kApplicationId));
}

TEST_P(RoomsWireTest, TooManyRequestsDisconnectTheSenderOnly) {
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    TestPlayer flooder = InRoom("acct-2", "Ben", "Alpha");
    host.ServiceAndTake();
    // The clock stands still, so the bucket does not refill.
    for (int i = 0; i < static_cast<int>(limits_.RequestBurst) + 10; ++i) {
        // True is expected even past the burst. The flooder is not serviced inside the loop, so it
        // learns of the disconnect only afterwards.
        ASSERT_TRUE(flooder->RaiseEvent(3, RoomValue(i), RaiseEventOptions::To(ReceiverGroup::MasterClient), true));
    }
    ASSERT_TRUE(WaitUntil([&] { return service_->ConnectedCount() == 1; }));
    const Lines heard = flooder.ServiceAndTake();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "Disconnected DisconnectByServerLogic");
    // Events sent before the cut may come first, so only the last line is compared.
    const Lines atHost = host.ServiceAndTake();
    EXPECT_EQ(atHost.back(), "Left 2 Ben");
    EXPECT_TRUE(host->IsConnectedAndReady());
}

TEST_P(RoomsWireTest, AWriteTheServerRefusesComesBackToTheRoomsValues) {
    RoomOptions options;
    options.CustomRoomProperties = {{"GameData", RoomValue("Phase:1")}};
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha", options);
    TestPlayer guest = InRoom("acct-2", "Ben", "Alpha");
    host.ServiceAndTake();
    // Within one message, but over what a room may hold.
    const std::string huge(limits_.MaxRoomPropertiesBytes, 'x');
    ASSERT_TRUE(host->CurrentRoom()->SetCustomProperties({{"GameData", RoomValue(huge)}, {"Extra", RoomValue(1)}}));
    EXPECT_EQ(host->CurrentRoom()->CustomProperties().at("GameData"), RoomValue(huge)) << "shown at once";
    EXPECT_EQ(host.ServiceAndTake(), Lines{});
    // The write is refused as a whole: Extra would have fitted by itself, yet it is gone too, and
    // GameData has its old value again. Neither player gets a callback for it.
    EXPECT_EQ(TableText(host->CurrentRoom()->CustomProperties()), "{GameData=Phase:1}");
    EXPECT_EQ(guest.ServiceAndTake(), Lines{});
    // The same for the player's own properties.
    ASSERT_TRUE(guest->SetLocalPlayerProperties({{"Big", RoomValue(std::string(limits_.MaxPlayerPropertiesBytes, 'y'))}}));
    guest.ServiceAndTake();
    // The client shows these properties in two places, its own table and its entry in the room as
    // player 2. Both must lose the refused key.
    EXPECT_EQ(guest->LocalPlayerProperties().count("Big"), 0u);
    EXPECT_EQ(guest->CurrentRoom()->GetPlayer(2)->CustomProperties.count("Big"), 0u);
}

TEST_P(RoomsWireTest, ARoomListTooLargeForOneMessageArrivesInSeveral) {
    // In-process clients fill the service; the lobby client sees them over the network.
    std::vector<std::unique_ptr<InProcessRoomsClient>> owners;
    const std::string listed(2000, 'g');
    // 60 rooms with 2000 bytes each make 120000 bytes of listed text before names and framing.
    const int rooms = 60;
    for (int i = 0; i < rooms; ++i) {
        const std::string account = Format("acct-owner-{0}", i);
        verifier_->Allow(account, "token-" + account);
        owners.push_back(std::make_unique<InProcessRoomsClient>(service_));
        owners.back()->SetAuthValues(RoomsAuthValues::Custom(account, "token-" + account));
        ASSERT_TRUE(owners.back()->Connect(kApplicationId));
        // Completes the sign-in, which CreateRoom needs. In process a single call is enough, with
        // no waiting.
        owners.back()->Service();
        RoomOptions options;
        options.CustomRoomProperties = {{"GameData", RoomValue(listed)}};
        // Only properties named for the lobby travel with the room list; without this the entries
        // would be short and the list would not need splitting.
        options.CustomRoomPropertiesForLobby = {"GameData"};
        ASSERT_TRUE(owners.back()->CreateRoom(Format("Room {0}", i), options));
    }
    TestPlayer browser = SignedIn("acct-9", "Zoe");
    ASSERT_TRUE(browser->JoinLobby());
    const Lines heard = browser.ServiceAndTake();
    ASSERT_GE(heard.size(), 3u) << "joined, then at least two updates";
    EXPECT_EQ(heard.front(), "JoinedLobby");
    std::size_t listedRooms = 0;
    for (std::size_t i = 1; i < heard.size(); ++i) {
        // Counts the rooms over all updates together. The property text is nothing but the letter
        // g, so it cannot add a match, and a room left out or sent twice changes the total.
        for (std::size_t at = heard[i].find("Room "); at != std::string::npos; at = heard[i].find("Room ", at + 1)) ++listedRooms;
    }
    EXPECT_EQ(listedRooms, static_cast<std::size_t>(rooms));
    EXPECT_LE(server_->LargestFrameSent(), limits_.MaxMessageBytes);
}

TEST_P(RoomsWireTest, OverTheConnectionCapTheSignInIsRefused) {
    limits_.MaxConnections = 2;
    // GoogleTest has already run SetUp with the default limits. It is run again, before any player
    // exists, so that the service and server are built with the changed ones.
    SetUp();
    TestPlayer first = SignedIn("acct-1", "Ana");
    TestPlayer second = SignedIn("acct-2", "Ben");
    TestPlayer third = NewPlayer("acct-3", "Cy");
    ASSERT_TRUE(third->Connect(kApplicationId));
    EXPECT_EQ(third.ServiceAndTake(), (Lines{"Disconnected MaxCcuReached"}));
    EXPECT_TRUE(first->IsConnectedAndReady());
}

TEST_P(RoomsWireTest, AMemberThatStopsReadingIsDroppedAndSlowsNobody) {
    // Must stay above the burst of 20 events used below, or the guest's own queue could overflow
    // as well.
    limits_.MaxOutboundFrames = 32;
    SetUp();
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    // Joins after the host and before the guest, which makes the sleeper player 2, the number in
    // the line looked for at the end.
    std::unique_ptr<RawPeer> sleeper = SignedInRawPeer();
    sleeper->SendText(R"({"op":"join_room","name":"Alpha"})");
    ASSERT_TRUE(sleeper->ReadUntil("joined_room"));
    TestPlayer guest = InRoom("acct-2", "Ben", "Alpha");
    host.ServiceAndTake();
    // Far more than the socket buffers hold; the sleeper reads none of it. In bursts that the guest takes
    // in full before the next, so its own queue stays short.
    const RoomValue big(std::string(60 * 1024, 'z'));
    // 300 events of 60 KiB come to about 17.6 MiB for each receiver.
    const int events = 300;
    int heard = 0;
    auto subscription = guest->SubscribeEvents([&](const RoomEvent&) { ++heard; });
    for (int i = 0; i < events; ++i) {
        ASSERT_TRUE(host->RaiseEvent(7, big, RaiseEventOptions::To(ReceiverGroup::Others), true));
        // True after events 20, 40 and so on up to 300, so the guest empties its queue 15 times
        // and at most 20 events wait for it at once.
        if (i % 20 == 19) {
            Settle();
            guest->Service();
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return service_->ConnectedCount() == 2; })) << "the sleeper stays";
    const Lines atGuest = guest.ServiceAndTake();
    // Dropping the sleeper must not cost the guest a single event.
    EXPECT_EQ(heard, events);
    EXPECT_EQ(std::count(atGuest.begin(), atGuest.end(), "Left 2 Raw"), 1) << "the sleeper went on the way";
    subscription->Dispose();
}

TEST_P(RoomsWireTest, TheAppTakesTheNetworkClientWhenARoomsServerIsConfigured) {
    RoomsClientChoice choice;
    // Stays set throughout, so the last Create that succeeds shows that a server address wins over
    // an in-process service.
    choice.InProcessService = service_;
    EXPECT_NE(dynamic_cast<InProcessRoomsClient*>(RoomsClientFactory::Create(choice).get()), nullptr);
    // An empty address counts as none configured.
    choice.ServerAddress = "";
    EXPECT_NE(dynamic_cast<InProcessRoomsClient*>(RoomsClientFactory::Create(choice).get()), nullptr);
    choice.ServerAddress = server_->Address();
    EXPECT_NE(dynamic_cast<NetworkRoomsClient*>(RoomsClientFactory::Create(choice).get()), nullptr);
    // With neither a service nor an address there is nothing to build a client on.
    EXPECT_THROW(RoomsClientFactory::Create(RoomsClientChoice{}), ArgumentNullException);
}

// GoogleTest runs TEST_P bodies only for the parameters given here. These tests need frames and
// sockets, so the network transport is the only one.
INSTANTIATE_TEST_SUITE_P(Transports, RoomsWireTest, ::testing::Values(RoomsTransport::Network), TransportName);

// Limits that hold over both transports.
TEST_P(RoomsTest, TheRoomCountAndRoomNamesAreBounded) {
    limits_.MaxRooms = 1;
    // The limits are passed at construction, so the service is built anew, and the server after it
    // because it takes the service.
    service_ = std::make_shared<RoomsService>(RoomsServiceSettings{kApplicationId, "PlayFabId", limits_}, verifier_);
    if (IsNetwork()) server_ = std::make_unique<server::rooms::RoomsServer>(ServerOptions(), service_);
    // Alpha takes the only place, so every later attempt to create a room meets a full service.
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    TestPlayer other = SignedIn("acct-2", "Ben");
    struct Case {
        std::string name;
        std::string expected;
    };
    // The service is full for all three, yet only the valid name is told so: the name is checked
    // before the room count. The 128 in the expected text is written out, so a changed
    // MaxRoomNameBytes needs it changed too.
    const std::vector<Case> cases = {
        {"Beta", "CreateFailed 32762 The server holds as many rooms as it can; try again later."},
        {std::string(limits_.MaxRoomNameBytes + 1, 'n'), "CreateFailed 32762 A room name holds 1 to 128 bytes and no control characters."},
        {"Tab\there", "CreateFailed 32762 A room name holds 1 to 128 bytes and no control characters."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(other->CreateRoom(c.name, {}));
        EXPECT_EQ(other.ServiceAndTake(), Lines{c.expected});
    }
    // Joining by an impossible name is answered like joining an unknown room, with no word about
    // the rules for names.
    ASSERT_TRUE(other->JoinRoom("Tab\there"));
    EXPECT_EQ(other.ServiceAndTake(), (Lines{"JoinFailed 32763 No room goes by such a name."}));
    EXPECT_EQ(service_->RoomCount(), 1u);
}

}  // namespace
}  // namespace kelvo::platform::testing
