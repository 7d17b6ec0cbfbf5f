// RateLimiter: sliding windows of events per key.
#include "server/accounts/rate_limiter.h"

namespace kelvo::server::accounts {

using platform::DateTime;
using platform::TimeSpan;

// Events are appended in time order, so the oldest are in front and the loop can stop at the first
// one still inside. An event exactly limit.Seconds old has already left the window.
void RateLimiter::Prune(std::deque<DateTime>& events, const RateLimit& limit, DateTime now) {
    DateTime cutoff = now - TimeSpan::FromSeconds(static_cast<double>(limit.Seconds));
    while (!events.empty() && events.front() <= cutoff) events.pop_front();
}

// The first pass only checks and the second only counts, so one full window leaves the others
// without an event for this request.
std::optional<TimeSpan> RateLimiter::Admit(const Windows& windows) {
    std::lock_guard lock(mutex_);
    DateTime now = clock_.UtcNow();
    std::optional<TimeSpan> longest;
    for (const auto& [key, limit] : windows) {
        if (limit.Count <= 0) continue;  // a limit of 0 is no limit
        auto it = events_.find(key);
        if (it == events_.end()) continue;
        Prune(it->second, limit, now);
        if (static_cast<int>(it->second.size()) < limit.Count) continue;
        // The window has room once this event leaves it. With a count of 3 in 60 seconds and
        // events at 0, 10 and 20, a request at 30 looks at index 0 and has to wait until 60, so 30
        // seconds.
        DateTime room = it->second[it->second.size() - limit.Count] + TimeSpan::FromSeconds(static_cast<double>(limit.Seconds));
        if (!longest || room - now > *longest) longest = room - now;
    }
    if (longest) return longest;
    for (const auto& [key, limit] : windows) {
        if (limit.Count <= 0) continue;
        // Sweep relies on the longest window seen so far; if this were not raised, it could drop
        // keys that a longer window still needs.
        if (limit.Seconds > longestSeconds_) longestSeconds_ = limit.Seconds;
        auto& events = events_[key];
        events.push_back(now);
        // Events beyond the limit's count are never needed again.
        while (static_cast<int>(events.size()) > limit.Count) events.pop_front();
    }
    // Sweeping on every 1024th admission spreads the cost of walking the whole map. Refused
    // requests and Note do not advance the count.
    if (++admittedSinceSweep_ >= 1024) Sweep(now);
    return std::nullopt;
}

// Counts nothing itself, and a key without events is not added to the map.
bool RateLimiter::IsFull(const std::string& key, const RateLimit& limit) {
    if (limit.Count <= 0) return false;
    std::lock_guard lock(mutex_);
    auto it = events_.find(key);
    if (it == events_.end()) return false;
    Prune(it->second, limit, clock_.UtcNow());
    return static_cast<int>(it->second.size()) >= limit.Count;
}

// Adds the event even when the window is full; the oldest then drops out, which keeps the window
// full for longer.
void RateLimiter::Note(const std::string& key, const RateLimit& limit) {
    if (limit.Count <= 0) return;
    std::lock_guard lock(mutex_);
    if (limit.Seconds > longestSeconds_) longestSeconds_ = limit.Seconds;
    auto& events = events_[key];
    events.push_back(clock_.UtcNow());
    while (static_cast<int>(events.size()) > limit.Count) events.pop_front();
}

// Removes the newest event, which may be another thread's under the same key. Nothing happens if
// the key is gone or its events have already expired.
void RateLimiter::Release(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = events_.find(key);
    if (it != events_.end() && !it->second.empty()) it->second.pop_back();
}

// The caller must hold mutex_, as Admit does; locking it again here would deadlock.
void RateLimiter::Sweep(DateTime now) {
    // Keys whose newest event has left the longest window hold nothing any window still needs.
    admittedSinceSweep_ = 0;
    DateTime cutoff = now - TimeSpan::FromSeconds(static_cast<double>(longestSeconds_));
    for (auto i = events_.begin(); i != events_.end();) {
        if (i->second.empty() || i->second.back() <= cutoff) {
            // erase answers the next iterator, so only the other branch advances.
            i = events_.erase(i);
        } else {
            ++i;
        }
    }
}

}  // namespace kelvo::server::accounts
