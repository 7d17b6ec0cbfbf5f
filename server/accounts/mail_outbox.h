// MailOutbox: our stand-in for sending mail. Each mail is a file in the outbox folder (0600) with its To,
// Subject and Date lines and the text; a person or a test reads it there.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/time.h"

namespace kelvo::server::accounts {

class MailOutbox {
public:
    MailOutbox(std::filesystem::path folder, const platform::IClock& clock);

    // Answers the file's name (not its path: log lines show only the name).
    std::string Write(const std::string& to, const std::string& subject, const std::string& text);
    const std::filesystem::path& Folder() const { return folder_; }

    // "Sun, 27 Dec 2026 17:46:07 +0000"
    static std::string MailDate(platform::DateTime utc);

private:
    std::filesystem::path folder_;
    const platform::IClock& clock_;
};

}  // namespace kelvo::server::accounts
