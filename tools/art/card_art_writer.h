// Writes the app's own card art as SVG: the 40 faces of the Spanish deck, the back, the four suit icons
// and the two text logos. The build rasterises each file to PNG with rsvg-convert.
#pragma once

#include <string>
#include <vector>

namespace kelvo::tools::art {

struct ArtPiece {
    std::string name;  // the sprite's name, also the file name without extension
    std::string svg;
};

class CardArtWriter {
public:
    static constexpr int CardWidth = 192;  // twice the table's card, 2:3
    static constexpr int CardHeight = 288;
    static constexpr int IconSize = 96;
    static constexpr int LogoWidth = 512;
    static constexpr int LogoHeight = 160;

    static std::vector<ArtPiece> AllPieces();
    static std::string Face(int value, char suit);
    static std::string Back();
    static std::string SuitIcon(char suit);
    static std::string TextLogo(bool arabic);
};

}  // namespace kelvo::tools::art
