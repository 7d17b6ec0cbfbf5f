// The rooms server over TLS: a client that trusts the server's certificate signs in; one that finds no
// trust for it in the system store, or a certificate for another name, does not connect; and without TLS
// the server refuses to listen off loopback.
#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/rooms/network_rooms_client.h"
#include "platform/rooms/test_rooms_auth_verifier.h"
#include "server/rooms/rooms_server.h"
#include "support/self_signed_certificate.h"
#include "support/temp_folder.h"

#include "sign_in_outcome.h"

namespace kelvo::server::rooms {
namespace {

// Starts TLS servers with certificates made on the spot and tries to sign in with differing trust.
// Serve writes a certificate for the given names and remembers its path, which a test then hands
// to SignIn as the CA file or withholds. Credentials are the same pair throughout, so a failed
// sign-in comes from the connection and not from the account.
class RoomsServerTlsTest : public ::testing::Test {
protected:
    std::unique_ptr<RoomsServer> Serve(const char* names) {
        const auto cert = folder.Path() / (std::string(names).substr(0, 3) + "-cert.pem");
        const auto key = folder.Path() / (std::string(names).substr(0, 3) + "-key.pem");
        kelvo::testing_support::WriteSelfSignedCertificate(cert, key, "kelvo rooms test", names);
        // Each call replaces this path, so sign-ins that trust an earlier server's certificate
        // must run before the next Serve.
        lastCertificate = cert;
        RoomsServerOptions options;
        options.TlsCertificate = cert;
        options.TlsKey = key;
        options.Clock = &clock;
        verifier->Allow("acct-1", "token-acct-1");
        return std::make_unique<RoomsServer>(options, platform::RoomsServiceSettings{"kelvo-test-app", "PlayFabId", {}},
                                             verifier);
    }

    // "Connected" or the disconnect's cause.
    std::string SignIn(const std::string& address, std::optional<std::filesystem::path> caFile) {
        platform::NetworkRoomsClientSettings settings;
        settings.ServerAddress = address;
        // Without a file the client falls back on the system store.
        settings.CaFile = std::move(caFile);
        settings.Clock = &clock;
        return SignInOutcome(settings, platform::RoomsAuthValues::Custom("acct-1", "token-acct-1"), "kelvo-test-app");
    }

    testing_support::TempFolder folder;
    // Servers and clients hold a pointer to this clock. Tests keep servers in local variables,
    // which are destroyed before the fixture's members.
    platform::VirtualClock clock;
    std::shared_ptr<platform::TestRoomsAuthVerifier> verifier = std::make_shared<platform::TestRoomsAuthVerifier>();
    std::filesystem::path lastCertificate;
};

TEST_F(RoomsServerTlsTest, TheClientChecksTheChainAndTheName) {
    auto server = Serve("IP:127.0.0.1,DNS:localhost");
    const std::string address = server->Address();
    ASSERT_EQ(address.rfind("wss://127.0.0.1:", 0), 0u) << address;
    EXPECT_EQ(SignIn(address, lastCertificate), "Connected");
    EXPECT_EQ(SignIn(address, std::nullopt), "ExceptionOnConnect") << "not in the system store";

    // The client now trusts this very certificate, so only the name is left to fail.
    auto other = Serve("DNS:rooms.example.org");
    EXPECT_EQ(SignIn(other->Address(), lastCertificate), "ExceptionOnConnect") << "a certificate for another name";
}

TEST_F(RoomsServerTlsTest, OffLoopbackTheServerNeedsTls) {
    RoomsServerOptions options;
    options.Address = "0.0.0.0";
    // No certificate is set, so the constructor itself must throw.
    EXPECT_THROW(RoomsServer(options, platform::RoomsServiceSettings{"kelvo-test-app", "PlayFabId", {}}, verifier),
                 std::runtime_error);
}

}  // namespace
}  // namespace kelvo::server::rooms
