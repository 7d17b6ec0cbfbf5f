// The drawings. Suit symbols are drawn in a 100 x 100 box centred on the origin and placed with transforms.
#include "card_art_writer.h"

#include <sstream>

namespace kelvo::tools::art {

namespace {

// The palette's suit colours, with a darker shade of each for outlines.
struct SuitStyle {
    // The id given to the suit's group by SuitSymbol and referred to by Use. The two must agree
    // within one SVG or the symbol does not appear.
    const char* id;
    const char* color;
    // Also fills small details and colours the corner numbers.
    const char* dark;
};

// Any letter other than O, C or E gives bastos, so B is never named here. SuitSymbol has the same
// default, which keeps the id and the drawing in step. The pointers are to string literals, so the
// result can be copied freely.
SuitStyle StyleOf(char suit) {
    switch (suit) {
        case 'O': return {"oros", "#D4A700", "#7A5F00"};
        case 'C': return {"copas", "#27AE60", "#145C33"};
        case 'E': return {"espadas", "#2980B9", "#154463"};
        default: return {"bastos", "#C0392B", "#6B1F17"};
    }
}

// Returns a group meant to stand inside defs, where it is not painted itself and shows only
// through Use. Later shapes cover earlier ones, so the order of the pieces within a suit matters.
std::string SuitSymbol(char suit) {
    SuitStyle s = StyleOf(suit);
    std::ostringstream o;
    o << "<g id='" << s.id << "'>";
    switch (suit) {
        case 'O':  // a coin: rim, inner ring, a sun of eight rays
            o << "<circle r='46' fill='" << s.color << "' stroke='" << s.dark << "' stroke-width='5'/>"
              << "<circle r='33' fill='none' stroke='" << s.dark << "' stroke-width='3'/>"
              << "<g stroke='" << s.dark << "' stroke-width='5' stroke-linecap='round'>";
            // One ray, from 12 to 25 units above the centre, is turned in steps of 45 degrees: 0,
            // 45 and so on to 315. It fits between the centre dot of radius 8 and the inner ring
            // of radius 33.
            for (int i = 0; i < 8; ++i) o << "<line x1='0' y1='-12' x2='0' y2='-25' transform='rotate(" << i * 45 << ")'/>";
            o << "</g><circle r='8' fill='" << s.dark << "'/>";
            break;
        case 'C':  // a cup: bowl, knot, stem and foot
            // The dark band at y -48 to -39 is painted after the bowl and hides its flat upper
            // edge at y -44.
            o << "<path d='M-36,-44 L36,-44 C36,-8 20,6 0,8 C-20,6 -36,-8 -36,-44 Z' fill='" << s.color << "' stroke='"
              << s.dark << "' stroke-width='5' stroke-linejoin='round'/>"
              << "<rect x='-36' y='-48' width='72' height='9' rx='3' fill='" << s.dark << "'/>"
              << "<ellipse cx='0' cy='16' rx='11' ry='7' fill='" << s.color << "' stroke='" << s.dark << "' stroke-width='4'/>"
              << "<rect x='-5' y='20' width='10' height='16' fill='" << s.dark << "'/>"
              << "<path d='M-28,48 C-26,38 -12,34 0,34 C12,34 26,38 28,48 Z' fill='" << s.color << "' stroke='" << s.dark
              << "' stroke-width='4' stroke-linejoin='round'/>";
            break;
        case 'E':  // a sword: blade, cross-guard, grip and pommel
            // The blade has a fixed pale fill, so the suit colour shows in its centre line, guard
            // and pommel. The guard comes later and covers the blade's lower end at y 20.
            o << "<path d='M0,-48 L9,-36 L8,20 L-8,20 L-9,-36 Z' fill='#E8EEF2' stroke='" << s.dark
              << "' stroke-width='4' stroke-linejoin='round'/>"
              << "<line x1='0' y1='-34' x2='0' y2='16' stroke='" << s.color << "' stroke-width='3'/>"
              << "<path d='M-30,20 Q0,30 30,20 L30,28 Q0,38 -30,28 Z' fill='" << s.color << "' stroke='" << s.dark
              << "' stroke-width='3'/>"
              << "<rect x='-6' y='31' width='12' height='12' fill='" << s.dark << "'/>"
              << "<circle cy='47' r='7' fill='" << s.color << "' stroke='" << s.dark << "' stroke-width='3'/>";
            break;
        default:  // a club: a knobbly cudgel, thick at the top
            // The knots and the half-transparent highlight lie on top of the body, so they must
            // follow it.
            o << "<path d='M-7,48 C-10,20 -20,-10 -22,-30 C-24,-46 -8,-52 4,-48 C18,-44 24,-30 18,-14 C12,4 8,24 7,48 Z' fill='"
              << s.color << "' stroke='" << s.dark << "' stroke-width='5' stroke-linejoin='round'/>"
              << "<circle cx='-17' cy='-10' r='6' fill='" << s.dark << "'/>"
              << "<circle cx='14' cy='-28' r='5' fill='" << s.dark << "'/>"
              << "<circle cx='8' cy='6' r='5' fill='" << s.dark << "'/>"
              << "<path d='M-4,-40 C-2,-20 0,10 0,40' stroke='#F3D9D5' stroke-width='3' fill='none' stroke-opacity='0.6'/>";
            break;
    }
    o << "</g>";
    return o.str();
}

// SVG applies the transforms from right to left: the symbol is scaled and turned about its own
// centre, then moved, so x and y are where the centre lands. With scale 0.3 at (24, 72), the
// coin's radius of 46 becomes 13.8 around that point.
std::string Use(const char* id, double x, double y, double scale, double rotate = 0) {
    std::ostringstream o;
    o << "<use xlink:href='#" << id << "' transform='translate(" << x << "," << y << ") rotate(" << rotate << ") scale("
      << scale << ")'/>";
    return o.str();
}

// The tag is left open on purpose: each caller adds the size and viewBox and closes it. The xlink
// namespace must be declared because Use writes xlink:href.
const char* kHeader =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' ";

// Pips of 1 to 7 in the inner frame (x 44..148, y 14..274), as (x, y) centres.
std::vector<std::pair<double, double>> Pips(int value) {
    // Three columns 24 apart and three rows 80 apart, with (c, m) = (96, 144) the centre of the
    // card.
    const double l = 72, c = 96, r = 120, t = 64, m = 144, b = 224;
    switch (value) {
        case 1: return {{c, m}};
        case 2: return {{c, t}, {c, b}};
        case 3: return {{c, t}, {c, m}, {c, b}};
        case 4: return {{l, t}, {r, t}, {l, b}, {r, b}};
        case 5: return {{l, t}, {r, t}, {c, m}, {l, b}, {r, b}};
        case 6: return {{l, t}, {r, t}, {l, m}, {r, m}, {l, b}, {r, b}};
        // The seven, and whatever other value gets here. The odd pip sits at y 104, halfway
        // between the top and middle rows, and the middle pair moves down 8 to y 152 to give it
        // room.
        default: return {{l, t}, {r, t}, {c, 104}, {l, m + 8}, {r, m + 8}, {l, b}, {r, b}};
    }
}

// A figure of our own for the 10 (page), 11 (knight) and 12 (king), holding the suit.
std::string Figure(int value, char suit) {
    SuitStyle s = StyleOf(suit);
    std::ostringstream o;
    const char* skin = "#F2D2B0";
    const char* ink = "#3C3C3C";
    // The knight shares no shapes with the other two figures, so it is finished and returned here.
    if (value == 11) {
        // The knight: a horse's head and neck under a rider's raised suit.
        o << "<path d='M62,262 C60,222 64,192 74,172 C64,170 52,166 46,158 C40,150 42,140 50,134 L72,112 "
             "L78,94 L88,108 C100,104 112,106 120,114 C132,126 136,146 132,164 C128,180 120,188 116,198 "
             "C112,220 118,242 122,262 Z' fill='#9C6B3C' stroke='"
          << ink << "' stroke-width='3' stroke-linejoin='round'/>"
          << "<path d='M118,112 C134,126 138,150 128,176 C124,160 118,134 104,116 Z' fill='#5A3A1E'/>"
          << "<circle cx='76' cy='128' r='4' fill='" << ink << "'/>"
          << "<circle cx='50' cy='148' r='2.5' fill='" << ink << "'/>"
          << "<path d='M48,160 C54,164 62,164 68,160' stroke='" << ink << "' stroke-width='2' fill='none'/>"
          << "<path d='M76,168 C90,176 104,178 116,188' stroke='" << s.color << "' stroke-width='6' fill='none'/>"
          << "<rect x='66' y='228' width='60' height='12' rx='4' fill='" << s.color << "' stroke='" << ink
          << "' stroke-width='2'/>";
        // Scaled by 0.62, the 100-unit box covers y 25 to 87, which keeps it below the frame's top
        // edge at 14 and above the horse's ear at 94.
        o << Use(s.id, 96, 56, 0.62);
        return o.str();
    }
    // Any value other than 11 and 12 is drawn as the page.
    bool king = value == 12;
    // Body: a tunic (page) or a long robe with a white hem (king).
    if (king) {
        // The hem covers the robe's last 12 units, and the white stripe stops at y 256 where the
        // hem begins.
        o << "<path d='M60,268 L68,150 C72,132 84,126 96,126 C108,126 120,132 124,150 L132,268 Z' fill='" << s.color
          << "' stroke='" << ink << "' stroke-width='3' stroke-linejoin='round'/>"
          << "<rect x='60' y='256' width='72' height='12' fill='#FFFFFF' stroke='" << ink << "' stroke-width='2'/>"
          << "<line x1='96' y1='130' x2='96' y2='256' stroke='#FFFFFF' stroke-width='6'/>";
    } else {
        // The belt covers the tunic's lower edge from y 200 to 210, and the legs start right below
        // it.
        o << "<path d='M70,210 L72,150 C74,134 86,126 96,126 C106,126 118,134 120,150 L122,210 Z' fill='" << s.color
          << "' stroke='" << ink << "' stroke-width='3' stroke-linejoin='round'/>"
          << "<rect x='70' y='200' width='52' height='10' fill='" << s.dark << "'/>"
          << "<path d='M78,210 L76,262 L90,262 L94,210 Z M98,210 L102,262 L116,262 L114,210 Z' fill='#5D4E8C' stroke='"
          << ink << "' stroke-width='2'/>";
    }
    // Head, hair or beard, and the crown for the king.
    o << "<circle cx='96' cy='104' r='20' fill='" << skin << "' stroke='" << ink << "' stroke-width='3'/>"
      << "<circle cx='89' cy='102' r='2.5' fill='" << ink << "'/><circle cx='103' cy='102' r='2.5' fill='" << ink << "'/>";
    // These go over the head circle, which spans y 84 to 124: the beard hides the chin, and the
    // crown or the hair hides the top.
    if (king) {
        o << "<path d='M78,110 C82,132 110,132 114,110 C108,118 84,118 78,110 Z' fill='#8C8C8C' stroke='" << ink
          << "' stroke-width='2'/>"
          << "<path d='M76,88 L76,66 L86,78 L96,60 L106,78 L116,66 L116,88 Z' fill='#D4A700' stroke='#7A5F00' "
             "stroke-width='3' stroke-linejoin='round'/>";
    } else {
        o << "<path d='M76,100 C74,80 88,76 96,76 C106,76 120,80 116,100 C112,90 82,90 76,100 Z' fill='#6B4423'/>"
          << "<path d='M88,114 C92,118 100,118 104,114' stroke='" << ink << "' stroke-width='2' fill='none'/>";
    }
    // The suit held in front of the chest.
    o << Use(s.id, 96, king ? 176 : 166, 0.5);
    return o.str();
}

}  // namespace

// Defines the suit symbol once and draws it again by id for the corners, the pips and the figure.
// Values up to 7 get pips, and higher ones a figure.
std::string CardArtWriter::Face(int value, char suit) {
    SuitStyle s = StyleOf(suit);
    std::ostringstream o;
    // Everything is placed in the viewBox's 192 by 288 units, so changing CardWidth or CardHeight
    // scales the picture without moving its parts. The frame's dash pattern tells the suits apart:
    // a dash of 0 draws a solid line for oros, while copas has one gap in each repeat, espadas two
    // and bastos three.
    o << kHeader << "width='" << CardWidth << "' height='" << CardHeight << "' viewBox='0 0 192 288'>"
      << "<defs>" << SuitSymbol(suit) << "</defs>"
      << "<rect x='2' y='2' width='188' height='284' rx='14' fill='#FFFDF7' stroke='#3C3C3C' stroke-width='3'/>"
      // The Spanish deck's frame, broken once for each suit's mark at the top and the bottom.
      << "<rect x='44' y='14' width='104' height='260' rx='6' fill='none' stroke='" << s.color
      << "' stroke-width='3' stroke-dasharray='" << (suit == 'O' ? "0" : suit == 'C' ? "40 6" : suit == 'E' ? "40 6 6 6" : "40 6 6 6 6 6")
      << "'/>";
    // Large corner indices: value and a small suit at the top left, the same turned at the bottom right.
    std::ostringstream corner;
    // Two-digit values use size 30 instead of 36 to fit the strip left of the frame, whose edge is
    // at x 44.
    corner << "<text x='24' y='48' font-family='DejaVu Sans Condensed' font-weight='bold' font-size='"
           << (value >= 10 ? 30 : 36) << "' "
              "text-anchor='middle' fill='"
           << s.dark << "'>" << value << "</text>" << Use(s.id, 24, 72, 0.3);
    // The same text is used twice, the second time turned half round the card's centre, so the
    // small suit at (24, 72) appears again at (168, 216).
    o << corner.str() << "<g transform='rotate(180 96 144)'>" << corner.str() << "</g>";
    if (value <= 7) {
        // The ace's single pip is 95 units wide inside a frame of 104. The others are 44 wide,
        // which fits columns 48 apart.
        double scale = value == 1 ? 0.95 : 0.44;
        auto pips = Pips(value);
        for (const auto& [x, y] : pips) o << Use(s.id, x, y, scale);
    } else {
        o << Figure(value, suit);
    }
    o << "</svg>\n";
    return o.str();
}

// The lattice is a 24-unit tile whose diamond touches the middle of each edge, so neighbouring
// tiles join into unbroken lines. Its tiles are counted from the card's origin, not from the
// rectangle they fill. The oval is painted over the lattice to give the letter a plain ground, and
// the letter's y of 166 is its baseline, below the centre at 144.
std::string CardArtWriter::Back() {
    std::ostringstream o;
    o << kHeader << "width='" << CardWidth << "' height='" << CardHeight << "' viewBox='0 0 192 288'>"
      << "<defs><pattern id='lattice' width='24' height='24' patternUnits='userSpaceOnUse'>"
         "<rect width='24' height='24' fill='#1F3A5F'/>"
         "<path d='M12,0 L24,12 L12,24 L0,12 Z' fill='none' stroke='#D4A700' stroke-width='1.5' stroke-opacity='0.7'/>"
         "<circle cx='12' cy='12' r='2' fill='#D4A700' fill-opacity='0.8'/></pattern></defs>"
      << "<rect x='2' y='2' width='188' height='284' rx='14' fill='#FFFDF7' stroke='#3C3C3C' stroke-width='3'/>"
      << "<rect x='12' y='12' width='168' height='264' rx='8' fill='url(#lattice)' stroke='#D4A700' stroke-width='3'/>"
      << "<ellipse cx='96' cy='144' rx='46' ry='60' fill='#1F3A5F' stroke='#D4A700' stroke-width='4'/>"
      << "<text x='96' y='166' font-family='DejaVu Serif' font-weight='bold' font-size='64' text-anchor='middle' "
         "fill='#D4A700'>K</text>"
      << "</svg>\n";
    return o.str();
}

// The viewBox is 96 units square. The ring's outer edge is at 45 plus half its stroke, 47, just
// inside the limit of 48, and the scale of 0.78 makes the symbol's box 78 wide.
std::string CardArtWriter::SuitIcon(char suit) {
    SuitStyle s = StyleOf(suit);
    std::ostringstream o;
    o << kHeader << "width='" << IconSize << "' height='" << IconSize << "' viewBox='0 0 96 96'>"
      << "<defs>" << SuitSymbol(suit) << "</defs>"
      << "<circle cx='48' cy='48' r='45' fill='#FFFFFF' stroke='" << s.color << "' stroke-width='4'/>"
      << Use(s.id, 48, 48, 0.78) << "</svg>\n";
    return o.str();
}

// Only the text, its size and its baseline differ between the two logos. The stroke is painted
// first, so the fill covers its inner half and the outline does not thin the letters. The SVG has
// no encoding declaration, so its bytes are read as UTF-8.
std::string CardArtWriter::TextLogo(bool arabic) {
    std::ostringstream o;
    o << kHeader << "width='" << LogoWidth << "' height='" << LogoHeight << "' viewBox='0 0 512 160'>"
      << "<defs><linearGradient id='gold' x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='#F5D76E'/>"
         "<stop offset='0.55' stop-color='#D4A700'/><stop offset='1' stop-color='#8A6D00'/></linearGradient></defs>"
      << "<text x='256' y='" << (arabic ? 118 : 116) << "' font-family='DejaVu Sans' font-weight='bold' font-size='"
      << (arabic ? 104 : 112) << "' text-anchor='middle' fill='url(#gold)' stroke='#5C4700' stroke-width='4' "
         "paint-order='stroke'>"
      << (arabic ? "\xD9\x83\xD9\x8A\xD9\x84\xD9\x81\xD9\x88" : "Kelvo") << "</text></svg>\n";
    return o.str();
}

// Gives 47 pieces: 40 faces, the back, four icons and two logos. The names become file names, so
// they must stay unique.
std::vector<ArtPiece> CardArtWriter::AllPieces() {
    std::vector<ArtPiece> pieces;
    for (char suit : {'O', 'C', 'E', 'B'}) {
        // The deck has no 8 or 9, so the values jump from 7 to 10.
        for (int value : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12}) {
            // Adding the letter to the number's text gives names such as "7E" and "10O".
            pieces.push_back({std::to_string(value) + suit, Face(value, suit)});
        }
    }
    pieces.push_back({"CardsBack", Back()});
    pieces.push_back({"OrosSmallEnhanced", SuitIcon('O')});
    pieces.push_back({"CopasSmallEnhanced", SuitIcon('C')});
    pieces.push_back({"EspadasSmallEnhanced", SuitIcon('E')});
    pieces.push_back({"BastosSmallEnhanced", SuitIcon('B')});
    pieces.push_back({"Logo_text_french", TextLogo(false)});
    pieces.push_back({"Logo_text_arabic", TextLogo(true)});
    return pieces;
}

}  // namespace kelvo::tools::art
