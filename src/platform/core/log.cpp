// The engine log.
#include "platform/core/log.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>

namespace kelvo::platform {

// Sends each log line to stderr and to the registered listeners, and lets a LogCapture collect
// lines as one such listener. Write does the work: it echoes under one mutex, then calls the
// listeners from a snapshot taken under another. Listener maps are replaced rather than edited, so
// a snapshot stays valid while listeners are added or removed.
std::string ToString(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

namespace {

using ListenerMap = std::map<int, Log::Listener>;

// The first mutex guards the listeners pointer and nextHandle; echoMutex only keeps stderr lines
// whole, so slow output does not block adding or removing listeners.
struct LogState {
    std::mutex mutex;
    std::shared_ptr<const ListenerMap> listeners = std::make_shared<ListenerMap>();
    int nextHandle = 1;
    std::atomic<bool> echo{true};
    std::mutex echoMutex;
};

LogState& State() {
    static LogState* state = new LogState();  // never destroyed: threads may log during exit
    return *state;
}

}  // namespace

void Log::Info(std::string_view message) { Write(LogType::Log, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Error(std::string_view message) { Write(LogType::Error, message); }

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    LogState& s = State();
    // Owned copies give fprintf a terminated string and listeners the std::string references they
    // expect; a view promises neither.
    std::string text(message);
    std::string trace(stackTrace);
    if (s.echo.load(std::memory_order_relaxed)) {
        std::lock_guard lock(s.echoMutex);
        // Assert and Exception lines share the "[error] " tag; plain Log lines get none.
        const char* tag = type == LogType::Log ? "" : type == LogType::Warning ? "[warning] " : "[error] ";
        std::fprintf(stderr, "%s%s\n", tag, text.c_str());
    }
    std::shared_ptr<const ListenerMap> snapshot;
    {
        std::lock_guard lock(s.mutex);
        // Copying the pointer is enough, as the map behind it is not changed once published.
        // Calling listeners after the lock is released lets one add or remove listeners without
        // deadlock.
        snapshot = s.listeners;
    }
    for (const auto& [handle, listener] : *snapshot) {
        try {
            listener(text, trace, type);
        } catch (...) {
            // A failing listener must not take the caller down with it.
        }
    }
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    auto next = std::make_shared<ListenerMap>(*s.listeners);
    int handle = s.nextHandle++;
    next->emplace(handle, std::move(listener));
    s.listeners = std::move(next);
    return handle;
}

// An unknown handle changes nothing. A Write that already holds its snapshot may still call the
// removed listener after this returns.
void Log::RemoveListener(int handle) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    auto next = std::make_shared<ListenerMap>(*s.listeners);
    next->erase(handle);
    s.listeners = std::move(next);
}

void Log::SetEcho(bool echo) { State().echo.store(echo); }

LogCapture::LogCapture() : store_(std::make_shared<Store>()) {
    // Captures the shared store rather than this, so a late delivery after the destructor still
    // has a live store to write to.
    handle_ = Log::AddListener([store = store_](const std::string& message, const std::string&, LogType type) {
        std::lock_guard lock(store->mutex);
        store->lines.push_back({type, message});
    });
}

LogCapture::~LogCapture() { Log::RemoveListener(handle_); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(store_->mutex);
    return store_->lines;
}

std::vector<std::string> LogCapture::Messages(std::optional<LogType> type) const {
    std::vector<std::string> out;
    // Lines returns a copy, so the filtering runs without the store's lock.
    for (const auto& l : Lines())
        if (!type || l.type == *type) out.push_back(l.message);
    return out;
}

bool LogCapture::Contains(std::string_view substring) const {
    for (const auto& l : Lines())
        if (l.message.find(substring) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogType type) const {
    int n = 0;
    for (const auto& l : Lines())
        if (l.type == type) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(store_->mutex);
    store_->lines.clear();
}

}  // namespace kelvo::platform
