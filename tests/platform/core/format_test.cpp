/*
 * Pins down the text Format makes from items of the form {index,alignment:format}. Three of the
 * tests are tables whose actual texts are already computed while the table is built; the loop then
 * only compares them. The other two cover dates and guids, and the formats that must raise
 * FormatException.
 */
#include "platform/core/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/core/errors.h"

using namespace kelvo::platform;

namespace {

// Three kinds of type are tried: Colour has a free ToString and prints its name, Plain has none
// and prints its number, and Named prints through a member function.
enum class Colour { Red, Green };
std::string ToString(Colour c) { return c == Colour::Red ? "Red" : "Green"; }
enum class Plain { A = 7 };

struct Named {
    std::string ToString() const { return "named"; }
};

struct Case {
    std::string expected;
    std::string actual;
};

// A positive width pads on the left, a negative one on the right, and a width too small cuts
// nothing, so "ab" survives a width of 1. The number format is applied before padding: 3.5 becomes
// 3.50, then gets one space to fill five.
TEST(Format, PositionsAlignmentAndBraces) {
    const Case cases[] = {
        {"a 1 b", Format("a {0} b", 1)},
        {"2-1-2", Format("{1}-{0}-{1}", 1, 2)},
        {"{x}", Format("{{x}}")},
        {"[   7]", Format("[{0,4}]", 7)},
        {"[7   ]", Format("[{0,-4}]", 7)},
        {"[ab]", Format("[{0,1}]", "ab")},
        {"[ 3.50]", Format("[{0,5:F2}]", 3.5)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

// An absent optional and a null string print as nothing. Floating values print the shortest text
// that reads back the same, so 0.1 stays short while 0.1 + 0.2 needs 17 digits. Exponents appear
// at 1E+15 for double but already at 1E+07 for float.
TEST(Format, ValuesAsThePlatformWritesThem) {
    std::optional<int> absent;
    std::optional<int> present = 5;
    std::optional<char> suit = 'O';
    const Case cases[] = {
        {"True False", Format("{0} {1}", true, false)},
        {"[]", Format("[{0}]", absent)},
        {"[5]", Format("[{0}]", present)},
        {"O", Format("{0}", suit)},
        {"Red", Format("{0}", Colour::Red)},
        {"7", Format("{0}", Plain::A)},
        {"named", Format("{0}", Named{})},
        {"", Format("{0}", static_cast<const char*>(nullptr))},
        {"-42", Format("{0}", -42LL)},
        {"0.1", Format("{0}", 0.1)},
        {"0.30000000000000004", Format("{0}", 0.1 + 0.2)},
        {"1E+15", Format("{0}", 1e15)},
        {"123456789012345", Format("{0}", 123456789012345.0)},
        {"1.5E-06", Format("{0}", 1.5e-6)},
        {"0.0001", Format("{0}", 0.0001)},
        {"2.5", Format("{0}", 2.5f)},
        {"1E+07", Format("{0}", 1e7f)},
        {"-0", Format("{0}", -0.0)},
        {"NaN", Format("{0}", std::nan(""))},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

// The digits after D count without the sign, so -7 with D3 is -007. X writes a negative int as its
// 32-bit pattern, and P multiplies by 100 before rounding.
TEST(Format, NumericItems) {
    const Case cases[] = {
        {"3", Format("{0:F0}", 2.5)},          // half away from zero
        {"0.13", Format("{0:F2}", 0.125)},     // exact tie rounds up
        {"1.00", Format("{0:F2}", 1.005)},     // 1.005 is really 1.00499...
        {"-1.50", Format("{0:F2}", -1.5)},
        {"12.0", Format("{0:F1}", 12)},
        {"50 %", Format("{0:P0}", 0.5)},
        {"12.3 %", Format("{0:P1}", 0.123)},
        {"1,234,567", Format("{0:N0}", 1234567)},
        {"1,234.57", Format("{0:N2}", 1234.567)},
        {"0A", Format("{0:X2}", 10)},
        {"FF", Format("{0:X2}", static_cast<uint8_t>(255))},
        {"FFFFFFFF", Format("{0:X}", -1)},
        {"ff", Format("{0:x}", 255)},
        {"007", Format("{0:D3}", 7)},
        {"-007", Format("{0:D3}", -7)},
        {"3.14", Format("{0:0.00}", 3.14159)},
        {"1,000", Format("{0:#,##0}", 1000)},
        {"1.234560E+003", Format("{0:E}", 1234.56)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, DatesAndGuids) {
    // The seventh argument counts ticks of 100 ns, so 1234567 is 0.1234567 s. The fff form cuts
    // this to 123, and the o form keeps all seven digits.
    DateTime t(2026, 12, 27, 9, 5, 3, 1234567, DateTimeKind::Utc);
    EXPECT_EQ("09:05:03.123", Format("{0:HH:mm:ss.fff}", t));
    EXPECT_EQ("2026-12-27T09:05:03.1234567Z", Format("{0:o}", t));
    EXPECT_EQ("12/27/2026 09:05:03", Format("{0}", t));
    Guid g;
    EXPECT_EQ("00000000-0000-0000-0000-000000000000", Format("{0}", g));
}

TEST(Format, MalformedFormatsRaise) {
    // One argument is passed, so {1} is well formed but points past the end; the others are broken
    // in their syntax.
    for (const char* bad : {"{", "}", "{0", "{a}", "{1}", "{0,}", "x{0:F2"}) {
        EXPECT_THROW(Format(bad, 1), FormatException) << bad;
    }
    EXPECT_THROW(Format("{0:X}", 1.5), FormatException);
}

}  // namespace
