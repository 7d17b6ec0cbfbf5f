// Lines of a text laid out in its own units: styled pieces with their x positions and widths, line heights,
// wrapping at spaces within a width, and right-to-left lines drawn from the right edge in code-point order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/color.h"
#include "platform/ui/rich_text.h"

namespace kelvo::platform::ui {

struct TextPiece {
    std::string text;  // in drawing order (reversed code points on a right-to-left line)
    float x = 0;       // from the line's left end
    float width = 0;
    float size = 0;
    bool bold = false;
    bool underline = false;
    std::optional<host::Color> color;
    std::optional<std::string> link;
};

struct TextLine {
    std::vector<TextPiece> pieces;
    float width = 0;
    float height = 0;
    float ascent = 0;
};

class TextLayout {
public:
    struct Settings {
        float fontSize = 24;
        bool bold = false;
        bool wrap = true;
        float maxWidth = 0;  // used when wrapping
        bool rightToLeft = false;
    };

    static TextLayout Compute(const std::vector<TextRun>& runs, const Settings& settings);

    const std::vector<TextLine>& Lines() const { return lines_; }
    float Width() const { return width_; }
    float Height() const { return height_; }

private:
    std::vector<TextLine> lines_;
    float width_ = 0;
    float height_ = 0;
};

}  // namespace kelvo::platform::ui
