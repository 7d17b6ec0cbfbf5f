// The app session's identity: the name sanitising by Unicode code point, and the rename rule (only a name
// replacing "unknown" after the manager is initialised starts it, and it reaches the backend only while
// app logs are on when it starts).
#include <gtest/gtest.h>

#include "platform/accounts/account_service_client_locator.h"
#include "platform/core/log.h"
#include "telemetry/app_session_manager.h"
#include "telemetry/azure_api_client.h"
#include "telemetry_test_support.h"

namespace kelvo_game_logic::Infrastructure::Logging {
namespace {

TEST(AppSessionManagerTest, SanitizingKeepsLettersAndDigitsOfAnyScript) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const auto& c : std::vector<Case>{{"", "unknown"},
                                           {"John Doe!", "John_Doe"},
                                           {"****", "unknown"},
                                           {"Zoë-ß_9 名前", "Zoë-ß_9_名前"},
                                           {"\xd9\xa3x\xf0\x9f\x98\x80", "\xd9\xa3x"},  // Arabic-Indic three, no emoji
                                           {"a\xff" "b", "ab"}}) {
        EXPECT_EQ(AppSessionManager::SanitizeUsername(c.in), c.out) << c.in;
    }
    const std::string id = AppSessionManager::CurrentSessionId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    AppSessionManager::InitializeAfterAuth();
    EXPECT_EQ(AppSessionManager::CurrentSessionId(), id);
}

TEST(AppSessionManagerTest, OnlyANameReplacingUnknownAfterInitialisingStartsTheRename) {
    testing::ScriptedBackend backend;
    testing::RoutineHost host;
    auto account = std::make_shared<testing::FakeAccountClient>();
    account->SignIn("t");
    kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(account);
    AzureApiClient::SetApiBaseUrl(backend.Base());
    // Enough frames for a routine to send; then a bounded wait for a request that should not come.
    auto frames = [&] {
        for (int i = 0; i < 20; ++i) host.Frame(0.05);
        kelvo_ai::MainThreadDispatcher::WaitForPending(std::chrono::milliseconds(100));
    };

    // The first sign-in of a process: the name is set before the capture starts, so nothing is sent.
    AppSessionManager::InitializeAfterAuth();
    AppSessionManager::SetUsername("Ana María");
    EXPECT_EQ(AppSessionManager::CurrentUsername(), "Ana_María");
    frames();
    EXPECT_TRUE(backend.Received().empty());

    // Same name, or one sanitising to it: nothing.
    AzureApiClient::SetAppLogsEnabled(true);
    AppSessionManager::SetUsername("Ana María!");
    AppSessionManager::SetUsername("   ");
    frames();
    EXPECT_TRUE(backend.Received().empty());

    // Not from "unknown": the name changes, no rename.
    AppSessionManager::SetUsername("Bea");
    frames();
    EXPECT_TRUE(backend.Received().empty());
    EXPECT_EQ(AppSessionManager::CurrentUsername(), "Bea");
    kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(nullptr);
}

TEST(AppSessionManagerTest, ALaterSignInReplacingUnknownSendsTheRename) {
    kelvo::platform::LogCapture log;
    testing::ScriptedBackend backend;
    testing::RoutineHost host;
    auto account = std::make_shared<testing::FakeAccountClient>();
    account->SignIn("t");
    kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(account);
    AzureApiClient::SetApiBaseUrl(backend.Base());
    AppSessionManager::InitializeAfterAuth();
    AzureApiClient::SetAppLogsEnabled(true);
    AppSessionManager::SetUsername("Cid");
    for (int i = 0; i < 50 && backend.Received().empty(); ++i) host.FrameAfterAnswer(0.05);
    ASSERT_EQ(backend.Received().size(), 1u);
    EXPECT_EQ(backend.Received()[0].Path, "/api/app-logs/rename");
    EXPECT_EQ(backend.Received()[0].Body, "{\"session_id\":\"" + AppSessionManager::CurrentSessionId() +
                                              "\",\"old_username\":\"unknown\",\"new_username\":\"Cid\"}");
    for (int i = 0; i < 50 && !log.Contains("UsernameUpdate posted"); ++i) host.FrameAfterAnswer(0.05);
    EXPECT_TRUE(log.Contains("[AzureApiClient] UsernameUpdate posted to cloud successfully"));
    kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(nullptr);
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Logging
