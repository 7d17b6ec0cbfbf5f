// kelvo-server's settings: flags over the JSON file, and a start refused with the offending key named.
#include <gtest/gtest.h>

#include "server/server_settings.h"
#include "support/temp_folder.h"

namespace kelvo::server {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Checks how ServerSettings::Load builds the settings from command-line flags, a JSON file and
// defaults, and what it refuses. Tests write a file into a temporary folder, pass its path or let
// Load find it, then read the fields or the error text. The last tests cover the rule that ties
// the listening address to TLS, including which addresses count as loopback.
TEST(ServerSettingsTest, FlagsOverTheConfigurationFile) {
    TempFolder folder;
    auto file = folder.Write("server.json", R"({"port": 9000, "roomsPort": 9001, "dataFolder": "/tmp/a",
        "titleData": {"MinimumBuildNumber": "42", "Motd": "hi"}, "hashCost": "minimum", "confirmAtOnce": true,
        "limits": {"mailsPerAddress": {"count": 2}}, "publicBaseAddress": "https://kelvo.example",
        "roomsIdleSeconds": 30, "roomsLimits": {"maxRooms": 50, "requestsPerSecond": 80}})");
    // Port and data folder appear in both places with different values: 0 must win over 9000 and
    // "/tmp/b" over "/tmp/a". The rooms port has no flag here, so 9001 stays.
    auto s = ServerSettings::Load({"--config", file.string(), "--port", "0", "--data", "/tmp/b"});
    EXPECT_EQ(s.Port, 0);
    EXPECT_EQ(s.RoomsPort, 9001);
    EXPECT_EQ(s.DataFolder, "/tmp/b");
    EXPECT_EQ(s.Accounts.TitleData.at("MinimumBuildNumber"), "42");
    EXPECT_TRUE(s.Accounts.ConfirmAtOnce);
    EXPECT_EQ(s.Accounts.HashCost, accounts::PasswordCost::Minimum());
    EXPECT_EQ(s.Accounts.Limits.MailsPerAddress.Count, 2);
    // The file gives only a count for this limit, so the seconds keep their default; a partial
    // entry must not clear the rest.
    EXPECT_EQ(s.Accounts.Limits.MailsPerAddress.Seconds, 60);
    EXPECT_EQ(s.Accounts.PublicBaseAddress, "https://kelvo.example");
    EXPECT_EQ(s.RoomsLimits.IdleLimit, platform::TimeSpan::FromSeconds(30));
    EXPECT_EQ(s.RoomsLimits.MaxRooms, 50u);
    EXPECT_EQ(s.RoomsLimits.RequestsPerSecond, 80);
    // The rooms values have to survive the conversion to the services' options as well as the
    // parsing.
    EXPECT_EQ(s.ToServicesOptions().RoomsPort, 9001);
    EXPECT_EQ(s.ToServicesOptions().RoomsLimits.MaxRooms, 50u);
}

// With no flags, Load looks for kelvo/server.json under XDG_CONFIG_HOME and puts data in
// kelvo/server under XDG_DATA_HOME, so both variables must be set before the call. The file sets
// only the rooms port: reading 0 back shows that it was found, while the other values checked are
// defaults.
TEST(ServerSettingsTest, DefaultsUseTheUsersFolders) {
    TempFolder folder;
    ScopedEnv config("XDG_CONFIG_HOME", folder.Path().c_str());
    ScopedEnv data("XDG_DATA_HOME", (folder.Path() / "share").c_str());
    folder.Write("kelvo/server.json", R"({"roomsPort": 0})");
    auto s = ServerSettings::Load({});
    EXPECT_EQ(s.Address, "127.0.0.1");
    EXPECT_EQ(s.Port, 8470);
    EXPECT_EQ(s.RoomsPort, 0);
    EXPECT_EQ(s.DataFolder, folder.Path() / "share" / "kelvo" / "server");
    EXPECT_FALSE(s.Accounts.ConfirmAtOnce);
    EXPECT_EQ(s.Accounts.TitleData.at("MinimumBuildNumber"), "1");
}

TEST(ServerSettingsTest, AnUnknownKeyOrBadValueStopsTheStartNamingIt) {
    struct Case {
        const char* Json;
        // The key as the error must show it, quotes included and nested keys as a dotted path. The
        // quotes stop "port" from matching inside a longer key.
        const char* Named;
    };
    // Rows cover misspelt keys, wrong types and values out of range, such as port 70000 above
    // 65535. The last two depend on a second setting: an address off loopback without TLS names
    // the address, and a certificate without its key names the absent "tlsKey".
    const Case cases[] = {
        {R"({"prot": 1})", "\"prot\""},
        {R"({"port": 70000})", "\"port\""},
        {R"({"port": "80"})", "\"port\""},
        {R"({"titleData": {"MinimumBuildNumber": 1}})", "\"titleData.MinimumBuildNumber\""},
        {R"({"roomsApplicationId": "not-a-guid"})", "\"roomsApplicationId\""},
        {R"({"emailTemplateId": "123"})", "\"emailTemplateId\""},
        {R"({"limits": {"mailsPerMonth": {"count": 1, "seconds": 1}}})", "\"limits.mailsPerMonth\""},
        {R"({"limits": {"mailsPerClient": {"count": -1}}})", "\"limits.mailsPerClient.count\""},
        {R"({"hashCost": "huge"})", "\"hashCost\""},
        {R"({"roomsIdleSeconds": 1})", "\"roomsIdleSeconds\""},
        {R"({"roomsLimits": {"maxFun": 1}})", "\"roomsLimits.maxFun\""},
        {R"({"roomsLimits": {"maxRooms": 0}})", "\"roomsLimits.maxRooms\""},
        {R"({"confirmAtOnce": "yes"})", "\"confirmAtOnce\""},
        {R"({"publicBaseAddress": "ftp://x"})", "\"publicBaseAddress\""},
        {R"({"address": "0.0.0.0"})", "\"address\""},
        {R"({"tlsCertificate": "/c.pem"})", "\"tlsKey\""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        auto file = folder.Write("bad.json", c.Json);
        try {
            ServerSettings::Load({"--config", file.string(), "--data", "/tmp/x"});
            // Reached only if Load did not throw. It records a failure without ending the loop, so
            // the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << e.what();
        }
    }
    // Errors on the command line use the same exception type: an unknown flag, a flag without its
    // value, and a named file that does not exist.
    EXPECT_THROW(ServerSettings::Load({"--bogus", "1"}), SettingsError);
    EXPECT_THROW(ServerSettings::Load({"--port"}), SettingsError);
    EXPECT_THROW(ServerSettings::Load({"--config", (folder.Path() / "missing.json").string()}), SettingsError);
}

// The same address is refused without TLS. The test never creates the two PEM files, so Load has
// to accept their paths without needing the files.
TEST(ServerSettingsTest, OffLoopbackWithTlsFilesIsAccepted) {
    auto s = ServerSettings::Load({"--address", "0.0.0.0", "--tls-cert", "/c.pem", "--tls-key", "/k.pem", "--data", "/tmp/x"});
    EXPECT_EQ(s.Address, "0.0.0.0");
}

TEST(ServerSettingsTest, LoopbackIsAParsedAddressNotAPrefix) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.1.2.3", true},
        {"::1", true},
        {"0:0:0:0:0:0:0:1", true},
        {"::ffff:127.0.0.1", true},
        {"localhost", true},
        {"127.example.invalid", false},
        {"127.0.0.1.nip.io", false},
        {"127.0.0.256", false},
        {"127.1", false},
        {"0.0.0.0", false},
        {"::", false},
        {"192.168.1.2", false},
        {"::ffff:10.0.0.1", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ServerSettings::IsLoopback(c.address), c.loopback) << c.address;
    // Load must apply the same rule: this name starts like a loopback address but has no TLS
    // files, so it is refused.
    EXPECT_THROW(ServerSettings::Load({"--address", "127.example.invalid", "--data", "/tmp/x"}), SettingsError);
}

}  // namespace
}  // namespace kelvo::server
