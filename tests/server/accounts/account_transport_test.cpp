// The account service over its transport: TLS with certificate files, two registrations of one address at
// once, and a storage that is locked answering the transient error the front retries.
#include <latch>
#include <thread>

#include "support/self_signed_certificate.h"
#include "tests/server/accounts/account_service_fixture.h"

namespace kelvo::server::accounts::testing {
namespace {

// Checks what a caller sees at the service's HTTP edge. Two tests call Start with a callback that
// changes the options before they post anything; the other two use the service the fixture has
// already started. Answers become Reply values whether they come from the fixture's helpers or
// from a client built by hand. The accounts database is also reached directly: one test counts its
// rows, another holds a lock on it from a second connection.
class AccountTransportTest : public AccountServiceFixture {};

TEST_F(AccountTransportTest, ServesTlsWithCertificateFiles) {
    auto cert = folder.Path() / "cert.pem";
    auto key = folder.Path() / "key.pem";
    ASSERT_NO_FATAL_FAILURE(kelvo::testing_support::WriteSelfSignedCertificate(cert, key, "127.0.0.1", "IP:127.0.0.1"));
    Start([&](embedded::EmbeddedServicesOptions& o) {
        o.TlsCertificate = cert;
        o.TlsKey = key;
    });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the port open.
    EXPECT_EQ(services->AccountsAddress().rfind("https://127.0.0.1:", 0), 0u) << services->AccountsAddress();
    httplib::SSLClient client("127.0.0.1", services->Port());
    // The certificate is self-signed, so verification against known authorities would end the
    // handshake before any request was sent.
    client.enable_server_certificate_verification(false);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(10, 0);
    Reply r = ToReply(client.Post("/account/v1/RegisterPlayFabUser",
                                  json{{"Email", "tls@example.org"}, {"Password", "good password"}}.dump(), "application/json"));
    EXPECT_EQ(r.Status, 200) << r.Raw;
    // Plain HTTP on the TLS port gets no answer.
    auto plain = Client().Post("/account/v1/GetTitleData", "{}", "application/json");
    // The empty result has to be ruled out first, because plain-> may be used only when a response
    // arrived.
    EXPECT_TRUE(!plain || plain->status != 200);
}

TEST_F(AccountTransportTest, TwoRegistrationsOfOneAddressAtOnceLeaveOneAccount) {
    std::latch start(2);
    Reply replies[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own slot of replies, and the slots are read after both joins, so no lock is
        // needed.
        threads[i] = std::thread([&, i] {
            start.arrive_and_wait();
            // The addresses differ only in case and the display names differ altogether, so the
            // one refusal must come from comparing addresses without regard to case.
            replies[i] = Post("RegisterPlayFabUser", {{"Email", i == 0 ? "race@example.org" : "RACE@example.org"},
                                                      {"Password", "good password"},
                                                      {"DisplayName", i == 0 ? "Racer" : "Runner"}});
        });
    }
    for (auto& t : threads) t.join();
    int ok = (replies[0].Status == 200) + (replies[1].Status == 200);
    EXPECT_EQ(ok, 1);
    const Reply& lost = replies[0].Status == 200 ? replies[1] : replies[0];
    EXPECT_EQ(lost.Error(), "EmailAddressNotAvailable");
    EXPECT_EQ(Rows("accounts"), 1);
}

TEST_F(AccountTransportTest, ALockedStorageAnswersServiceUnavailableWithStatus400) {
    Start([](embedded::EmbeddedServicesOptions& o) { o.Accounts.StorageBusyTimeoutMs = 0; });
    SqliteDatabase other(DataFolder() / "accounts.sqlite3", 0);
    // An exclusive transaction takes SQLite's lock at once, without writing anything, and keeps it
    // until the ROLLBACK below.
    other.Execute("BEGIN EXCLUSIVE");
    Reply r = Post("RegisterPlayFabUser", {{"Email", "busy@example.org"}, {"Password", "good password"}});
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(r.Error(), "ServiceUnavailable");
    EXPECT_EQ(r.Body["errorCode"], 1123);
    other.Execute("ROLLBACK");
    // The same address registers once the lock is gone, which shows that the refused attempt left
    // no account behind.
    EXPECT_EQ(Post("RegisterPlayFabUser", {{"Email", "busy@example.org"}, {"Password", "good password"}}).Status, 200);
}

TEST_F(AccountTransportTest, OnlyPostsReachTheApiAndUnknownPathsAnswerJson) {
    Reply get = GetPage("/account/v1/GetTitleData");
    EXPECT_EQ(get.Status, 404);
    EXPECT_EQ(get.Error(), "NotFound");
    Reply page = GetPage("/account/elsewhere");
    EXPECT_EQ(page.Status, 404);
    EXPECT_EQ(page.Error(), "NotFound");
}

}  // namespace
}  // namespace kelvo::server::accounts::testing
