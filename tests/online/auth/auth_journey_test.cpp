// The account front end to end, as the screens call it, against our account service in-process on
// 127.0.0.1: register, confirm by the mail's link, sign in by e-mail, start again over the same preference
// file and sign in silently, the version gate, the failures a user meets, and the log-off; and afterwards
// no log line with a whole address, a password, a ticket, a token or the device id.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "online/auth/play_fab_auth_service.h"
#include "presentation/settings/preference_keys.h"
#include "platform/accounts/account_service_client.h"
#include "platform/accounts/account_service_defaults.h"
#include "platform/core/log.h"
#include "platform/prefs/file_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/services/build_info.h"
#include "server/accounts/rooms_token_verifier.h"
#include "server/embedded/embedded_services.h"
#include "support/main_thread_pump.h"
#include "support/temp_folder.h"

namespace kelvo_ui::Auth {
namespace {

namespace accounts = kelvo::platform::accounts;
using kelvo::platform::TimeSpan;
using kelvo::server::embedded::EmbeddedServices;
using kelvo::server::embedded::EmbeddedServicesOptions;

// Runs the real front, client and HTTP service together. The services and the pump share one
// virtual clock, and everything stored lies in one temporary folder, so a test can restart the
// service or the app and still find the accounts, mails and preferences of the run before.
// StartServices has to come before StartApp, which asks the running services for their address.
class AuthJourneyTest : public ::testing::Test {
protected:
    void SetUp() override { StartServices(); }

    // The old services are ended before new ones open the same data folder, so two instances never
    // hold it at once. Accounts made earlier are still there after a second call. A client made
    // before that call keeps the address it was given, so StartApp must follow.
    void StartServices(std::optional<std::string> minimumBuild = std::nullopt) {
        services.reset();
        EmbeddedServicesOptions options;
        options.DataFolder = folder.Path() / "data";
        options.Clock = &clock;
        // The lowest hashing cost keeps the many password checks of the journey short in real
        // time.
        options.Accounts.HashCost = kelvo::server::accounts::PasswordCost::Minimum();
        // Without a minimum the entry is left out of the title data altogether, rather than set to
        // an empty text.
        if (minimumBuild) options.Accounts.TitleData["MinimumBuildNumber"] = *minimumBuild;
        services = EmbeddedServices::Start(std::move(options));
    }

    // A start of the app: the preference file read anew, a new client and a new front.
    void StartApp() {
        // The store is built anew from the file, so only values that were really saved survive a
        // start. It becomes the current one before the front is made, so that the front never
        // meets the store of the previous start.
        store = std::make_shared<kelvo::platform::FilePreferenceStore>(PreferencesFile());
        kelvo::platform::Preferences::SetCurrent(store);
        client = std::make_shared<accounts::AccountServiceClient>(
            accounts::AccountServiceClientSettings{services->AccountsAddress(), accounts::DefaultTitleId}, http);
        front = std::make_shared<PlayFabAuthService>(std::string(accounts::DefaultRoomsApplicationId), client);
    }

    std::filesystem::path PreferencesFile() const { return folder.Path() / "config" / "kelvo" / "preferences.json"; }

    // Pumps the main thread until the task ends, then hands on whatever Result() gives, including
    // an exception. Where that is a reference it points into the task, so with a temporary task
    // the caller must copy it in the same statement, as the tests do by assigning to a value. A
    // timeout is recorded, but Result() is still called.
    template <class TaskT>
    decltype(auto) Await(const TaskT& task) {
        EXPECT_TRUE(pump.RunUntil(task)) << "no answer in time";
        return task.Result();
    }

    // The counterpart of Await for calls that must fail: it returns the service exception so that
    // the caller can compare its fields. Another exception type or a success is recorded as a test
    // failure.
    template <class TaskT>
    PlayFabAuthException AwaitFailure(const TaskT& task) {
        EXPECT_TRUE(pump.RunUntil(task));
        try {
            task.Result();
        } catch (const PlayFabAuthException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a service failure: " << e.what();
        }
        ADD_FAILURE() << "no failure";
        return PlayFabAuthException(0, std::nullopt, "", std::nullopt);
    }

    // Lists the outbox from oldest to newest, so back() is the latest mail. The sort is needed
    // because a directory iterator promises no order. Before the folder exists the list is empty.
    std::vector<std::filesystem::path> Mails() const {
        std::vector<std::filesystem::path> files;
        auto outbox = folder.Path() / "data" / "outbox";
        if (std::filesystem::exists(outbox)) {
            for (const auto& entry : std::filesystem::directory_iterator(outbox)) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
        });
        return files;
    }

    // The path and query of the mail's link to /account/<page>.
    static std::string LinkPath(const std::string& mail, const std::string& page) {
        // The result starts at "/account/", without scheme and host, so it can be passed directly
        // to a client already bound to the host. A mail line ending in "/account/verify?token=ab"
        // gives just that text. If nothing follows the link, end is npos and substr takes the rest
        // of the mail. A missing link gives an empty string, which callers must check.
        std::string marker = "/account/" + page + "?token=";
        auto at = mail.find(marker);
        if (at == std::string::npos) return {};
        auto end = mail.find_first_of("\r\n ", at);
        return mail.substr(at, end - at);
    }

    // Members are destroyed from the last to the first: the front and client go before the
    // services, and the services before the clock they point to and the folder they write in. Keep
    // this order when adding a member.
    kelvo::testing_support::TempFolder folder;
    kelvo::platform::VirtualClock clock;
    kelvo::platform::LogCapture log;
    kelvo::testing_support::MainThreadPump pump{clock};
    std::unique_ptr<EmbeddedServices> services;
    std::shared_ptr<kelvo::platform::HttpClient> http = std::make_shared<kelvo::platform::HttpClient>();
    std::shared_ptr<kelvo::platform::FilePreferenceStore> store;
    std::shared_ptr<accounts::AccountServiceClient> client;
    std::shared_ptr<PlayFabAuthService> front;
};

TEST_F(AuthJourneyTest, RegisterConfirmSignInRestartSilentlyCheckTheVersionFailAndLogOff) {
    const std::string email = "ann.lee@example.org";
    const std::string password = "correct horse 1";
    // Every confidential value met on the way is added here and searched for in the log at the
    // end. A new step that yields a ticket or token should add it too.
    std::vector<std::string> secrets = {password};
    StartApp();

    // Register: the contact address makes the service write the verification mail.
    AuthState registered = Await(front->RegisterWithEmailAsync(email, password, "Ann"));
    EXPECT_FALSE(registered.EmailVerified);
    EXPECT_FALSE(registered.PhotonToken);
    EXPECT_EQ(registered.Email, email);
    // The ticket can be read here because registration also signs the client in.
    secrets.push_back(*client->SessionTicket());
    // This must stop the test on failure, since back() on an empty list is undefined.
    ASSERT_EQ(Mails().size(), 1u);
    std::string link = LinkPath(kelvo::testing_support::TempFolder::Read(Mails().back()), "verify");
    ASSERT_FALSE(link.empty());
    EXPECT_FALSE(store->FindString(PreferenceKeys::DeviceCustomId)) << "registration writes nothing on the device";

    // Open the link: the GET shows a button, the POST confirms.
    httplib::Client browser("127.0.0.1", services->Port());
    browser.set_read_timeout(10, 0);
    auto page = browser.Get(link.c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The 6 is the length of "token=", so "/account/verify?token=ab" leaves "ab".
    auto token = link.substr(link.find("token=") + 6);
    secrets.push_back(token);
    // The token goes as a form field in the body this time, not in the query.
    auto confirmed = browser.Post("/account/verify", httplib::Params{{"token", token}});
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->status, 200);

    // Sign in by e-mail with a differing preferred name.
    AuthState signedIn = Await(front->LoginWithEmailAsync(email, password, std::string(" Annie ")));
    EXPECT_TRUE(signedIn.EmailVerified);
    EXPECT_EQ(signedIn.PlayFabId, registered.PlayFabId);
    EXPECT_EQ(signedIn.DisplayName, "Annie");
    EXPECT_EQ(signedIn.Email, email);
    ASSERT_TRUE(signedIn.PhotonToken);
    secrets.push_back(*signedIn.PhotonToken);
    // Copied, because the client's ticket changes with later sign-ins and this one must still be
    // searched for at the end.
    const std::string oldTicket = *client->SessionTicket();
    secrets.push_back(oldTicket);
    // Reads the running service's own directory, so acceptance shows that the token and the player
    // id belong together there.
    kelvo::server::accounts::RoomsTokenVerifier verifier(services->Directory());
    EXPECT_EQ(verifier.Verify(kelvo::platform::RoomsAuthValues::Custom(signedIn.PlayFabId, *signedIn.PhotonToken)).Outcome,
              kelvo::platform::RoomsAuthOutcome::Accepted);
    // The id is absent after registration and present only now, after a sign-in with a confirmed
    // address.
    auto deviceId = store->FindString(PreferenceKeys::DeviceCustomId);
    ASSERT_TRUE(deviceId);
    secrets.push_back(*deviceId);
    auto perms = std::filesystem::status(PreferencesFile()).permissions();
    // The mask keeps the group and others bits alone: mode 0600 gives none, while 0640 would leave
    // the group's read bit and fail.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);

    // As after a restart: the stored device id signs in silently, linked to the verified account.
    StartApp();
    std::optional<AuthState> silent = Await(front->SilentLoginWithDeviceAsync());
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->PlayFabId, signedIn.PlayFabId);
    EXPECT_EQ(silent->DisplayName, "Annie");
    EXPECT_TRUE(silent->EmailVerified);
    EXPECT_TRUE(silent->PhotonToken);
    secrets.push_back(*client->SessionTicket());
    // A missing token becomes an empty string, which the check for empty secrets at the end then
    // reports.
    secrets.push_back(silent->PhotonToken.value_or(""));
    EXPECT_TRUE(Await(front->CheckVersionAsync()).IsCompatible);

    // Failures a user meets.
    EXPECT_EQ(AwaitFailure(front->LoginWithEmailAsync(email, "wrong password", std::nullopt)).Error, "InvalidEmailOrPassword");
    EXPECT_EQ(AwaitFailure(front->LoginWithEmailAsync("nobody@example.org", password, std::nullopt)).Error,
              "InvalidEmailOrPassword");
    // The address is new, but the name has belonged to the first account since the sign-in renamed
    // it.
    EXPECT_EQ(AwaitFailure(front->RegisterWithEmailAsync("bob@example.org", "other password", "Annie")).Error,
              "NameNotAvailable");
    int status = 0;
    // The loop ends at the first 429 and allows ten tries, so the test does not depend on the
    // exact limit or on how many failures above already counted.
    for (int i = 0; i < 10 && status != 429; ++i) {
        status = AwaitFailure(front->LoginWithEmailAsync(email, "wrong password", std::nullopt)).HttpCode;
    }
    EXPECT_EQ(status, 429);
    // The service runs on this clock, so the minute passes for its limits without any real
    // waiting.
    clock.Advance(TimeSpan::FromSeconds(60));
    // Compared as a difference, so mails written by earlier steps do not matter.
    size_t mails = Mails().size();
    EXPECT_TRUE(Await(front->SendPasswordResetEmailAsync(email)));
    EXPECT_EQ(Mails().size(), mails + 1);
    secrets.push_back(LinkPath(kelvo::testing_support::TempFolder::Read(Mails().back()), "reset"));

    // A build below the service's minimum must update.
    const int32_t code = kelvo::platform::BuildInfo::VersionCode();
    // With build 7, for example, the minimum becomes 8, just one above, which tests the edge of
    // the comparison.
    StartServices(std::to_string(code + 1));
    StartApp();
    ASSERT_TRUE(Await(front->SilentLoginWithDeviceAsync()));
    // Copied before the log-off, after which the client no longer has it; it is needed to ask the
    // service about it below.
    const std::string lastTicket = *client->SessionTicket();
    secrets.push_back(lastTicket);
    VersionCheckResult update = Await(front->CheckVersionAsync());
    EXPECT_FALSE(update.IsCompatible);
    EXPECT_EQ(update.MinimumBuildNumber, code + 1);

    // Log-off: credentials forgotten, the device id deleted; the next silent sign-in asks nothing.
    client->ForgetAllCredentials();
    store->DeleteKey(PreferenceKeys::DeviceCustomId);
    // Deleting the key changes the store, and Save writes the change out to the file.
    store->Save();
    // The sign-out request must have been answered before the ticket is looked up below, otherwise
    // the service might still know it.
    ASSERT_TRUE(pump.WaitAndDrain()) << "the sign-out's answer";
    auto none = front->SilentLoginWithDeviceAsync();
    // Nothing is pumped between the call and this check, so the task can be complete only if it
    // was answered within the call itself.
    ASSERT_TRUE(none.IsCompleted()) << "answered without a request";
    EXPECT_FALSE(none.Result());
    EXPECT_FALSE(services->Accounts().AccountForTicket(lastTicket)) << "the old ticket is refused";

    std::string lines;
    for (const auto& line : log.Messages()) lines += line + "\n";
    for (const auto& secret : secrets) {
        // An empty string is found at position 0 of any text, so the search below would fail with
        // a misleading message; this names the real cause.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(lines.find(secret), std::string::npos) << "logged: " << secret;
    }
    // The part before the @ is enough: the masked form "a***@example.org" does not contain
    // "ann.lee@".
    for (const char* address : {"ann.lee@", "nobody@", "bob@"}) EXPECT_EQ(lines.find(address), std::string::npos) << address;
    // Also shows that the capture was working, since an empty log would pass all the searches
    // above.
    EXPECT_NE(lines.find("Email verification status: a***@example.org=Confirmed"), std::string::npos) << lines;
}

TEST_F(AuthJourneyTest, AHungServiceEndsTheSilentSignInAndTheEmailSignInWithTheTransportFailure) {
    // A service that takes connections (the kernel completes them on the listening socket) and never answers.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the kernel picks a free one at bind; getsockname then reads back which
    // it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);

    kelvo::platform::HttpClientOptions limits;
    // This limit runs in real time, unlike the retry waits, which run on the virtual clock. The
    // loop below therefore has to serve both.
    limits.ReadTimeout = TimeSpan::FromMilliseconds(150);
    limits.Threads = 1;
    auto shortHttp = std::make_shared<kelvo::platform::HttpClient>(limits);
    kelvo::platform::Preferences::SetCurrent(std::make_shared<kelvo::platform::FilePreferenceStore>(PreferencesFile()));
    // Without a stored id the silent sign-in would answer at once without a request, and the time
    // limit would not be tried.
    kelvo::platform::Preferences::Current().SetString(PreferenceKeys::DeviceCustomId, "0123456789abcdef0123456789abcdef");
    auto hungClient = std::make_shared<accounts::AccountServiceClient>(
        accounts::AccountServiceClientSettings{"http://127.0.0.1:" + std::to_string(port) + "/account/", accounts::DefaultTitleId},
        shortHttp);
    PlayFabAuthService hungFront(std::string(accounts::DefaultRoomsApplicationId), hungClient);

    auto silent = hungFront.SilentLoginWithDeviceAsync();
    // The silent sign-in turns the failure into an empty result instead of an exception, unlike
    // the e-mail sign-in below.
    EXPECT_FALSE(Await(silent)) << "ends on the sign-in screen";

    auto signIn = hungFront.LoginWithEmailAsync("ann@example.org", "password1", std::nullopt);
    // Three attempts, each a time limit and then the waits on the virtual clock.
    for (int i = 0; i < 200 && !signIn.IsCompleted(); ++i) {
        pump.WaitAndDrain(std::chrono::milliseconds(50));
        pump.Advance(TimeSpan::FromMilliseconds(500));
    }
    ASSERT_TRUE(signIn.IsCompleted());
    PlayFabAuthException failure = AwaitFailure(signIn);
    EXPECT_EQ(failure.HttpCode, 400);
    EXPECT_EQ(failure.Error, "ServiceUnavailable");
    EXPECT_TRUE(log.Contains("[Auth] Transport error during login attempt 3/3: The account service did not answer in time"));

    ::close(listener);
}

}  // namespace
}  // namespace kelvo_ui::Auth
