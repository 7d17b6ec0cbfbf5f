// The engine log: Info / Warning / Error lines from any thread, echoed to stderr when asked, and handed to
// listeners (the log capture subscribes here). Listeners run outside the log's lock, so one may log itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/format.h"

namespace kelvo::platform {

// Named as the engine host names them: an Info line is of type "Log".
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
std::string ToString(LogType type);

class Log {
public:
    using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    template <class... Args>
    static void InfoFormat(std::string_view format, const Args&... args) { Info(Format(format, args...)); }
    template <class... Args>
    static void WarningFormat(std::string_view format, const Args&... args) { Warning(Format(format, args...)); }
    template <class... Args>
    static void ErrorFormat(std::string_view format, const Args&... args) { Error(Format(format, args...)); }

    // Returns a handle for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int handle);

    // Whether lines are also written to stderr (on for the app, off in the test main).
    static void SetEcho(bool echo);
};

// Collects the lines logged while it lives (from any thread). For tests and diagnostics.
class LogCapture {
public:
    struct Line {
        LogType type;
        std::string message;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    std::vector<std::string> Messages(std::optional<LogType> type = std::nullopt) const;
    bool Contains(std::string_view substring) const;
    int Count(LogType type) const;
    void Clear();

private:
    // Shared with the listener, so a line that a thread is delivering as the capture ends stays safe.
    struct Store {
        std::mutex mutex;
        std::vector<Line> lines;
    };
    std::shared_ptr<Store> store_;
    int handle_;
};

}  // namespace kelvo::platform
