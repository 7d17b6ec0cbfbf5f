// Signing in to the rooms service: the verifier's answers and their disconnect causes, the secrecy of
// the token, and disconnecting.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "rooms_test_support.h"

namespace kelvo::platform::testing {
namespace {

// Connect only starts the sign-in; the outcome is reported when the client is serviced. Each case
// uses a fresh client and recorder against the fixture's one service and verifier.
TEST_P(RoomsTest, AnswersTheSignInOnServicingAndNeverLogsTheToken) {
    struct Case {
        const char* name;
        const char* applicationId;
        bool withValues;
        const char* token;
        bool expired;
        Lines expected;
    };
    // A token the verifier turns down gives two lines, its message and then the disconnect. The
    // InvalidAuthentication cases give the disconnect alone.
    const std::vector<Case> cases = {
        {"Accepted", kApplicationId, true, "good-token-7f3a", false, {"Connected", "ConnectedToMaster"}},
        {"WrongToken", kApplicationId, true, "forged-token-91c2", false,
         {"AuthFailed Invalid account id or token.", "Disconnected CustomAuthenticationFailed"}},
        {"ExpiredToken", kApplicationId, true, "good-token-7f3a", true,
         {"AuthFailed The token has expired.", "Disconnected AuthenticationTicketExpired"}},
        {"EmptyToken", kApplicationId, true, "", false, {"Disconnected InvalidAuthentication"}},
        {"NoValues", kApplicationId, false, "good-token-7f3a", false, {"Disconnected InvalidAuthentication"}},
        {"OtherApplication", "another-app", true, "good-token-7f3a", false, {"Disconnected InvalidAuthentication"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing starts before the client exists, so lines logged while connecting are searched
        // too.
        LogCapture log;
        verifier_->Allow("acct-7", "good-token-7f3a");
        if (c.expired) verifier_->Expire("acct-7");
        std::shared_ptr<IRoomsServiceClient> rooms = NewClient();
        CallbackRecorder heard;
        rooms->AddCallbackTarget(&heard);
        rooms->AddCallbackTarget(&heard);  // registered once however often it is added
        if (c.withValues) rooms->SetAuthValues(RoomsAuthValues::Custom("acct-7", c.token));

        ASSERT_TRUE(rooms->Connect(c.applicationId));
        EXPECT_TRUE(heard.Take().empty()) << "nothing is reported before the client is serviced";
        EXPECT_EQ(rooms->State(), RoomsClientState::Authenticating);
        // Over the network this waits for the server's answer; in-process there are no network
        // clients to flush and it does nothing.
        Settle();
        rooms->Service();

        // Had the second registration counted, each line would appear twice here.
        EXPECT_EQ(heard.Take(), c.expected);
        const bool accepted = c.expected.front() == "Connected";
        EXPECT_EQ(rooms->IsConnectedAndReady(), accepted);
        EXPECT_EQ(rooms->LocalPlayer().has_value(), accepted);
        if (accepted) {
            EXPECT_EQ(rooms->UserId(), "acct-7");
            EXPECT_EQ(rooms->LocalPlayer()->ActorNumber, 0) << "no actor outside a room";
            EXPECT_EQ(rooms->LocalPlayerProperties().at("PlayFabId"), RoomValue("acct-7"));
        } else {
            EXPECT_EQ(rooms->State(), RoomsClientState::Disconnected);
        }
        for (const std::string& line : log.Messages()) {
            // Searching for an empty string matches at position 0 of any line, so the check would
            // fail without this guard.
            if (*c.token) {
                EXPECT_EQ(line.find(c.token), std::string::npos) << line;
            }
        }
    }
}

TEST_P(RoomsTest, AnIntentionalDisconnectReportsOnlyTheDisconnectAndTheRoomSeesTheLeave) {
    TestPlayer host = InRoom("acct-1", "Ana", "Alpha");
    TestPlayer guest = InRoom("acct-2", "Ben", "Alpha");
    // Takes Ben's arrival out of the queue, leaving only his departure for the later comparison.
    host.ServiceAndTake();
    // Leaving and disconnecting in one go, as the lobby does: the leave's own answers are not reported.
    ASSERT_TRUE(guest->LeaveRoom());
    ASSERT_TRUE(guest->Disconnect());
    // The client counts as disconnected at once, before servicing, and refuses new requests; only
    // the callback waits.
    EXPECT_FALSE(guest->IsConnected());
    EXPECT_FALSE(guest->JoinLobby());

    EXPECT_EQ(guest.ServiceAndTake(), (Lines{"Disconnected DisconnectByClientLogic"}));
    // Leaving and then disconnecting still shows the room a single departure.
    EXPECT_EQ(host.ServiceAndTake(), (Lines{"Left 2 Ben"}));
    EXPECT_FALSE(guest->LocalPlayer().has_value());

    // The same client signs in again.
    ASSERT_TRUE(guest->Connect(kApplicationId));
    EXPECT_EQ(guest.ServiceAndTake(), (Lines{"Connected", "ConnectedToMaster"}));
}

// A TEST_P body runs only through an instantiation. This one also covers the matchmaking tests,
// which have none of their own, provided they are linked into the same binary.
KELVO_ROOMS_TRANSPORTS(RoomsTest);

}  // namespace
}  // namespace kelvo::platform::testing
