// Writing the run's log file line by line.
#include "app/program/log_file.h"

#include "platform/core/log.h"

namespace kelvo_app {

using kelvo::platform::Log;
using kelvo::platform::LogType;

LogFile::LogFile(const std::filesystem::path& file, const kelvo::platform::IClock* clock)
    : clock_(clock ? clock : &systemClock_), out_(file, std::ios::app) {
    handle_ = Log::AddListener([this](const std::string& message, const std::string&, LogType type) {
        const std::string stamp = clock_->UtcNow().ToLocalTime().ToString("HH:mm:ss.fff");
        const char* kind = type == LogType::Error || type == LogType::Exception ? "E"
                           : type == LogType::Warning                           ? "W"
                                                                                : "I";
        std::lock_guard<std::mutex> lock(mutex_);
        // Flushed at once: a run that hangs or is killed still leaves its last lines.
        out_ << stamp << ' ' << kind << ' ' << message << std::endl;
    });
}

LogFile::~LogFile() {
    Log::RemoveListener(handle_);
    std::lock_guard<std::mutex> lock(mutex_);
    out_.flush();
}

}  // namespace kelvo_app
