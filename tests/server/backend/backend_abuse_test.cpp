// The backend under a flood of posts, over real HTTP on 127.0.0.1 with small quotas and a virtual clock:
// one account, and one address across accounts, store at most their quota per hour and in all; beyond it
// every post is refused with 429 and what came first stays stored; the quota in all survives a restart, and
// a file of the first schema starts with its accounts charged for the rows they already have.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/accounts/account_service_fixture.h"
#include "server/accounts/sqlite_database.h"
#include "support/temp_folder.h"

namespace kelvo::server::backend {
namespace {

using accounts::testing::Reply;
using nlohmann::json;

constexpr const char* Session = "0123456789abcdef0123456789abcdef";
constexpr const char* User = "Flooder";
constexpr size_t LinesPerBatch = 4;
constexpr size_t LineBytes = 1000;
// What one batch costs: each row's texts and its overhead.
constexpr int64_t BatchCost =
    LinesPerBatch * (LineBytes + 7 /* User */ + 32 /* Session */ + BackendStore::RowOverheadBytes);

class BackendAbuseTest : public accounts::testing::AccountServiceFixture {
protected:
    void SetUp() override {
        StartWithQuotas();
        ticket = Register("flood@example.org", "flood password", "Flooder");
    }

    void StartWithQuotas() {
        Start([](embedded::EmbeddedServicesOptions& options) {
            options.BackendStorage = {3 * BatchCost, 6 * BatchCost, 5 * BatchCost, 100 * BatchCost};
        });
    }

    // A batch whose lines name it, so that the stored rows show which batches were kept.
    Reply PostBatch(const std::string& withTicket, int tag) {
        json lines = json::array();
        for (size_t i = 0; i < LinesPerBatch; ++i) {
            std::string line = "batch " + std::to_string(tag) + " ";
            line.resize(LineBytes, 'x');
            lines.push_back(line);
        }
        httplib::Headers headers{{"X-PlayFab-SessionTicket", withTicket}};
        const std::string body = json{{"session_id", Session}, {"username", User}, {"lines", lines}}.dump();
        return ToReply(Client().Post("/api/app-logs", headers, body, "application/json"));
    }

    // Posts tagged batches from `firstTag` until one is refused (at most `bound`); answers the tags stored.
    std::vector<int> FloodUntilRefused(const std::string& withTicket, int firstTag, int bound, Reply& refusal) {
        std::vector<int> accepted;
        for (int tag = firstTag; tag < firstTag + bound; ++tag) {
            Reply r = PostBatch(withTicket, tag);
            if (r.Status != 200) {
                refusal = r;
                break;
            }
            accepted.push_back(tag);
        }
        return accepted;
    }

    std::vector<int> StoredTags() {
        std::vector<int> tags;
        for (const auto& row : services->Backend().Store().LogLines()) {
            const int tag = std::stoi(row.Line.substr(6));
            if (tags.empty() || tags.back() != tag) tags.push_back(tag);
        }
        return tags;
    }

    std::string ticket;
};

TEST_F(BackendAbuseTest, OneAccountStoresItsHourlyQuotaThenIsRefusedUntilTheHourHasPassed) {
    Reply refusal;
    EXPECT_EQ(FloodUntilRefused(ticket, 0, 20, refusal), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(refusal.Status, 429) << refusal.Raw;
    EXPECT_EQ(refusal.Error(), "too many requests");
    // All three were stored in the clock's first second of the minute: they leave the window in an hour.
    EXPECT_EQ(refusal.RetryAfter, "3600");
    EXPECT_EQ(PostBatch(ticket, 90).Status, 429) << "a refusal is not a one-off";

    clock.Advance(platform::TimeSpan::FromSeconds(3599));
    EXPECT_EQ(PostBatch(ticket, 91).Status, 429);
    clock.Advance(platform::TimeSpan::FromSeconds(1));
    EXPECT_EQ(PostBatch(ticket, 3).Status, 200);
    EXPECT_EQ(StoredTags(), (std::vector<int>{0, 1, 2, 3})) << "the oldest rows stay, the refused are not stored";
    EXPECT_TRUE(log.Contains("[Backend] /api/app-logs 429 account="));
}

TEST_F(BackendAbuseTest, TheQuotaInAllHoldsAcrossHoursAndARestart) {
    Reply refusal;
    std::vector<int> stored;
    for (int hour = 0; hour < 4 && refusal.Status == 0; ++hour) {
        for (int tag : FloodUntilRefused(ticket, hour * 10, 10, refusal)) stored.push_back(tag);
        if (refusal.Status == 429 && !refusal.RetryAfter.empty()) refusal = Reply{};
        clock.Advance(platform::TimeSpan::FromSeconds(61 * 60));
    }
    EXPECT_EQ(stored, (std::vector<int>{0, 1, 2, 10, 11, 12}));
    EXPECT_EQ(refusal.Status, 429) << refusal.Raw;
    EXPECT_EQ(refusal.Error(), "storage quota exceeded");
    EXPECT_EQ(refusal.RetryAfter, "") << "no wait helps";

    StartWithQuotas();
    clock.Advance(platform::TimeSpan::FromSeconds(2 * 24 * 3600));
    EXPECT_EQ(PostBatch(SignIn("flood@example.org", "flood password"), 99).Status, 429);
    EXPECT_EQ(StoredTags(), stored);
}

TEST_F(BackendAbuseTest, OneAddressIsBoundAcrossItsAccountsAndCheckpointsCountToo) {
    const std::string second = Register("second@example.org", "second password", "Second");
    Reply refusal;
    EXPECT_EQ(FloodUntilRefused(ticket, 0, 10, refusal).size(), 3u);
    EXPECT_EQ(FloodUntilRefused(second, 10, 10, refusal), (std::vector<int>{10, 11}))
        << "the address's quota is five batches, whoever posts them";
    EXPECT_EQ(refusal.Status, 429) << refusal.Raw;
    EXPECT_EQ(refusal.RetryAfter, "3600");

    const json checkpoint = {
        {"gameId", "g"},
        {"sessionId", "s"},
        {"runtimeSessionId", Session},
        {"schemaVersion", 6},
        {"roundId", 1},
        {"isPartial", false},
        {"createdUtc", 0},
        {"config", {{"mode", "local"}, {"targetScore", 501}}},
        {"players", json::array()},
        {"roundData",
         {{"firstPlayer", 1},
          {"engagedPlayer", nullptr},
          {"trump", nullptr},
          {"partValue", nullptr},
          {"assignments", json::array()},
          {"tricks", json::array()},
          {"sings", json::array()},
          {"finalScores", nullptr}}},
        {"cumulativeStats",
         {{"team1Total", 0}, {"team2Total", 0}, {"isMatchComplete", false}, {"winnerTeamId", nullptr}}}};
    httplib::Headers headers{{"X-PlayFab-SessionTicket", second}};
    Reply r = ToReply(Client().Post("/api/round-checkpoint", headers, checkpoint.dump(), "application/json"));
    EXPECT_EQ(r.Status, 429) << r.Raw;
    EXPECT_TRUE(services->Backend().Store().Checkpoints().empty());
    EXPECT_EQ(StoredTags(), (std::vector<int>{0, 1, 2, 10, 11}));
}

TEST(BackendAbuseStore, AFileOfTheFirstSchemaChargesItsAccountsForTheRowsTheyHave) {
    testing_support::TempFolder folder;
    const auto file = folder.Path() / "backend.sqlite3";
    {
        accounts::SqliteDatabase db(file);
        db.Execute(
            "CREATE TABLE checkpoints(account_id TEXT NOT NULL, runtime_session_id TEXT NOT NULL, game_id TEXT NOT "
            "NULL,"
            " round_id INTEGER NOT NULL, is_partial INTEGER NOT NULL, body TEXT NOT NULL, received_ms INTEGER NOT NULL,"
            " PRIMARY KEY(account_id, runtime_session_id, game_id, round_id, is_partial));"
            "CREATE TABLE app_log_lines(id INTEGER PRIMARY KEY AUTOINCREMENT, account_id TEXT NOT NULL,"
            " session_id TEXT NOT NULL, username TEXT NOT NULL, line TEXT NOT NULL, received_ms INTEGER NOT NULL);"
            "CREATE INDEX app_log_lines_session ON app_log_lines(account_id, session_id);");
        db.Prepare(
              "INSERT INTO app_log_lines(account_id, session_id, username, line, received_ms) "
              "VALUES('A', 's', 'u', ?1, 0)")
            .Bind(1, std::string(900, 'x'))
            .Run();
        db.Prepare("INSERT INTO checkpoints VALUES('A', 'r', 'g', 1, 0, ?1, 0)").Bind(1, std::string(900, 'c')).Run();
        db.SetUserVersion(1);
    }
    // A's rows cost 1802 + 2 overheads; 2000 + 2 overheads in all leaves less than one more small row.
    BackendStore store(file, {1 << 20, 2000 + 2 * BackendStore::RowOverheadBytes, 1 << 20, 1 << 20});
    const auto refused = store.AppendLogLines("A", "127.0.0.1", "s", "u", {std::string(200, 'y')}, 0);
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->RetryAfterMs.has_value());
    EXPECT_FALSE(store.AppendLogLines("B", "127.0.0.1", "s", "u", {std::string(200, 'y')}, 0).has_value());
    EXPECT_EQ(store.LogLines().size(), 2u);
    EXPECT_EQ(store.Checkpoints().size(), 1u);
}

}  // namespace
}  // namespace kelvo::server::backend
