// The kelvo program: its options (each read, bad ones refused with a clear message), and a short headless
// run under a profile folder that plays part of a match, leaves the picture of the table and names its
// build in the game history's records, and one that reaches the online lobby and a room.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <httplib.h>

#include "app/program/kelvo_app.h"
#include "app/program/kelvo_options.h"
#include "app/program/kelvo_services.h"
#include "presentation/settings/app_configuration.h"
#include "game_model/events/game_event_bus.h"
#include "platform/core/process_state.h"
#include "platform/core/time.h"
#include "platform/resources/resources.h"
#include "platform/services/build_info.h"
#include "support/temp_folder.h"
#include "telemetry/game_history_record_builder.h"

namespace kelvo_app {
namespace {

TEST(KelvoOptionsTest, EachOptionIsRead) {
    const auto parsed =
        ParseKelvoOptions({"--headless", "--profile", "/tmp/p", "--local-game", "--autoplay", "--seconds", "90",
                           "--screenshot", "t.png", "--size", "1600x900", "--sign-up", "a@b.org:pass:word:Ann"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const KelvoOptions& o = *parsed.options;
    EXPECT_TRUE(o.headless && o.localGame && o.autoplay && !o.help);
    EXPECT_EQ(o.profile, "/tmp/p");
    EXPECT_EQ(o.seconds, 90.0);
    EXPECT_EQ(o.screenshot, "t.png");
    EXPECT_EQ(o.width, 1600);
    EXPECT_EQ(o.height, 900);
    ASSERT_TRUE(o.signUp);
    EXPECT_EQ("a@b.org", o.signUp->email);
    EXPECT_EQ("pass:word", o.signUp->password);
    EXPECT_EQ("Ann", o.signUp->nickname);
    EXPECT_TRUE(ParseKelvoOptions({"--help"}).options->help);
    const auto online = ParseKelvoOptions({"--create-room", "Ann's table"});
    ASSERT_TRUE(online.options) << online.error;
    EXPECT_TRUE(online.options->multiplayer) << "a room is created from the lobby";
    EXPECT_EQ(online.options->createRoom, "Ann's table");
    EXPECT_TRUE(ParseKelvoOptions({"--multiplayer"}).options->multiplayer);
    EXPECT_TRUE(ParseKelvoOptions({"--settings"}).options->settings);
    for (const char* name : {"--headless", "--profile", "--local-game", "--autoplay", "--seconds", "--screenshot",
                             "--sign-up", "--multiplayer", "--create-room", "--settings"}) {
        EXPECT_NE(KelvoOptions::HelpText().find(name), std::string::npos) << name;
    }
}

TEST(KelvoOptionsTest, BadOptionsAreRefusedWithAClearMessage) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"--seconds"}, "--seconds needs a number of seconds"},
        {{"--seconds", "soon"}, "--seconds needs a positive number of seconds, not 'soon'"},
        {{"--seconds", "-3"}, "--seconds needs a positive number of seconds, not '-3'"},
        {{"--profile"}, "--profile needs a folder"},
        {{"--screenshot"}, "--screenshot needs a file name"},
        {{"--create-room"}, "--create-room needs a room name"},
        {{"--size", "big"}, "--size needs WIDTHxHEIGHT between 320x240 and 7680x4320"},
        {{"--sign-up", "a@b.org:Ann"}, "--sign-up needs EMAIL:PASSWORD:NICKNAME"},
        {{"--sign-up", "a@b.org::Ann"}, "--sign-up needs EMAIL:PASSWORD:NICKNAME"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto parsed = ParseKelvoOptions(arguments);
        EXPECT_FALSE(parsed.options) << message;
        EXPECT_EQ(parsed.error, message);
    }
}

TEST(KelvoProgramTest, AHeadlessRunPlaysUnderItsProfileAndLeavesThePicture) {
    kelvo::platform::ProcessState::ResetAll(7);
    // A folder of this run's own: other builds run the same test at the same time.
    const kelvo::testing_support::TempFolder folder;
    const std::filesystem::path profile = folder.Path() / "profile";
    const std::filesystem::path picture = profile / "table.png";
    KelvoOptions options;
    options.headless = true;
    options.profile = profile.string();
    options.localGame = true;
    options.autoplay = true;
    options.seconds = 8;
    options.screenshot = picture.string();
    EXPECT_EQ(KelvoApp::Run(options), 0);
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_GT(std::filesystem::file_size(picture), 10000u);
    EXPECT_TRUE(std::filesystem::exists(profile / "logs" / "kelvo.log"));
    EXPECT_TRUE(std::filesystem::is_directory(profile / "data"));
    EXPECT_TRUE(std::filesystem::exists(profile / "preferences" / "preferences.json"));
    // The run's start set the build's version for the history's session records.
    namespace Logging = kelvo_game_logic::Infrastructure::Logging;
    const Logging::GameStackHeader header{
        kelvo::platform::Guid::NewGuid(), "LOCAL", "7", {}, kelvo::platform::DateTime::FromUnixMilliseconds(1)};
    const Logging::GameHistoryRecorder recorder{
        std::make_shared<kelvo_game_logic::Infrastructure::Events::GameEventBus>(), [&] { return header; }};
    const auto session = Logging::GameHistoryRecordBuilder::BuildSessionRecord(&recorder, 0, &header);
    EXPECT_FALSE(session.ExporterBuild.empty());
    EXPECT_EQ(session.ExporterBuild, kelvo::platform::BuildInfo::Version());
    kelvo::platform::ProcessState::ResetAll(7);
}

TEST(KelvoProgramTest, AFreshProfileStartsOnTheSignInScreenAndSignUpReachesTheMenu) {
    kelvo::platform::ProcessState::ResetAll(7);
    // A folder of this run's own: other builds run the same test at the same time.
    const kelvo::testing_support::TempFolder folder;
    const std::filesystem::path profile = folder.Path() / "profile";
    const auto readLog = [&] {
        std::ifstream in(profile / "logs" / "kelvo.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    KelvoOptions options;
    options.headless = true;
    options.profile = profile.string();
    options.seconds = 1;
    options.screenshot = (profile / "sign-in.png").string();
    EXPECT_EQ(KelvoApp::Run(options), 0);
    EXPECT_TRUE(std::filesystem::exists(profile / "sign-in.png"));
    EXPECT_NE(std::string::npos, readLog().find("[Navigation] Initialized. Current state: MainMenu"));
    EXPECT_EQ(std::string::npos, readLog().find("[MainMenu] OnAuthStateChanged"));  // never reached the menu
    kelvo::platform::ProcessState::ResetAll(7);

    options.signUp = KelvoOptions::SignUp{"ann@example.org", "secret1", "Ann"};
    EXPECT_EQ(KelvoApp::Run(options), 0);
    EXPECT_NE(std::string::npos, readLog().find("[MainMenu] OnAuthStateChanged - refreshing UI state"));
    kelvo::platform::ProcessState::ResetAll(7);
}

// The program's own services carry the online lobby: Multiplayer connects to the in-process rooms service,
// which the frame loop services, and the settings panel makes a room whose page shows.
TEST(KelvoProgramTest, AHeadlessRunReachesTheLobbyAndARoomOnTheInProcessRoomsService) {
    kelvo::platform::ProcessState::ResetAll(7);
    kelvo::testing_support::TempFolder folder;
    KelvoOptions options;
    options.headless = true;
    options.profile = folder.Path().string();
    options.seconds = 2;
    options.signUp = KelvoOptions::SignUp{"ann@example.org", "secret1", "Ann"};
    options.multiplayer = true;
    options.createRoom = "Ann's table";
    EXPECT_EQ(KelvoApp::Run(options), 0);
    std::ifstream in(folder.Path() / "logs" / "kelvo.log");
    const std::string log(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(std::string::npos, log.find("[Kelvo] Rooms service in-process"));
    EXPECT_NE(std::string::npos, log.find("[MatchMaking] Joined lobby"));
    EXPECT_NE(std::string::npos, log.find("[MatchMaking] Joined room 'Ann's table'"));
    EXPECT_NE(std::string::npos, log.find("[Navigation] State changed to: MatchMaking"));
    kelvo::platform::ProcessState::ResetAll(7);
}

// The web site the menu's pages open: the settings' own address, else the site of our services: the
// in-process ones serve the rules there in each language; a server named in the settings serves it at its root.
TEST(KelvoServicesTest, TheWebSiteIsTheServicesOwnUnlessTheSettingsNameOne) {
    kelvo::platform::ProcessState::ResetAll(7);
    const kelvo::testing_support::TempFolder folder;
    auto inProcess = kelvo::server::embedded::EmbeddedServices::LocalOptions();
    inProcess.DataFolder = folder.Path() / "local-server";
    inProcess.Accounts.HashCost = kelvo::server::accounts::PasswordCost::Minimum();
    {
        const auto services = KelvoServices::Connect(kelvo_ui::AppConfiguration(), inProcess);
        const std::string site = services->WebsiteAddress();
        ASSERT_EQ(site, services->InProcess()->BaseAddress() + "/");
        httplib::Client client(services->InProcess()->BaseAddress());
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        for (const auto& [path, heading] : {std::pair{"pages/rules.html", "<h1>Kelvo : les règles</h1>"},
                                            std::pair{"en/pages/rules.html", "<h1>Kelvo: the rules</h1>"},
                                            std::pair{"da-latn/pages/rules.html", "<h1>Kelvo: 9awanin l'la3ba</h1>"}}) {
            const auto page = client.Get("/" + std::string(path));
            ASSERT_TRUE(page) << path;
            EXPECT_EQ(page->status, 200) << path;
            EXPECT_NE(page->body.find(heading), std::string::npos) << path;
        }
    }
    kelvo_ui::AppConfiguration named;
    named.AccountServiceAddress = "http://127.0.0.1:8470/account/";
    EXPECT_EQ(KelvoServices::Connect(named, inProcess)->WebsiteAddress(), "http://127.0.0.1:8470/");
    named.WebsiteBaseAddress = "https://rules.example/kelvo/";
    EXPECT_EQ(KelvoServices::Connect(named, inProcess)->WebsiteAddress(), "https://rules.example/kelvo/");
    kelvo::platform::ProcessState::ResetAll(7);
}

// Without the card pictures the table would deal blank cards: the start stops and names where it looked.
TEST(KelvoProgramTest, MissingOrUnreadablePicturesStopTheStartNamingTheFoldersSearched) {
    const kelvo::testing_support::TempFolder folder;
    const auto empty = folder.Path() / "empty";
    const auto damaged = folder.Path() / "damaged";
    std::filesystem::create_directories(empty);
    folder.Write("damaged/Sprites/CardsBack.png", "not a picture");
    for (const auto& root : {empty, damaged}) {
        SCOPED_TRACE(root.string());
        kelvo::platform::ProcessState::ResetAll(7);
        kelvo::platform::Resources::SetRoot(root);
        KelvoOptions options;
        options.headless = true;
        options.profile = (folder.Path() / "profile").string();
        options.localGame = true;
        options.seconds = 1;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(KelvoApp::Run(options), 1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the game's pictures are missing or unreadable (Sprites/CardsBack"), std::string::npos)
            << said;
        EXPECT_NE(said.find("searched:\n  " + root.string() + "\n"), std::string::npos) << said;
    }
    kelvo::platform::ProcessState::ResetAll(7);
}

// A profile that cannot be written (here a file where a folder should be, which stops root too) holds no
// account store; a local match against the bots needs none: it plays, and the user is told once.
TEST(KelvoProgramTest, AnUnwritableProfileStillPlaysALocalGameAndSaysOnceThatNothingIsKept) {
    for (const char* blocked : {"data", "preferences"}) {
        SCOPED_TRACE(blocked);
        kelvo::platform::ProcessState::ResetAll(7);
        const kelvo::testing_support::TempFolder folder;
        folder.Write(blocked, "not a folder");
        KelvoOptions options;
        options.headless = true;
        options.profile = folder.Path().string();
        options.localGame = true;
        options.autoplay = true;
        options.seconds = 3;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(KelvoApp::Run(options), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string notice = (folder.Path() / blocked).string() +
                                   " cannot be written (Not a directory): the local game starts, but its settings "
                                   "and log will not be kept\n";
        EXPECT_EQ(said, "kelvo: " + notice);
        std::ifstream in(folder.Path() / "logs" / "kelvo.log");
        const std::string log(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(std::string::npos, log.find("[MainMenu] Starting local game...")) << log;
    }
    kelvo::platform::ProcessState::ResetAll(7);
}

}  // namespace
}  // namespace kelvo_app
