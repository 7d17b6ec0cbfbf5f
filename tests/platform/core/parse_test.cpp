/*
 * Checks the parsing and text helpers. The Try forms report bad text through an empty optional, or
 * through false and an out parameter for doubles, while the raising forms throw FormatException.
 */
#include "platform/core/parse.h"

#include <gtest/gtest.h>

#include "platform/core/errors.h"

using namespace kelvo::platform;

TEST(Parse, Integers) {
    struct {
        const char* text;
        // Empty means the text must be refused. Outer spaces, a plus sign and leading zeros are
        // accepted, and 2147483648 is refused for being one past the largest value.
        std::optional<int32_t> expected;
    } cases[] = {
        {"42", 42},         {"  -7 ", -7},  {"+3", 3},        {"01", 1},   {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},         {"2147483648", {}}, {"", {}},  {" ", {}},
        {"1.0", {}},        {"1e3", {}},    {"12a", {}},      {"--1", {}}, {"-", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, TryParseInt32(c.text)) << c.text;
    EXPECT_EQ(INT64_MIN, TryParseInt64("-9223372036854775808"));
    EXPECT_EQ(std::nullopt, TryParseInt64("9223372036854775808"));
}

TEST(Parse, RaisingFormsUseFormatErrors) {
    EXPECT_EQ(12, ParseInt32(" 12"));
    EXPECT_THROW(ParseInt32("X"), FormatException);
    // A number out of range raises the same error as text that is no number.
    EXPECT_THROW(ParseInt32("99999999999"), FormatException);
}

TEST(Parse, BooleansAndDoubles) {
    EXPECT_EQ(true, TryParseBool(" TRUE "));
    EXPECT_EQ(false, TryParseBool("False"));
    EXPECT_EQ(std::nullopt, TryParseBool("1"));
    double d = 0;
    EXPECT_TRUE(TryParseDouble(" 3.25 ", d));
    EXPECT_DOUBLE_EQ(3.25, d);
    EXPECT_TRUE(TryParseDouble("-1e-3", d));
    EXPECT_DOUBLE_EQ(-0.001, d);
    // A comma is not taken as a decimal point, and infinity is refused by name.
    EXPECT_FALSE(TryParseDouble("3,25", d));
    EXPECT_FALSE(TryParseDouble("inf", d));
}

TEST(Parse, SplitJoinAndCase) {
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), Split("a||b", '|'));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Split("a||b", '|', false));
    // Splitting empty text gives one empty piece, not an empty list.
    EXPECT_EQ((std::vector<std::string>{""}), Split("", ','));
    // A string separator is matched as a whole, not as a set of characters.
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Split("x|EB:y", "|EB:"));
    EXPECT_EQ("a-b", Join("-", {"a", "b"}));
    EXPECT_TRUE(EqualsIgnoreCase("As", "aS"));
    EXPECT_EQ("ab", Trim("\t ab \n"));
}
