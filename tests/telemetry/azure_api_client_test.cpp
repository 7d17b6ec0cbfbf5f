// The backend client: escaping (valid UTF-8 out of any bytes), the answer readers, the checkpoint text with
// its fixed forms, and the posts against a scripted backend on 127.0.0.1: three checkpoint attempts with
// their waits on the host's clock whether the backend fails, redirects or never answers; the silent
// app-log post; the rename gated when it is started; the display-name check; and the limits of the blocking
// app-log post and of the display-name check on the task runner's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/accounts/account_service_client_locator.h"
#include "platform/core/log.h"
#include "platform/core/thread_pool.h"
#include "telemetry/app_session_manager.h"
#include "telemetry/azure_api_client.h"
#include "telemetry_test_support.h"

namespace kelvo_game_logic::Infrastructure::Logging {
namespace {

using kelvo::platform::LogCapture;
using kelvo::platform::LogType;
using nlohmann::json;
using testing::FakeAccountClient;
using testing::RoutineHost;
using testing::ScriptedBackend;
using testing::SilentPort;

// Each escaped text is checked twice: byte for byte against the expected output, and by parsing it
// between quotes as a JSON string. The first check pins the exact form, such as one replacement
// character for a sequence cut short but three for the encoded surrogate.
TEST(AzureApiClientTextTest, EscapeJsonKeepsValidTextAndReplacesEachInvalidSequence) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain", "plain"},
        {"q\"b\\t\tr\rn\n\x01", "q\\\"b\\\\t\\tr\\rn\\n\\u0001"},
        {"ñandú €𝄞", "ñandú €𝄞"},
        {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},             // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},                 // cut short: one replacement
        {"end\xF0\x9F\x98", "end\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string escaped = AzureApiClient::EscapeJson(c.in);
        EXPECT_EQ(escaped, c.out);
        // With the last argument false the parser reports bad input as a discarded value instead
        // of throwing, so one failing case does not stop the others. The parser also rejects
        // invalid UTF-8 inside strings.
        EXPECT_FALSE(json::parse("\"" + escaped + "\"", nullptr, false).is_discarded());
    }
    // The round trip holds because this text is valid UTF-8. Bytes replaced by U+FFFD could not
    // come back, so they are left to the table above.
    const std::string line = "say \"hi\"\\\t\r\x01 done";
    EXPECT_EQ(json::parse("\"" + AzureApiClient::EscapeJson(line) + "\"").get<std::string>(), line);
}

TEST(AzureApiClientTextTest, AnswerReadersAsWritten) {
    struct Case {
        const char* body;
        bool available;
    };
    // In these cases an unquoted false after the key is what makes a name unavailable, with key
    // and value matched in any letter case. An empty body, a quoted "false", another key or a key
    // without a value all read as available.
    for (const Case& c : std::vector<Case>{{"", true},
                                           {"{\"available\": false}", false},
                                           {"{\"available\":TRUE}", true},
                                           {"{\"Available\":  False }", false},
                                           {"{\"available\":\"false\"}", true},
                                           {"{\"other\":false}", true},
                                           {"{\"available\"}", true}}) {
        EXPECT_EQ(AzureApiClient::ExtractAvailableFromJson(c.body), c.available) << c.body;
    }
    // The body reader takes the address from an "ip" field in either letter case, or finds it
    // inside plain text, for IPv4 and IPv6 alike.
    EXPECT_EQ(AzureApiClient::ExtractIpFromBody("{\"ip\":\"203.0.113.7\"}"), "203.0.113.7");
    EXPECT_EQ(AzureApiClient::ExtractIpFromBody("{\"IP\": \"::1\"}"), "::1");
    EXPECT_EQ(AzureApiClient::ExtractIpFromBody("your address is 198.51.100.20 today"), "198.51.100.20");
    EXPECT_EQ(AzureApiClient::ExtractIpFromBody("addr 2001:db8:0:0:0:0:2:1 end"), "2001:db8:0:0:0:0:2:1");
    // It has the shape of an IPv4 address, but 999 is above 255, so the answer is nullopt rather
    // than the matched text.
    EXPECT_EQ(AzureApiClient::ExtractIpFromBody("999.1.1.1"), std::nullopt);
    EXPECT_EQ(AzureApiClient::ExtractIpFromBody(""), std::nullopt);
    // The value has no closing quote, so the field reader gives nothing instead of the partial
    // text.
    EXPECT_EQ(AzureApiClient::ExtractIpFromJson("{\"ip\":\"cut"), std::nullopt);
}

TEST(AzureApiClientTextTest, CheckpointTextOfANewDocumentAndOfMissingParts) {
    RoundCheckpointDocument fresh;
    // Comparing the whole text, not a parsed value, also fixes the key order and shows which unset
    // fields are written as null, which as 0 and which as an empty array.
    EXPECT_EQ(AzureApiClient::SerializeRoundCheckpoint(fresh, "r"),
              "{\"gameId\":\"\",\"sessionId\":\"\",\"runtimeSessionId\":\"r\",\"schemaVersion\":6,\"roundId\":0,"
              "\"isPartial\":false,\"createdUtc\":0,\"config\":{\"mode\":\"local\",\"targetScore\":501},\"players\":[],"
              "\"roundData\":{\"firstPlayer\":0,\"engagedPlayer\":null,\"trump\":null,\"partValue\":null,"
              "\"assignments\":[],\"tricks\":[],\"sings\":[],\"finalScores\":null},"
              "\"cumulativeStats\":{\"team1Total\":0,\"team2Total\":0,\"isMatchComplete\":false,\"winnerTeamId\":null}}");

    // A missing part is still written out with defaults, so a reader of the checkpoint finds the
    // same sections as in a full one.
    RoundCheckpointDocument missing;
    missing.Config.reset();
    missing.Round.reset();
    missing.Stats.reset();
    const json m = json::parse(AzureApiClient::SerializeRoundCheckpoint(missing, "r"));
    EXPECT_EQ(m["config"], json({{"mode", "local"}, {"targetScore", 501}}));
    // This default differs from that of a new document: a missing round writes firstPlayer 1,
    // while a round that is present but untouched writes 0.
    EXPECT_EQ(m["roundData"]["firstPlayer"], 1);
    EXPECT_TRUE(m["roundData"]["finalScores"].is_null());
    EXPECT_EQ(m["cumulativeStats"]["team1Total"], 0);

    RoundCheckpointDocument full;
    full.Players.push_back({1, "u\"1", "Ana \"la\" \\ Reina", false, 0});
    // Trump and the sing's color are single UTF-16 code units. 'O' becomes a one-letter string,
    // while a unit that is half of a surrogate pair has no UTF-8 form and comes out as U+FFFD, the
    // bytes EF BF BD checked below.
    full.Round->Trump = u'O';
    // The two empty optionals of this trick must appear as null winner and points, not as 0 and
    // not left out.
    full.Round->Tricks.push_back({3, {{2, "12B", "u2", true}}, std::nullopt, std::nullopt});
    full.Round->Sings.push_back({2, u'\xD800', 40, "u2"});  // a lone surrogate decoded by a new master
    full.Round->FinalScores = std::vector<int32_t>{90};
    const json f = json::parse(AzureApiClient::SerializeRoundCheckpoint(full, "r"));
    EXPECT_EQ(f["players"][0]["nickname"], "Ana \"la\" \\ Reina");
    EXPECT_EQ(f["roundData"]["trump"], "O");
    EXPECT_TRUE(f["roundData"]["tricks"][0]["winner"].is_null());
    EXPECT_TRUE(f["roundData"]["tricks"][0]["points"].is_null());
    EXPECT_EQ(f["roundData"]["sings"][0]["color"], "\xEF\xBF\xBD");
    EXPECT_TRUE(f["roundData"]["finalScores"].is_null()) << "one entry writes null";
}

class AzureApiClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        account = std::make_shared<FakeAccountClient>();
        kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(account);
        kelvo::platform::HttpClientOptions options;
        options.ReadTimeout = kelvo::platform::TimeSpan::FromSeconds(5);
        AzureApiClient::SetHttpClient(std::make_shared<kelvo::platform::HttpClient>(options));
    }
    // The account locator and the task pool are global, while the runner is a member of this
    // fixture. The pool is cleared here, before the members are destroyed, or it would keep
    // pointing at a dead runner in the next test.
    void TearDown() override {
        kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(nullptr);
        kelvo::platform::TaskPool::SetCurrent(nullptr);
    }

    // Runs the routine to its end (bounded), noting the host time of each request the backend received.
    // Frames wait (bounded, wall time) for an answer while waitForAnswer says one is due.
    std::vector<double> Run(const AzureApiClient::Routine& routine, const ScriptedBackend* backend,
                            const std::function<bool()>& waitForAnswer, int maxFrames = 2000) {
        // A routine signals its end by returning no wait from Step. The wrapper passes each wait
        // through unchanged and notes that end, so the frame loop knows when to stop.
        struct Tracker final : kelvo::platform::host::ITimedRoutine {
            AzureApiClient::Routine inner;
            bool done = false;
            std::optional<kelvo::platform::TimeSpan> Step() override {
                auto wait = inner->Step();
                done = !wait;
                return wait;
            }
        };
        auto tracker = std::make_shared<Tracker>();
        tracker->inner = routine;
        host.runner->StartRoutine(tracker);
        std::vector<double> times;
        for (int i = 0; i < maxFrames && !tracker->done; ++i) {
            if (waitForAnswer && waitForAnswer()) {
                host.FrameAfterAnswer();
            } else {
                host.Frame();
            }
            // Times are taken after the frame, so a request is dated to the end of the frame in
            // which it was first seen, and requests seen in the same frame share one time.
            if (backend) {
                while (times.size() < backend->Received().size()) times.push_back(host.now);
            }
        }
        // This is an EXPECT because ASSERT macros need a function returning void. The times
        // gathered so far are returned even when the routine did not finish.
        EXPECT_TRUE(tracker->done) << "the routine ended";
        return times;
    }

    RoundCheckpointDocument Document() {
        RoundCheckpointDocument d;
        d.GameId = "0123456789abcdef0123456789abcdef";
        d.RoundId = 2;
        return d;
    }

    // For a checkpoint routine: an attempt is under way (the first, or the next once the wait after the
    // last logged failure has passed) and its answer is not logged yet.
    std::function<bool()> CheckpointAnswerDue() {
        // Holds the number of failures seen and the host time when that number last changed. It is
        // shared because std::function may copy the lambda, and the copies must see the same
        // state.
        auto seen = std::make_shared<std::pair<size_t, double>>(0, 0.0);
        return [this, seen] {
            size_t handled = 0;
            bool ended = false;
            for (const auto& m : log.Messages()) {
                // Progress is read from the log, so a test that runs several checkpoints has to
                // clear the log between them, or old failures would count for the new run.
                if (m.find("] RoundCheckpoint retry ") != std::string::npos) ++handled;
                if (m.find("posted successfully") != std::string::npos) ended = true;
            }
            if (handled != seen->first) *seen = {handled, host.now};
            // After a success or the third failure no further answer will come, so a frame must
            // not wait for one.
            if (ended || handled >= 3) return false;
            // The wait after failure n is n seconds. If retry 1 is logged at host time 4.0, this
            // stays false until 5.0; if retry 2 is then logged at 5.1, it stays false until 7.1.
            // Before any failure the first attempt is under way at once.
            return handled == 0 || host.now - seen->second >= static_cast<double>(handled);
        };
    }
    static bool Always() { return true; }

    RoutineHost host;
    std::shared_ptr<FakeAccountClient> account;
    LogCapture log;
    // The task runner's clock, for the tests of the limits that run on it.
    kelvo::platform::VirtualClock clock;
    // The runner refers to the clock, so the clock must be declared before it: members are built
    // in order and destroyed in reverse.
    kelvo::platform::VirtualTaskRunner runner{clock};
};

TEST_F(AzureApiClientTest, ACheckpointIsPostedOnceWithTheTicketAndSuccessIs200To299Only) {
    ScriptedBackend backend;
    AzureApiClient::SetApiBaseUrl(backend.Base());
    account->SignIn("ticket-1");
    Run(AzureApiClient::PostRoundCheckpoint(Document(), "rs"), &backend, CheckpointAnswerDue());
    auto received = backend.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Path, "/api/round-checkpoint");
    EXPECT_EQ(received[0].Ticket, "ticket-1");
    EXPECT_EQ(received[0].ContentType, "application/json");
    // The body must be exactly what the serialiser gives for an equal document and the same
    // runtime session id, so the text tests above also cover what is sent.
    EXPECT_EQ(received[0].Body, AzureApiClient::SerializeRoundCheckpoint(Document(), "rs"));
    EXPECT_TRUE(log.Contains("[AzureApiClient] RoundCheckpoint posted successfully (RoundId=2, attempt=1)"));
    // The ticket is a credential and must stay out of the log, even on success.
    EXPECT_FALSE(log.Contains("ticket-1"));
}

TEST_F(AzureApiClientTest, AFailingRedirectingOrSilentBackendGetsThreeAttemptsWithTheirWaits) {
    // Status 0 selects the port that never answers; the other two are answered by the scripted
    // backend, and a redirect has to count as a failed attempt like a 500.
    for (const int status : {500, 302, 0}) {
        SCOPED_TRACE(status);
        log.Clear();
        std::unique_ptr<ScriptedBackend> backend;
        std::unique_ptr<SilentPort> silent;
        if (status) {
            backend = std::make_unique<ScriptedBackend>();
            backend->status = status;
            AzureApiClient::SetApiBaseUrl(backend->Base());
        } else {
            silent = std::make_unique<SilentPort>();
            AzureApiClient::SetApiBaseUrl(silent->Base());
        }
        const double start = host.now;
        // The silent port gets an empty function, so frames run without waiting for an answer and
        // its time limits pass on the host's clock alone.
        auto times = Run(AzureApiClient::PostRoundCheckpoint(Document(), "rs"), backend.get(),
                         backend ? CheckpointAnswerDue() : std::function<bool()>());
        const auto warnings = log.Messages(LogType::Warning);
        std::vector<std::string> retries;
        for (const auto& w : warnings) {
            // The first 42 characters end right after "1/3". The rest of the line gives the
            // reason, which differs between the three cases.
            if (w.rfind("[AzureApiClient] RoundCheckpoint retry", 0) == 0) retries.emplace_back(w, 0, 42);
        }
        EXPECT_EQ(retries, (std::vector<std::string>{"[AzureApiClient] RoundCheckpoint retry 1/3",
                                                     "[AzureApiClient] RoundCheckpoint retry 2/3",
                                                     "[AzureApiClient] RoundCheckpoint retry 3/3"}));
        EXPECT_TRUE(log.Contains("[AzureApiClient] RoundCheckpoint POST failed after 3 attempts (RoundId=2)"));
        EXPECT_TRUE(log.Contains("PlayFab client not logged in")) << "no ticket: the warning, and it goes without";
        if (backend) {
            ASSERT_EQ(times.size(), 3u);
            // The lower bounds are the waits of 1 s and 2 s. The half second above them leaves
            // room for the frames in which the answer is noticed and the next request goes out.
            EXPECT_GE(times[1] - times[0], 1.0);
            EXPECT_LT(times[1] - times[0], 1.5);
            EXPECT_GE(times[2] - times[1], 2.0);
            EXPECT_LT(times[2] - times[1], 2.5);
        } else {
            // Three time limits of 10 s and the waits of 1 s and 2 s, all on the host's clock.
            EXPECT_GE(host.now - start, 33.0);
            EXPECT_LT(host.now - start, 34.0);
            EXPECT_TRUE(log.Contains("retry 1/3 failed: Request timeout"));
        }
    }
}

TEST_F(AzureApiClientTest, AppLogPostsAreSilentAndNeedASignedInUser) {
    ScriptedBackend backend;
    AzureApiClient::SetApiBaseUrl(backend.Base());
    const std::string session = "0123456789abcdef0123456789abcdef";
    // This needs app logs to be off when the test begins. The refusals are then taken one at a
    // time: first the switch, then the missing sign-in.
    EXPECT_FALSE(AzureApiClient::PostAppLogsBatchHttpSync(session, {"a"}, 3000)) << "disabled";
    AzureApiClient::SetAppLogsEnabled(true);
    EXPECT_FALSE(AzureApiClient::PostAppLogsBatchHttpSync(session, {"a"}, 3000)) << "not signed in";
    EXPECT_FALSE(AzureApiClient::PostAppLogsBatchHttpSync("", {"a"}, 3000));
    EXPECT_TRUE(backend.Received().empty());

    account->SignIn("t");
    // Mixes characters that need a JSON escape with one invalid byte. The parsed body below must
    // return the former unchanged and the latter as U+FFFD, and the empty second line must keep
    // its place in the array.
    const std::string line = "q\"\\\t\r\x01 \xff";
    EXPECT_TRUE(AzureApiClient::PostAppLogsBatchHttpSync(session, {line, ""}, 3000));
    backend.status = 500;
    EXPECT_FALSE(AzureApiClient::PostAppLogsBatchHttpSync(session, {"b"}, 3000));
    Run(AzureApiClient::PostAppLogsBatch(session, {"c"}), &backend, Always);
    // Starts as true, so the false expected below can come only from the callback having run.
    bool result = true;
    Run(AzureApiClient::PostAppLogsBatchWithResult(session, {"d"}, [&](bool ok) { result = ok; }), &backend, Always);
    EXPECT_FALSE(result);
    // The streamed message is evaluated only when the check fails, that is, when the log has a
    // line. Calling front() on an empty list would be undefined.
    EXPECT_TRUE(log.Lines().empty()) << log.Messages().front();

    const auto received = backend.Received();
    // The two blocking posts and the two routines make four. The refused posts at the start add
    // none, and a failed post is not repeated.
    ASSERT_EQ(received.size(), 4u);
    const json body = json::parse(received[0].Body);
    // The parsed object does not keep the order of its keys, so the raw text is used to check that
    // session_id comes first.
    EXPECT_EQ(received[0].Body.substr(0, 14), "{\"session_id\":");
    EXPECT_EQ(body["username"], "unknown");
    EXPECT_EQ(body["lines"], json({"q\"\\\t\r\x01 \xEF\xBF\xBD", ""}));
    EXPECT_EQ(received[0].Ticket, "t");
}

TEST_F(AzureApiClientTest, ARenameStartedWhileAppLogsAreOffSendsNothing) {
    ScriptedBackend backend;
    AzureApiClient::SetApiBaseUrl(backend.Base());
    account->SignIn("t");
    // Made while the switch is off and run only after it is turned on, which shows that the
    // decision falls when the routine is created, not at its first step.
    auto early = AzureApiClient::PostUsernameUpdate("s", "unknown", "Ana");
    AzureApiClient::SetAppLogsEnabled(true);
    // Five frames are enough because the gated routine has nothing to send; Run also checks that
    // it ended within them.
    Run(early, &backend, nullptr, 5);
    EXPECT_TRUE(backend.Received().empty());

    Run(AzureApiClient::PostUsernameUpdate("0123456789abcdef0123456789abcdef", "unknown", "Ana"), &backend, Always);
    ASSERT_EQ(backend.Received().size(), 1u);
    EXPECT_EQ(backend.Received()[0].Body,
              "{\"session_id\":\"0123456789abcdef0123456789abcdef\",\"old_username\":\"unknown\",\"new_username\":\"Ana\"}");
    EXPECT_TRUE(log.Contains("[AzureApiClient] UsernameUpdate posted to cloud successfully"));
}

TEST_F(AzureApiClientTest, DisplayNameCheckReadsTheAnswerAndCountsFailuresAsAvailable) {
    ScriptedBackend backend;
    AzureApiClient::SetApiBaseUrl(backend.Base());
    // An unfinished task returns false without its result being read. That could pass for "not
    // available", so the completion check before it is what reports the failure.
    auto await = [&](kelvo::platform::Task<bool> task) {
        for (int i = 0; i < 50 && !task.IsCompleted(); ++i) host.FrameAfterAnswer();
        EXPECT_TRUE(task.IsCompleted());
        return task.IsCompleted() && task.Result();
    };
    // A blank name is refused locally, before any request goes out.
    EXPECT_FALSE(await(AzureApiClient::CheckDisplayNameAvailableAsync("   ")));
    EXPECT_TRUE(backend.Received().empty());
    backend.SetAnswer("{\"available\":false}");
    EXPECT_FALSE(await(AzureApiClient::CheckDisplayNameAvailableAsync("Ana \"x\"")));
    ASSERT_EQ(backend.Received().size(), 1u);
    EXPECT_EQ(backend.Received()[0].Body, "{\"displayName\":\"Ana \\\"x\\\"\"}");
    EXPECT_EQ(backend.Received()[0].Ticket, "");
    backend.status = 503;
    // A server error must not block the player from taking a name, so it reads as available and
    // leaves a warning.
    EXPECT_TRUE(await(AzureApiClient::CheckDisplayNameAvailableAsync("Ana")));
    EXPECT_TRUE(log.Contains("[AzureApiClient] CheckDisplayName failed: HTTP 503"));
}

TEST_F(AzureApiClientTest, ADisplayNameCheckUnansweredFor10SecondsOfTheRunnersClockCountsAsAvailable) {
    // The limit must be set on the virtual clock, so the runner has to be current before the check
    // starts. Advancing by 9999 ms and then 1 ms pins it at exactly 10 s without a real wait.
    kelvo::platform::TaskPool::SetCurrent(&runner);
    SilentPort silent;
    AzureApiClient::SetApiBaseUrl(silent.Base());
    auto check = AzureApiClient::CheckDisplayNameAvailableAsync("Ana");
    runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(9999));
    EXPECT_FALSE(check.IsCompleted());
    runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(1));
    ASSERT_TRUE(check.IsCompleted());
    EXPECT_TRUE(check.Result());
    EXPECT_EQ(log.Messages(LogType::Warning),
              std::vector<std::string>{"[AzureApiClient] CheckDisplayName error: Request timeout"});
}

TEST_F(AzureApiClientTest, ABlockingAppLogPostGivesUpWhenItsLimitPassesOnTheRunnersClock) {
    kelvo::platform::TaskPool::SetCurrent(&runner);
    auto silent = std::make_unique<SilentPort>();
    AzureApiClient::SetApiBaseUrl(silent->Base());
    AzureApiClient::SetAppLogsEnabled(true);
    account->SignIn("t");
    // Atomic because this thread reads it while the caller is still running. The plain posted flag
    // is read only after the join, which makes the caller's write visible.
    std::atomic<bool> done{false};
    bool posted = true;
    // The caller blocks, as a pool worker or the main thread at quit does.
    std::thread caller([&] {
        posted = AzureApiClient::PostAppLogsBatchHttpSync("0123456789abcdef0123456789abcdef", {"a"}, 5000);
        done = true;
    });
    // Until the post has set its limit; bounded by count.
    for (int i = 0; i < 1000000 && runner.DelayedCount() == 0; ++i) std::this_thread::yield();
    // Kept as a value instead of an ASSERT, since returning early would destroy a thread not yet
    // joined and end the process. The clock may move only once the limit is registered, or the
    // 5000 ms would count from a later time.
    const bool limitSet = runner.DelayedCount() == 1;
    if (limitSet) {
        runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(4999));
        EXPECT_FALSE(done.load());
        runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(1));
    }
    silent.reset();  // whatever still waits on the connection ends now
    caller.join();
    EXPECT_TRUE(limitSet) << "the post set no limit on the runner";
    EXPECT_FALSE(posted);
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Logging
