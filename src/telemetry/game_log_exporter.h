// The log capture: every engine log line (any thread) and the marker lines other parts add are stamped
// and buffered, and the unsent ones go to the backend's app-log endpoint in batches, one upload job at a
// time on the task pool. The buffer is bounded: sent lines leave memory, a job's body is capped, and when
// uploads keep failing the oldest unsent lines are dropped and a marker says how many.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo_infrastructure::Logging {

class GameLogExporter {
public:
    GameLogExporter() = delete;

    static constexpr int FlushThreshold = 32;
    static constexpr bool ActivateBlobLogging = true;
    static constexpr int UploadTimeoutMs = 5000;
    static constexpr int ShutdownWaitMs = 1500;
    static constexpr int FinalUploadTimeoutMs = 3000;
    // Bounds of one job's batch, and of the lines kept while uploads fail.
    static constexpr size_t MaxBatchLines = 1000;
    static constexpr size_t MaxBatchBytes = 256 * 1024;
    static constexpr size_t MaxUnsentLines = 20000;
    // A longer line is cut, so a single line always fits a batch.
    static constexpr size_t MaxLineBytes = 64 * 1024;
    static constexpr const char* RunnerObjectName = "__AppLogForwarder";

    // Starts the capture once (the argument has no effect); sends what was gathered before at once.
    static void Initialize(bool isLocal);
    static void InitializeAfterAuth();
    // Appends "[HH:mm:ss.fff] [MARKER] {message}" (local time); a message with line breaks becomes several
    // lines, only the first stamped. Safe on any thread, captured or not; never fails for its caller.
    static void WriteMarker(std::string_view message);
    // Unhooks, waits (bounded) for a running job, then posts the rest on the calling thread (bounded).
    static void Shutdown();
    static bool IsInitialized();
    // The kind of game the running capture was started for (false when it does not run).
    static bool IsLocalGame();

    // The log listener: "[HH:mm:ss.fff] [{type}] {message}", and for errors the stack trace after it.
    static void HandleLog(const std::string& message, const std::string& stackTrace, const std::string& typeName);
    // Splits the text into lines (CR LF, CR and LF all break) and appends each, empty ones included.
    static void AppendBufferedMessage(std::string_view text);
    static void AppendBufferedLine(std::string_view line);
    // Starts an upload job when there are unsent lines (32 or more unless forced) and none is running.
    static void FlushToCloud(bool forced);
    static void OnAppLogBatchCompleted(bool success, int64_t startIndex, int64_t endIndex);
    static void FlushToCloudHttpSync();
    static void WaitForOngoingUploadComplete(int timeoutMs);

    // The lines still held (unsent, or in a running job), oldest first.
    static std::vector<std::string> BufferedLines();
    // The sent mark: lines appended before this count have been uploaded or dropped.
    static int64_t LastSentIndex();
    static bool UploadInProgress();

    // Seams for tests: the post (default: the backend client's blocking post) and the pause of the
    // shutdown wait (default: 10 ms of real time), so a test can step its clock in place of waiting.
    using Poster = std::function<bool(const std::string& sessionId, const std::vector<std::string>& lines, int timeoutMs)>;
    using Pause = std::function<void(int milliseconds)>;
    static void SetPoster(Poster poster);
    static void SetPause(Pause pause);
    // Unhooks and empties the buffer; the seams back to their defaults. For test fixtures.
    static void Reset();
};

}  // namespace kelvo_infrastructure::Logging
