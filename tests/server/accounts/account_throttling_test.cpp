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
    // Restarts the service that SetUp already started. Clearing the windows before `set` runs
    // means that a refusal in a test comes from a window the test itself chose.
    void StartWith(const std::function<void(AccountLimits&)>& set) {
        Start([&](embedded::EmbeddedServicesOptions& o) {
            o.Accounts.Limits = NoLimits();
            set(o.Accounts.Limits);
        });
    }
    Reply Recovery(const std::string& email) {
        return Post("SendAccountRecoveryEmail", {{"Email", email}, {"TitleId", platform::accounts::DefaultTitleId},
                                                 {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}});
    }
};

TEST_F(AccountThrottlingTest, FailedSignInsFromASourceBlockItEvenWithTheRightPasswordUntilTheWindowMoves) {
    // The pair is a count and a length in seconds: three failures within 60 seconds.
    StartWith([](AccountLimits& l) { l.FailedSignInsPerAddressAndClient = {3, 60}; });
    Register("ann@example.org", "good password", "Ann");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "bad password")).Status, 401);
    clock.Advance(TimeSpan::FromSeconds(20));
    Reply blocked = Post("LoginWithEmailAddress", SignInBody("ANN@example.org", "good password"));
    EXPECT_EQ(blocked.Status, 429);
    EXPECT_EQ(blocked.Error(), "TooManyRequests");
    // The failures happened at second 0 and the clock stands at 20, so 60 - 20 = 40 seconds
    // remain.
    EXPECT_EQ(blocked.RetryAfter, "40");
    // Another address is not blocked by this window.
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("other@example.org", "bad password")).Status, 401);
    // The clock now stands at exactly 60, which pins the boundary: a failure that is 60 seconds
    // old no longer counts.
    clock.Advance(TimeSpan::FromSeconds(40));
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "good password")).Status, 200);
}

// Checks how the two windows combine. The per-address window is filled as well, yet it must not by
// itself refuse a source that has no failures of its own.
TEST_F(AccountThrottlingTest, FailuresFromOtherSourcesNeverLockTheOwnerOut) {
    StartWith([](AccountLimits& l) {
        l.FailedSignInsPerAddressAndClient = {3, 900};
        l.FailedSignInsPerAddress = {3, 900};
    });
    Register("ann@example.org", "good password", "Ann");
    auto signIn = [&](const std::string& client, const std::string& password) {
        return Service().HandleRequest("LoginWithEmailAddress", client, std::nullopt,
                                       SignInBody("ann@example.org", password).dump());
    };
    // Two attackers use up their own windows on Ann's address, and then some.
    for (const std::string attacker : {"203.0.113.7", "203.0.113.8"}) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(signIn(attacker, "guess " + std::to_string(i)).Status, 401);
        EXPECT_EQ(signIn(attacker, "good password").Status, 429) << "the attacker's source is locked out";
    }
    // Six failures are now recorded on the address, twice the per-address limit of 3, and a source
    // without failures must still get in.
    AccountAnswer owner = signIn("198.51.100.2", "good password");
    EXPECT_EQ(owner.Status, 200) << owner.Body;
    EXPECT_EQ(signIn("198.51.100.3", "bad password").Status, 401) << "a new source may still fail, and is told so";
}

// The service has to check and count as one step. If it counted a failure only after checking the
// password, more than three requests could find the window still open and be answered 401.
TEST_F(AccountThrottlingTest, ParallelGuessesCannotSlipPastTheLimitTogether) {
    StartWith([](AccountLimits& l) { l.FailedSignInsPerAddressAndClient = {3, 60}; });
    Register("ann@example.org", "good password", "Ann");
    constexpr int Guesses = 8;
    // Holds every thread until all eight have arrived, so that the requests really overlap.
    std::latch start(Guesses);
    // Sized up front, so each thread writes only its own element and no lock is needed; the values
    // are read after the joins.
    std::vector<int> statuses(Guesses);
    std::vector<std::thread> threads;
    for (int i = 0; i < Guesses; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            statuses[i] = Post("LoginWithEmailAddress", SignInBody("ann@example.org", "guess " + std::to_string(i))).Status;
        });
    }
    for (auto& t : threads) t.join();
    // Which guesses get through depends on scheduling, so only the totals are checked: 3 answered
    // 401 and 8 - 3 = 5 answered 429.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 3);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), Guesses - 3);
}

// Nobody is registered here, yet the answers are the same 401 and then 429 that a known address
// gets, so they do not reveal whether an account exists.
TEST_F(AccountThrottlingTest, UnknownAddressesCountLikeKnownOnes) {
    StartWith([](AccountLimits& l) { l.FailedSignInsPerAddressAndClient = {2, 60}; });
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ghost@example.org", "whatever1")).Status, 401);
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ghost@example.org", "whatever1")).Status, 429);
}

TEST_F(AccountThrottlingTest, ARefusedRequestDoesNotCount) {
    // This window counts successful sign-ins too. The registration does not use it up, as the
    // first sign-in below still passes with a limit of 1.
    StartWith([](AccountLimits& l) { l.SignInsPerClient = {1, 60}; });
    Register("ann@example.org", "good password", "Ann");
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "good password")).Status, 200);
    clock.Advance(TimeSpan::FromSeconds(59));
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "good password")).Status, 429);
    EXPECT_EQ(Post("LoginWithCustomID", {{"CustomId", "0123456789abcdef"}, {"CreateAccount", true}}).Status, 429)
        << "device sign-ins share the client's window";
    // Second 60: the sign-in from second 0 has left the window. Had the refusals at second 59
    // counted, this request would be refused as well.
    clock.Advance(TimeSpan::FromSeconds(1));
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody("ann@example.org", "good password")).Status, 200);
}

TEST_F(AccountThrottlingTest, FailedDeviceSignInsPerClient) {
    StartWith([](AccountLimits& l) { l.FailedSignInsPerClient = {2, 300}; });
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Post("LoginWithCustomID", {{"CustomId", "guessed-id-000000" + std::to_string(i)}}).Status, 400);
    // CreateAccount would make a new account if the request were carried out, so the empty table
    // below shows that the refusal came first.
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
    // The clock has not moved since the two counted attempts, so the whole window is still to
    // wait.
    EXPECT_EQ(blocked.RetryAfter, "3600");
    EXPECT_EQ(Rows("accounts"), 1);
    clock.Advance(TimeSpan::FromSeconds(3600));
    Register("a2@example.org", "good password", "Second");
}

TEST_F(AccountThrottlingTest, DeviceAccountsCountAmongTheSourcesRegistrations) {
    StartWith([](AccountLimits& l) { l.RegistrationsPerClient = {2, 3600}; });
    Register("a1@example.org", "good password", "First");
    auto device = [&](const std::string& id) {
        return Post("LoginWithCustomID", {{"CustomId", id}, {"CreateAccount", true}});
    };
    // Takes the second and last slot, after the registration by address.
    EXPECT_EQ(device("device-0000000000000001").Status, 200);
    Reply blocked = device("device-0000000000000002");
    EXPECT_EQ(blocked.Status, 429);
    EXPECT_EQ(blocked.RetryAfter, "3600");
    EXPECT_EQ(Rows("accounts"), 2);
    // The window is full, yet a known device still signs in: the limit applies only where an
    // account would be created, so the id has to be looked up before the request is refused.
    EXPECT_EQ(device("device-0000000000000001").Body["NewlyCreated"], false)
        << "signing in an existing device is no registration";
    EXPECT_EQ(Post("RegisterPlayFabUser", {{"Email", "a2@example.org"}, {"Password", "good password"}}).Status, 429);
    clock.Advance(TimeSpan::FromSeconds(3600));
    // NewlyCreated also proves that the refused attempt with this id left no account behind.
    EXPECT_EQ(device("device-0000000000000002").Body["NewlyCreated"], true);
}

TEST_F(AccountThrottlingTest, DisplayNameChangesPerAccountAndPerClient) {
    StartWith([](AccountLimits& l) {
        // The limits differ so that each can be seen alone: Ann runs into the account limit of 2
        // first, and Bob later into the client limit of 3.
        l.DisplayNameChangesPerAccount = {2, 3600};
        l.DisplayNameChangesPerClient = {3, 3600};
    });
    std::string ann = Register("ann@example.org", "good password", "Ann");
    std::string bob = Register("bob@example.org", "good password", "Bob");
    auto rename = [&](const std::string& ticket, const std::string& name) {
        return Post("UpdateUserTitleDisplayName", {{"DisplayName", name}}, ticket);
    };
    EXPECT_EQ(rename(ann, "Ann One").Status, 200);
    EXPECT_EQ(rename(ann, "Bob").Error(), "NameNotAvailable") << "a refused name counts: names are not to be probed";
    Reply blocked = rename(ann, "Ann Two");
    EXPECT_EQ(blocked.Status, 429);
    EXPECT_EQ(blocked.RetryAfter, "3600");
    // Passes as the client's third change, after Ann's two. Ann's refused third attempt must not
    // have counted, or the client window would already be full.
    EXPECT_EQ(rename(bob, "Bob One").Status, 200);
    // Bob's account has used one of its two changes, so this refusal can only come from the client
    // window.
    EXPECT_EQ(rename(bob, "Bob Two").Status, 429) << "three changes from this source in the hour";
    clock.Advance(TimeSpan::FromSeconds(3600));
    EXPECT_EQ(rename(ann, "Ann Two").Status, 200);
    EXPECT_EQ(Post("GetAccountInfo", json::object(), ann).Body["AccountInfo"]["TitleInfo"]["DisplayName"], "Ann Two");
}

TEST_F(AccountThrottlingTest, MailsPerAddressOneAMinuteAndAFewADayForKnownAndUnknownAddresses) {
    StartWith([](AccountLimits& l) {
        l.MailsPerAddress = {1, 60};
        l.MailsPerAddressDaily = {3, 86400};
    });
    Register("ann@example.org", "good password", "Ann");
    for (const std::string email : {"ann@example.org", "ghost@example.org"}) {
        SCOPED_TRACE(email);
        // The outbox keeps the mails of the earlier pass, so the check at the end compares against
        // this starting count.
        const size_t mails = Mails().size();
        EXPECT_EQ(Recovery(email).Status, 200);
        Reply blocked = Recovery(email);
        EXPECT_EQ(blocked.Status, 429);
        EXPECT_EQ(blocked.RetryAfter, "60");
        clock.Advance(TimeSpan::FromSeconds(60));
        // Passes as the second of the day. The refused request before it must not use up a daily
        // slot, or the third mail below would be refused.
        EXPECT_EQ(Recovery(email).Status, 200);
        clock.Advance(TimeSpan::FromSeconds(60));
        EXPECT_EQ(Recovery(email).Status, 200);
        // Lets the minute window run out once more, so that the next refusal comes from the daily
        // one.
        clock.Advance(TimeSpan::FromSeconds(60));
        EXPECT_EQ(Recovery(email).Status, 429) << "three a day";
        // The unknown address gets the same statuses but no mail; the first letter tells the two
        // addresses apart.
        EXPECT_EQ(Mails().size(), mails + (email[0] == 'a' ? 3u : 0u));
    }
}

// Recovery mails and contact confirmations draw on one window, so once two requests are counted
// both kinds are refused, whichever address they name.
TEST_F(AccountThrottlingTest, MailsPerClient) {
    StartWith([](AccountLimits& l) { l.MailsPerClient = {2, 600}; });
    std::string ticket = Register("ann@example.org", "good password", "Ann");
    // The address is unknown, so no mail is written, but the request still takes a slot.
    EXPECT_EQ(Recovery("x1@example.org").Status, 200);
    EXPECT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "ann@example.org"}}, ticket).Status, 200);
    EXPECT_EQ(Recovery("ann@example.org").Status, 429);
    EXPECT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "ann@example.org"}}, ticket).Status, 429);
    // The one mail is the confirmation for the contact address; the refused requests added none.
    EXPECT_EQ(Mails().size(), 1u);
}

}  // namespace
}  // namespace kelvo::server::accounts::testing
