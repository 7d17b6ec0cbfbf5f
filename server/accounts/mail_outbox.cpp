// MailOutbox: mails as files in the outbox folder.
#include "server/accounts/mail_outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "platform/core/format.h"
#include "platform/core/hashing.h"

namespace kelvo::server::accounts {

// Missing parent folders are created as well, and the folder's mode is reset to owner-only on each
// start, even if it already existed. The clock is kept by reference and must outlive the outbox.
MailOutbox::MailOutbox(std::filesystem::path folder, const platform::IClock& clock)
    : folder_(std::move(folder)), clock_(clock) {
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

// The time must already be UTC, since the offset is a fixed +0000. Day and month names come from
// tables, so the process locale cannot change them.
std::string MailOutbox::MailDate(platform::DateTime utc) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Day 0 of the tick calendar, 0001-01-01, was a Monday.
    int64_t dayNumber = utc.Ticks() / (platform::TimeSpan::TicksPerSecond * 86400);
    // Day 0 gives (0 + 1) % 7 = 1, "Mon", and day 6 wraps to 0, "Sun". Months count from 1, hence
    // the - 1.
    return platform::Format("{0}, {1} {2} {3} ", days[(dayNumber + 1) % 7], utc.Day(), months[utc.Month() - 1],
                            utc.Year()) +
           utc.ToString("HH:mm:ss") + " +0000";
}

std::string MailOutbox::Write(const std::string& to, const std::string& subject, const std::string& text,
                              bool deliver) {
    platform::DateTime now = clock_.UtcNow();
    std::array<uint8_t, 6> suffix{};
    // The time in the name is exact only to the second, so six random bytes keep mails of the same
    // second apart.
    platform::SecureRandomBytes(suffix);
    std::string name = now.ToString("yyyyMMdd'T'HHmmss'Z'") + "-" + platform::ToHex(suffix) + ".eml";
    std::string content = "To: " + to + "\r\nSubject: " + subject + "\r\nDate: " + MailDate(now) +
                          "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text;
    auto part = folder_ / (name + ".part");
    // O_EXCL makes an existing file of that name an error instead of overwriting it, and the 0600
    // mode applies from creation, so the text is never readable by others for a moment.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("a mail file could not be created");
    size_t done = 0;
    while (done < content.size()) {
        // write may take fewer bytes than offered, so the loop goes on from the first unwritten
        // one.
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(part.c_str());
            throw std::runtime_error("a mail file could not be written");
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // By now the file has been created and written in full, so an undelivered mail has cost the
    // same work, and the caller gets a name of the same form.
    if (!deliver) {
        ::unlink(part.c_str());
        return name;
    }
    // Both names lie in the same folder and so on one file system, which is what makes the rename
    // a single step.
    if (::rename(part.c_str(), (folder_ / name).c_str()) != 0) {
        ::unlink(part.c_str());
        throw std::runtime_error("a mail file could not be delivered");
    }
    return name;
}

}  // namespace kelvo::server::accounts
