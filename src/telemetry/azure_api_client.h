// The app's one client of its own telemetry backend (API_BASE_URL, ending in "/api"): round checkpoints,
// app-log batches and their rename, the display-name check and the device's public address. Every body is
// compact JSON written by hand with its keys in a fixed order and every text through EscapeJson. A failure
// of the backend or the network never reaches the caller as an exception: each operation reports a flag,
// calls back with none, answers a fixed default, or only logs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/timed_routine.h"
#include "platform/http/http_client.h"
#include "platform/tasks/task.h"
#include "telemetry/round_checkpoint_document.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class AzureApiClient {
public:
    using Routine = std::shared_ptr<kelvo::platform::host::ITimedRoutine>;

    AzureApiClient() = delete;

    static constexpr int CheckpointAttempts = 3;
    static constexpr int CheckpointBaseDelayMs = 1000;
    // Each routine request (checkpoint attempt, rename, address) and the display-name check.
    static constexpr int RequestTimeLimitMs = 10000;
    static constexpr const char* SessionTicketHeader = "X-PlayFab-SessionTicket";

    // The backend's base address ("https://host/api"; plain http only to a loopback host). Any thread.
    static std::string API_BASE_URL();
    static void SetApiBaseUrl(std::string baseUrl);
    // The switch of the app-log and rename posts; false until the log capture starts. Any thread.
    static bool AppLogsEnabled();
    static void SetAppLogsEnabled(bool enabled);
    // The HTTP client of the routine forms and the display-name check (tests give one with short limits).
    static void SetHttpClient(std::shared_ptr<kelvo::platform::HttpClient> client);
    static std::shared_ptr<kelvo::platform::HttpClient> HttpClientInUse();
    // Back to the start: no base address, app logs off, the default HTTP client.
    static void Reset();

    // Timed routines, for the caller to start on a host object. Each request waits at most
    // RequestTimeLimitMs on the host's clock; a late answer is ignored.
    static Routine PostRoundCheckpoint(const RoundCheckpointDocument& document, const std::string& runtimeSessionId);
    // Reads AppLogsEnabled here, when the routine is made and started, not at its first step.
    static Routine PostUsernameUpdate(const std::string& sessionId, const std::string& oldUsername,
                                      const std::string& newUsername);
    static Routine GetPublicIp(std::function<void(std::optional<std::string>)> callback);
    static Routine PostJson(const std::string& url, std::string json, std::string dataType);
    static Routine PostAppLogsBatch(const std::string& sessionId, const std::vector<std::string>& lines);
    static Routine PostAppLogsBatchWithResult(const std::string& sessionId, const std::vector<std::string>& lines,
                                              std::function<void(bool)> callback);

    // True = available; any failure answers true (with a warning), a blank name false without a request.
    // No answer within RequestTimeLimitMs on the task runner's clock counts as a failure.
    static kelvo::platform::Task<bool> CheckDisplayNameAvailableAsync(const std::string& displayName);

    // Blocks the calling thread (a pool worker, or the main thread at quit) for at most timeoutMs on the task
    // runner's clock; the request runs on the HTTP client's threads and the limit on the runner's timer, so
    // neither needs the blocked thread. Logs nothing, whatever happens.
    static bool PostAppLogsBatchHttpSync(const std::string& sessionId, const std::vector<std::string>& lines,
                                         int timeoutMs);

    static std::string SerializeAppLogsBatch(std::string_view sessionId, std::string_view username,
                                             const std::vector<std::string>& lines);
    static std::string SerializeRoundCheckpoint(const RoundCheckpointDocument& document, std::string_view runtimeSessionId);

    // The text as the inside of a JSON string: backslash and double quote escaped, line feed, carriage
    // return and tab as \n \r \t, every other character below U+0020 as \u and four hex digits; valid
    // UTF-8 otherwise unchanged, each invalid byte sequence written as U+FFFD, so the body is always valid.
    static std::string EscapeJson(std::string_view text);
    static void AppendEscapedJson(std::string& out, std::string_view text);
    // A UTF-16 unit (a suit letter) as escaped UTF-8; a lone surrogate becomes U+FFFD.
    static void AppendEscapedJson(std::string& out, char16_t unit);

    static bool ExtractAvailableFromJson(std::string_view text);
    static std::optional<std::string> ExtractIpFromJson(std::string_view text);
    static std::optional<std::string> ExtractIpFromBody(std::string_view text);

    // The signed-in user's session ticket, or none with one of the two warnings.
    static std::optional<std::string> GetSessionTicket();
    // Adds the ticket header when there is a ticket.
    static void AddAuthHeader(kelvo::platform::HttpRequest& request);

private:
    // The same without the warnings: for the app-log posts, which log nothing.
    static std::optional<std::string> QuietSessionTicket();
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
