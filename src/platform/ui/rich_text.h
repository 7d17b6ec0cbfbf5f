// The rich-text subset the interface writes: <b>, <u>, <color=#RRGGBB>, <size=N> or <size=N%>, <link="id">,
// <br> and <noparse>; anything else shows as written. Parsing gives styled runs; Escape makes any outside
// text (a player's name, a room name, a service's message) show literally inside rich text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/color.h"

namespace kelvo::platform::ui {

struct TextRun {
    std::string text;
    bool bold = false;
    bool underline = false;
    std::optional<host::Color> color;
    // A size of its own: absolute units, or a share of the text's size.
    std::optional<float> size;
    std::optional<float> sizeScale;
    std::optional<std::string> link;

    bool SameStyle(const TextRun& o) const {
        return bold == o.bold && underline == o.underline && color == o.color && size == o.size &&
               sizeScale == o.sizeScale && link == o.link;
    }
};

class RichText {
public:
    static std::vector<TextRun> Parse(std::string_view text);
    // One run of the whole text, tags and all.
    static std::vector<TextRun> Plain(std::string_view text);
    static std::string Escape(std::string_view text);
    // The text without its tags (what Parse shows).
    static std::string StripTags(std::string_view text);
};

}  // namespace kelvo::platform::ui
