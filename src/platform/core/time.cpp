// Dates, times and clocks.
#include "platform/core/time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/core/errors.h"
#include "platform/core/process_state.h"

namespace kelvo::platform {

namespace {

// Converts between ticks of 100 ns counted from 0001-01-01 and calendar fields, text, Unix time
// and the machine's local time. A DateTime holds ticks and a kind; fields are worked out on demand
// through ToCivil, which rests on the day-count pair DaysFromCivil and CivilFromDays. Formatting
// and parsing build on the same pieces, and zone offsets come from LocalUtcOffsetSeconds. At the
// end, the clocks supply the current time through one process-wide pointer, which a test can
// redirect and a process reset restores.
constexpr int64_t TicksPerDay = 864'000'000'000;
constexpr int64_t DaysFrom0001To1970 = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // Division rounded down, so years before 0 land in the right 400-year era and yoe stays within
    // 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from 0 for March to 11 for February, and (153 * month + 2) / 5 gives the days
    // before each one: 0, 31, 61, 92 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1970-01-01: year 1969, era 4, yoe 369, doy 306, doe 135080; 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Exact inverse of DaysFromCivil, on the same March-based years; the constructor relies on this to
// detect impossible dates.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era
    // even on its last day. For day 0, doe 135080 gives (135080 - 92 + 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that DaysFromCivil took them out of.
    y = static_cast<int>(yy + (m <= 2));
}

struct Civil {
    int year, month, day, hour, minute, second;
    int64_t fraction;
};

// Splits ticks into days and a remainder, then peels hours, minutes and seconds off the remainder.
// Both divisions truncate toward zero, so ticks must not be negative.
Civil ToCivil(int64_t ticks) {
    Civil c{};
    int64_t days = ticks / TicksPerDay;
    int64_t rest = ticks % TicksPerDay;
    CivilFromDays(days - DaysFrom0001To1970, c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / (3600 * TimeSpan::TicksPerSecond));
    rest %= 3600 * TimeSpan::TicksPerSecond;
    c.minute = static_cast<int>(rest / (60 * TimeSpan::TicksPerSecond));
    rest %= 60 * TimeSpan::TicksPerSecond;
    c.second = static_cast<int>(rest / TimeSpan::TicksPerSecond);
    c.fraction = rest % TimeSpan::TicksPerSecond;
    return c;
}

const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The width is a minimum: 7 at width 2 gives "07", while 2024 at width 3 stays "2024".
void AppendPadded(std::string& out, int64_t value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    out += buf;
}

std::string OffsetText(int64_t offsetSeconds, bool withColon) {
    // The sign is written apart from the digits, because -1800 / 3600 is 0 and would lose it.
    // 19800 gives "+05:30"; odd seconds are dropped.
    std::string s = offsetSeconds < 0 ? "-" : "+";
    int64_t a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    AppendPadded(s, a / 3600, 2);
    if (withColon) s += ':';
    AppendPadded(s, (a % 3600) / 60, 2);
    return s;
}

int64_t OffsetFor(const DateTime& dt) {
    // Unspecified gives 0 here just as Utc does, so a caller that wants it read as local must
    // change the kind first.
    if (dt.Kind() != DateTimeKind::Local) return 0;
    // The offset of a local time: take the zone's offset at the instant it names.
    int64_t guess = dt.Ticks() - LocalUtcOffsetSeconds(dt.Ticks()) * TimeSpan::TicksPerSecond;
    // The first lookup treated the local ticks as UTC and can fall on the wrong side of a zone
    // change; this one asks at the corrected instant.
    return LocalUtcOffsetSeconds(guess);
}

}  // namespace

int64_t LocalUtcOffsetSeconds(int64_t utcTicks) {
    std::time_t t = static_cast<std::time_t>((utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond);
    std::tm tm{};
    // The reentrant call fills the caller's own tm, so threads do not share a buffer. A failed
    // conversion counts as offset 0.
    if (!localtime_r(&t, &tm)) return 0;
    // Seconds east of UTC, with daylight saving included when it applies at that instant.
    return tm.tm_gmtoff;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int64_t fractionTicks,
                   DateTimeKind kind)
    : kind_(kind) {
    // Day 31 passes here for every month; the round trip below checks the real month length.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59 || fractionTicks < 0 ||
        fractionTicks >= TimeSpan::TicksPerSecond)
        throw ArgumentOutOfRangeException("year", "Year, Month, and Day parameters describe an un-representable DateTime.");
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + DaysFrom0001To1970;
    int y, m, d;
    CivilFromDays(days - DaysFrom0001To1970, y, m, d);
    // An impossible day spills into the next month: 2023-02-30 comes back as March 2, so the
    // fields differ and it is refused.
    if (d != day || m != month)
        throw ArgumentOutOfRangeException("day", "Year, Month, and Day parameters describe an un-representable DateTime.");
    // 60LL makes the sum 64-bit before it is scaled to ticks; 01:02:03 is (62 * 60 + 3) = 3723
    // seconds.
    ticks_ = days * TicksPerDay + ((hour * 60LL + minute) * 60 + second) * TimeSpan::TicksPerSecond + fractionTicks;
}

DateTime DateTime::FromUnixMilliseconds(int64_t ms, DateTimeKind kind) {
    // The kind is only a label here; the ticks are not shifted for Local.
    return DateTime(UnixEpochTicks + ms * TimeSpan::TicksPerMillisecond, kind);
}

DateTime DateTime::FromTimePoint(std::chrono::system_clock::time_point tp) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
    return DateTime(UnixEpochTicks + ns / 100, DateTimeKind::Utc);
}

// Each of these getters breaks down the ticks afresh, so code that needs several fields does
// better with a single ToCivil, as ToString does.
int DateTime::Year() const { return ToCivil(ticks_).year; }
int DateTime::Month() const { return ToCivil(ticks_).month; }
int DateTime::Day() const { return ToCivil(ticks_).day; }
int DateTime::Hour() const { return ToCivil(ticks_).hour; }
int DateTime::Minute() const { return ToCivil(ticks_).minute; }
int DateTime::Second() const { return ToCivil(ticks_).second; }
int DateTime::Millisecond() const { return static_cast<int>(FractionTicks() / TimeSpan::TicksPerMillisecond); }

int64_t DateTime::ToUnixMilliseconds() const {
    int64_t d = ticks_ - UnixEpochTicks;
    // Rounds down on both sides of the epoch: one tick before it gives -((1 + 9999) / 10000) = -1,
    // where plain division would give 0.
    return d >= 0 ? d / TimeSpan::TicksPerMillisecond : -((-d + TimeSpan::TicksPerMillisecond - 1) / TimeSpan::TicksPerMillisecond);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // An Unspecified time is read as local, hence the rewrapping as Local before OffsetFor is
    // asked.
    return DateTime(ticks_ - OffsetFor(DateTime(ticks_, DateTimeKind::Local)) * TimeSpan::TicksPerSecond,
                    DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    // An Unspecified time is read as UTC here, the opposite of ToUniversalTime.
    return DateTime(ticks_ + LocalUtcOffsetSeconds(ticks_) * TimeSpan::TicksPerSecond, DateTimeKind::Local);
}

std::string DateTime::ToString() const { return ToString("MM/dd/yyyy HH:mm:ss"); }

std::string DateTime::ToString(std::string_view format) const {
    if (format.empty()) return ToString();
    if (format == "o" || format == "O") {
        // The separators are quoted so they are copied literally; the call comes back into this
        // method with a custom pattern.
        std::string s = ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss.fffffff");
        if (kind_ == DateTimeKind::Utc) s += 'Z';
        else if (kind_ == DateTimeKind::Local) s += OffsetText(OffsetFor(*this), true);
        return s;
    }
    if (format == "s") return ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss");
    if (format == "u") return ToString("yyyy'-'MM'-'dd HH':'mm':'ss'Z'");
    // A single character is taken as a standard format name, so a lone "d" or "H" is refused
    // instead of being read as a pattern.
    if (format.size() == 1) throw FormatException("Input string was not in a correct format.");

    const Civil c = ToCivil(ticks_);
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char ch = format[i];
        // The length of a run of equal letters selects the form, as in M, MM, MMM and MMMM.
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == ch) ++run;
        switch (ch) {
            case 'y':
                if (run <= 2) AppendPadded(out, c.year % 100, static_cast<int>(run));
                else AppendPadded(out, c.year, static_cast<int>(run));
                break;
            case 'M':
                if (run <= 2) AppendPadded(out, c.month, static_cast<int>(run));
                else if (run == 3) out += std::string(MonthNames[c.month - 1]).substr(0, 3);
                else out += MonthNames[c.month - 1];
                break;
            case 'd':
                if (run <= 2) AppendPadded(out, c.day, static_cast<int>(run));
                else {
                    int64_t days = ticks_ / TicksPerDay;
                    // Day 0 gives index 1, Monday; for 1970-01-01, 719163 % 7 = 4, Thursday.
                    const char* name = DayNames[(days + 1) % 7];  // 0001-01-01 was a Monday
                    out += run == 3 ? std::string(name).substr(0, 3) : std::string(name);
                }
                break;
            case 'H': AppendPadded(out, c.hour, static_cast<int>(std::min<size_t>(run, 2))); break;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            case 'h': AppendPadded(out, c.hour % 12 == 0 ? 12 : c.hour % 12, static_cast<int>(std::min<size_t>(run, 2))); break;
            case 'm': AppendPadded(out, c.minute, static_cast<int>(std::min<size_t>(run, 2))); break;
            case 's': AppendPadded(out, c.second, static_cast<int>(std::min<size_t>(run, 2))); break;
            case 't': out += run == 1 ? (c.hour < 12 ? "A" : "P") : (c.hour < 12 ? "AM" : "PM"); break;
            case 'f':
            case 'F': {
                if (run > 7) throw FormatException("Input string was not in a correct format.");
                int64_t div = 1;
                // Drops the digits beyond the run: for fff the divisor is 10000, so a fraction of
                // 1234567 prints as 123.
                for (size_t k = run; k < 7; ++k) div *= 10;
                std::string digits;
                AppendPadded(digits, c.fraction / div, static_cast<int>(run));
                if (ch == 'F') {
                    while (!digits.empty() && digits.back() == '0') digits.pop_back();
                    // With F, a fraction of zero leaves no digits, so the point already written
                    // before it goes too.
                    if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += digits;
                break;
            }
            case 'K':
                // Unspecified writes nothing here, whereas z below gives it the machine's offset.
                if (kind_ == DateTimeKind::Utc) out += 'Z';
                else if (kind_ == DateTimeKind::Local) out += OffsetText(OffsetFor(*this), true);
                break;
            case 'z': {
                int64_t off = kind_ == DateTimeKind::Utc ? 0 : LocalUtcOffsetSeconds(ToUniversalTime().Ticks());
                if (run >= 3) out += OffsetText(off, true);
                else {
                    std::string t = off < 0 ? "-" : "+";
                    // One or two z's show whole hours only; the minutes appear from zzz on.
                    AppendPadded(t, (off < 0 ? -off : off) / 3600, static_cast<int>(run));
                    out += t;
                }
                break;
            }
            case '\'':
            case '"': {
                // Searches for the same quote character, so the other kind may stand inside the
                // literal. The search starts right after the opening quote, so '' is an empty
                // literal even though run counted 2.
                size_t end = format.find(ch, i + 1);
                if (end == std::string_view::npos) throw FormatException("Input string was not in a correct format.");
                out += format.substr(i + 1, end - i - 1);
                i = end + 1;
                // Skips the advance by run below, since i already stands past the closing quote.
                continue;
            }
            case '\\':
                if (i + 1 < format.size()) out += format[i + 1];
                // A backslash at the very end writes nothing, and i passing the end stops the
                // loop.
                i += 2;
                continue;
            default: out.append(run, ch); break;
        }
        i += run;
    }
    return out;
}

// Accepts yyyy-MM-ddTHH:mm:ss with an optional fraction and an optional Z or ±hh:mm. The result is
// assigned only on success, so a false return leaves the caller's value as it was.
bool DateTime::TryParseRoundTrip(std::string_view text, DateTime& result) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    auto digits = [&](size_t pos, size_t n, int& v) {
        if (pos + n > text.size()) return false;
        v = 0;
        for (size_t k = 0; k < n; ++k) {
            char ch = text[pos + k];
            if (ch < '0' || ch > '9') return false;
            v = v * 10 + (ch - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    // The length test must come before the separator tests, which index the text directly.
    if (!digits(0, 4, y) || text.size() < 19 || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-' ||
        !digits(8, 2, d) || text[10] != 'T' || !digits(11, 2, h) || text[13] != ':' || !digits(14, 2, mi) ||
        text[16] != ':' || !digits(17, 2, s))
        return false;
    size_t pos = 19;
    int64_t fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int n = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (n == 7) return false;
            fraction = fraction * 10 + (text[pos] - '0');
            ++n;
            ++pos;
        }
        if (n == 0) return false;
        // Scales to seven digits, which are ticks: ".5" becomes 5000000.
        for (; n < 7; ++n) fraction *= 10;
    }
    DateTimeKind kind = DateTimeKind::Unspecified;
    int64_t offsetSeconds = 0;
    if (pos < text.size()) {
        if (text[pos] == 'Z' && pos + 1 == text.size()) {
            kind = DateTimeKind::Utc;
        } else if ((text[pos] == '+' || text[pos] == '-') && pos + 6 == text.size() && text[pos + 3] == ':') {
            int oh, om;
            if (!digits(pos + 1, 2, oh) || !digits(pos + 4, 2, om) || oh > 14 || om > 59) return false;
            offsetSeconds = (oh * 3600 + om * 60) * (text[pos] == '-' ? -1 : 1);
            kind = DateTimeKind::Local;
        } else {
            return false;
        }
    }
    try {
        // Utc only serves to validate the fields and obtain the ticks; the real kind is applied
        // below.
        DateTime parsed(y, mo, d, h, mi, s, fraction, DateTimeKind::Utc);
        if (kind == DateTimeKind::Local) {
            // An instant with an offset reads back as the machine's local time of that instant.
            DateTime utc(parsed.Ticks() - offsetSeconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
            // For example 12:00:00+02:00 is 10:00 UTC, which is then shown in the machine's zone.
            result = utc.ToLocalTime();
        } else {
            result = DateTime(parsed.Ticks(), kind);
        }
        return true;
    } catch (const ArgumentException&) {
        return false;
    }
}

DateTime SystemClock::UtcNow() const { return DateTime::FromTimePoint(std::chrono::system_clock::now()); }

// Only the ticks are taken, here and in Set; the kind is ignored, so the caller must pass UTC.
VirtualClock::VirtualClock(DateTime start) : ticks_(start.Ticks()) {}
DateTime VirtualClock::UtcNow() const { return DateTime(ticks_.load(), DateTimeKind::Utc); }
void VirtualClock::Set(DateTime utc) { ticks_.store(utc.Ticks()); }
// One atomic addition, so concurrent advances are all counted.
void VirtualClock::Advance(TimeSpan by) { ticks_.fetch_add(by.Ticks()); }

namespace {
SystemClock systemClock;
// Defined after systemClock, whose address it holds, and never null, so Current can dereference it
// unchecked.
std::atomic<const IClock*> currentClock{&systemClock};
const ProcessState::Registrar clockRegistrar("Clock", ProcessState::Layer::Core, [] { Clock::SetCurrent(nullptr); });
}  // namespace

const IClock& Clock::Current() { return *currentClock.load(); }
// The clock is not owned: it must stay alive until another is set. Null brings back the system
// clock, which is what the registered reset uses.
void Clock::SetCurrent(const IClock* clock) { currentClock.store(clock ? clock : &systemClock); }

}  // namespace kelvo::platform
