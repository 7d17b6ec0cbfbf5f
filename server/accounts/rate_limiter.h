// RateLimiter: sliding windows of events per key on the injected clock. A request is admitted only when
// none of its windows is full, and then counts in all of them at once (under one lock, so parallel requests
// cannot slip past a limit together); a refused request counts nothing. Keys carry the name of their window
// ("mail-address:..."), so windows never share events.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/time.h"
#include "server/accounts/account_settings.h"

namespace kelvo::server::accounts {

class RateLimiter {
public:
    using Windows = std::vector<std::pair<std::string, RateLimit>>;

    explicit RateLimiter(const platform::IClock& clock) : clock_(clock) {}

    // None when admitted (the event is then counted in every window); else how long until the fullest
    // window has room again.
    std::optional<platform::TimeSpan> Admit(const Windows& windows);
    // For a window that refuses nothing: whether it is full, and counting one event in it.
    bool IsFull(const std::string& key, const RateLimit& limit);
    void Note(const std::string& key, const RateLimit& limit);
    // Takes back one event of a window, for a failure that turned out a success (failed sign-ins are
    // counted before the password check, so parallel guesses count too).
    void Release(const std::string& key);

private:
    void Prune(std::deque<platform::DateTime>& events, const RateLimit& limit, platform::DateTime now);
    void Sweep(platform::DateTime now);
    const platform::IClock& clock_;
    std::mutex mutex_;
    std::map<std::string, std::deque<platform::DateTime>> events_;
    size_t admittedSinceSweep_ = 0;
    int64_t longestSeconds_ = 0;
};

}  // namespace kelvo::server::accounts
