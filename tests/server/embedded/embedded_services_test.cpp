// The services as the app starts them in-process: on 127.0.0.1 and a free port, data in the user's
// kelvo/local-server/ (kept across restarts), contact addresses confirmed at once, stopped at quit.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "platform/core/time.h"
#include "server/embedded/embedded_services.h"
#include "support/temp_folder.h"

namespace kelvo::server::embedded {
namespace {

using nlohmann::json;

// Runs the services twice over one data folder: the first start registers an account, the second
// only signs in, so an equal id there shows that the account outlived the stop.
TEST(EmbeddedServicesTest, LocalServicesKeepTheirAccountsAcrossRestarts) {
    testing_support::TempFolder folder;
    // Must come before LocalOptions(), which derives the data folder from this variable, as the
    // first check below shows.
    testing_support::ScopedEnv data("XDG_DATA_HOME", folder.Path().c_str());
    platform::VirtualClock clock;
    EmbeddedServicesOptions options = EmbeddedServices::LocalOptions();
    EXPECT_EQ(options.DataFolder, folder.Path() / "kelvo" / "local-server");
    EXPECT_EQ(options.Address, "127.0.0.1");
    EXPECT_EQ(options.Port, 0);
    EXPECT_TRUE(options.Accounts.ConfirmAtOnce);
    options.Accounts.HashCost = accounts::PasswordCost::Minimum();
    options.Clock = &clock;

    std::string accountId;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        auto services = EmbeddedServices::Start(options);
        // Port 0 in the options asks for a free port; the real one is known only after the start,
        // so each round builds its own client.
        ASSERT_GT(services->Port(), 0);
        EXPECT_EQ(services->BaseAddress(), "http://127.0.0.1:" + std::to_string(services->Port()));
        EXPECT_EQ(services->AccountsAddress(), services->BaseAddress() + "/account/");
        httplib::Client client("127.0.0.1", services->Port());
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        if (start == 0) {
            auto reg = client.Post("/account/v1/RegisterPlayFabUser",
                                   json{{"Email", "me@example.org"}, {"Password", "local pass"}}.dump(), "application/json");
            ASSERT_TRUE(reg);
            ASSERT_EQ(reg->status, 200);
            accountId = json::parse(reg->body)["PlayFabId"];
        }
        // Works straight after registering, with no confirmation step between, as ConfirmAtOnce is
        // set.
        auto signIn = client.Post("/account/v1/LoginWithEmailAddress",
                                  json{{"Email", "me@example.org"}, {"Password", "local pass"}}.dump(), "application/json");
        ASSERT_TRUE(signIn);
        ASSERT_EQ(signIn->status, 200);
        EXPECT_EQ(json::parse(signIn->body)["PlayFabId"], accountId);
        services->Stop();
        // The result is false only when no HTTP answer came; even an error status would make it
        // true and fail this check.
        EXPECT_FALSE(client.Post("/account/v1/GetTitleData", "{}", "application/json")) << "stopped";
    }
    // An exact match with 0700: one group or other bit, as in 0750, fails it.
    EXPECT_EQ(std::filesystem::status(options.DataFolder).permissions(), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace kelvo::server::embedded
