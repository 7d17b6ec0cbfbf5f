// The telemetry against our own backend started in-process on 127.0.0.1: checkpoints of a local match
// stored once each as the client wrote them, a partial one when leaving mid-round, nothing from a client
// that does not run the match; and the log capture with eight threads logging, every line arriving once
// and in order per thread, under whichever account is signed in, invalid bytes replaced.
#include <gtest/gtest.h>

#include <httplib.h>

#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <thread>

#include "game_model/events/game_event_bus.h"
#include "platform/accounts/account_service_client_locator.h"
#include "platform/core/log.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "round_checkpoint_events.h"
#include "server/embedded/embedded_services.h"
#include "support/temp_folder.h"
#include "telemetry/app_session_manager.h"
#include "telemetry/azure_api_client.h"
#include "telemetry/azure_game_history_sink.h"
#include "telemetry/game_data_buffer.h"
#include "telemetry/game_history_exporter.h"
#include "telemetry/game_log_exporter.h"
#include "telemetry_test_support.h"

namespace kelvo_game_logic::Infrastructure::Logging {
namespace {

using kelvo::platform::Guid;
using kelvo_infrastructure::Logging::GameLogExporter;
using nlohmann::json;

class TelemetryBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        services = kelvo::server::embedded::EmbeddedServices::StartForTests(folder.Path() / "data", clock);
        AzureApiClient::SetApiBaseUrl(services->BackendAddress());
        account = std::make_shared<testing::FakeAccountClient>();
        kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(account);
        account->SignIn(Register("one@example.org", "PlayerOne"));
    }
    void TearDown() override {
        kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(nullptr);
        services.reset();
    }

    std::string Register(const std::string& email, const std::string& name) {
        httplib::Client client("127.0.0.1", services->Port());
        client.set_read_timeout(10, 0);
        auto r = client.Post("/account/v1/RegisterPlayFabUser",
                             json{{"Email", email}, {"Password", "a password"}, {"DisplayName", name}}.dump(), "application/json");
        EXPECT_TRUE(r && r->status == 200);
        return r ? json::parse(r->body)["SessionTicket"].get<std::string>() : "";
    }

    // Frames until the backend has stored `count` checkpoints and nothing is left to answer (bounded).
    void FramesUntilStored(size_t count) {
        for (int i = 0; i < 400 && services->Backend().Store().Checkpoints().size() < count; ++i) host.FrameAfterAnswer();
        for (int i = 0; i < 5; ++i) host.Frame();
    }

    kelvo::testing_support::TempFolder folder;
    kelvo::platform::VirtualClock clock;
    std::unique_ptr<kelvo::server::embedded::EmbeddedServices> services;
    std::shared_ptr<testing::FakeAccountClient> account;
    testing::RoutineHost host;
    kelvo::platform::LogCapture log;
};

TEST_F(TelemetryBackendTest, ALocalMatchStoresEachRoundOnceAsWrittenAndAPartialRoundWhenLeft) {
    auto bus = std::make_shared<Events::GameEventBus>();
    auto buffer = std::make_shared<GameDataBuffer>(bus);
    std::vector<RoundCheckpointDocument> written;
    struct Spy final : IGameHistorySink {
        std::vector<RoundCheckpointDocument>* out;
        void UpsertSession(const GameSessionRecord&) override {}
        void UpsertRound(const GameRoundRecord&) override {}
        void UpsertMove(const GameMoveExportRecord&) override {}
        void PostRoundCheckpoint(const RoundCheckpointDocument& d) override { out->push_back(d); }
        void Dispose() override {}
    };
    auto spy = std::make_shared<Spy>();
    spy->out = &written;
    auto sink = std::make_shared<AzureGameHistorySink>(host.runner, [] { return true; });
    GameHistoryExporter exporter(bus, buffer, {spy, sink});
    testing::RoundScript script(*bus);
    script.StartMatch(Guid::NewGuid());
    for (int round = 0; round < 3; ++round) script.PlayRound();
    FramesUntilStored(3);

    auto rows = services->Backend().Store().Checkpoints();
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(written.size(), 3u);
    std::map<int64_t, std::string> byRound;
    for (const auto& row : rows) byRound[row.RoundId] = row.Body;
    for (const auto& document : written) {
        EXPECT_EQ(byRound[document.RoundId], AzureApiClient::SerializeRoundCheckpoint(document, AzureGameHistorySink::RuntimeSessionId()));
    }
    EXPECT_EQ(log.Count(kelvo::platform::LogType::Warning), 0) << log.Messages(kelvo::platform::LogType::Warning).front();

    // Leaving in the middle of round 4, with a card of the trick in progress.
    script.Deal();
    script.Play(1, "7E", 0);
    ASSERT_TRUE(exporter.HasUnflushedData());
    exporter.FlushPartialCheckpoint();
    FramesUntilStored(4);
    rows = services->Backend().Store().Checkpoints();
    ASSERT_EQ(rows.size(), 4u);
    const json partial = json::parse(rows.back().Body);
    EXPECT_TRUE(partial["isPartial"].get<bool>());
    EXPECT_EQ(partial["roundData"]["tricks"][0]["cards"][0]["card"], "7E");
    EXPECT_TRUE(partial["roundData"]["tricks"][0]["winner"].is_null());
}

TEST_F(TelemetryBackendTest, AClientThatDoesNotRunTheMatchLogsTheSkipAndSendsNothing) {
    auto bus = std::make_shared<Events::GameEventBus>();
    auto buffer = std::make_shared<GameDataBuffer>(bus);
    GameHistoryExporter exporter(bus, buffer, {std::make_shared<AzureGameHistorySink>(host.runner, [] { return false; })});
    testing::RoundScript script(*bus);
    script.StartMatch(Guid::NewGuid());
    script.PlayRound();
    for (int i = 0; i < 20; ++i) host.Frame();
    EXPECT_TRUE(log.Contains("[AzureGameHistorySink] Skipping checkpoint post (not master): RoundId=1"));
    EXPECT_TRUE(services->Backend().Store().Checkpoints().empty());
}

TEST_F(TelemetryBackendTest, EightThreadsLoggingReachTheBackendInOrderUnderEachAccount) {
    AppSessionManager::InitializeAfterAuth();
    AppSessionManager::SetUsername("Player One");
    GameLogExporter::InitializeAfterAuth();
    constexpr int Threads = 8;
    constexpr int PerThread = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i) kelvo::platform::Log::Info("t" + std::to_string(t) + " #" + std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    // A second account signs in in the same process; its lines are filed under it.
    account->SignIn(Register("two@example.org", "PlayerTwo"));
    kelvo::platform::Log::Info("bad \xff bytes\x01\ttab \"q\"");
    GameLogExporter::Shutdown();

    const auto stored = services->Backend().Store().LogLines();
    std::map<int, int> next;
    std::set<std::string> accounts;
    bool sawBad = false;
    for (const auto& row : stored) {
        accounts.insert(row.Account);
        EXPECT_EQ(row.SessionId, AppSessionManager::CurrentSessionId());
        const size_t at = row.Line.find("] [Log] t");
        if (at != std::string::npos) {
            const int thread = std::stoi(row.Line.substr(at + 9));
            const int number = std::stoi(row.Line.substr(row.Line.find('#') + 1));
            // A batch answered after the upload time limit counts as failed and goes again, so on a slow
            // machine its lines can be stored twice; none may be lost or overtaken.
            if (number >= next[thread]) {
                EXPECT_EQ(number, next[thread]) << "in order per thread";
                next[thread] = number + 1;
            }
            EXPECT_EQ(row.Username, "Player_One");
        }
        if (row.Line.find("bad ") != std::string::npos) {
            sawBad = true;
            EXPECT_EQ(row.Line.substr(row.Line.find("bad ")), "bad \xEF\xBF\xBD bytes\x01\ttab \"q\"");
        }
    }
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(next[t], PerThread) << t;
    EXPECT_TRUE(sawBad);
    EXPECT_EQ(accounts.size(), 2u);
    // Every line counted as sent is stored, the ones sent again after a time limit more than once.
    std::set<std::string> distinct;
    for (const auto& row : stored) distinct.insert(row.Account + "\n" + row.Line);
    EXPECT_LE(GameLogExporter::LastSentIndex(), static_cast<int64_t>(stored.size()));
    EXPECT_GE(GameLogExporter::LastSentIndex(), static_cast<int64_t>(distinct.size()));
    for (const auto& row : stored) EXPECT_EQ(row.Line.find("[Backend] /api/app-logs 200"), std::string::npos);
}

// The app's headless run steps its task runner once a frame and not while it quits: a job queued in the
// last frame must not hold the quit, and its lines still reach the backend, once.
TEST_F(TelemetryBackendTest, AtQuitTheLastLinesReachTheBackendOnceWithoutWaitingForAnUnsteppedRunner) {
    kelvo::platform::VirtualTaskRunner runner(clock);
    kelvo::platform::TaskPool::SetCurrent(&runner);
    AppSessionManager::InitializeAfterAuth();
    GameLogExporter::InitializeAfterAuth();
    for (int i = 0; i < 40; ++i) kelvo::platform::Log::Info("line " + std::to_string(i));
    ASSERT_TRUE(GameLogExporter::UploadInProgress()) << "the 32nd line queued a job that nothing has run";
    GameLogExporter::WriteMarker("quitting");
    int paused = 0;
    GameLogExporter::SetPause([&](int ms) {
        paused += ms;
        clock.Advance(kelvo::platform::TimeSpan::FromMilliseconds(ms));
    });
    GameLogExporter::Shutdown();
    EXPECT_EQ(paused, 0) << "the quit did not wait";
    for (int i = 0; i < 10 && runner.RunPending() > 0; ++i) {
    }
    kelvo::platform::TaskPool::SetCurrent(nullptr);

    std::map<std::string, int> times;
    for (const auto& row : services->Backend().Store().LogLines()) {
        const size_t at = row.Line.find("] [");
        ++times[at == std::string::npos ? row.Line : row.Line.substr(at + 2)];
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(times["[Log] line " + std::to_string(i)], 1) << i;
    EXPECT_EQ(times["[MARKER] quitting"], 1);
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Logging
