// RateLimiter: sliding windows of events per key on the injected clock. A request first asks every window
// it falls under; only when none is full does it run and record its events, so a refused request counts
// nothing. Keys carry the name of their window ("mail-address:..."), so windows never share events.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/time.h"
#include "server/accounts/account_settings.h"

namespace kelvo::server::accounts {

class RateLimiter {
public:
    explicit RateLimiter(const platform::IClock& clock) : clock_(clock) {}

    // None when another event fits; else how long until the oldest event leaves the window.
    std::optional<platform::TimeSpan> WaitFor(const std::string& key, const RateLimit& limit);
    void Record(const std::string& key, const RateLimit& limit);

private:
    void Prune(std::deque<platform::DateTime>& events, const RateLimit& limit, platform::DateTime now);
    const platform::IClock& clock_;
    std::mutex mutex_;
    std::map<std::string, std::deque<platform::DateTime>> events_;
    size_t recordsSinceSweep_ = 0;
    int64_t longestSeconds_ = 0;
};

}  // namespace kelvo::server::accounts
