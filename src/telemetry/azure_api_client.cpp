// The backend client: its process-wide switches, the JSON bodies, the request routines and the readers of
// the answers.
#include "telemetry/azure_api_client.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>

#include "platform/accounts/account_service_client_locator.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/core/text.h"
#include "platform/core/thread_pool.h"
#include "telemetry/app_session_manager.h"
#include "telemetry/json_text_writer.h"

namespace kelvo_game_logic::Infrastructure::Logging {

using kelvo::platform::HttpClient;
using kelvo::platform::HttpMethod;
using kelvo::platform::HttpRequest;
using kelvo::platform::HttpResponse;
using kelvo::platform::Log;
using kelvo::platform::TimeSpan;

namespace {

// Builds the backend requests and returns most of them as routines that the caller has to run:
// nothing is sent until the first step. A routine sends through the shared HTTP client, then polls
// a slot for the answer until the time limit, and hands the result to a handler or retries. The
// blocking log upload and the display-name check use no routine; each races the answer against a
// timer and takes whichever settles first. The base URL and the client are shared under one mutex,
// while the log switch is an atomic.
struct ClientState {
    std::mutex mutex;
    std::string baseUrl;
    std::shared_ptr<HttpClient> http;
    std::atomic<bool> appLogsEnabled{false};
};

ClientState& State() {
    static ClientState state;
    return state;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("AzureApiClient", ProcessState::Layer::Telemetry, [] { AzureApiClient::Reset(); });

// The base is stored without a trailing slash, so the path has to begin with one.
std::string Url(std::string_view path) { return AzureApiClient::API_BASE_URL() + std::string(path); }

HttpRequest JsonPost(std::string url, std::string body) {
    HttpRequest request;
    request.Method = HttpMethod::Post;
    request.Url = std::move(url);
    request.Body = std::move(body);
    request.ContentType = "application/json";
    const TimeSpan limit = TimeSpan::FromMilliseconds(AzureApiClient::RequestTimeLimitMs);
    request.ConnectTimeout = limit;
    request.ReadTimeout = limit;
    return request;
}

// An answered request is described by its status, such as "HTTP/1.1 503"; one that got no answer,
// by its error text.
std::string FailureText(const HttpResponse& response) {
    if (response.Answered()) return kelvo::platform::Format("HTTP/1.1 {0}", response.Status);
    return response.ErrorText.empty() ? std::string("Request failed") : response.ErrorText;
}

// One request of a routine: sent on the HTTP client's threads, answered through the main-thread queue,
// given up when RequestTimeLimitMs of the host's clock pass first. The slot is the answer's lifetime token,
// so an answer that comes after the routine moved on (or went away) is dropped.
class PendingRequest {
public:
    static constexpr double PollMs = 50;

    void Send(HttpRequest request) {
        // Each send gets a fresh slot and a fresh count, so a retry cannot pick up a late answer
        // to the attempt before it.
        slot_ = std::make_shared<std::optional<HttpResponse>>();
        waitedMs_ = 0;
        std::weak_ptr<std::optional<HttpResponse>> slot = slot_;
        AzureApiClient::HttpClientInUse()->SendAsync(
            std::move(request),
            [slot](HttpResponse response) {
                if (auto s = slot.lock()) *s = std::move(response);
            },
            slot_);
    }
    // The answer, a time-out as a failed answer, or none while waiting (then wait Poll()).
    std::optional<HttpResponse> Poll() {
        // The answer is looked for before the limit, so one that arrives just ahead of the last
        // poll still counts. Taking it empties the slot, which hands it out once.
        if (slot_ && slot_->has_value()) {
            HttpResponse response = std::move(**slot_);
            slot_.reset();
            return response;
        }
        if (waitedMs_ >= AzureApiClient::RequestTimeLimitMs) {
            // Dropping the slot expires the callback's weak pointer, so an answer after the
            // time-out has nowhere to go.
            slot_.reset();
            HttpResponse timedOut;
            timedOut.Outcome = kelvo::platform::HttpOutcome::TimedOut;
            timedOut.ErrorText = "Request timeout";
            return timedOut;
        }
        // Time is counted in polls, not read from a clock: each empty poll adds 50 ms. The count
        // holds only if the caller waits Wait() between polls.
        waitedMs_ += PollMs;
        return std::nullopt;
    }
    static TimeSpan Wait() { return TimeSpan::FromMilliseconds(PollMs); }

private:
    std::shared_ptr<std::optional<HttpResponse>> slot_;
    double waitedMs_ = 0;
};

// Posts one checkpoint and repeats it on failure. sent_ switches Step between sending and polling;
// a returned time asks to be stepped again after it, and none ends the routine.
class CheckpointRoutine final : public kelvo::platform::host::ITimedRoutine {
public:
    CheckpointRoutine(std::string body, int32_t roundId) : body_(std::move(body)), roundId_(roundId) {}

    std::optional<TimeSpan> Step() override {
        if (!sent_) {
            // The body is copied, since a retry needs it again. The ticket is read anew for each
            // attempt, so one renewed in between is used.
            HttpRequest request = JsonPost(Url("/round-checkpoint"), body_);
            AzureApiClient::AddAuthHeader(request);
            pending_.Send(std::move(request));
            sent_ = true;
            return PendingRequest::Wait();
        }
        auto response = pending_.Poll();
        if (!response) return PendingRequest::Wait();
        // Makes the next step send again, should this answer turn out to be a failure.
        sent_ = false;
        if (response->IsSuccessStatus()) {
            Log::Info(kelvo::platform::Format("[AzureApiClient] RoundCheckpoint posted successfully (RoundId={0}, attempt={1})",
                                              roundId_, attempt_));
            return std::nullopt;
        }
        Log::Warning(kelvo::platform::Format("[AzureApiClient] RoundCheckpoint retry {0}/{1} failed: {2}", attempt_,
                                             AzureApiClient::CheckpointAttempts, FailureText(*response)));
        // A time-out and any non-success status use up an attempt alike. After the last one the
        // checkpoint is given up with an error in the log.
        if (attempt_ >= AzureApiClient::CheckpointAttempts) {
            Log::Error(kelvo::platform::Format("[AzureApiClient] RoundCheckpoint POST failed after {0} attempts (RoundId={1})",
                                               AzureApiClient::CheckpointAttempts, roundId_));
            return std::nullopt;
        }
        // The pause grows in a straight line: one base delay after the first failure, two after
        // the second. It is worked out before attempt_ goes up.
        const TimeSpan wait = TimeSpan::FromMilliseconds(static_cast<double>(attempt_) * AzureApiClient::CheckpointBaseDelayMs);
        ++attempt_;
        return wait;
    }

private:
    std::string body_;
    int32_t roundId_;
    int attempt_ = 1;
    bool sent_ = false;
    PendingRequest pending_;
};

// One request and then a handler of its answer (on the main thread).
class SingleRequestRoutine final : public kelvo::platform::host::ITimedRoutine {
public:
    using Handler = std::function<void(const HttpResponse&)>;
    // No request: the routine ends at its first step and calls nothing.
    SingleRequestRoutine(std::optional<HttpRequest> request, Handler handler)
        : request_(std::move(request)), handler_(std::move(handler)) {}

    std::optional<TimeSpan> Step() override {
        if (request_) {
            pending_.Send(std::move(*request_));
            // A moved-from optional still holds a value, so without the reset the next step would
            // send again.
            request_.reset();
            waiting_ = true;
            return PendingRequest::Wait();
        }
        // Reached when no request was given, or when the routine is stepped again after it has
        // finished.
        if (!waiting_) return std::nullopt;
        auto response = pending_.Poll();
        if (!response) return PendingRequest::Wait();
        waiting_ = false;
        // Called for failures and time-outs too, so the handler has to look at the status itself.
        if (handler_) handler_(*response);
        return std::nullopt;
    }

private:
    std::optional<HttpRequest> request_;
    Handler handler_;
    bool waiting_ = false;
    PendingRequest pending_;
};

// A routine that runs one action at its first step (a callback answering at once) and ends.
class ImmediateRoutine final : public kelvo::platform::host::ITimedRoutine {
public:
    explicit ImmediateRoutine(std::function<void()> action) : action_(std::move(action)) {}
    std::optional<TimeSpan> Step() override {
        // The member is emptied before the call, so another step cannot run the action twice.
        if (action_) std::exchange(action_, nullptr)();
        return std::nullopt;
    }

private:
    std::function<void()> action_;
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter: tolower is undefined for negative values, which bytes above 0x7F give
        // where char is signed.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}

// The first occurrence, ignoring case, of the word in double quotes.
size_t FindQuotedIgnoringCase(std::string_view text, std::string_view word) {
    // The 2 stands for the quotes, so the closing one is still inside the text when it is read.
    for (size_t i = 0; i + word.size() + 2 <= text.size(); ++i) {
        // Checking the closing quote keeps a longer word out: looking for ip does not stop at
        // "ipv4".
        if (text[i] == '"' && text[i + 1 + word.size()] == '"' && StartsWithIgnoringCase(text.substr(i + 1), word)) return i;
    }
    return std::string_view::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsBlankText(std::string_view text) {
    for (char c : text) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

// The name is written in either case, with null for a missing value, so the key stays in the body.
void OptionalNumber(JsonTextWriter& w, const char* name, const std::optional<int32_t>& value) {
    w.Name(name);
    if (value) {
        w.Number(*value);
    } else {
        w.Null();
    }
}

void OptionalLetter(JsonTextWriter& w, const char* name, const std::optional<char16_t>& letter) {
    w.Name(name);
    if (letter) {
        w.Letter(*letter);
    } else {
        w.Null();
    }
}

// The signed-in user's session ticket, or none; warn says in the log why there is none.
std::optional<std::string> SessionTicketOf(bool warn) {
    auto client = kelvo::platform::accounts::AccountServiceClientLocator::Current();
    // A client that is missing or not signed in gives no ticket, and so does an empty ticket
    // below; callers need to test only for none.
    if (!client || !client->IsClientLoggedIn()) {
        if (warn)
            Log::Warning("[AzureApiClient] PlayFab client not logged in. Cannot authenticate Azure Functions calls.");
        return std::nullopt;
    }
    auto ticket = client->SessionTicket();
    if (!ticket || ticket->empty()) {
        if (warn) Log::Warning("[AzureApiClient] PlayFab session ticket is null or empty.");
        return std::nullopt;
    }
    return ticket;
}

// Who holds a seat, as the checkpoint's players and its round's assignments both write it.
template <class TSeat>
JsonTextWriter& SeatHolderMembers(JsonTextWriter& w, const TSeat& seat) {
    // Returns the writer with the object still open, so the players can add teamId before closing
    // it.
    return w.Member("seat", seat.Seat)
        .Member("userId", seat.UserId)
        .Member("nickname", seat.Nickname)
        .BoolMember("isBot", seat.IsBot);
}

}  // namespace

// Returns a copy made under the lock, so a later SetApiBaseUrl does not disturb a caller.
std::string AzureApiClient::API_BASE_URL() {
    ClientState& s = State();
    std::lock_guard lock(s.mutex);
    return s.baseUrl;
}

// Trailing slashes are all removed, so "base//" is stored as "base" and Url does not double them.
void AzureApiClient::SetApiBaseUrl(std::string baseUrl) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    ClientState& s = State();
    std::lock_guard lock(s.mutex);
    s.baseUrl = std::move(baseUrl);
}

bool AzureApiClient::AppLogsEnabled() { return State().appLogsEnabled.load(); }
void AzureApiClient::SetAppLogsEnabled(bool enabled) { State().appLogsEnabled.store(enabled); }

void AzureApiClient::SetHttpClient(std::shared_ptr<HttpClient> client) {
    ClientState& s = State();
    std::lock_guard lock(s.mutex);
    s.http = std::move(client);
}

// The client is made at first use unless one was set. The caller gets shared ownership, so a
// replacement or a Reset does not destroy it during the call.
std::shared_ptr<HttpClient> AzureApiClient::HttpClientInUse() {
    ClientState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.http) {
        kelvo::platform::HttpClientOptions options;
        options.ConnectTimeout = TimeSpan::FromMilliseconds(RequestTimeLimitMs);
        options.ReadTimeout = TimeSpan::FromMilliseconds(RequestTimeLimitMs);
        s.http = std::make_shared<HttpClient>(options);
    }
    return s.http;
}

void AzureApiClient::Reset() {
    ClientState& s = State();
    // Takes the client out under the lock but lets go of it at the end of the function, so its
    // destructor does not run while the mutex is held.
    std::shared_ptr<HttpClient> old;
    {
        std::lock_guard lock(s.mutex);
        s.baseUrl.clear();
        old = std::move(s.http);
    }
    s.appLogsEnabled.store(false);
}

// ---- escaping ----

void AzureApiClient::AppendEscapedJson(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    static constexpr const char* kReplacement = "\xEF\xBF\xBD";
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            switch (byte) {
                case '\\': out += "\\\\"; break;
                case '"': out += "\\\""; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (byte < 0x20) {
                        out += "\\u00";
                        out += kHex[byte >> 4];
                        out += kHex[byte & 0xF];
                    } else {
                        out += static_cast<char>(byte);
                    }
            }
            ++i;
            continue;
        }
        // A multi-byte sequence: its length from the lead byte, its continuation bytes in the ranges that
        // exclude overlong forms, surrogates and values above U+10FFFF. A bad sequence is replaced up to the
        // first byte that cannot continue it (the maximal subpart), so valid text after it is kept.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            if (byte == 0xE0) low = 0xA0;
            if (byte == 0xED) high = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            if (byte == 0xF0) low = 0x90;
            if (byte == 0xF4) high = 0x8F;
        }
        // A lone continuation byte or a lead byte outside the ranges above is replaced by itself,
        // one byte at a time.
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // With E2 82 41 the lead asks for three bytes, 82 fits and 41 does not: valid stops at 2,
        // one replacement is written and the 41 is then read as "A". A sequence cut off by the end
        // of the text also gives one replacement.
        size_t valid = 1;
        while (valid < length && i + valid < n) {
            const auto next = static_cast<unsigned char>(text[i + valid]);
            // Only the second byte has a narrowed range. ED A0 80, a surrogate, fails at A0, and
            // the two bytes left are then replaced one by one, three replacements in all.
            const unsigned char lo = valid == 1 ? low : 0x80;
            const unsigned char hi = valid == 1 ? high : 0xBF;
            if (next < lo || next > hi) break;
            ++valid;
        }
        if (valid == length) {
            out.append(text.substr(i, length));
        } else {
            out += kReplacement;
        }
        // At least 1 and never past a byte that was refused, so the loop moves on and rereads that
        // byte as a new start.
        i += valid;
    }
}

// The unit is turned into UTF-8 first, so both overloads escape by the same rules.
void AzureApiClient::AppendEscapedJson(std::string& out, char16_t unit) {
    AppendEscapedJson(out, kelvo::platform::Utf16UnitToUtf8(unit));
}

std::string AzureApiClient::EscapeJson(std::string_view text) {
    std::string out;
    // Enough for text that needs no escaping; escapes make the string grow beyond it.
    out.reserve(text.size());
    AppendEscapedJson(out, text);
    return out;
}

// ---- bodies ----

std::string AzureApiClient::SerializeAppLogsBatch(std::string_view sessionId, std::string_view username,
                                                  const std::vector<std::string>& lines) {
    JsonTextWriter w;
    w.BeginObject().Member("session_id", sessionId).Member("username", username).Name("lines").BeginArray();
    for (const auto& line : lines) w.String(line);
    w.EndArray().EndObject();
    return w.Take();
}

// The shape of the document does not depend on what is known: missing parts are written with
// defaults, nulls or empty arrays under the same keys. Each object and array opened here has to be
// closed in reverse order.
std::string AzureApiClient::SerializeRoundCheckpoint(const RoundCheckpointDocument& d, std::string_view runtimeSessionId) {
    JsonTextWriter w;
    w.BeginObject()
        .Member("gameId", d.GameId)
        .Member("sessionId", d.SessionId)
        .Member("runtimeSessionId", runtimeSessionId)
        .Member("schemaVersion", d.SchemaVersion)
        .Member("roundId", d.RoundId)
        .BoolMember("isPartial", d.IsPartial)
        .Member("createdUtc", d.CreatedUtc);
    w.Name("config").BeginObject();
    if (d.Config) {
        w.Member("mode", d.Config->Mode).Member("targetScore", d.Config->TargetScore);
    } else {
        // A checkpoint without a config is written as a local game to 501.
        w.Member("mode", std::string_view("local")).Member("targetScore", int32_t{501});
    }
    w.EndObject();
    w.Name("players").BeginArray();
    for (const auto& p : d.Players) {
        SeatHolderMembers(w.BeginObject(), p).Member("teamId", p.TeamId).EndObject();
    }
    w.EndArray();

    w.Name("roundData").BeginObject();
    if (d.Round) {
        const RoundData& r = *d.Round;
        w.Member("firstPlayer", r.FirstPlayer);
        OptionalNumber(w, "engagedPlayer", r.EngagedPlayer);
        OptionalLetter(w, "trump", r.Trump);
        OptionalNumber(w, "partValue", r.PartValue);
        w.Name("assignments").BeginArray();
        for (const auto& a : r.Assignments) {
            SeatHolderMembers(w.BeginObject(), a).EndObject();
        }
        w.EndArray();
        w.Name("tricks").BeginArray();
        for (const auto& t : r.Tricks) {
            w.BeginObject().Member("trickIndex", t.TrickIndex).Name("cards").BeginArray();
            for (const auto& c : t.Cards) {
                w.BeginObject()
                    .Member("seat", c.Seat)
                    .Member("card", c.Card)
                    .Member("userId", c.UserId)
                    .BoolMember("isBot", c.IsBot)
                    .EndObject();
            }
            w.EndArray();
            // An unfinished trick can have its cards but no winner or points, which are then
            // written as null.
            OptionalNumber(w, "winner", t.Winner);
            OptionalNumber(w, "points", t.Points);
            w.EndObject();
        }
        w.EndArray();
        w.Name("sings").BeginArray();
        for (const auto& s : r.Sings) {
            w.BeginObject().Member("seat", s.Seat).Name("color").Letter(s.Color);
            w.Member("points", s.Points).Member("userId", s.UserId).EndObject();
        }
        w.EndArray();
        w.Name("finalScores");
        // Exactly two scores are written. Fewer than two give null, and with three the last is
        // left out.
        if (r.FinalScores && r.FinalScores->size() >= 2) {
            w.BeginArray().Number((*r.FinalScores)[0]).Number((*r.FinalScores)[1]).EndArray();
        } else {
            w.Null();
        }
    } else {
        // Without round data the same keys are written, with 1 as the first player, so a reader
        // finds the members it would find in a full round.
        w.Member("firstPlayer", int32_t{1}).Name("engagedPlayer").Null().Name("trump").Null().Name("partValue").Null();
        w.Name("assignments").BeginArray().EndArray().Name("tricks").BeginArray().EndArray();
        w.Name("sings").BeginArray().EndArray().Name("finalScores").Null();
    }
    w.EndObject();

    w.Name("cumulativeStats").BeginObject();
    // Missing statistics are replaced by a default-made object, so the members below are written
    // either way.
    const CumulativeStats stats = d.Stats.value_or(CumulativeStats{});
    w.Member("team1Total", stats.Team1Total).Member("team2Total", stats.Team2Total).BoolMember("isMatchComplete", stats.IsMatchComplete);
    OptionalNumber(w, "winnerTeamId", stats.WinnerTeamId);
    w.EndObject();
    w.EndObject();
    return w.Take();
}

// ---- the ticket ----

std::optional<std::string> AzureApiClient::QuietSessionTicket() { return SessionTicketOf(/*warn=*/false); }

std::optional<std::string> AzureApiClient::GetSessionTicket() { return SessionTicketOf(/*warn=*/true); }

void AzureApiClient::AddAuthHeader(HttpRequest& request) {
    // Without a ticket the request still goes out, only without the header, and the log has a
    // warning.
    if (auto ticket = GetSessionTicket()) request.Headers.emplace_back(SessionTicketHeader, *ticket);
}

// ---- routines ----

AzureApiClient::Routine AzureApiClient::PostRoundCheckpoint(const RoundCheckpointDocument& document,
                                                            const std::string& runtimeSessionId) {
    // The document is serialized now, so the caller may change or drop it before the routine runs.
    // The retries send this same text.
    return std::make_shared<CheckpointRoutine>(SerializeRoundCheckpoint(document, runtimeSessionId), document.RoundId);
}

AzureApiClient::Routine AzureApiClient::PostJson(const std::string& url, std::string json, std::string dataType) {
    // A log batch is posted without log lines of its own: its ticket is fetched quietly and its
    // handler returns at once.
    const bool quiet = dataType == "AppLogsBatch";
    // The request and its ticket are made here, not at the first step, so a routine started late
    // carries the ticket of this moment.
    HttpRequest request = JsonPost(url, std::move(json));
    if (quiet) {
        if (auto ticket = QuietSessionTicket()) request.Headers.emplace_back(SessionTicketHeader, *ticket);
    } else {
        AddAuthHeader(request);
    }
    return std::make_shared<SingleRequestRoutine>(std::move(request), [quiet, dataType](const HttpResponse& response) {
        if (quiet) return;
        if (response.IsSuccessStatus()) {
            Log::Info("[AzureApiClient] " + dataType + " posted to cloud successfully");
        } else {
            Log::Warning("[AzureApiClient] Failed to post " + dataType + " to cloud: " + FailureText(response));
        }
    });
}

AzureApiClient::Routine AzureApiClient::PostUsernameUpdate(const std::string& sessionId, const std::string& oldUsername,
                                                           const std::string& newUsername) {
    if (!AppLogsEnabled() || sessionId.empty() || newUsername.empty()) {
        // The caller still gets a routine it can start; with no request in it, it ends at the
        // first step.
        return std::make_shared<SingleRequestRoutine>(std::nullopt, nullptr);
    }
    JsonTextWriter w;
    w.BeginObject()
        .Member("session_id", sessionId)
        .Member("old_username", oldUsername.empty() ? std::string_view("unknown") : std::string_view(oldUsername))
        .Member("new_username", newUsername)
        .EndObject();
    // This data type is not the quiet one, so the ticket warnings and the result are logged.
    return PostJson(Url("/app-logs/rename"), w.Take(), "UsernameUpdate");
}

AzureApiClient::Routine AzureApiClient::GetPublicIp(std::function<void(std::optional<std::string>)> callback) {
    HttpRequest request;
    request.Method = HttpMethod::Get;
    request.Url = Url("/ip");
    request.ConnectTimeout = TimeSpan::FromMilliseconds(RequestTimeLimitMs);
    request.ReadTimeout = TimeSpan::FromMilliseconds(RequestTimeLimitMs);
    AddAuthHeader(request);
    return std::make_shared<SingleRequestRoutine>(std::move(request), [callback = std::move(callback)](const HttpResponse& response) {
        std::optional<std::string> address;
        // A failed or empty answer leaves the address unset. The callback is still called, with
        // none.
        if (response.IsSuccessStatus() && !response.Body.empty()) address = ExtractIpFromBody(response.Body);
        if (callback) callback(address);
    });
}

AzureApiClient::Routine AzureApiClient::PostAppLogsBatch(const std::string& sessionId, const std::vector<std::string>& lines) {
    if (!AppLogsEnabled() || sessionId.empty()) return std::make_shared<SingleRequestRoutine>(std::nullopt, nullptr);
    // The user name is read at this call, so a rename before the routine starts does not change
    // the batch.
    return PostJson(Url("/app-logs"), SerializeAppLogsBatch(sessionId, AppSessionManager::CurrentUsername(), lines),
                    "AppLogsBatch");
}

AzureApiClient::Routine AzureApiClient::PostAppLogsBatchWithResult(const std::string& sessionId,
                                                                   const std::vector<std::string>& lines,
                                                                   std::function<void(bool)> callback) {
    if (!AppLogsEnabled() || sessionId.empty()) {
        // The refusal also comes at the first step, not inside this call, so the callback runs in
        // the same way as for a real answer.
        return std::make_shared<ImmediateRoutine>([callback] {
            if (callback) callback(false);
        });
    }
    HttpRequest request =
        JsonPost(Url("/app-logs"), SerializeAppLogsBatch(sessionId, AppSessionManager::CurrentUsername(), lines));
    if (auto ticket = QuietSessionTicket()) request.Headers.emplace_back(SessionTicketHeader, *ticket);
    return std::make_shared<SingleRequestRoutine>(std::move(request), [callback = std::move(callback)](const HttpResponse& response) {
        // A time-out reaches the callback as false like any other failure, so the caller cannot
        // tell them apart.
        if (callback) callback(response.IsSuccessStatus());
    });
}

// Blocks the calling thread until the answer or the limit. False covers a switched-off log, a
// missing sign-in, a failed request, a time-out and an exception alike.
bool AzureApiClient::PostAppLogsBatchHttpSync(const std::string& sessionId, const std::vector<std::string>& lines,
                                              int timeoutMs) {
    if (!AppLogsEnabled() || sessionId.empty()) return false;
    const auto ticket = QuietSessionTicket();
    auto client = kelvo::platform::accounts::AccountServiceClientLocator::Current();
    if (!client || !client->IsClientLoggedIn()) return false;
    try {
        HttpRequest request =
            JsonPost(Url("/app-logs"), SerializeAppLogsBatch(sessionId, AppSessionManager::CurrentUsername(), lines));
        const TimeSpan limit = TimeSpan::FromMilliseconds(timeoutMs);
        // The HTTP layer's own limits only end a request given up on; the call's limit is the runner's.
        request.ConnectTimeout = limit;
        request.ReadTimeout = limit;
        if (ticket) request.Headers.emplace_back(SessionTicketHeader, *ticket);
        struct Outcome {
            std::mutex mutex;
            std::condition_variable settled;
            std::optional<bool> success;
        };
        // Shared by both callbacks, since the slower one may run after this function has returned
        // and its locals are gone.
        auto outcome = std::make_shared<Outcome>();
        auto settle = [outcome](bool success) {
            {
                std::lock_guard lock(outcome->mutex);
                // The first result stands. An answer after the limit, or the limit after an
                // answer, changes nothing.
                if (outcome->success) return;
                outcome->success = success;
            }
            outcome->settled.notify_all();
        };
        // The answer must not need the calling thread, which is blocked below. SendAsync answers
        // through the main-thread queue, and that would not be served while the main thread waits
        // here.
        HttpClientInUse()->SendInBackground(std::move(request),
                                            [settle](HttpResponse response) { settle(response.IsSuccessStatus()); });
        // Guarantees an end to the wait even if no answer comes.
        kelvo::platform::TaskPool::Current().RunAfter(limit, [settle] { settle(false); });
        std::unique_lock lock(outcome->mutex);
        // The predicate is tested before sleeping, so a result that settled before the wait began
        // is not missed.
        outcome->settled.wait(lock, [&outcome] { return outcome->success.has_value(); });
        return *outcome->success;
    } catch (...) {
        return false;
    }
}

// Only a blank name or a clear "false" from the backend makes a name unavailable. A time-out, an
// error status or an unreadable answer gives true, so a backend that is down does not stop the
// user.
kelvo::platform::Task<bool> AzureApiClient::CheckDisplayNameAvailableAsync(const std::string& displayName) {
    kelvo::platform::TaskCompletionSource<bool> completion;
    if (IsBlankText(displayName)) {
        completion.TrySetResult(false);
        return completion.GetTask();
    }
    JsonTextWriter w;
    w.BeginObject().Member("displayName", displayName).EndObject();
    HttpRequest request = JsonPost(Url("/check-display-name"), w.Take());
    // The answer or the limit, whichever comes first; the other is then ignored.
    auto settled = std::make_shared<std::atomic<bool>>(false);
    try {
        // The limit runs on the task runner's clock, as the account front's limits do.
        kelvo::platform::TaskPool::Current().RunAfter(
            TimeSpan::FromMilliseconds(RequestTimeLimitMs), [completion, settled] {
                // exchange returns the former value, so just the first to arrive sees false and
                // goes on to complete the task.
                if (settled->exchange(true)) return;
                Log::Warning("[AzureApiClient] CheckDisplayName error: Request timeout");
                completion.TrySetResult(true);
            });
        HttpClientInUse()->SendAsync(std::move(request), [completion, settled](HttpResponse response) {
            if (settled->exchange(true)) return;
            // No answer and an error status are kept apart only for the log text; both complete
            // the task with true.
            if (!response.Answered()) {
                Log::Warning("[AzureApiClient] CheckDisplayName error: " + FailureText(response));
                completion.TrySetResult(true);
            } else if (!response.IsSuccessStatus()) {
                Log::Warning(kelvo::platform::Format("[AzureApiClient] CheckDisplayName failed: HTTP {0}", response.Status));
                completion.TrySetResult(true);
            } else {
                completion.TrySetResult(ExtractAvailableFromJson(response.Body));
            }
        });
    } catch (const std::exception& e) {
        // The limit may already be running when sending throws, so the result is claimed here in
        // the same way.
        if (!settled->exchange(true)) {
            Log::Warning(std::string("[AzureApiClient] CheckDisplayName error: ") + e.what());
            completion.TrySetResult(true);
        }
    }
    return completion.GetTask();
}

// ---- answers ----

bool AzureApiClient::ExtractAvailableFromJson(std::string_view text) {
    if (text.empty()) return true;
    const size_t key = FindQuotedIgnoringCase(text, "available");
    if (key == std::string_view::npos) return true;
    // 11 is the nine letters and their two quotes. In {"available": false} the key is at 1, so the
    // search starts at 12, on the colon; after the blank is removed the rest begins with false.
    const size_t colon = text.find(':', key + 11);
    if (colon == std::string_view::npos) return true;
    std::string_view rest = text.substr(colon + 1);
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (StartsWithIgnoringCase(rest, "true")) return true;
    if (StartsWithIgnoringCase(rest, "false")) return false;
    // A value in quotes ends up here too, as it begins with the quote and not with the word.
    return true;
}

std::optional<std::string> AzureApiClient::ExtractIpFromJson(std::string_view text) {
    for (size_t from = 0; from < text.size();) {
        const size_t key = FindQuotedIgnoringCase(text.substr(from), "ip");
        if (key == std::string_view::npos) return std::nullopt;
        const size_t at = from + key;
        // The quoted key is four characters long, so the colon has to stand right behind it. A
        // blank in between is not accepted, and neither is "ip" used as a value.
        if (at + 4 < text.size() && text[at + 4] == ':') {
            const size_t open = text.find('"', at + 5);
            if (open == std::string_view::npos) return std::nullopt;
            const size_t close = text.find('"', open + 1);
            if (close == std::string_view::npos) return std::nullopt;
            // In {"ip":"abc"} the key is at 1, open is 6 and close is 10, which gives the three
            // characters from 7. They are not checked to be an address.
            return std::string(text.substr(open + 1, close - open - 1));
        }
        // Goes on one character behind the rejected match, so a later key can still be found.
        from = at + 1;
    }
    return std::nullopt;
}

std::optional<std::string> AzureApiClient::ExtractIpFromBody(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A JSON member is preferred; a plain text or another layout is searched for an address, first
    // in dotted and then in colon form.
    if (auto fromJson = ExtractIpFromJson(text)) return fromJson;
    // Each of the four parts is held to 0 to 255. The patterns are static, so they are compiled
    // once, at the first body that needs them.
    static const std::regex ipv4(R"(\b(?:(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\b)");
    static const std::regex ipv6(R"(\b(?:[0-9A-Fa-f]{0,4}:){2,7}[0-9A-Fa-f]{0,4}\b)");
    // The match refers into the searched string, so it has to be a string that outlives it; str()
    // then copies the result out.
    const std::string owned(text);
    std::smatch match;
    if (std::regex_search(owned, match, ipv4)) return match.str();
    if (std::regex_search(owned, match, ipv6)) return match.str();
    return std::nullopt;
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
