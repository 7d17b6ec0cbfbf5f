// Contextual shaping of Arabic letters.
//
// The presentation forms are not listed by hand: the Arabic Presentation Forms-B block lays them out from
// U+FE81 in the order of the base letters U+0622..U+064A (skipping U+063B..U+0640, which have no forms),
// giving each letter that joins on both sides four code points (isolated, final, initial, medial) and each
// letter that joins only to the preceding one two (isolated, final). The lam-alef ligatures follow at
// U+FEF5, one isolated/final pair per alef variant in the code order of the alefs.
#include "presentation/localization/arabic_text_shaper.h"

#include <algorithm>
#include <vector>

namespace kelvo_ui {

namespace {

// Turns UTF-8 into code points, gives each Arabic letter the form its neighbours call for,
// reverses Latin runs and encodes the result again; Shape chains these steps. The form tables are
// computed on first use from the two start codes below and the order of the letters, so the set of
// non-connecting letters decides both how a letter joins and where the forms of later letters sit.
// Nothing else is kept between calls. A text should pass through once: a second pass would leave
// the Arabic forms alone but turn the Latin runs back.
constexpr char32_t kLam = 0x0644;
constexpr char32_t kFirstForm = 0xFE81;
constexpr char32_t kFirstLamAlef = 0xFEF5;

// Surrogate-escape: a byte that is not part of valid UTF-8 travels as U+DC80..U+DCFF and is written back
// as the same byte, so shaping never alters text it does not understand.
constexpr char32_t kEscapeBase = 0xDC00;

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        // The bytes C0, C1, F5..FF and a stray continuation byte 80..BF cannot start a sequence;
        // they leave length at 0 and are escaped below. D8 A8 gives 0x18 << 6 | 0x28 = U+0628.
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2, code = byte & 0x1F, minimum = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3, code = byte & 0x0F, minimum = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4, code = byte & 0x07, minimum = 0x10000;
        }
        // Tested before the loop so that a sequence cut off by the end of the text is not read
        // past it.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
            } else {
                code = (code << 6) | (next & 0x3F);
            }
        }
        // The minimum rejects overlong spellings, which would be written back shorter: E0 80 80
        // gives 0, below 0x800. Surrogates are rejected to keep the escape range unambiguous: ED
        // B2 80 would otherwise decode to U+DC80 and go out as the single byte 80.
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (valid) {
            out.push_back(code);
            i += static_cast<size_t>(length);
        } else {
            out.push_back(kEscapeBase + byte);
            // Only the one bad byte is consumed, so a valid sequence starting right after it is
            // still recognised.
            ++i;
        }
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Has to come before the length tests: U+DC80 is below 0x10000 and would otherwise be
        // written as three bytes.
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out.push_back(static_cast<char>(c - kEscapeBase));
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::vector<char32_t> LettersWithForms() {
    std::vector<char32_t> letters;
    for (char32_t c = 0x0622; c <= 0x063A; ++c) letters.push_back(c);
    for (char32_t c = 0x0641; c <= 0x064A; ++c) letters.push_back(c);
    return letters;
}

// The four alefs that form a ligature with lam, in code order.
constexpr std::array<char32_t, 4> kLigatureAlefs{0x0622, 0x0623, 0x0625, 0x0627};

}  // namespace

const std::set<char32_t>& ArabicTextShaper::NonConnectingLetters() {
    static const std::set<char32_t> letters{0x0627, 0x0623, 0x0625, 0x0622, 0x0624, 0x062F,
                                            0x0630, 0x0631, 0x0632, 0x0648, 0x0649, 0x0629};
    return letters;
}

// Walks the block with a running code: U+0622 takes FE81 and FE82, and U+0626, the first letter
// with four forms, takes FE89..FE8C. Twelve letters with two forms and 23 with four use 116 codes,
// ending at FEF4, right before kFirstLamAlef.
const std::map<char32_t, ArabicTextShaper::Forms>& ArabicTextShaper::ArabicForms() {
    static const std::map<char32_t, Forms> forms = [] {
        std::map<char32_t, Forms> table;
        const auto& nonConnecting = NonConnectingLetters();
        char32_t next = kFirstForm;
        for (char32_t letter : LettersWithForms()) {
            if (nonConnecting.count(letter)) {
                // Two forms fill all four slots, so asking for an initial or medial form still
                // yields the isolated or final one.
                table[letter] = Forms{next, next + 1, next, next + 1};
                next += 2;
            } else {
                table[letter] = Forms{next, next + 1, next + 2, next + 3};
                next += 4;
            }
        }
        return table;
    }();
    return forms;
}

// The isolated ligatures sit on every second code: U+0625 has k = 2 and gets FEF5 + 4 = FEF9, its
// final form FEFA being in the other table. Both tables have the same keys.
const std::map<char32_t, char32_t>& ArabicTextShaper::LamAlefLigatures() {
    static const std::map<char32_t, char32_t> ligatures = [] {
        std::map<char32_t, char32_t> table;
        for (size_t k = 0; k < kLigatureAlefs.size(); ++k) {
            table[kLigatureAlefs[k]] = kFirstLamAlef + static_cast<char32_t>(2 * k);
        }
        return table;
    }();
    return ligatures;
}

const std::map<char32_t, char32_t>& ArabicTextShaper::LamAlefLigaturesFinal() {
    static const std::map<char32_t, char32_t> ligatures = [] {
        std::map<char32_t, char32_t> table;
        for (size_t k = 0; k < kLigatureAlefs.size(); ++k) {
            table[kLigatureAlefs[k]] = kFirstLamAlef + static_cast<char32_t>(2 * k + 1);
        }
        return table;
    }();
    return ligatures;
}

// Wider than the form table: U+0621 and U+063B..U+0640 pass too, so they count as neighbours
// although their own code comes back unchanged.
bool ArabicTextShaper::IsArabicLetter(char32_t c) { return c >= 0x0621 && c <= 0x064A; }

bool ArabicTextShaper::CanConnectToNext(char32_t c) {
    return IsArabicLetter(c) && NonConnectingLetters().count(c) == 0;
}

bool ArabicTextShaper::IsDiacritic(char32_t c) { return c >= 0x064B && c <= 0x0652; }

// The index is built from two bits that match the order of Forms: 1 for a join to the preceding
// letter, 2 for a join to the following one. U+0628 joined on both sides has index 3, FE8F + 3 =
// FE92.
char32_t ArabicTextShaper::GetShapedForm(char32_t c, bool prevConnects, bool nextIsArabic) {
    const auto& forms = ArabicForms();
    auto it = forms.find(c);
    if (it == forms.end()) return c;
    size_t index = 2 * static_cast<size_t>(nextIsArabic && CanConnectToNext(c)) + static_cast<size_t>(prevConnects);
    return it->second[index];
}

bool ArabicTextShaper::IsLatinOrNumber(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'#' ||
           c == U'-' || c == U'.' || c == U'@' || c == U'_';
}

std::u32string ArabicTextShaper::Reverse(std::u32string_view s) { return std::u32string(s.rbegin(), s.rend()); }

// Neighbours are read from the source text and not from out, whose presentation forms lie outside
// the range of IsArabicLetter. For U+0628 U+0644 U+0627 the first letter becomes the initial form
// FE91, and the lam and alef together become the final ligature FEFC, so three codes give two.
std::u32string ArabicTextShaper::ShapeArabicLetters(std::u32string_view text) {
    const auto& ligatures = LamAlefLigatures();
    const auto& ligaturesFinal = LamAlefLigaturesFinal();
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = text[i];
        // Only the code right before counts: a diacritic there breaks the join.
        bool prevConnects = i > 0 && CanConnectToNext(text[i - 1]);

        // The alef has to follow the lam directly. After the jump the next letter sees an alef
        // behind it, which does not connect, so it starts a new joined group.
        if (c == kLam && i + 1 < text.size() && ligatures.count(text[i + 1])) {
            out.push_back(prevConnects ? ligaturesFinal.at(text[i + 1]) : ligatures.at(text[i + 1]));
            i += 2;
            continue;
        }
        if (IsArabicLetter(c)) {
            size_t next = i + 1;
            while (next < text.size() && IsDiacritic(text[next])) ++next;
            bool nextIsArabic = next < text.size() && IsArabicLetter(text[next]);
            out.push_back(GetShapedForm(c, prevConnects, nextIsArabic));
        } else {
            out.push_back(c);
        }
        ++i;
    }
    return out;
}

// Each run is reversed in its own place, and a character outside the set ends it: "v1.2 ok"
// becomes "2.1v ko".
std::u32string ArabicTextShaper::PreReverseLatin(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!IsLatinOrNumber(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsLatinOrNumber(text[end])) ++end;
        out += Reverse(text.substr(i, end - i));
        i = end;
    }
    return out;
}

std::string ArabicTextShaper::Shape(std::string_view text) {
    if (text.empty()) return std::string(text);
    return EncodeUtf8(PreReverseLatin(ShapeArabicLetters(DecodeUtf8(text))));
}

}  // namespace kelvo_ui
