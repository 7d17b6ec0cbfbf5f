// RateLimiter: sliding windows of events per key.
#include "server/accounts/rate_limiter.h"

namespace kelvo::server::accounts {

using platform::DateTime;
using platform::TimeSpan;

void RateLimiter::Prune(std::deque<DateTime>& events, const RateLimit& limit, DateTime now) {
    DateTime cutoff = now - TimeSpan::FromSeconds(static_cast<double>(limit.Seconds));
    while (!events.empty() && events.front() <= cutoff) events.pop_front();
}

std::optional<TimeSpan> RateLimiter::WaitFor(const std::string& key, const RateLimit& limit) {
    if (limit.Count <= 0) return std::nullopt;  // a limit of 0 is no limit
    std::lock_guard lock(mutex_);
    auto it = events_.find(key);
    if (it == events_.end()) return std::nullopt;
    DateTime now = clock_.UtcNow();
    Prune(it->second, limit, now);
    if (static_cast<int>(it->second.size()) < limit.Count) return std::nullopt;
    DateTime leaves = it->second[it->second.size() - limit.Count] + TimeSpan::FromSeconds(static_cast<double>(limit.Seconds));
    return leaves - now;
}

void RateLimiter::Record(const std::string& key, const RateLimit& limit) {
    if (limit.Count <= 0) return;
    std::lock_guard lock(mutex_);
    DateTime now = clock_.UtcNow();
    if (limit.Seconds > longestSeconds_) longestSeconds_ = limit.Seconds;
    auto& events = events_[key];
    Prune(events, limit, now);
    events.push_back(now);
    // Older events than the largest window are never needed again.
    while (static_cast<int>(events.size()) > limit.Count) events.pop_front();
    // Now and then drop keys whose windows have emptied, so idle clients cost no memory.
    if (++recordsSinceSweep_ >= 1024) {
        recordsSinceSweep_ = 0;
        DateTime cutoff = now - TimeSpan::FromSeconds(static_cast<double>(longestSeconds_));
        for (auto i = events_.begin(); i != events_.end();) {
            if (i->second.empty() || i->second.back() <= cutoff) {
                i = events_.erase(i);
            } else {
                ++i;
            }
        }
    }
}

}  // namespace kelvo::server::accounts
