// The text-building helpers: joining, lines into an absent or present buffer, and trimming the end.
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

}  // namespace
}  // namespace kelvo::platform
