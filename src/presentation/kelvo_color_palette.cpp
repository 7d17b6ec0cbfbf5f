// The palette's colour-to-text conversion.
#include "presentation/kelvo_color_palette.h"

#include "platform/core/format.h"

namespace kelvo_ui {

// Formats the channels through ToByte, so the colour Accent::Link gives "#4A9EFF", the same text
// as Hex::Link.
std::string KelvoColorPalette::ToHex(const Color& color) {
    return kelvo::platform::Format("#{0:X2}{1:X2}{2:X2}", Color::ToByte(color.r), Color::ToByte(color.g),
                                   Color::ToByte(color.b));
}

}  // namespace kelvo_ui
