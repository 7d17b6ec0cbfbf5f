// The log capture's buffer, its upload jobs and the final upload.
#include "telemetry/game_log_exporter.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/game_object.h"
#include "platform/host/host_object_component.h"
#include "platform/host/scene.h"
#include "telemetry/app_session_manager.h"
#include "telemetry/azure_api_client.h"

namespace kelvo_infrastructure::Logging {

namespace {

using kelvo_game_logic::Infrastructure::Logging::AppSessionManager;
using kelvo_game_logic::Infrastructure::Logging::AzureApiClient;

struct Capture {
    std::mutex writerLock;
    // Unsent lines (and those of a running job); the first one's index is lastSentIndex.
    std::deque<std::string> lines;
    int64_t lastSentIndex = 0;
    int64_t lineCount = 0;  // every line ever appended (dropped and sent ones included)
    bool uploadInProgress = false;
    // The queued job's start: whoever sets it first runs the job, the pool or the quit taking it back.
    std::shared_ptr<std::atomic<bool>> queuedJobTaken;
    // Lines dropped at the bound and not yet reported by a successful job's marker.
    int64_t droppedUnreported = 0;

    // Main thread only.
    std::atomic<bool> initialized{false};
    // The kind of game the running capture was started for.
    std::atomic<bool> isLocalGame{false};
    int listener = -1;

    std::mutex seamLock;
    GameLogExporter::Poster poster;
    GameLogExporter::Pause pause;
};

Capture& TheCapture() {
    static Capture capture;
    return capture;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("GameLogExporter", ProcessState::Layer::Telemetry, [] { GameLogExporter::Reset(); });

bool Post(const std::string& sessionId, const std::vector<std::string>& lines, int timeoutMs) {
    GameLogExporter::Poster poster;
    {
        Capture& c = TheCapture();
        std::lock_guard lock(c.seamLock);
        poster = c.poster;
    }
    if (poster) return poster(sessionId, lines, timeoutMs);
    return AzureApiClient::PostAppLogsBatchHttpSync(sessionId, lines, timeoutMs);
}

void PauseFor(int milliseconds) {
    GameLogExporter::Pause pause;
    {
        Capture& c = TheCapture();
        std::lock_guard lock(c.seamLock);
        pause = c.pause;
    }
    if (pause) {
        pause(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

std::string DroppedMarker(int64_t count) {
    return kelvo::platform::Format("[GameLogExporter] {0} older log lines were dropped while the backend could not be reached.", count);
}

// The escaped size of a line in a batch body (its quotes and comma included), computed without copying.
size_t BodyBytes(const std::string& line) {
    size_t bytes = 3;
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        bytes += (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t') ? 2 : b < 0x20 ? 6 : b >= 0x80 ? 3 : 1;
    }
    return bytes;
}

struct Job {
    std::string sessionId;
    std::vector<std::string> lines;
    int64_t start = 0;
    int64_t end = 0;
    int64_t droppedReported = 0;
};

// Under the lock: the unsent lines from the mark, within the batch bounds (at least one line).
Job PrepareJob(Capture& c, bool all) {
    Job job;
    job.start = c.lastSentIndex;
    size_t bytes = 256;  // the object around the lines
    if (c.droppedUnreported > 0) {
        job.lines.push_back(DroppedMarker(c.droppedUnreported));
        job.droppedReported = c.droppedUnreported;
        bytes += BodyBytes(job.lines.back());
    }
    size_t taken = 0;
    for (const auto& line : c.lines) {
        const size_t size = BodyBytes(line);
        if (!all && taken > 0 && (taken >= GameLogExporter::MaxBatchLines || bytes + size > GameLogExporter::MaxBatchBytes)) break;
        job.lines.push_back(line);
        bytes += size;
        ++taken;
    }
    job.end = job.start + static_cast<int64_t>(taken);
    return job;
}

// Under the lock: forgets the lines before the mark.
void TrimSent(Capture& c) {
    const int64_t first = c.lineCount - static_cast<int64_t>(c.lines.size());
    for (int64_t i = first; i < c.lastSentIndex && !c.lines.empty(); ++i) c.lines.pop_front();
}

void RunJob(Job job) {
    bool success = false;
    try {
        success = Post(job.sessionId, job.lines, GameLogExporter::UploadTimeoutMs);
    } catch (...) {
        success = false;
    }
    if (success && job.droppedReported > 0) {
        Capture& c = TheCapture();
        std::lock_guard lock(c.writerLock);
        c.droppedUnreported -= std::min(c.droppedUnreported, job.droppedReported);
    }
    GameLogExporter::OnAppLogBatchCompleted(success, job.start, job.end);
}

}  // namespace

void GameLogExporter::Initialize(bool isLocal) {
    Capture& c = TheCapture();
    if (c.initialized.load()) return;
    c.isLocalGame.store(isLocal);
    c.listener = kelvo::platform::Log::AddListener(
        [](const std::string& message, const std::string& stackTrace, kelvo::platform::LogType type) {
            HandleLog(message, stackTrace, kelvo::platform::ToString(type));
        });
    // The persistent object of the capture, when a scene is there to hold it.
    if (auto* scene = kelvo::platform::host::Scene::Active(); scene && !scene->Find(RunnerObjectName)) {
        auto* object = scene->CreateObject(RunnerObjectName);
        object->AddComponent<kelvo::platform::host::HostObjectComponent>();
        scene->DontDestroyOnLoad(object);
    }
    c.initialized.store(true);
    AzureApiClient::SetAppLogsEnabled(ActivateBlobLogging);
    if (ActivateBlobLogging) FlushToCloud(true);
}

void GameLogExporter::InitializeAfterAuth() {
    if (!TheCapture().initialized.load()) Initialize(false);
}

bool GameLogExporter::IsInitialized() { return TheCapture().initialized.load(); }

bool GameLogExporter::IsLocalGame() { return TheCapture().initialized.load() && TheCapture().isLocalGame.load(); }

void GameLogExporter::WriteMarker(std::string_view message) {
    try {
        const std::string stamp = kelvo::platform::Clock::Now().ToString("HH:mm:ss.fff");
        AppendBufferedMessage("[" + stamp + "] [MARKER] " + std::string(message));
    } catch (...) {
        // A marker is diagnostics only; losing one must not disturb the caller.
    }
}

void GameLogExporter::HandleLog(const std::string& message, const std::string& stackTrace, const std::string& typeName) {
    try {
        const std::string stamp = kelvo::platform::Clock::Now().ToString("HH:mm:ss.fff");
        AppendBufferedMessage("[" + stamp + "] [" + typeName + "] " + message);
        if (typeName == "Error" || typeName == "Exception") AppendBufferedMessage(stackTrace);
    } catch (...) {
        // Called from the log itself: nothing may escape into the thread that logged.
    }
}

void GameLogExporter::AppendBufferedMessage(std::string_view text) {
    std::string normalised;
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalised += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normalised += text[i];
        }
    }
    std::size_t start = 0;
    for (std::size_t at = normalised.find('\n'); at != std::string::npos; at = normalised.find('\n', start)) {
        AppendBufferedLine(std::string_view(normalised).substr(start, at - start));
        start = at + 1;
    }
    AppendBufferedLine(std::string_view(normalised).substr(start));
}

void GameLogExporter::AppendBufferedLine(std::string_view line) {
    Capture& c = TheCapture();
    bool reachedThreshold = false;
    std::string held(line.substr(0, MaxLineBytes));
    {
        std::lock_guard lock(c.writerLock);
        c.lines.push_back(std::move(held));
        ++c.lineCount;
        const int64_t unsent = c.lineCount - c.lastSentIndex;
        if (unsent > static_cast<int64_t>(MaxUnsentLines)) {
            // The oldest unsent line goes; a running job that holds it still reports its own end index.
            c.lines.pop_front();
            ++c.lastSentIndex;
            ++c.droppedUnreported;
        }
        reachedThreshold = c.lineCount - c.lastSentIndex >= FlushThreshold;
    }
    if (reachedThreshold) FlushToCloud(false);
}

void GameLogExporter::FlushToCloud(bool forced) {
    if (!ActivateBlobLogging) return;
    Capture& c = TheCapture();
    std::optional<Job> job;
    std::shared_ptr<std::atomic<bool>> taken;
    {
        std::lock_guard lock(c.writerLock);
        const int64_t unsent = c.lineCount - c.lastSentIndex;
        if (unsent > 0 && (unsent >= FlushThreshold || forced) && !c.uploadInProgress) {
            job = PrepareJob(c, false);
            c.uploadInProgress = true;
            taken = std::make_shared<std::atomic<bool>>(false);
            c.queuedJobTaken = taken;
        }
    }
    if (!job) return;
    // Outside the lock: the id may be made now, and the pool may run the job at once.
    job->sessionId = AppSessionManager::CurrentSessionId();
    try {
        kelvo::platform::TaskPool::Current().Run([job = std::move(*job), taken]() mutable {
            if (!taken->exchange(true)) RunJob(std::move(job));
        });
    } catch (...) {
        std::lock_guard lock(c.writerLock);
        c.uploadInProgress = false;
    }
}

void GameLogExporter::OnAppLogBatchCompleted(bool success, int64_t, int64_t endIndex) {
    Capture& c = TheCapture();
    {
        std::lock_guard lock(c.writerLock);
        if (success && endIndex > c.lastSentIndex) {
            c.lastSentIndex = endIndex;
            TrimSent(c);
        }
        c.uploadInProgress = false;
    }
    if (success) FlushToCloud(true);
}

void GameLogExporter::WaitForOngoingUploadComplete(int timeoutMs) {
    Capture& c = TheCapture();
    const auto deadline = kelvo::platform::Clock::UtcNow() + kelvo::platform::TimeSpan::FromMilliseconds(timeoutMs);
    // Bounded by count as well: under a clock that does not move (a stepped one nobody steps) the deadline
    // alone would never come, and the quit path must end.
    for (int pauses = 0; pauses <= timeoutMs / 10 && kelvo::platform::Clock::UtcNow() < deadline; ++pauses) {
        {
            std::lock_guard lock(c.writerLock);
            if (!c.uploadInProgress) return;
        }
        PauseFor(10);
    }
}

void GameLogExporter::FlushToCloudHttpSync() {
    if (!ActivateBlobLogging) return;
    Capture& c = TheCapture();
    Job job;
    {
        std::lock_guard lock(c.writerLock);
        // Everything unsent, whatever a running job holds: the process is ending.
        job = PrepareJob(c, true);
    }
    if (job.lines.empty()) return;
    job.sessionId = AppSessionManager::CurrentSessionId();
    bool success = false;
    try {
        success = Post(job.sessionId, job.lines, FinalUploadTimeoutMs);
    } catch (...) {
        success = false;
    }
    if (!success) return;
    std::lock_guard lock(c.writerLock);
    c.droppedUnreported -= std::min(c.droppedUnreported, job.droppedReported);
    if (job.end > c.lastSentIndex) {
        c.lastSentIndex = job.end;
        TrimSent(c);
    }
}

void GameLogExporter::Shutdown() {
    Capture& c = TheCapture();
    if (!c.initialized.load()) return;
    kelvo::platform::Log::RemoveListener(c.listener);
    c.listener = -1;
    {
        // A job that no worker has started yet (a stepped runner is not stepped while the app quits) is
        // taken back: its lines go with the final post, at once and only once.
        std::lock_guard lock(c.writerLock);
        if (c.uploadInProgress && c.queuedJobTaken && !c.queuedJobTaken->exchange(true)) c.uploadInProgress = false;
    }
    WaitForOngoingUploadComplete(ShutdownWaitMs);
    FlushToCloudHttpSync();
    c.initialized.store(false);
}

std::vector<std::string> GameLogExporter::BufferedLines() {
    Capture& c = TheCapture();
    std::lock_guard lock(c.writerLock);
    return {c.lines.begin(), c.lines.end()};
}

int64_t GameLogExporter::LastSentIndex() {
    Capture& c = TheCapture();
    std::lock_guard lock(c.writerLock);
    return c.lastSentIndex;
}

bool GameLogExporter::UploadInProgress() {
    Capture& c = TheCapture();
    std::lock_guard lock(c.writerLock);
    return c.uploadInProgress;
}

void GameLogExporter::SetPoster(Poster poster) {
    Capture& c = TheCapture();
    std::lock_guard lock(c.seamLock);
    c.poster = std::move(poster);
}

void GameLogExporter::SetPause(Pause pause) {
    Capture& c = TheCapture();
    std::lock_guard lock(c.seamLock);
    c.pause = std::move(pause);
}

void GameLogExporter::Reset() {
    Capture& c = TheCapture();
    if (c.listener >= 0) kelvo::platform::Log::RemoveListener(c.listener);
    c.listener = -1;
    c.initialized.store(false);
    c.isLocalGame.store(false);
    {
        std::lock_guard lock(c.seamLock);
        c.poster = nullptr;
        c.pause = nullptr;
    }
    std::lock_guard lock(c.writerLock);
    c.lines.clear();
    c.lastSentIndex = 0;
    c.lineCount = 0;
    c.uploadInProgress = false;
    c.queuedJobTaken.reset();
    c.droppedUnreported = 0;
}

}  // namespace kelvo_infrastructure::Logging
