// Signing in to the rooms server of our in-process services with the rooms token the account service
// issued: the token holds for its own account and this application id only, an expired one says so, and
// the token stays out of every log line.
#include <gtest/gtest.h>

#include "platform/rooms/network_rooms_client.h"
#include "tests/server/accounts/account_service_fixture.h"

#include "sign_in_outcome.h"

namespace kelvo::server::rooms {
namespace {

using accounts::testing::AccountServiceFixture;
using accounts::testing::Reply;

// Runs whole sign-ins against a live rooms server and compares how each one ends, as text.
// RoomsToken trades an account's session ticket for a rooms token, and Outcome offers that token
// through a new client and returns "Connected" or a cause. Clients share the fixture's clock, so
// advancing it ages a token without waiting.
class RoomsServerSignInTest : public AccountServiceFixture {
protected:
    void SetUp() override {
        Start([](embedded::EmbeddedServicesOptions& options) { options.RoomsPort = 0; });
    }

    // Asks for a token for the service's own application id. A refused request records a failure
    // but does not end the test; the empty string it returns is for the caller to check.
    std::string RoomsToken(const std::string& ticket) {
        Reply rooms = Post("GetPhotonAuthenticationToken", {{"PhotonApplicationId", Service().Settings().RoomsApplicationId}}, ticket);
        EXPECT_EQ(rooms.Status, 200) << rooms.Raw;
        return rooms.Status == 200 ? rooms.Body["PhotonCustomAuthenticationToken"].get<std::string>() : std::string();
    }

    // What the sign-in ended in: "Connected", or the disconnect's cause.
    std::string Outcome(const std::string& applicationId, std::optional<platform::RoomsAuthValues> values) {
        platform::NetworkRoomsClientSettings settings;
        settings.ServerAddress = services->RoomsServer()->Address();
        settings.Clock = &clock;
        return SignInOutcome(settings, std::move(values), applicationId);
    }
};

TEST_F(RoomsServerSignInTest, TheTokenHoldsForItsAccountAndApplicationOnly) {
    // Starts before the first registration and is read after the last sign-in, so lines from
    // refused attempts are searched too.
    platform::LogCapture log;
    const std::string ann = Register("ann@example.org", "ann's secret", "Ann");
    Confirm("ann@example.org", ann);
    // Bob is never confirmed: only his account id is needed, to pair with Ann's token.
    const std::string bob = Register("bob@example.org", "bob's secret", "Bob");
    const std::string annId = *Service().AccountForTicket(ann);
    const std::string bobId = *Service().AccountForTicket(bob);
    const std::string token = RoomsToken(ann);
    // Stops here because an empty token would make the log search at the end match at position 0
    // of every line.
    ASSERT_FALSE(token.empty());
    const std::string app = Service().Settings().RoomsApplicationId;

    struct Case {
        const char* name;
        std::string applicationId;
        std::optional<platform::RoomsAuthValues> values;
        std::string expected;
    };
    // The first row is the accepted baseline and each later row spoils one part of it, so a
    // refusal points to that part.
    const std::vector<Case> cases = {
        {"its own account", app, platform::RoomsAuthValues::Custom(annId, token), "Connected"},
        {"another account", app, platform::RoomsAuthValues::Custom(bobId, token), "CustomAuthenticationFailed"},
        {"an unknown token", app, platform::RoomsAuthValues::Custom(annId, token + "x"), "CustomAuthenticationFailed"},
        {"another application", "00000000-0000-0000-0000-000000000000", platform::RoomsAuthValues::Custom(annId, token),
         "InvalidAuthentication"},
        {"no values", app, std::nullopt, "InvalidAuthentication"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.applicationId, c.values), c.expected) << c.name;

    // 25 * 3600 is 90000 seconds, or 25 hours. This must follow the table, since the token
    // accepted there is now refused as expired.
    clock.Advance(platform::TimeSpan::FromSeconds(25 * 3600));
    EXPECT_EQ(Outcome(app, platform::RoomsAuthValues::Custom(annId, token)), "AuthenticationTicketExpired");
    for (const std::string& line : log.Messages()) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

}  // namespace
}  // namespace kelvo::server::rooms
