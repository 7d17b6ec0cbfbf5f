// The line buffer and its marker lines.
#include "telemetry/game_log_exporter.h"

#include <mutex>

#include "platform/core/process_state.h"
#include "platform/core/time.h"

namespace kelvo_infrastructure::Logging {

namespace {

struct Buffer {
    std::mutex writerLock;
    std::vector<std::string> lines;
    // Read and written on the main thread only.
    bool initialized = false;
    bool isLocalGame = false;
};

Buffer& TheBuffer() {
    static Buffer buffer;
    return buffer;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("GameLogExporter", ProcessState::Layer::Telemetry,
                                        [] { GameLogExporter::Reset(); });

}  // namespace

void GameLogExporter::WriteMarker(std::string_view message) {
    try {
        const std::string stamp = kelvo::platform::Clock::Now().ToString("HH:mm:ss.fff");
        AppendBufferedMessage("[" + stamp + "] [MARKER] " + std::string(message));
    } catch (...) {
        // A marker is diagnostics only; losing one must not disturb the caller.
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
    Buffer& buffer = TheBuffer();
    std::lock_guard lock(buffer.writerLock);
    buffer.lines.emplace_back(line);
}

void GameLogExporter::Initialize(bool isLocal) {
    Buffer& buffer = TheBuffer();
    if (buffer.initialized) return;
    buffer.initialized = true;
    buffer.isLocalGame = isLocal;
}

void GameLogExporter::Shutdown() {
    Buffer& buffer = TheBuffer();
    if (!buffer.initialized) return;
    buffer.initialized = false;
    buffer.isLocalGame = false;
}

bool GameLogExporter::IsInitialized() { return TheBuffer().initialized; }

bool GameLogExporter::IsLocalGame() { return TheBuffer().isLocalGame; }

std::vector<std::string> GameLogExporter::BufferedLines() {
    Buffer& buffer = TheBuffer();
    std::lock_guard lock(buffer.writerLock);
    return buffer.lines;
}

void GameLogExporter::Reset() {
    Buffer& buffer = TheBuffer();
    std::lock_guard lock(buffer.writerLock);
    buffer.lines.clear();
    buffer.initialized = false;
    buffer.isLocalGame = false;
}

}  // namespace kelvo_infrastructure::Logging
