// The text-building helpers: joining, lines into an absent or present buffer, trimming the end, and outside
// text escaped for a log line.
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvo::platform {
namespace {

TEST(Text, JoinsLinesAndTrimsTheEnd) {
    std::string joined;
    AppendJoined(joined, ", ", "");  // an empty first item still counts as nothing written
    AppendJoined(joined, ", ", "1O");
    AppendJoined(joined, ", ", "3C");
    EXPECT_EQ(joined, "1O, 3C");

    AppendLine(nullptr, "dropped");  // no buffer: nothing to write, and no crash
    std::string lines;
    AppendLine(&lines, "first");
    AppendLine(&lines, "");
    EXPECT_EQ(lines, "first\n\n");

    struct Case {
        std::string text;
        std::string trimmed;
    };
    for (Case c : {Case{"a b \t\r\n", "a b"}, Case{" \n", ""}, Case{"", ""}, Case{"  lead", "  lead"},
                   Case{"x\v\f", "x"}}) {
        const std::string original = c.text;
        TrimEnd(c.text);
        EXPECT_EQ(c.text, c.trimmed) << original;
    }
}

TEST(Text, EscapeForLogLeavesNoControlCharacterAndNoForgedEscape) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"/api/ip", "/api/ip"},
        {"a\\nb", "a\\\\nb"},  // a typed backslash is doubled, so it cannot pass for an escape
        {"x\n[Backend] /api/ip 200", "x\\n[Backend] /api/ip 200"},
        {"x\n[Backend] forged\r\t", "x\\n[Backend] forged\\r\\t"},
        {std::string("\x1b[2J\0\x7f", 6), "\\x1b[2J\\x00\\x7f"},
        {"\xc2\x85 next \xc2\x9b", "\\u0085 next \\u009b"},  // C1 controls, written in UTF-8
        {"\xe2\x80\xa8", "\\u2028"},                         // the line separator
        {"\xff \xc0\xaf \xed\xa0\x80 \xe2\x82", "\\xff \\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x82"},  // not UTF-8
        {"Señor 🂡", "Señor 🂡"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeForLog(c.text), c.escaped) << c.text;
}

TEST(Text, CapForLogCutsLongTextAtACharacterAndGivesItsLength) {
    EXPECT_EQ(CapForLog("12B", 3), "12B");
    std::string cut(1024, 'x');
    cut.append("... (5000 bytes)");
    EXPECT_EQ(CapForLog(std::string(5000, 'x')), cut);
    // "ñ" is two bytes: a cut inside it moves back to its start.
    EXPECT_EQ(CapForLog("ab\xc3\xb1"
                        "cd",
                        3),
              "ab... (6 bytes)");
    EXPECT_EQ(CapForLog("ab\xc3\xb1"
                        "cd",
                        4),
              "ab\xc3\xb1... (6 bytes)");
}

}  // namespace
}  // namespace kelvo::platform
