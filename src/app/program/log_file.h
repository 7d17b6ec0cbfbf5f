// The run's local log file: every engine log line, from whatever thread wrote it, written out as it is
// logged with the time of day, so a user can follow a run while it goes and report it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/core/time.h"

namespace kelvo_app {

class LogFile {
public:
    // Appends to the file. The clock stamps each line; the wall clock by default, since a headless run
    // steps a virtual one for the scene and the file is read against the user's own watch.
    explicit LogFile(const std::filesystem::path& file, const kelvo::platform::IClock* clock = nullptr);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Whether the file could be opened for writing.
    bool IsOpen() const { return out_.is_open(); }

private:
    kelvo::platform::SystemClock systemClock_;
    const kelvo::platform::IClock* clock_;
    std::mutex mutex_;
    std::ofstream out_;
    int handle_ = 0;
};

}  // namespace kelvo_app
