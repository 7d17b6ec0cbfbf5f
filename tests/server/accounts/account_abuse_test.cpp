// The account service as an attacker and a crowd meet it: a flood of password checks is refused beyond the
// hashing queue while routes that do not hash still answer; an address under attack from many sources costs
// each check twice; and the recovery mail does the same work for unknown and known addresses.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/accounts/account_service_defaults.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "server/accounts/account_http_routes.h"
#include "server/accounts/account_service.h"
#include "server/accounts/mail_outbox.h"
#include "server/http/http_listener.h"
#include "support/temp_folder.h"
#include "tests/server/accounts/account_service_fixture.h"

namespace kelvo::server::accounts::testing {
namespace {

// Every mail the service writes, passed on to a real outbox so that both paths cost what they cost.
class RecordingMail final : public IMailWriter {
public:
    struct Written {
        std::string To;
        std::string Subject;
        std::string Text;
        bool Delivered = false;
    };
    // clock_ is declared before outbox_, so it exists when the outbox is built from it. It is
    // separate from the fixture's clock and does not move when a test advances time.
    explicit RecordingMail(const std::filesystem::path& folder) : outbox_(folder, clock_) {}
    // The call is noted first, and undelivered mails are passed on too. The lock covers the list
    // alone and is released before the outbox works; the outbox's result goes back unchanged.
    std::string Write(const std::string& to, const std::string& subject, const std::string& text,
                      bool deliver) override {
        {
            std::lock_guard lock(mutex_);
            written_.push_back({to, subject, text, deliver});
        }
        return outbox_.Write(to, subject, text, deliver);
    }
    // Hands over the list and leaves an empty one in a single locked step, so a second call
    // returns just the mails written since the first.
    std::vector<Written> Taken() {
        std::lock_guard lock(mutex_);
        return std::exchange(written_, {});
    }

private:
    platform::VirtualClock clock_;
    MailOutbox outbox_;
    std::mutex mutex_;
    std::vector<Written> written_;
};

// The service built by hand, with the seams the embedded form does not offer: the mail writer and a hook in
// every hashing slot. Served on 127.0.0.1 port 0 when a test needs the listener's workers.
class AccountAbuseTest : public ::testing::Test {
protected:
    // The gate opens before the listener stops, since a worker held in the hashing hook would
    // otherwise sit there until its ten-second limit. listener is null in tests that do not serve.
    void TearDown() override {
        OpenGate();
        if (listener) listener->Stop();
    }

    // Has to run before Call or PostOverHttp, which use what it makes. The cheapest hash cost and
    // no limits are set before change runs, so a test switches on just the limits it is about.
    void Build(const std::function<void(AccountSettings&)>& change, bool serve = false) {
        AccountServiceOptions options;
        options.DataFolder = folder.Path() / "data";
        options.Clock = &clock;
        options.Settings.HashCost = PasswordCost::Minimum();
        options.Settings.Limits = NoLimits();
        if (change) change(options.Settings);
        mail = std::make_unique<RecordingMail>(options.DataFolder / "outbox");
        options.Mail = mail.get();
        // Runs inside a hashing slot. It counts first and waits second, so hashes includes a check
        // that is still held, and the notify wakes a test waiting for that count. Waiting releases
        // gateMutex, which lets Hashes and OpenGate in meanwhile. With the gate open the check
        // goes straight on.
        options.OnHash = [this] {
            std::unique_lock lock(gateMutex);
            ++hashes;
            gateChanged.notify_all();
            // Bounded, so that a failing test ends instead of hanging.
            gateChanged.wait_for(lock, std::chrono::seconds(10), [this] { return gateOpen; });
        };
        service = std::make_unique<AccountService>(std::move(options));
        if (serve) {
            listener = std::make_unique<http::HttpListener>(http::HttpListenerOptions{});
            AccountHttpRoutes::Mount(*listener, *service);
            listener->Start();
        }
    }

    void CloseGate() {
        std::lock_guard lock(gateMutex);
        gateOpen = false;
    }
    // The flag changes under the mutex, so a check that has just tested it and is about to sleep
    // cannot miss the notify. TearDown may open a gate that is already open.
    void OpenGate() {
        {
            std::lock_guard lock(gateMutex);
            gateOpen = true;
        }
        gateChanged.notify_all();
    }
    int Hashes() {
        std::lock_guard lock(gateMutex);
        return hashes;
    }

    AccountAnswer Call(const std::string& route, const json& body, const std::string& client = "127.0.0.1",
                       const std::optional<std::string>& ticket = std::nullopt) {
        return service->HandleRequest(route, client, ticket, body.dump());
    }

    // Registering hashes a password, so tests read their starting count of hashes after it. On a
    // status other than 200 the test is marked failed and an empty ticket comes back.
    std::string RegisterAccount(const std::string& email, const std::string& name) {
        AccountAnswer a =
            Call("RegisterPlayFabUser", {{"Email", email}, {"Password", "good password"}, {"DisplayName", name}});
        EXPECT_EQ(a.Status, 200) << a.Body;
        return a.Status == 200 ? json::parse(a.Body)["SessionTicket"].get<std::string>() : std::string();
    }

    httplib::Result PostOverHttp(const std::string& route, const json& body, int timeoutSeconds) {
        httplib::Client client("127.0.0.1", listener->Port());
        client.set_connection_timeout(timeoutSeconds, 0);
        client.set_read_timeout(timeoutSeconds, 0);
        client.set_write_timeout(timeoutSeconds, 0);
        return client.Post(("/account/v1/" + route).c_str(), body.dump(), "application/json");
    }

    // A log file whose size cannot be read, for instance because it does not exist yet, counts as
    // 0 bytes, so growth can be measured from the first commit.
    std::uintmax_t WalBytes() {
        std::error_code ec;
        auto size = std::filesystem::file_size(folder.Path() / "data" / "accounts.sqlite3-wal", ec);
        return ec ? 0 : size;
    }

    testing_support::TempFolder folder;
    platform::VirtualClock clock;
    platform::LogCapture log;
    std::unique_ptr<RecordingMail> mail;
    std::unique_ptr<AccountService> service;
    // Declared after service so that it is destroyed first; its routes refer to the service.
    std::unique_ptr<http::HttpListener> listener;
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateOpen = true;
    int hashes = 0;
};

TEST_F(AccountAbuseTest, AFloodOfPasswordChecksIsRefusedBeyondTheQueueAndOtherRoutesStillAnswer) {
    // One slot and one waiting place admit two checks. With a pool of 8 workers, flood is 9: 7
    // requests are refused, 2 workers stay held and 6 are free for other routes.
    Build(
        [](AccountSettings& s) {
            s.ConcurrentHashes = 1;
            s.WaitingHashes = 1;
        },
        true);
    CloseGate();
    // More wrong sign-ins than the listener has workers: without a bound they would hold every one.
    const int flood = static_cast<int>(CPPHTTPLIB_THREAD_POOL_COUNT) + 1;
    std::mutex answersMutex;
    std::condition_variable answered;
    std::vector<int> statuses;
    std::vector<std::thread> threads;
    for (int i = 0; i < flood; ++i) {
        threads.emplace_back([&, i] {
            auto r = PostOverHttp(
                "LoginWithEmailAddress",
                {{"Email", "guess" + std::to_string(i) + "@example.org"}, {"Password", "wrong password"}}, 30);
            std::lock_guard lock(answersMutex);
            statuses.push_back(r ? r->status : -1);
            answered.notify_all();
        });
    }
    // One check runs (held at the gate), one waits for it; every other is refused at once.
    {
        std::unique_lock lock(answersMutex);
        answered.wait_for(lock, std::chrono::seconds(10),
                          [&] { return static_cast<int>(statuses.size()) >= flood - 2; });
        // The wait ends at flood - 2 answers or more, so equality is tested apart: one more answer
        // would mean that an admitted check had got past the gate.
        EXPECT_EQ(static_cast<int>(statuses.size()), flood - 2);
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), flood - 2);
    }
    // A route that does not hash gets a worker while the checks are held.
    auto device =
        PostOverHttp("LoginWithCustomID", {{"CustomId", "a-device-0000000000000001"}, {"CreateAccount", true}}, 5);
    EXPECT_TRUE(device) << httplib::to_string(device.error());
    EXPECT_EQ(device ? device->status : -1, 200);
    // Still 1: the held check is counted, the waiting one has not entered the slot, and the device
    // sign-in added none. So the gate was still closed when the device got its answer.
    EXPECT_EQ(Hashes(), 1);
    OpenGate();
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 2) << "the two admitted checks end normally";
}

TEST_F(AccountAbuseTest, ARefusalForLoadCountsNoFailureAndTheResetPageSaysBusy) {
    Build([](AccountSettings& s) {
        s.ConcurrentHashes = 1;
        s.WaitingHashes = 0;
        // The pairs are a count and a window in seconds: one failure per address and client in
        // 900, one registration per client in 3600. If a refusal were counted, it would use up the
        // single place and fail the last two calls.
        s.Limits.FailedSignInsPerAddressAndClient = {1, 900};
        s.Limits.RegistrationsPerClient = {1, 3600};
    });
    RegisterAccount("ann@example.org", "Ann");
    // Ann's registration took this client's one place; an hour on, it is free again for Bob.
    clock.Advance(platform::TimeSpan::FromSeconds(3600));
    ASSERT_EQ(Call("SendAccountRecoveryEmail", {{"Email", "ann@example.org"},
                                                {"TitleId", platform::accounts::DefaultTitleId},
                                                {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}})
                  .Status,
              200);
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "data" / "outbox")) {
        text = testing_support::TempFolder::Read(entry.path());
    }
    // "reset?token=" has 12 characters, so start is the token's first character. The token runs up
    // to the carriage return that ends its line.
    const auto start = text.find("reset?token=") + 12;
    const std::string resetToken = text.substr(start, text.find('\r', start) - start);
    const int before = Hashes();
    CloseGate();
    // Another client and another address take the only slot, so this failure falls in neither
    // window that is checked at the end.
    std::thread holder([&] {
        Call("LoginWithEmailAddress", {{"Email", "x@example.org"}, {"Password", "wrong password"}}, "10.0.0.1");
    });
    {
        // Goes on once the hook has counted the holder; before that the slot might still be free
        // and the next sign-in would be admitted.
        std::unique_lock lock(gateMutex);
        gateChanged.wait_for(lock, std::chrono::seconds(10), [&] { return hashes == before + 1; });
    }
    AccountAnswer busy = Call("LoginWithEmailAddress", {{"Email", "ann@example.org"}, {"Password", "wrong password"}});
    EXPECT_EQ(busy.Status, 429);
    EXPECT_EQ(busy.RetryAfterSeconds, 1);
    EXPECT_EQ(Call("RegisterPlayFabUser", {{"Email", "bob@example.org"}, {"Password", "good password"}}).Status, 429);
    // The new password has to be hashed too, so the reset is turned away as well; the page answers
    // 503 where the routes above answer 429.
    AccountAnswer page = service->ApplyReset(resetToken, "new password", "new password");
    EXPECT_EQ(page.Status, 503);
    EXPECT_NE(page.Body.find("busy"), std::string::npos);
    OpenGate();
    // The holder must have left the single slot, or the next sign-in could be refused as busy.
    holder.join();
    // Neither refusal used up a window: the one failure allowed and the one registration are still there.
    EXPECT_EQ(Call("LoginWithEmailAddress", {{"Email", "ann@example.org"}, {"Password", "good password"}}).Status, 200);
    EXPECT_EQ(Call("RegisterPlayFabUser", {{"Email", "bob@example.org"}, {"Password", "good password"}}).Status, 200);
}

TEST_F(AccountAbuseTest, AnAddressFailingFromManySourcesCostsTwoChecksForEverySource) {
    Build([](AccountSettings& s) { s.Limits.FailedSignInsPerAddress = {2, 900}; });
    RegisterAccount("ann@example.org", "Ann");
    RegisterAccount("bob@example.org", "Bob");
    auto signIn = [&](const std::string& email, const std::string& password, const std::string& client) {
        int before = Hashes();
        int status = Call("LoginWithEmailAddress", {{"Email", email}, {"Password", password}}, client).Status;
        return std::make_pair(status, Hashes() - before);
    };
    EXPECT_EQ(signIn("ann@example.org", "wrong password", "203.0.113.1"), std::make_pair(401, 1));
    EXPECT_EQ(signIn("ann@example.org", "wrong password", "203.0.113.2"), std::make_pair(401, 1));
    // Two failures from two sources reach the limit of 2. From here a check of this address costs
    // two hashes, even with the right password from a source that has not failed.
    EXPECT_EQ(signIn("ann@example.org", "good password", "198.51.100.7"), std::make_pair(200, 2))
        << "slower, not refused";
    // Still two: the good sign-in just before did not clear the failures counted for the address.
    EXPECT_EQ(signIn("ann@example.org", "wrong password", "203.0.113.3"), std::make_pair(401, 2));
    EXPECT_EQ(signIn("bob@example.org", "good password", "203.0.113.3"), std::make_pair(200, 1)) << "a quiet address";
    clock.Advance(platform::TimeSpan::FromSeconds(900));
    EXPECT_EQ(signIn("ann@example.org", "good password", "198.51.100.7"), std::make_pair(200, 1));
}

TEST_F(AccountAbuseTest, TheRecoveryMailDoesTheSameWorkForUnknownAndKnownAddresses) {
    Build({});
    RegisterAccount("ann@example.org", "Ann");
    auto recovery = [&](const std::string& email) {
        const auto wal = WalBytes();
        AccountAnswer a =
            Call("SendAccountRecoveryEmail", {{"Email", email},
                                              {"TitleId", platform::accounts::DefaultTitleId},
                                              {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}});
        EXPECT_EQ(a.Status, 200);
        return std::make_pair(a.Body, WalBytes() - wal);
    };
    // Twice each, a minute apart (one mail a minute per address), known and unknown in turn.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The known address goes first, which fixes the order of the recorded mails: index 0 is
        // hers, index 1 the unknown one.
        auto [knownBody, knownWal] = recovery("ann@example.org");
        auto [unknownBody, unknownWal] = recovery("nobody@example.org");
        EXPECT_EQ(unknownBody, knownBody);
        // The same pages are committed to the write-ahead log: the commit costs the same.
        EXPECT_GT(knownWal, 0u);
        EXPECT_EQ(unknownWal, knownWal);
        auto written = mail->Taken();
        ASSERT_EQ(written.size(), 2u) << "both write the mail";
        EXPECT_TRUE(written[0].Delivered);
        EXPECT_FALSE(written[1].Delivered);
        EXPECT_EQ(written[1].Subject, written[0].Subject);
        EXPECT_EQ(written[1].Text.size(), written[0].Text.size());
        clock.Advance(platform::TimeSpan::FromSeconds(60));
    }
    // Only the known address has a mail, and no link is left for the unknown one.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "data" / "outbox")) {
        EXPECT_EQ(entry.path().extension(), ".eml");
        ++files;
    }
    EXPECT_EQ(files, 2u);
    SqliteDatabase db(folder.Path() / "data" / "accounts.sqlite3");
    auto st = db.Prepare("SELECT COUNT(*) FROM links");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Int(0), 2);
}

}  // namespace
}  // namespace kelvo::server::accounts::testing
