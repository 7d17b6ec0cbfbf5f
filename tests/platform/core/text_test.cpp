// The text-building helpers: joining, lines into an absent or present buffer, trimming the end, and outside
// text escaped for a log line, and a UTF-16 unit as UTF-8.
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

TEST(Text, Utf16UnitToUtf8EncodesEachLengthAndReplacesALoneSurrogate) {
    struct Case {
        char16_t unit;
        std::string utf8;
    };
    for (const Case& c : {Case{u'O', "O"}, Case{0x7F, "\x7F"}, Case{0x80, "\xC2\x80"}, Case{u'\u00F1', "\xC3\xB1"},
                          Case{0x7FF, "\xDF\xBF"}, Case{0x800, "\xE0\xA0\x80"}, Case{0xD7FF, "\xED\x9F\xBF"},
                          Case{0xD800, "\xEF\xBF\xBD"}, Case{0xDFFF, "\xEF\xBF\xBD"}, Case{0xE000, "\xEE\x80\x80"},
                          Case{0xFFFF, "\xEF\xBF\xBF"}}) {
        EXPECT_EQ(Utf16UnitToUtf8(c.unit), c.utf8) << static_cast<int>(c.unit);
    }
    EXPECT_EQ(Utf16UnitToUtf8(0).size(), 1u);  // NUL is one byte, not an empty text
}

}  // namespace
}  // namespace kelvo::platform
