// The app's settings file: built-in defaults shared with the in-process service, values read from the
// file, and damaged files or values falling back to the defaults with a warning.
#include <gtest/gtest.h>

#include "presentation/settings/app_configuration.h"
#include "platform/accounts/account_service_defaults.h"
#include "platform/core/log.h"
#include "support/temp_folder.h"

namespace kelvo_ui {
namespace {

using kelvo::testing_support::TempFolder;

TEST(AppConfigurationTest, DefaultsFileValuesAndDamage) {
    TempFolder folder;
    kelvo::platform::LogCapture log;
    // No file exists at this path, so the load has nothing to read and each setting checked below
    // must come from the built-in defaults. The capture above is already running, so this load
    // also counts towards the warning total at the end of the test.
    AppConfiguration defaults = AppConfiguration::Load(folder.Path() / "missing.json");
    EXPECT_TRUE(defaults.UsesInProcessServices());
    EXPECT_EQ(defaults.RoomsApplicationId, kelvo::platform::accounts::DefaultRoomsApplicationId);
    EXPECT_EQ(defaults.TitleId, kelvo::platform::accounts::DefaultTitleId);
    EXPECT_EQ(defaults.RecoveryTemplateId, kelvo::platform::accounts::DefaultEmailTemplateId);
    EXPECT_FALSE(defaults.WebsiteBaseAddress);
    EXPECT_FALSE(defaults.CaFile);

    // Each entry tries one way of reading a value: an address with spaces around it, which comes
    // back trimmed, a blank text, a number where a text belongs, and two plain texts.
    auto file = folder.Write("kelvo/settings.json", R"({
        "accountServiceAddress": " https://accounts.example/account/ ",
        "API_BASE_URL": "",
        "roomsServiceAddress": 7,
        "titleId": "AB12",
        "caFile": "/etc/kelvo/ca.pem"
    })");
    AppConfiguration read = AppConfiguration::Load(file);
    EXPECT_EQ(read.AccountServiceAddress, "https://accounts.example/account/");
    EXPECT_FALSE(read.API_BASE_URL) << "blank reads as not set";
    EXPECT_FALSE(read.RoomsServiceAddress);
    // The account address alone switches the in-process services off: the other two addresses are
    // both unset here.
    EXPECT_FALSE(read.UsesInProcessServices());
    EXPECT_EQ(read.TitleId, "AB12");
    // The file has no entry for this id, so its default stays although the title id was replaced:
    // defaults apply setting by setting, not to the file as a whole.
    EXPECT_EQ(read.RoomsApplicationId, kelvo::platform::accounts::DefaultRoomsApplicationId);
    EXPECT_EQ(read.CaFile, std::filesystem::path("/etc/kelvo/ca.pem"));
    EXPECT_TRUE(log.Contains("[Settings] Ignoring \"roomsServiceAddress\""));

    AppConfiguration damaged = AppConfiguration::Load(folder.Write("bad.json", "{ not json"));
    EXPECT_TRUE(damaged.UsesInProcessServices());
    // One capture spans all three loads, and the total leaves room for just the numeric rooms
    // address and the unparsable file. A missing file and a blank value must therefore stay
    // silent.
    EXPECT_EQ(log.Count(kelvo::platform::LogType::Warning), 2);
}

TEST(AppConfigurationTest, TheBackendAddressIsHttpsEndingInApiOrPlainHttpToThisMachine) {
    TempFolder folder;
    kelvo::platform::LogCapture log;
    struct Case {
        const char* value;
        // Holds nullopt where the address must be refused.
        std::optional<std::string> read;
    };
    // The second row loses its closing slash. Plain http passes for the three loopback hosts, with
    // or without a port, but not for a named remote host; the last two rows fail on the path and
    // on the scheme.
    const std::vector<Case> cases = {
        {"https://telemetry.example/api", "https://telemetry.example/api"},
        {"https://telemetry.example/api/", "https://telemetry.example/api"},
        {"http://127.0.0.1:8470/api", "http://127.0.0.1:8470/api"},
        {"http://localhost/api", "http://localhost/api"},
        {"http://[::1]:80/api", "http://[::1]:80/api"},
        {"http://telemetry.example/api", std::nullopt},
        {"https://telemetry.example/v1", std::nullopt},
        {"ftp://telemetry.example/api", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string text = std::string("{\"API_BASE_URL\": \"") + c.value + "\"}";
        // Each round overwrites the same file, so Load has to read it afresh every time.
        AppConfiguration read = AppConfiguration::Load(folder.Write("s.json", text));
        EXPECT_EQ(read.API_BASE_URL, c.read);
        EXPECT_EQ(read.UsesInProcessServices(), !c.read);
    }
    // One warning for each of the three nullopt rows; the five accepted addresses log nothing.
    EXPECT_EQ(log.Count(kelvo::platform::LogType::Warning), 3);
}

TEST(AppConfigurationTest, TheFileSitsBesideThePreferences) {
    TempFolder folder;
    // Must be a named local: the variable has to stay set until DefaultPath has read it.
    kelvo::testing_support::ScopedEnv config("XDG_CONFIG_HOME", folder.Path().c_str());
    EXPECT_EQ(AppConfiguration::DefaultPath(), folder.Path() / "kelvo" / "settings.json");
}

}  // namespace
}  // namespace kelvo_ui
