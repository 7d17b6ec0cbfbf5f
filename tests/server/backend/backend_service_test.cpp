// The telemetry backend over real HTTP on 127.0.0.1: checkpoints stored as sent (one row per retried post),
// app-log batches under the ticket's account, the rename, the display-name check and its throttle, the
// peer address, and the bad-input table (each answer as listed, nothing stored).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "server/accounts/account_service_fixture.h"

namespace kelvo::server::backend {
namespace {

using accounts::testing::Reply;
using nlohmann::json;

// Sends requests to the backend's paths and compares the answer, the rows in the store and the log
// lines they leave. Checkpoint builds a document the backend accepts, and the bad-input test
// spoils one part of a fresh copy for each case, so a refusal points at that part. The fixture
// registers one account before each test and keeps its ticket; Post sends that ticket, while Api
// takes one as an argument so that a test can omit it or use another account's. Stored rows are
// read in-process from the running service, and time moves only through the fixture's clock.
json Checkpoint(int roundId, bool partial, const std::string& nickname = "Ana") {
    // The nickname goes into this assignment seat and also into the players entry below. When it
    // is too long, the answer names players[0].nickname, not the seat in roundData.
    json seat = {{"seat", 1}, {"userId", "u1"}, {"nickname", nickname}, {"isBot", false}};
    return json{{"gameId", "0123456789abcdef0123456789abcdef"},
                {"sessionId", "0123456789abcdef0123456789abcdef"},
                {"runtimeSessionId", "fedcba9876543210fedcba9876543210"},
                {"schemaVersion", 6},
                {"roundId", roundId},
                {"isPartial", partial},
                {"createdUtc", 1767268800000},
                {"config", {{"mode", "local"}, {"targetScore", 501}}},
                {"players", json::array({{{"seat", 1}, {"userId", "u1"}, {"nickname", nickname}, {"isBot", false}, {"teamId", 0}}})},
                {"roundData",
                 {{"firstPlayer", 1},
                  {"engagedPlayer", 2},
                  {"trump", "O"},
                  {"partValue", 70},
                  {"assignments", json::array({seat})},
                  {"tricks", json::array({{{"trickIndex", 0},
                                            {"cards", json::array({{{"seat", 1}, {"card", "12B"}, {"userId", "u1"}, {"isBot", false}}})},
                                            {"winner", nullptr},
                                            {"points", nullptr}}})},
                  {"sings", json::array({{{"seat", 2}, {"color", "C"}, {"points", 20}, {"userId", ""}}})},
                  {"finalScores", nullptr}}},
                {"cumulativeStats", {{"team1Total", 0}, {"team2Total", 0}, {"isMatchComplete", false}, {"winnerTeamId", nullptr}}}};
}

class BackendServiceTest : public accounts::testing::AccountServiceFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first: Register needs the service it starts.
        AccountServiceFixture::SetUp();
        ticket = Register("one@example.org", "first password", "PlayerOne");
    }

    // A method other than GET or PUT is sent as a POST. A GET drops the body and the content type,
    // and an empty withTicket leaves the ticket header out altogether, which is not the same as
    // sending an unknown ticket.
    Reply Api(const std::string& method, const std::string& path, const std::string& body,
              const std::optional<std::string>& withTicket, const std::string& contentType = "application/json") {
        auto client = Client();
        httplib::Headers headers;
        if (withTicket) headers.emplace("X-PlayFab-SessionTicket", *withTicket);
        if (method == "GET") return ToReply(client.Get(path.c_str(), headers));
        if (method == "PUT") return ToReply(client.Put(path.c_str(), headers, body, contentType.c_str()));
        return ToReply(client.Post(path.c_str(), headers, body, contentType.c_str()));
    }
    // Hides the fixture's own Post, which takes the bare name of an account method; here the full
    // path is needed.
    Reply Post(const std::string& path, const json& body) { return Api("POST", path, body.dump(), ticket); }

    BackendStore& Store() { return services->Backend().Store(); }
    std::string ticket;
};

TEST_F(BackendServiceTest, CheckpointsAreStoredAsSentAndARetriedPostIsOneRow) {
    // The name holds a single quote that would end an SQL literal, plus a double quote and a
    // backslash that JSON must escape. It comes back unchanged only if it is stored as data at
    // both levels.
    const std::string sqlName = "Robert'); DROP TABLE checkpoints;--\"\\";
    const std::string first = Checkpoint(1, false, sqlName).dump();
    // Both posts carry identical bytes and both must answer 200, so a client that repeats a post
    // after losing the answer sees no error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Api("POST", "/api/round-checkpoint", first, ticket).Status, 200);
    }
    // Round 2 is sent once as partial and once as final. The flag is part of a row's identity, so
    // these are two rows, and with round 1 the store holds three.
    EXPECT_EQ(Post("/api/round-checkpoint", Checkpoint(2, true)).Status, 200);
    EXPECT_EQ(Post("/api/round-checkpoint", Checkpoint(2, false)).Status, 200);

    auto rows = Store().Checkpoints();
    ASSERT_EQ(rows.size(), 3u);
    // The comparison is on the text, so a body stored with other spacing or another order of
    // members would fail here.
    EXPECT_EQ(rows[0].Body, first);
    EXPECT_EQ(json::parse(rows[0].Body)["players"][0]["nickname"], sqlName);
    EXPECT_EQ(rows[0].RoundId, 1);
    EXPECT_EQ(rows[0].RuntimeSessionId, "fedcba9876543210fedcba9876543210");
    // The row belongs to the account behind the ticket, not to the userId "u1" written in the
    // body.
    EXPECT_EQ(rows[0].Account, services->Directory().AccountForTicket(ticket).value());
    // The order of the two rows of round 2 is left open; only round 1 is expected at a fixed
    // place, the first.
    EXPECT_TRUE(rows[1].IsPartial || rows[2].IsPartial);
    EXPECT_FALSE(log.Contains(ticket));
    EXPECT_FALSE(log.Contains("one@example.org"));
    EXPECT_TRUE(log.Contains("[Backend] /api/round-checkpoint 200 account="));

    struct stat info {};
    ASSERT_EQ(::stat((DataFolder() / "backend.sqlite3").c_str(), &info), 0);
    // The mask drops the file-type bits: a regular file's mode of 0100600 becomes 0600, readable
    // and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(BackendServiceTest, BadInputGetsItsAnswerAndStoresNothing) {
    json wrongVersion = Checkpoint(1, false);
    wrongVersion["schemaVersion"] = 5;
    json roundZero = Checkpoint(1, false);
    roundZero["roundId"] = 0;
    json seatFive = Checkpoint(1, false);
    seatFive["roundData"]["assignments"][0]["seat"] = 5;
    json fivePlayers = Checkpoint(1, false);
    // One player plus four copies makes five. The copies are valid entries, so the expected field
    // is the list itself, "players", and not a member of one entry. The tricks (1 + 10 = 11) and
    // the cards (1 + 4 = 5) are built the same way.
    for (int i = 0; i < 4; ++i) fivePlayers["players"].push_back(fivePlayers["players"][0]);
    json elevenTricks = Checkpoint(1, false);
    for (int i = 0; i < 10; ++i) elevenTricks["roundData"]["tricks"].push_back(elevenTricks["roundData"]["tricks"][0]);
    json fiveCards = Checkpoint(1, false);
    for (int i = 0; i < 4; ++i) fiveCards["roundData"]["tricks"][0]["cards"].push_back(fiveCards["roundData"]["tricks"][0]["cards"][0]);
    json upperSession = Checkpoint(1, false);
    // The same digits in lower case are accepted in the untouched document, so only the case of
    // the letters is at fault.
    upperSession["runtimeSessionId"] = "FEDCBA9876543210FEDCBA9876543210";
    json longNick = Checkpoint(1, false, std::string(300, 'n'));
    json floatRound = Checkpoint(1, false);
    floatRound["roundId"] = 1.5;
    json missing = Checkpoint(1, false);
    missing.erase("cumulativeStats");
    json extra = Checkpoint(1, false);
    // The value is a marker searched for in each reply below. The member's name is not repeated
    // either: the answer calls it "(unknown member)".
    extra["secret"] = "value-never-echoed";
    const std::string logs = json{{"session_id", "0123456789abcdef0123456789abcdef"}, {"username", "u"}, {"lines", {"a"}}}.dump();

    // An empty field means that the answer's field is not checked, as for refusals that concern
    // the whole request.
    struct Case {
        const char* name;
        std::string method;
        std::string path;
        std::string body;
        std::optional<std::string> ticket;
        std::string contentType;
        int status;
        std::string field;
    };
    const std::string none;
    // Some rows prove more than their status. The rename with a charset answers 400 for
    // session_id, so its content type was accepted and "{}" was parsed. The oversized checkpoint
    // is 262145 blanks, one byte past 256 KiB; blanks are not JSON, so 413 instead of 400 shows
    // that size is judged before parsing. The display-name row has no ticket and still gets 400,
    // not 401, because that path needs no sign-in.
    const std::vector<Case> cases = {
        {"no ticket", "POST", "/api/round-checkpoint", Checkpoint(1, false).dump(), std::nullopt, "application/json", 401, ""},
        {"unknown ticket", "POST", "/api/app-logs", logs, std::string("not-a-ticket"), "application/json", 401, ""},
        {"ip without ticket", "GET", "/api/ip", "", std::nullopt, "", 401, ""},
        {"text/plain", "POST", "/api/app-logs", logs, ticket, "text/plain", 415, ""},
        {"json with charset", "POST", "/api/app-logs/rename", "{}", ticket, "application/json; charset=utf-8", 400, "session_id"},
        {"not json", "POST", "/api/round-checkpoint", "{\"gameId\":", ticket, "application/json", 400, ""},
        {"invalid utf-8", "POST", "/api/app-logs",
         "{\"session_id\":\"0123456789abcdef0123456789abcdef\",\"username\":\"u\",\"lines\":[\"\xff\"]}", ticket,
         "application/json", 400, ""},
        {"checkpoint over 256 KiB", "POST", "/api/round-checkpoint", std::string(256 * 1024 + 1, ' '), ticket,
         "application/json", 413, ""},
        // App logs may be larger (up to 1 MiB): past the other paths' bound, this body reaches the parser.
        {"app logs over 256 KiB", "POST", "/api/app-logs", std::string(300 * 1024, ' '), ticket, "application/json", 400, ""},
        {"schema version", "POST", "/api/round-checkpoint", wrongVersion.dump(), ticket, "application/json", 400, "schemaVersion"},
        {"round id 0", "POST", "/api/round-checkpoint", roundZero.dump(), ticket, "application/json", 400, "roundId"},
        {"float round id", "POST", "/api/round-checkpoint", floatRound.dump(), ticket, "application/json", 400, "roundId"},
        {"seat 5", "POST", "/api/round-checkpoint", seatFive.dump(), ticket, "application/json", 400,
         "roundData.assignments[0].seat"},
        {"five players", "POST", "/api/round-checkpoint", fivePlayers.dump(), ticket, "application/json", 400, "players"},
        {"eleven tricks", "POST", "/api/round-checkpoint", elevenTricks.dump(), ticket, "application/json", 400,
         "roundData.tricks"},
        {"five cards", "POST", "/api/round-checkpoint", fiveCards.dump(), ticket, "application/json", 400,
         "roundData.tricks[0].cards"},
        {"upper-case session", "POST", "/api/round-checkpoint", upperSession.dump(), ticket, "application/json", 400,
         "runtimeSessionId"},
        {"long nickname", "POST", "/api/round-checkpoint", longNick.dump(), ticket, "application/json", 400, "players[0].nickname"},
        {"missing stats", "POST", "/api/round-checkpoint", missing.dump(), ticket, "application/json", 400, "cumulativeStats"},
        {"unknown member", "POST", "/api/round-checkpoint", extra.dump(), ticket, "application/json", 400, "(unknown member)"},
        {"short log session", "POST", "/api/app-logs",
         json{{"session_id", "abc"}, {"username", "u"}, {"lines", {"a"}}}.dump(), ticket, "application/json", 400, "session_id"},
        {"line not a string", "POST", "/api/app-logs",
         json{{"session_id", "0123456789abcdef0123456789abcdef"}, {"username", "u"}, {"lines", {1}}}.dump(), ticket,
         "application/json", 400, "lines[0]"},
        {"display name not a string", "POST", "/api/check-display-name", json{{"displayName", 3}}.dump(), std::nullopt,
         "application/json", 400, "displayName"},
        {"unknown path", "POST", "/api/history", "{}", ticket, "application/json", 404, ""},
        {"GET of a POST path", "GET", "/api/round-checkpoint", "", ticket, "", 405, ""},
        {"POST of the address", "POST", "/api/ip", "{}", ticket, "application/json", 405, ""},
        {"PUT of app logs", "PUT", "/api/app-logs", logs, ticket, "application/json", 405, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply r = Api(c.method, c.path, c.body, c.ticket, c.contentType);
        EXPECT_EQ(r.Status, c.status) << r.Raw;
        if (!c.field.empty()) {
            // A missing field reads as the empty string and fails the comparison. A body that is
            // not a JSON object makes value throw, which also fails the test.
            EXPECT_EQ(r.Body.value("field", ""), c.field) << r.Raw;
        }
        EXPECT_EQ(r.Raw.find("value-never-echoed"), std::string::npos);
    }
    // Each row above is a refusal, so a single look after the loop covers the whole table.
    EXPECT_TRUE(Store().Checkpoints().empty());
    EXPECT_TRUE(Store().LogLines().empty());
}

TEST_F(BackendServiceTest, AppLogBatchesFileUnderTheTicketsAccountAndRenameTouchesOnlyThatAccount) {
    const std::string second = Register("two@example.org", "second password", "PlayerTwo");
    // Both accounts use this same session id, so a rename that matched on the session and the old
    // username alone would also change the second account's line.
    const std::string session = "0123456789abcdef0123456789abcdef";
    // One process signing in as two accounts in turn: neither batch is refused.
    EXPECT_EQ(Api("POST", "/api/app-logs", json{{"session_id", session}, {"username", "unknown"}, {"lines", {"a1", "a2"}}}.dump(), ticket).Status, 200);
    EXPECT_EQ(Api("POST", "/api/app-logs", json{{"session_id", session}, {"username", "unknown"}, {"lines", {"b1"}}}.dump(), second).Status, 200);
    EXPECT_EQ(Api("POST", "/api/app-logs", json{{"session_id", session}, {"username", "unknown"}, {"lines", {"a3", "'; DELETE FROM app_log_lines;--"}}}.dump(), ticket).Status, 200);

    EXPECT_EQ(Post("/api/app-logs/rename", {{"session_id", session}, {"old_username", "unknown"}, {"new_username", "PlayerOne"}}).Status, 200);
    // No row carries the username "nobody", so this rename matches nothing.
    EXPECT_EQ(Post("/api/app-logs/rename", {{"session_id", session}, {"old_username", "nobody"}, {"new_username", "X"}}).Status, 200)
        << "200 whether or not a row changed";

    const std::string one = services->Directory().AccountForTicket(ticket).value();
    const std::string two = services->Directory().AccountForTicket(second).value();
    std::vector<std::string> ofOne, ofTwo;
    // A row that is not the first account's lands in ofTwo, so one filed under an unexpected
    // account would show up there as an extra entry and fail the comparison below.
    for (const auto& row : Store().LogLines()) {
        (row.Account == one ? ofOne : ofTwo).push_back(row.Line + "@" + row.Username);
        EXPECT_EQ(row.SessionId, session);
    }
    // The order matters too: a3 came in a later batch, after the other account's, and must still
    // follow a1 and a2.
    EXPECT_EQ(ofOne, (std::vector<std::string>{"a1@PlayerOne", "a2@PlayerOne", "a3@PlayerOne",
                                               "'; DELETE FROM app_log_lines;--@PlayerOne"}));
    EXPECT_EQ(ofTwo, (std::vector<std::string>{"b1@unknown"}));
    EXPECT_TRUE(log.Contains("[Backend] /api/app-logs/rename 200 account=" + one));
    EXPECT_FALSE(log.Contains("[Backend] /api/app-logs 200")) << "a stored batch logs nothing, or a capture in the same process would loop";
}

TEST_F(BackendServiceTest, DisplayNameCheckAnswersTheRuleAndIsThrottledPerAddress) {
    auto check = [&](const std::string& name) {
        return Api("POST", "/api/check-display-name", json{{"displayName", name}}.dump(), std::nullopt);
    };
    // The registered name is "PlayerOne"; the lower-case spelling must count as taken too.
    Reply taken = check("playerone");
    ASSERT_EQ(taken.Status, 200);
    EXPECT_EQ(taken.Raw, "{\"available\":false}");
    EXPECT_EQ(check("SomebodyNew").Raw, "{\"available\":true}");
    int refused = 0;
    // Stops at the first 429, so refused ends as 0 or 1. The exact limit is left open: with the
    // two checks above, one of at most 42 from this address must be refused.
    for (int i = 0; i < 40 && refused == 0; ++i) refused += check("Another").Status == 429 ? 1 : 0;
    EXPECT_EQ(refused, 1);
    // Moves the virtual clock one second past a minute, after which the address may ask again
    // without any real waiting.
    clock.Advance(platform::TimeSpan::FromSeconds(61));
    EXPECT_EQ(check("Another").Status, 200);
}

TEST_F(BackendServiceTest, APathReachesTheLogEscapedSoItCannotForgeALine) {
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        int status;
        std::string logged;
    };
    // The percent escapes are decoded before the path is logged, so %0a arrives as a real line
    // feed and must appear as a backslash and an n. A backslash is doubled itself: %5cn is logged
    // as two backslashes and an n, which keeps it distinct from an escaped line feed. In the last
    // case the path only begins like /api/app-logs, so the larger bound for log batches does not
    // apply and 300 KiB gets 413.
    const std::vector<Case> cases = {
        {"unknown path", "/api/x%0a[Backend]%20/api/ip%20200%20account=forged%1b[2J%5cn", "{}", 404,
         "[Backend] /api/x\\n[Backend] /api/ip 200 account=forged\\x1b[2J\\\\n 404"},
        {"path the service routes", "/api/y%1b[31mred%7f", "{}", 404, "[Backend] /api/y\\x1b[31mred\\x7f 404 account="},
        {"refused before the body is read", "/api/app-logs/%0d%0aforged%c2%9b", std::string(300 * 1024, ' '), 413,
         "[Backend] /api/app-logs/\\r\\nforged\\u009b 413"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Api("POST", c.path, c.body, ticket).Status, c.status);
        EXPECT_TRUE(log.Contains(c.logged)) << ::testing::PrintToString(log.Messages());
    }
    // Goes through all messages of the test, not just the expected ones. The control character
    // U+009B is two bytes in UTF-8 and needs its own search, because find_first_of matches single
    // bytes and would also hit other letters that share one of them.
    for (const std::string& line : log.Messages()) {
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
        EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << line;
    }
}

TEST_F(BackendServiceTest, AddressQueryAnswersThePeerNotAForwardedHeader) {
    auto client = Client();
    httplib::Headers headers{{"X-PlayFab-SessionTicket", ticket}, {"X-Forwarded-For", "203.0.113.9"}};
    Reply r = ToReply(client.Get("/api/ip", headers));
    ASSERT_EQ(r.Status, 200);
    EXPECT_EQ(r.Raw, "{\"ip\":\"127.0.0.1\"}");
}

}  // namespace
}  // namespace kelvo::server::backend
