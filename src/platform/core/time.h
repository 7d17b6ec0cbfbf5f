// Dates, times and clocks: a DateTime in 100 ns ticks with a kind (as the snapshot text and the logs write
// it), a TimeSpan, and the injectable clocks that every "now" of the app reads, so tests can step time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::platform {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
    static constexpr TimeSpan FromTicks(int64_t t) { return TimeSpan(t); }
    static constexpr TimeSpan FromMilliseconds(double ms) { return TimeSpan(static_cast<int64_t>(ms * TicksPerMillisecond)); }
    static constexpr TimeSpan FromSeconds(double s) { return TimeSpan(static_cast<int64_t>(s * TicksPerSecond)); }
    template <class Rep, class Period>
    static constexpr TimeSpan From(std::chrono::duration<Rep, Period> d) {
        return TimeSpan(std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, TicksPerSecond>>>(d).count());
    }

    constexpr int64_t Ticks() const { return ticks_; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
    std::chrono::nanoseconds ToChrono() const { return std::chrono::nanoseconds(ticks_ * 100); }

    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
    constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
    constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    int64_t ticks_ = 0;
};

class DateTime {
public:
    // Ticks are counted from 0001-01-01T00:00:00 of the proleptic Gregorian calendar.
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

    constexpr DateTime() = default;
    constexpr DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {}
    // Calendar constructor; the fraction is in ticks (0 to 9 999 999).
    DateTime(int year, int month, int day, int hour, int minute, int second, int64_t fractionTicks = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime FromUnixMilliseconds(int64_t ms, DateTimeKind kind = DateTimeKind::Utc);
    static DateTime FromTimePoint(std::chrono::system_clock::time_point tp);  // kind Utc

    constexpr int64_t Ticks() const { return ticks_; }
    constexpr DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int64_t FractionTicks() const { return ticks_ % TimeSpan::TicksPerSecond; }
    int64_t ToUnixMilliseconds() const;

    DateTime ToUniversalTime() const;  // Local is converted with the machine's zone; Unspecified is taken as local
    DateTime ToLocalTime() const;

    // Custom format ("HH:mm:ss.fff", "yyyy-MM-dd") or a standard one ("o", "O", "s", "u"); invariant culture.
    std::string ToString(std::string_view format) const;
    std::string ToString() const;  // "MM/dd/yyyy HH:mm:ss"
    std::string ToRoundTripString() const { return ToString("o"); }

    // Reads the round-trip form back with its kind: a "Z" suffix gives Utc, an offset gives Local (converted to
    // the machine's zone), no suffix gives Unspecified. 1 to 7 fractional digits are accepted, or none.
    static bool TryParseRoundTrip(std::string_view text, DateTime& result);

    DateTime operator+(TimeSpan s) const { return DateTime(ticks_ + s.Ticks(), kind_); }
    DateTime operator-(TimeSpan s) const { return DateTime(ticks_ - s.Ticks(), kind_); }
    TimeSpan operator-(const DateTime& o) const { return TimeSpan(ticks_ - o.ticks_); }
    // Instants compare by ticks alone, whatever their kind.
    bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
    auto operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

private:
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// Seconds east of UTC of the machine's zone at the given UTC instant.
int64_t LocalUtcOffsetSeconds(int64_t utcTicks);

class IClock {
public:
    virtual ~IClock() = default;
    virtual DateTime UtcNow() const = 0;
};

class SystemClock final : public IClock {
public:
    DateTime UtcNow() const override;
};

// A clock that only moves when a test moves it. Thread-safe.
class VirtualClock final : public IClock {
public:
    explicit VirtualClock(DateTime start = DateTime(2026, 1, 1, 12, 0, 0, 0, DateTimeKind::Utc));
    DateTime UtcNow() const override;
    void Set(DateTime utc);
    void Advance(TimeSpan by);

private:
    std::atomic<int64_t> ticks_;
};

// The process's current clock: the system clock unless a test installed another.
class Clock {
public:
    static const IClock& Current();
    static void SetCurrent(const IClock* clock);  // nullptr restores the system clock
    static DateTime UtcNow() { return Current().UtcNow(); }
    static DateTime Now() { return Current().UtcNow().ToLocalTime(); }
};

}  // namespace kelvo::platform
