// BackendService: the telemetry backend's rules and its five endpoints.
#include "server/backend/backend_service.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace kelvo::server::backend {

using nlohmann::json;
using platform::Log;

namespace {

// Answers the telemetry endpoints: it decides who may call, checks each body strictly and hands
// accepted data to the store. Handle is the entry; it calls Route, which settles path, method,
// size, ticket and content type before an endpoint parses anything. Endpoints read members through
// Fields, whose ShapeError becomes a 400 naming the field, while other failures become a 503 in
// Handle. The account comes from the ticket, never from the body. Quotas and rate limits end in a
// 429.
constexpr const char* CheckpointPath = "/api/round-checkpoint";
constexpr const char* AppLogsPath = "/api/app-logs";
constexpr const char* RenamePath = "/api/app-logs/rename";
constexpr const char* DisplayNamePath = "/api/check-display-name";
constexpr const char* IpPath = "/api/ip";

constexpr size_t MaxIdBytes = 64;
constexpr size_t MaxNameBytes = 128;
constexpr size_t MaxLetterBytes = 4;

// A body that breaks the expected shape; names the field, never its value.
class ShapeError : public std::runtime_error {
public:
    // The field path is the whole message; Route copies it into the answer's "field" member.
    explicit ShapeError(const std::string& field) : std::runtime_error(field) {}
};

// Without a field the body is just {"error":"not found"}; with one it gains, for example,
// "field":"config.mode".
BackendAnswer Error(int status, const std::string& error, const std::optional<std::string>& field = {}) {
    json body{{"error", error}};
    if (field) body["field"] = *field;
    return BackendAnswer{status, body.dump(), std::nullopt};
}

bool IsJsonContentType(const std::string& contentType) {
    // Parameters after the semicolon are dropped; without one, find gives npos and the whole text
    // stays. "Application/JSON ; charset=utf-8" becomes "Application/JSON" after trimming and
    // matches.
    std::string media = contentType.substr(0, contentType.find(';'));
    while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.pop_back();
    size_t start = media.find_first_not_of(" \t");
    media = start == std::string::npos ? "" : media.substr(start);
    // 16 is the length of "application/json", so the loop below cannot index past the literal.
    if (media.size() != 16) return false;
    for (size_t i = 0; i < media.size(); ++i) {
        char c = media[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != "application/json"[i]) return false;
    }
    return true;
}

// Exactly 32 lower-case hex digits; upper-case letters are refused, not folded.
bool IsSessionId(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Reads one object's members by name, refusing missing, unknown and mistyped ones.
class Fields {
public:
    // Holds a reference to the JSON value, which must outlive this object. The path is the prefix
    // for error names and is empty for the top-level object, which is then reported as "body".
    Fields(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) throw ShapeError(path_.empty() ? "body" : path_);
    }

    void Only(std::initializer_list<const char*> names) const {
        for (auto it = value_.begin(); it != value_.end(); ++it) {
            bool known = false;
            for (const char* name : names) known = known || it.key() == name;
            // The unknown name is client text, so a fixed phrase stands in for it in the answer.
            if (!known) throw ShapeError(Name("(unknown member)"));
        }
    }

    // Only a missing member fails here. One that is present with null passes, and the typed
    // readers decide whether null is allowed.
    const json& At(const char* name) const {
        auto it = value_.find(name);
        if (it == value_.end()) throw ShapeError(Name(name));
        return *it;
    }
    std::string Text(const char* name, size_t maxBytes) const {
        const json& v = At(name);
        // The type test must come first, since get_ref throws a JSON exception on a non-string and
        // Route would report that as invalid json. The limit counts UTF-8 bytes, not characters.
        if (!v.is_string() || v.get_ref<const std::string&>().size() > maxBytes) throw ShapeError(Name(name));
        return v.get<std::string>();
    }
    int64_t Int(const char* name, int64_t low, int64_t high) const { return IntValue(At(name), name, low, high); }
    // Optional means nullable: the member must still be there, and null gives nullopt.
    std::optional<int64_t> OptionalInt(const char* name, int64_t low, int64_t high) const {
        const json& v = At(name);
        if (v.is_null()) return std::nullopt;
        return IntValue(v, name, low, high);
    }
    bool Bool(const char* name) const {
        const json& v = At(name);
        if (!v.is_boolean()) throw ShapeError(Name(name));
        return v.get<bool>();
    }
    const json& Array(const char* name, size_t maxItems) const {
        const json& v = At(name);
        if (!v.is_array() || v.size() > maxItems) throw ShapeError(Name(name));
        return v;
    }
    // "mode" under "config" gives "config.mode"; at the top level the name stands alone.
    std::string Name(const char* name) const { return path_.empty() ? name : path_ + "." + name; }

private:
    int64_t IntValue(const json& v, const char* name, int64_t low, int64_t high) const {
        // A number written with a fraction, such as 1.0, is a float to the parser and is refused.
        if (!v.is_number_integer()) throw ShapeError(Name(name));
        // Larger unsigned values would wrap in the conversion below: 18446744073709551615 would
        // turn into -1 and could pass a range that allows negatives.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) throw ShapeError(Name(name));
        const int64_t n = v.get<int64_t>();
        if (n < low || n > high) throw ShapeError(Name(name));
        return n;
    }

    const json& value_;
    std::string path_;
};

BackendAnswer Refusal(const QuotaRefusal& refusal) {
    // No waiting time means that the storage quota is full, so the answer carries no Retry-After.
    if (!refusal.RetryAfterMs) return Error(429, "storage quota exceeded");
    BackendAnswer answer = Error(429, "too many requests");
    // Rounds up to whole seconds, at least 1: 1500 ms gives 2499 / 1000 = 2, and 0 ms gives 1.
    // Rounding down would invite a retry that comes too early.
    answer.RetryAfterSeconds = static_cast<int>(std::max<int64_t>(1, (*refusal.RetryAfterMs + 999) / 1000));
    return answer;
}

// Item("players", 2) gives "players[2]", so an error points at the exact element.
std::string Item(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

// Serves two shapes that share seat, userId and isBot: assignments carry a nickname, trick cards
// carry a card. Each flag value has its own list for Only, so a member of the other shape is
// refused as unknown.
void CheckSeatEntry(const json& value, const std::string& path, bool withNickname) {
    Fields f(value, path);
    if (withNickname) {
        f.Only({"seat", "userId", "nickname", "isBot"});
        f.Text("nickname", MaxNameBytes);
    } else {
        f.Only({"seat", "card", "userId", "isBot"});
        f.Text("card", 8);
    }
    f.Int("seat", 1, 4);
    f.Text("userId", MaxIdBytes);
    f.Bool("isBot");
}

// The values of a checkpoint that the store receives beside the account and the raw body.
struct CheckpointKey {
    std::string RuntimeSessionId;
    std::string GameId;
    int64_t RoundId = 0;
    bool IsPartial = false;
};

// Walks the whole document and throws at the first member that breaks the shape, but returns only
// the key values, since the body is stored as text. A new member in the client's format must be
// added to the matching Only list, or each checkpoint carrying it gets a 400.
CheckpointKey CheckCheckpoint(const json& body) {
    Fields top(body, "");
    top.Only({"gameId", "sessionId", "runtimeSessionId", "schemaVersion", "roundId", "isPartial", "createdUtc", "config",
              "players", "roundData", "cumulativeStats"});
    CheckpointKey key;
    key.GameId = top.Text("gameId", MaxIdBytes);
    top.Text("sessionId", MaxIdBytes);
    key.RuntimeSessionId = top.Text("runtimeSessionId", 32);
    if (!IsSessionId(key.RuntimeSessionId)) throw ShapeError("runtimeSessionId");
    // Equal bounds accept version 6 alone.
    top.Int("schemaVersion", 6, 6);
    key.RoundId = top.Int("roundId", 1, 100000);
    key.IsPartial = top.Bool("isPartial");
    top.Int("createdUtc", 0, INT64_MAX);

    Fields config(top.At("config"), "config");
    config.Only({"mode", "targetScore"});
    config.Text("mode", 16);
    config.Int("targetScore", 0, 100000);

    // Array bounds are upper limits only; fewer entries, even none, pass. Neither repeated seats
    // nor agreement between the lists is checked.
    const json& players = top.Array("players", 4);
    for (size_t i = 0; i < players.size(); ++i) {
        Fields p(players[i], Item("players", i));
        p.Only({"seat", "userId", "nickname", "isBot", "teamId"});
        p.Int("seat", 1, 4);
        p.Text("userId", MaxIdBytes);
        p.Text("nickname", MaxNameBytes);
        p.Bool("isBot");
        p.Int("teamId", 0, 1);
    }

    Fields round(top.At("roundData"), "roundData");
    round.Only({"firstPlayer", "engagedPlayer", "trump", "partValue", "assignments", "tricks", "sings", "finalScores"});
    // 0 is accepted here and for engagedPlayer, while the seat members start at 1.
    round.Int("firstPlayer", 0, 4);
    round.OptionalInt("engagedPlayer", 0, 4);
    // At still demands the member, so null is accepted but leaving it out is not.
    if (!round.At("trump").is_null()) round.Text("trump", MaxLetterBytes);
    round.OptionalInt("partValue", 0, 10000);
    const json& assignments = round.Array("assignments", 4);
    for (size_t i = 0; i < assignments.size(); ++i) CheckSeatEntry(assignments[i], Item("roundData.assignments", i), true);
    const json& tricks = round.Array("tricks", 10);
    for (size_t i = 0; i < tricks.size(); ++i) {
        const std::string path = Item("roundData.tricks", i);
        Fields t(tricks[i], path);
        t.Only({"trickIndex", "cards", "winner", "points"});
        t.Int("trickIndex", 0, 9);
        const json& cards = t.Array("cards", 4);
        for (size_t c = 0; c < cards.size(); ++c) CheckSeatEntry(cards[c], Item(path + ".cards", c), false);
        t.OptionalInt("winner", 1, 4);
        t.OptionalInt("points", 0, 10000);
    }
    const json& sings = round.Array("sings", 8);
    for (size_t i = 0; i < sings.size(); ++i) {
        Fields s(sings[i], Item("roundData.sings", i));
        s.Only({"seat", "color", "points", "userId"});
        s.Int("seat", 1, 4);
        s.Text("color", MaxLetterBytes);
        s.Int("points", 0, 10000);
        s.Text("userId", MaxIdBytes);
    }
    const json& scores = round.At("finalScores");
    if (!scores.is_null()) {
        // A list must hold exactly two entries; an empty one is refused, and null is the way to
        // send no scores.
        if (!scores.is_array() || scores.size() != 2) throw ShapeError("roundData.finalScores");
        for (const auto& n : scores) {
            if (!n.is_number_integer() || n.get<int64_t>() < -100000 || n.get<int64_t>() > 100000) {
                throw ShapeError("roundData.finalScores");
            }
        }
    }

    Fields stats(top.At("cumulativeStats"), "cumulativeStats");
    stats.Only({"team1Total", "team2Total", "isMatchComplete", "winnerTeamId"});
    stats.Int("team1Total", -1000000, 1000000);
    stats.Int("team2Total", -1000000, 1000000);
    stats.Bool("isMatchComplete");
    stats.OptionalInt("winnerTeamId", 0, 1);
    return key;
}

}  // namespace

// clock_ refers either to the caller's clock or to the one owned here, so ownClock_ has to be
// initialised before it, and clock_ before limiter_. Members initialise in the order of their
// declaration, not of this list. A clock passed in and the directory are not owned and must
// outlive the service.
BackendService::BackendService(BackendServiceOptions options, accounts::IAccountDirectory& directory)
    : ownClock_(options.Clock ? nullptr : std::make_unique<platform::SystemClock>()),
      clock_(options.Clock ? *options.Clock : *ownClock_),
      directory_(directory),
      nameChecks_(options.NameChecksPerClient),
      limiter_(clock_),
      store_(options.DataFolder / "backend.sqlite3", options.Storage) {}

int64_t BackendService::NowMs() const { return clock_.UtcNow().ToUnixMilliseconds(); }

// Only the exact app-logs path gets the larger-batch bound; the rename path below it uses MaxBody,
// in step with the prefixes that Mount registers.
size_t BackendService::BodyBound(std::string_view path) { return path == AppLogsPath ? MaxAppLogsBody : MaxBody; }

// Answers for requests the listener turned away before Handle. Any status other than 413 becomes a
// 404.
BackendAnswer BackendService::Refuse(int status, const std::string& path) {
    BackendAnswer answer = status == 413 ? Error(413, "body too large") : Error(404, "not found");
    Log::Info(platform::Format("[Backend] {0} {1}", platform::EscapeForLog(path), answer.Status));
    return answer;
}

BackendAnswer BackendService::Handle(const BackendRequest& request) {
    std::string account;
    BackendAnswer answer;
    try {
        // Route fills account by reference as soon as the ticket is resolved, so the log line
        // below names it even when a later step refuses or throws. It stays empty for a 401.
        answer = Route(request, account);
    } catch (const std::exception& e) {
        // Storage failures only; their text names no input.
        Log::Error(platform::Format("[Backend] {0} failed: {1}", platform::EscapeForLog(request.Path), e.what()));
        answer = Error(503, "unavailable");
    }
    // A stored app-log batch is not logged: in the app's own process the line would be captured and sent
    // in the next batch, which would log again, for ever.
    if (!(request.Path == AppLogsPath && answer.Status == 200)) {
        Log::Info(platform::Format("[Backend] {0} {1} account={2}", platform::EscapeForLog(request.Path), answer.Status,
                                   account));
    }
    return answer;
}

// The order of the checks decides which error a request with several faults gets: 404, 405, 413,
// 401, 415, then 400. The ticket lookup and the parsing thus run only for a known path, the right
// method and a body within its bound.
BackendAnswer BackendService::Route(const BackendRequest& request, std::string& account) {
    const std::string& path = request.Path;
    const bool known = path == CheckpointPath || path == AppLogsPath || path == RenamePath || path == DisplayNamePath ||
                       path == IpPath;
    if (!known) return Error(404, "not found");
    const std::string expected = path == IpPath ? "GET" : "POST";
    // HEAD is allowed beside GET for the ip path alone.
    if (request.Method != expected && !(path == IpPath && request.Method == "HEAD")) {
        return Error(405, "method not allowed");
    }
    if (request.Body.size() > BodyBound(path)) return Error(413, "body too large");

    // The display-name check works without a ticket; CheckDisplayName limits it by client address
    // instead.
    if (path != DisplayNamePath) {
        std::optional<std::string> owner;
        // An empty ticket counts as absent, and the directory is not asked.
        if (request.Ticket && !request.Ticket->empty()) owner = directory_.AccountForTicket(*request.Ticket);
        if (!owner) return Error(401, "unauthorized");
        account = *owner;
    }
    // Answered before the content-type test, because a GET normally has no body to describe.
    if (path == IpPath) return BackendAnswer{200, json{{"ip", request.Client}}.dump(), std::nullopt};
    if (!IsJsonContentType(request.ContentType)) return Error(415, "unsupported media type");
    try {
        if (path == CheckpointPath) return RoundCheckpoint(account, request.Client, request.Body);
        if (path == AppLogsPath) return AppLogs(account, request.Client, request.Body);
        if (path == RenamePath) return Rename(account, request.Body);
        return CheckDisplayName(request.Client, request.Body);
    } catch (const json::exception&) {
        return Error(400, "invalid json");
    } catch (const ShapeError& e) {
        return Error(400, "invalid field", std::string(e.what()));
    }
}

BackendAnswer BackendService::RoundCheckpoint(const std::string& account, const std::string& client,
                                              const std::string& body) {
    const json parsed = json::parse(body);
    const CheckpointKey key = CheckCheckpoint(parsed);
    // The body goes in exactly as received, not written out again from the parsed form. The
    // account in the key is the ticket's owner, so a client cannot name another account in its
    // body.
    if (auto refused = store_.UpsertCheckpoint(
            {account, key.RuntimeSessionId, key.GameId, key.RoundId, key.IsPartial, body}, client, NowMs())) {
        return Refusal(*refused);
    }
    return BackendAnswer{200, "{}", std::nullopt};
}

BackendAnswer BackendService::AppLogs(const std::string& account, const std::string& client, const std::string& body) {
    const json parsed = json::parse(body);
    Fields f(parsed, "");
    f.Only({"session_id", "username", "lines"});
    const std::string session = f.Text("session_id", 32);
    if (!IsSessionId(session)) throw ShapeError("session_id");
    const std::string username = f.Text("username", MaxNameBytes);
    // The byte bound doubles as the item bound. Each element takes at least one byte of the body,
    // so the size check in Route is what really limits a batch.
    const json& lines = f.Array("lines", MaxAppLogsBody);
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // The whole batch is checked before anything is stored, so one element that is not a
        // string refuses all lines. The error names its index, as in "lines[3]".
        if (!lines[i].is_string()) throw ShapeError(Item("lines", i));
        texts.push_back(lines[i].get<std::string>());
    }
    if (auto refused = store_.AppendLogLines(account, client, session, username, texts, NowMs())) {
        return Refusal(*refused);
    }
    return BackendAnswer{200, "{}", std::nullopt};
}

BackendAnswer BackendService::Rename(const std::string& account, const std::string& body) {
    const json parsed = json::parse(body);
    Fields f(parsed, "");
    f.Only({"session_id", "old_username", "new_username"});
    const std::string session = f.Text("session_id", 32);
    if (!IsSessionId(session)) throw ShapeError("session_id");
    const std::string oldName = f.Text("old_username", MaxNameBytes);
    const std::string newName = f.Text("new_username", MaxNameBytes);
    // Only the new name must be non-empty; the old one may be empty.
    if (newName.empty()) throw ShapeError("new_username");
    // The call is limited to the ticket's account and the given session. The answer is 200 without
    // saying whether anything was renamed.
    store_.RenameLogUser(account, session, oldName, newName);
    return BackendAnswer{200, "{}", std::nullopt};
}

BackendAnswer BackendService::CheckDisplayName(const std::string& client, const std::string& body) {
    // Admitted before parsing, so malformed bodies use up the client's allowance too.
    if (auto wait = limiter_.Admit({{"display-name-client:" + client, nameChecks_}})) {
        BackendAnswer answer = Error(429, "too many requests");
        // Rounds up with a floor of one second: 0.2 s gives 1 and 2.1 s gives 3.
        answer.RetryAfterSeconds = static_cast<int>(std::ceil(std::max(1.0, wait->TotalSeconds())));
        return answer;
    }
    const json parsed = json::parse(body);
    Fields f(parsed, "");
    f.Only({"displayName"});
    // The limit is wider than MaxNameBytes, so a name of 129 to 1024 bytes gets the directory's
    // answer and not a 400.
    const std::string name = f.Text("displayName", 1024);
    return BackendAnswer{200, json{{"available", directory_.IsDisplayNameFree(name)}}.dump(), std::nullopt};
}

}  // namespace kelvo::server::backend
