// The version gate over a scripted service: the title-data value read as the minimum build number and
// compared with the build's own version code.
#include "online/auth/app_version.h"
#include "platform/services/build_info.h"
#include "auth_front_fixture.h"

namespace kelvo_ui::Auth::testing {
namespace {

using TitleReply = Reply<accounts::GetTitleDataResult>;

class VersionCheckTest : public AuthFrontFixture {};

TEST_F(VersionCheckTest, TheMinimumIsParsedAndComparedWithTheBuildsCode) {
    // The expected texts are built from the build's own code, so the table needs no edit when that
    // code changes.
    const int32_t code = kelvo::platform::BuildInfo::VersionCode();
    const std::string same = std::to_string(code);
    const std::string above = std::to_string(code + 1);
    struct Case {
        std::string value;
        bool compatible;
        std::string failure;  // empty: no failure
    };
    // Blanks around the number and a leading plus are accepted, and a negative minimum is below
    // the build. A trailing letter, an inner blank, an empty text and 2147483648, one more than an
    // int32_t holds, are failures, not "incompatible".
    const Case cases[] = {
        {same, true, ""},
        {std::to_string(code - 1), true, ""},
        {above, false, ""},
        {"  " + same + " ", true, ""},
        {"+" + same, true, ""},
        {"-5", true, ""},
        {same + "a", false, "MinimumBuildNumber '" + same + "a' is not a valid integer"},
        {"", false, "MinimumBuildNumber '' is not a valid integer"},
        {"2147483648", false, "MinimumBuildNumber '2147483648' is not a valid integer"},
        {"4 2", false, "MinimumBuildNumber '4 2' is not a valid integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.value + "'");
        // Assigning the list, not appending to it, leaves one scripted reply for this round's
        // check.
        client->TitleData.Replies = {TitleReply::Ok({std::map<std::string, std::string>{{"MinimumBuildNumber", c.value}}})};
        auto task = front->CheckVersionAsync();
        Finish(task);
        // A failing value leaves no result to inspect, so the compatible column is not read for it
        // and the round ends here.
        if (!c.failure.empty()) {
            EXPECT_EQ(FailureMessage(task), c.failure);
            EXPECT_THROW(task.Result(), kelvo::platform::InvalidOperationException);
            continue;
        }
        const VersionCheckResult& result = task.Result();
        EXPECT_EQ(result.IsCompatible, c.compatible);
        if (c.compatible) {
            EXPECT_FALSE(result.MinimumBuildNumber);
        } else {
            // The value one above the build's code is the one case that gets here, hence the fixed
            // code + 1.
            EXPECT_EQ(result.MinimumBuildNumber, code + 1);
        }
        EXPECT_FALSE(result.CurrentVersion || result.UpdateUrl || result.UpdateMessage);
    }
    const auto& keys = *client->TitleData.Requests.at(0).Keys;
    EXPECT_EQ(keys, std::vector<std::string>{"MinimumBuildNumber"});
    // The log keeps its lines across the loop, so the outcomes of different rounds can be looked
    // up together after it.
    EXPECT_TRUE(log.Contains("[AppVersion] Android versionCode: " + same));
    EXPECT_TRUE(log.Contains("[Auth] Version check: local=" + same + ", minimum=" + above + ", compatible=False"));
    EXPECT_TRUE(log.Contains("[Auth] Version check: local=" + same + ", minimum=" + same + ", compatible=True"));
}

TEST_F(VersionCheckTest, AMissingEntryOrAFailedRequestFailsTheCheck) {
    // No map, an empty map and a map with only another key must end in the same message.
    const std::optional<std::map<std::string, std::string>> missing[] = {
        std::nullopt, std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"Other", "1"}}};
    for (const auto& data : missing) {
        client->TitleData.Replies = {TitleReply::Ok({data})};
        auto task = front->CheckVersionAsync();
        Finish(task);
        EXPECT_EQ(FailureMessage(task), "MinimumBuildNumber not found in PlayFab Title Data");
    }
    // Here the request itself fails, which gives another exception type than a bad value does, and
    // the service's message reaches the log.
    client->TitleData.Replies = {TitleReply::Fail(ServiceError(401, "NotAuthenticated", 1074, "Not signed in"))};
    auto failed = front->CheckVersionAsync();
    Finish(failed);
    EXPECT_THROW(failed.Result(), PlayFabAuthException);
    EXPECT_TRUE(log.Contains("[Auth] GetTitleData FAILED: Not signed in"));

    // The check leaves version, link and message unset, so the factory is called directly with
    // them.
    auto factories = VersionCheckResult::UpdateRequired(42, std::string("1.0"), std::string("u"), std::string("m"));
    EXPECT_FALSE(factories.IsCompatible);
    EXPECT_EQ(factories.MinimumBuildNumber, 42);
    EXPECT_EQ(factories.UpdateMessage, "m");
    EXPECT_EQ(AppVersion::DisplayVersion(), kelvo::platform::BuildInfo::Version());
}

}  // namespace
}  // namespace kelvo_ui::Auth::testing
