/*
 * Checks date arithmetic, the round-trip text and the replaceable clock. The fraction argument
 * counts ten-millionths of a second, so 5'000'000 is 500 ms, and the text carries up to seven such
 * digits.
 */
#include "platform/core/time.h"

#include <gtest/gtest.h>

using namespace kelvo::platform;

TEST(DateTimeTest, CalendarFieldsAndArithmetic) {
    DateTime t(2024, 2, 29, 23, 59, 58, 5'000'000, DateTimeKind::Utc);
    EXPECT_EQ(2024, t.Year());
    EXPECT_EQ(2, t.Month());
    EXPECT_EQ(29, t.Day());
    EXPECT_EQ(500, t.Millisecond());
    // 2024 is a leap year, so 23:59:58.5 on 29 February plus two seconds is 00:00:00.5 on 1 March.
    DateTime later = t + TimeSpan::FromSeconds(2);
    EXPECT_EQ(3, later.Month());
    EXPECT_EQ(1, later.Day());
    EXPECT_DOUBLE_EQ(2.0, (later - t).TotalSeconds());
    EXPECT_EQ(0, DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).ToUnixMilliseconds());
    EXPECT_THROW(DateTime(2023, 2, 29, 0, 0, 0), std::exception);
}

TEST(DateTimeTest, RoundTripTextKeepsInstantAndKind) {
    DateTime utc(2026, 12, 27, 12, 10, 14, 1234567, DateTimeKind::Utc);
    EXPECT_EQ("2026-12-27T12:10:14.1234567Z", utc.ToRoundTripString());
    DateTime back;
    ASSERT_TRUE(DateTime::TryParseRoundTrip(utc.ToRoundTripString(), back));
    EXPECT_EQ(utc, back);
    EXPECT_EQ(DateTimeKind::Utc, back.Kind());

    DateTime unspecified(2026, 1, 2, 3, 4, 5, 0, DateTimeKind::Unspecified);
    ASSERT_TRUE(DateTime::TryParseRoundTrip(unspecified.ToRoundTripString(), back));
    EXPECT_EQ(unspecified, back);
    EXPECT_EQ(DateTimeKind::Unspecified, back.Kind());

    DateTime local = utc.ToLocalTime();
    ASSERT_TRUE(DateTime::TryParseRoundTrip(local.ToRoundTripString(), back));
    EXPECT_EQ(DateTimeKind::Local, back.Kind());
    // Compared in UTC, so the check does not depend on the time zone of the machine that runs it.
    EXPECT_EQ(utc, back.ToUniversalTime());

    // 12:10:14.5 at one hour ahead of UTC is 11:10:14.5 UTC. The single fraction digit stands for
    // 5'000'000 units.
    ASSERT_TRUE(DateTime::TryParseRoundTrip("2026-12-27T12:10:14.5+01:00", back));
    EXPECT_EQ(DateTime(2026, 12, 27, 11, 10, 14, 5'000'000, DateTimeKind::Utc), back.ToUniversalTime());
    // Refused in turn: empty text, a date alone, month 13, eight fraction digits, an unknown zone
    // letter, a space in place of the T, and letters in the year.
    for (const char* bad : {"", "2026-12-27", "2026-13-01T00:00:00Z", "2026-12-27T12:10:14.12345678Z",
                            "2026-12-27T12:10:14Q", "2026-12-27 12:10:14Z", "xxxx-12-27T12:10:14Z"})
        EXPECT_FALSE(DateTime::TryParseRoundTrip(bad, back)) << bad;
}

TEST(ClockTest, VirtualClockIsInstalledAndRestored) {
    VirtualClock clock(DateTime(2026, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc));
    Clock::SetCurrent(&clock);
    clock.Advance(TimeSpan::FromMilliseconds(1500));
    EXPECT_EQ(DateTime(2026, 1, 1, 0, 0, 1, 5'000'000, DateTimeKind::Utc), Clock::UtcNow());
    // Null brings back real time, and must be set before the local clock ends.
    Clock::SetCurrent(nullptr);
    EXPECT_GT(Clock::UtcNow().Year(), 2020);
}
