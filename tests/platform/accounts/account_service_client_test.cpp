// The account service client against our service in-process on 127.0.0.1: answers decoded, the signed-in
// state, error answers as failure records, and the requests that never reach the service.
#include <gtest/gtest.h>

#include <optional>

#include "platform/accounts/account_service_client.h"
#include "platform/accounts/account_service_defaults.h"
#include "platform/core/log.h"
#include "server/embedded/embedded_services.h"
#include "support/main_thread_pump.h"
#include "support/temp_folder.h"

namespace kelvo::platform::accounts {
namespace {

using testing_support::MainThreadPump;

// Each test gets its own service, started over a temporary folder, and a client pointed at that
// service. Nothing carries over between tests, so a test may count on no account existing until it
// registers one.
class AccountServiceClientTest : public ::testing::Test {
protected:
    // The service starts first because the client's base address is only known once it runs.
    void SetUp() override {
        services = server::embedded::EmbeddedServices::StartForTests(folder.Path() / "data", clock);
        client = MakeClient(services->AccountsAddress());
    }

    // All clients share one HttpClient and the same title id, so they differ only in base address.
    // The last test uses this to try several addresses.
    std::shared_ptr<AccountServiceClient> MakeClient(const std::string& base) {
        return std::make_shared<AccountServiceClient>(AccountServiceClientSettings{base, DefaultTitleId}, http);
    }

    // Sends through call and pumps until its one answer.
    template <class R, class Call>
    std::pair<std::optional<R>, std::optional<AccountServiceError>> Run(Call call) {
        // R appears only in the result, so callers name it and Call is deduced. A success fills
        // the first half of the pair, a failure the second, and the other half stays empty.
        std::optional<R> result;
        std::optional<AccountServiceError> error;
        bool done = false;
        // Both callbacks raise done, so the loop below ends on a failure just as it does on a
        // success.
        call([&](const R& r) { result = r, done = true; }, [&](const AccountServiceError& e) { error = e, done = true; });
        // The limit of 20 waits turns a request that is never answered into a test failure instead
        // of a hang.
        for (int i = 0; i < 20 && !done; ++i) pump.WaitAndDrain();
        EXPECT_TRUE(done) << "no answer";
        return {result, error};
    }

    testing_support::TempFolder folder;
    VirtualClock clock;
    // Captures from before SetUp runs, so the last test can search what was logged during start-up
    // and every request.
    LogCapture log;
    MainThreadPump pump;
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    // Declared after folder and clock, so it is destroyed before them; the service is built on
    // both.
    std::unique_ptr<server::embedded::EmbeddedServices> services;
    std::shared_ptr<AccountServiceClient> client;
};

// Follows one account through its life, and each step needs the ones before it. Registering
// already signs the client in, so the contact address can be added before any login.
TEST_F(AccountServiceClientTest, RegistersSignsInReadsTheProfileAndForgetsItsTicket) {
    EXPECT_FALSE(client->IsClientLoggedIn());
    auto [registered, regError] = Run<RegisterPlayFabUserResult>([&](auto ok, auto fail) {
        client->RegisterPlayFabUser({"ann@example.org", "good password", std::string("Ann"), false}, ok, fail);
    });
    // Stops here on failure, because the next lines dereference registered. The streamed report is
    // only built when the assertion fails.
    ASSERT_TRUE(registered) << regError->GenerateErrorReport();
    EXPECT_EQ(registered->Username, "Ann");
    EXPECT_TRUE(client->IsClientLoggedIn());

    auto [added, addError] = Run<EmptyResult>([&](auto ok, auto fail) {
        client->AddOrUpdateContactEmail({"ann@example.org"}, ok, fail);
    });
    EXPECT_TRUE(added);

    // These parameters make the login answer carry the account and the profile, so the checks
    // below need no further request.
    GetPlayerCombinedInfoRequestParams params{true, true, PlayerProfileViewConstraints{true, true}};
    auto [login, loginError] = Run<LoginResult>([&](auto ok, auto fail) {
        client->LoginWithEmailAddress({"ann@example.org", "good password", params}, ok, fail);
    });
    ASSERT_TRUE(login);
    EXPECT_EQ(login->PlayFabId, registered->PlayFabId);
    ASSERT_TRUE(login->InfoResultPayload && login->InfoResultPayload->PlayerProfile);
    const auto& profile = *login->InfoResultPayload->PlayerProfile;
    EXPECT_EQ(profile.DisplayName, "Ann");
    ASSERT_TRUE(profile.ContactEmailAddresses);
    ASSERT_EQ(profile.ContactEmailAddresses->size(), 1u);
    // Nothing in this test confirms the address, so it is still pending.
    EXPECT_EQ((*profile.ContactEmailAddresses)[0].VerificationStatus, EmailVerificationStatus::Pending);
    EXPECT_EQ(login->InfoResultPayload->AccountInfo->PrivateInfo->Email, "ann@example.org");
    // Copied now because the client gives no ticket after the sign-out, and the service is asked
    // about this one later.
    const std::string ticket = *client->SessionTicket();
    EXPECT_EQ(ticket, login->SessionTicket);

    auto [linked, linkError] = Run<EmptyResult>([&](auto ok, auto fail) { client->LinkCustomID({"0123456789abcdef0123456789abcdef", true}, ok, fail); });
    EXPECT_TRUE(linked);
    // The link answer is empty, so reading the account back is what shows that the id was stored.
    auto [info, infoError] = Run<GetAccountInfoResult>([&](auto ok, auto fail) { client->GetAccountInfo({}, ok, fail); });
    ASSERT_TRUE(info && info->AccountInfo && info->AccountInfo->CustomIdInfo);
    EXPECT_EQ(info->AccountInfo->CustomIdInfo->CustomId, "0123456789abcdef0123456789abcdef");
    auto [title, titleError] = Run<GetTitleDataResult>([&](auto ok, auto fail) {
        client->GetTitleData({std::vector<std::string>{"MinimumBuildNumber"}}, ok, fail);
    });
    ASSERT_TRUE(title && title->Data);
    EXPECT_EQ(title->Data->at("MinimumBuildNumber"), "1");

    // The sign-out goes without waiting; once the service has it, the ticket is dead there too.
    client->ForgetAllCredentials();
    EXPECT_FALSE(client->IsClientLoggedIn());
    EXPECT_FALSE(client->SessionTicket());
    // The two checks above must hold before this wait, since the client drops its ticket at once.
    // The service check below needs the wait, because the sign-out has to arrive first.
    ASSERT_TRUE(pump.WaitAndDrain());
    EXPECT_FALSE(services->Accounts().AccountForTicket(ticket));
    auto [after, afterError] = Run<GetTitleDataResult>([&](auto ok, auto fail) { client->GetTitleData({}, ok, fail); });
    ASSERT_TRUE(afterError);
    EXPECT_EQ(afterError->HttpCode, 401);
    EXPECT_EQ(afterError->ErrorName, "NotAuthenticated");
}

TEST_F(AccountServiceClientTest, ErrorAnswersBecomeFailureRecordsWithTheirDetails) {
    auto [none, error] = Run<RegisterPlayFabUserResult>([&](auto ok, auto fail) {
        client->RegisterPlayFabUser({"not an address", "x", std::nullopt, false}, ok, fail);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->HttpCode, 400);
    // Name and details are optional and are dereferenced below, so their absence has to stop the
    // test here.
    ASSERT_TRUE(error->ErrorName);
    ASSERT_TRUE(error->ErrorDetails);
    EXPECT_FALSE(error->ErrorDetails->empty());
    std::string report = error->GenerateErrorReport();
    // Searches for a piece instead of comparing the whole report, so the text around it may
    // change. Status, name and message must stay together in this order, starting with "HTTP 400
    // ".
    EXPECT_NE(report.find("HTTP 400 " + *error->ErrorName + ": " + error->ErrorMessage), std::string::npos) << report;
    EXPECT_NE(report.find(error->FlattenedDetails()), std::string::npos);
    EXPECT_EQ(report.find("not an address"), std::string::npos) << "the request is not quoted";

    // No account exists in this test, so the address is unknown. The error name leaves open
    // whether the address or the password was wrong.
    auto [noLogin, wrong] = Run<LoginResult>([&](auto ok, auto fail) {
        client->LoginWithEmailAddress({"nobody@example.org", "whatever1", std::nullopt}, ok, fail);
    });
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->ErrorName, "InvalidEmailOrPassword");
    EXPECT_FALSE(client->IsClientLoggedIn());
}

// Separates two kinds of failure. An acceptable address where nobody answers reads as 400
// ServiceUnavailable, while an address the client refuses has status 0 and a name for the reason.
TEST_F(AccountServiceClientTest, UnreachableServicesAndRefusedAddressesReadAsTheirFailures) {
    struct Case {
        std::string base;
        int httpCode;
        std::string name;
    };
    // Read before Stop, so the first case aims at the address where the service was listening
    // until a moment ago.
    std::string stopped = services->AccountsAddress();
    services->Stop();
    const Case cases[] = {
        {stopped, 400, "ServiceUnavailable"},
        {"http://accounts.example/account/", 0, AccountServiceClient::InsecureAddressErrorName},
        {"gopher://127.0.0.1/account/", 0, AccountServiceClient::InvalidAddressErrorName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        auto other = MakeClient(c.base);
        auto [none, error] = Run<LoginResult>([&](auto ok, auto fail) {
            other->LoginWithEmailAddress({"ann@example.org", "secret pass", std::nullopt}, ok, fail);
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->HttpCode, c.httpCode);
        EXPECT_EQ(error->ErrorName, c.name);
        if (c.httpCode == 400) {
            EXPECT_EQ(error->ErrorCode, 1123);
        }
        // Says what happened, names no address and holds no number a retry rule could misread.
        EXPECT_EQ(error->ErrorMessage.find_first_of("0123456789"), std::string::npos) << error->ErrorMessage;
        // "example" is part of the second case's host, so finding it would mean the message quotes
        // the address. The digit check above does the same for 127.0.0.1.
        EXPECT_EQ(error->ErrorMessage.find("example"), std::string::npos);
    }

    // Time limits and a gateway's own page read as the service being unreachable.
    HttpResponse timedOut;
    // TransportError is given hand-made responses, so no slow server or real gateway is needed.
    timedOut.Outcome = HttpOutcome::TimedOut;
    EXPECT_EQ(AccountServiceClient::TransportError(timedOut)->ErrorCode, 1123);
    HttpResponse gateway;
    gateway.Outcome = HttpOutcome::Answered;
    gateway.Status = 502;
    gateway.Body = "<html>Bad Gateway</html>";
    EXPECT_EQ(AccountServiceClient::TransportError(gateway)->HttpCode, 400);
    // Only the status changes and the body stays the same HTML. With 500 there is no transport
    // error, so it is the status that makes 502 count as unreachable.
    gateway.Status = 500;
    EXPECT_FALSE(AccountServiceClient::TransportError(gateway));
    // The logins above carried this password, and no captured line may contain it, whichever way
    // the request failed.
    for (const auto& line : log.Messages()) EXPECT_EQ(line.find("secret pass"), std::string::npos) << line;
}

}  // namespace
}  // namespace kelvo::platform::accounts
