// MailOutbox: our stand-in for sending mail. Each mail is a file in the outbox folder (0600) with its To,
// Subject and Date lines and the text; a person or a test reads it there.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/time.h"

namespace kelvo::server::accounts {

// Where the service's mails go.
class IMailWriter {
public:
    virtual ~IMailWriter() = default;
    // Answers the mail's name. deliver false: the mail is written all the same and then dropped, for a
    // request that must cost what a sent mail costs without sending one.
    virtual std::string Write(const std::string& to, const std::string& subject, const std::string& text,
                              bool deliver) = 0;
};

class MailOutbox final : public IMailWriter {
public:
    MailOutbox(std::filesystem::path folder, const platform::IClock& clock);

    // Answers the file's name (not its path: log lines show only the name). The mail is written under a
    // ".part" name first and renamed when whole, so a reader of the folder never sees half a mail; a mail
    // not delivered is removed instead of renamed.
    std::string Write(const std::string& to, const std::string& subject, const std::string& text,
                      bool deliver) override;
    const std::filesystem::path& Folder() const { return folder_; }

    // "Sun, 27 Dec 2026 17:46:07 +0000"
    static std::string MailDate(platform::DateTime utc);

private:
    std::filesystem::path folder_;
    const platform::IClock& clock_;
};

}  // namespace kelvo::server::accounts
