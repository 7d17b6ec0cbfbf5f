// Sliding windows on the stepped clock: over a limit the service answers 429 with Retry-After and runs
// nothing; a refused request does not count; the next request passes once the window has moved on.
#include <latch>
#include <thread>

#include "tests/server/accounts/account_service_fixture.h"

namespace kelvo::server::accounts::testing {
namespace {

using platform::TimeSpan;

class AccountThrottlingTest : public AccountServiceFixture {
protected:
    void StartWith(const std::function<void(AccountLimits&)>& set) {
        Start([&](embedded::EmbeddedServicesOptions& o) {
            o.Accounts.Limits = AccountLimits{{}, {}, {}, {}, {}, {}, {}};
            set(o.Accounts.Limits);
        });
    }
    Reply Recovery(const std::string& email) {
        return Post("SendAccountRecoveryEmail", {{"Email", email}, {"TitleId", platform::accounts::DefaultTitleId},
                                                 {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}});
    }
};

TEST_F(AccountThrottlingTest, FailedSignInsPerAddressBlockEvenTheRightPasswordUntilTheWindowMoves) {
    StartWith([](AccountLimits& l) { l.FailedSignInsPerAddress = {3, 60}; });
    Register("ann@example.org", "good password", "Ann");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "bad password")).Status, 401);
    clock.Advance(TimeSpan::FromSeconds(20));
    Reply blocked = Post("LoginWithEmailAddress", SignInBody("ANN@example.org", "good password"));
    EXPECT_EQ(blocked.Status, 429);
    EXPECT_EQ(blocked.Error(), "TooManyRequests");
    EXPECT_EQ(blocked.RetryAfter, "40");
    // Another address is not blocked by this window.
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("other@example.org", "bad password")).Status, 401);
    clock.Advance(TimeSpan::FromSeconds(40));
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "good password")).Status, 200);
}

TEST_F(AccountThrottlingTest, ParallelGuessesCannotSlipPastTheLimitTogether) {
    StartWith([](AccountLimits& l) { l.FailedSignInsPerAddress = {3, 60}; });
    Register("ann@example.org", "good password", "Ann");
    constexpr int Guesses = 8;
    std::latch start(Guesses);
    std::vector<int> statuses(Guesses);
    std::vector<std::thread> threads;
    for (int i = 0; i < Guesses; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            statuses[i] = Post("LoginWithEmailAddress", SignInBody("ann@example.org", "guess " + std::to_string(i))).Status;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 3);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), Guesses - 3);
}

TEST_F(AccountThrottlingTest, UnknownAddressesCountLikeKnownOnes) {
    StartWith([](AccountLimits& l) { l.FailedSignInsPerAddress = {2, 60}; });
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ghost@example.org", "whatever1")).Status, 401);
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ghost@example.org", "whatever1")).Status, 429);
}

TEST_F(AccountThrottlingTest, ARefusedRequestDoesNotCount) {
    StartWith([](AccountLimits& l) { l.SignInsPerClient = {1, 60}; });
    Register("ann@example.org", "good password", "Ann");
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "good password")).Status, 200);
    clock.Advance(TimeSpan::FromSeconds(59));
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "good password")).Status, 429);
    EXPECT_EQ(Post("LoginWithCustomID", {{"CustomId", "0123456789abcdef"}, {"CreateAccount", true}}).Status, 429)
        << "device sign-ins share the client's window";
    clock.Advance(TimeSpan::FromSeconds(1));
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "good password")).Status, 200);
}

TEST_F(AccountThrottlingTest, FailedDeviceSignInsPerClient) {
    StartWith([](AccountLimits& l) { l.FailedSignInsPerClient = {2, 300}; });
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Post("LoginWithCustomID", {{"CustomId", "guessed-id-000000" + std::to_string(i)}}).Status, 400);
    EXPECT_EQ(Post("LoginWithCustomID", {{"CustomId", "guessed-id-0000009"}, {"CreateAccount", true}}).Status, 429);
    EXPECT_EQ(Rows("accounts"), 0) << "nothing runs over a limit";
}

TEST_F(AccountThrottlingTest, RegistrationsPerClient) {
    StartWith([](AccountLimits& l) { l.RegistrationsPerClient = {2, 3600}; });
    Register("a1@example.org", "good password", "First");
    // A taken address is said, and counts.
    EXPECT_EQ(Post("RegisterPlayFabUser", {{"Email", "a1@example.org"}, {"Password", "good password"}}).Error(),
              "EmailAddressNotAvailable");
    Reply blocked = Post("RegisterPlayFabUser", {{"Email", "a2@example.org"}, {"Password", "good password"}});
    EXPECT_EQ(blocked.Status, 429);
    EXPECT_EQ(blocked.RetryAfter, "3600");
    EXPECT_EQ(Rows("accounts"), 1);
    clock.Advance(TimeSpan::FromSeconds(3600));
    Register("a2@example.org", "good password", "Second");
}

TEST_F(AccountThrottlingTest, MailsPerAddressOneAMinuteAndAFewADayForKnownAndUnknownAddresses) {
    StartWith([](AccountLimits& l) {
        l.MailsPerAddress = {1, 60};
        l.MailsPerAddressDaily = {3, 86400};
    });
    Register("ann@example.org", "good password", "Ann");
    for (const std::string email : {"ann@example.org", "ghost@example.org"}) {
        SCOPED_TRACE(email);
        const size_t mails = Mails().size();
        EXPECT_EQ(Recovery(email).Status, 200);
        Reply blocked = Recovery(email);
        EXPECT_EQ(blocked.Status, 429);
        EXPECT_EQ(blocked.RetryAfter, "60");
        clock.Advance(TimeSpan::FromSeconds(60));
        EXPECT_EQ(Recovery(email).Status, 200);
        clock.Advance(TimeSpan::FromSeconds(60));
        EXPECT_EQ(Recovery(email).Status, 200);
        clock.Advance(TimeSpan::FromSeconds(60));
        EXPECT_EQ(Recovery(email).Status, 429) << "three a day";
        EXPECT_EQ(Mails().size(), mails + (email[0] == 'a' ? 3u : 0u));
    }
}

TEST_F(AccountThrottlingTest, MailsPerClient) {
    StartWith([](AccountLimits& l) { l.MailsPerClient = {2, 600}; });
    std::string ticket = Register("ann@example.org", "good password", "Ann");
    EXPECT_EQ(Recovery("x1@example.org").Status, 200);
    EXPECT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "ann@example.org"}}, ticket).Status, 200);
    EXPECT_EQ(Recovery("ann@example.org").Status, 429);
    EXPECT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "ann@example.org"}}, ticket).Status, 429);
    EXPECT_EQ(Mails().size(), 1u);
}

}  // namespace
}  // namespace kelvo::server::accounts::testing
