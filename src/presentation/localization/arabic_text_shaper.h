// Prepares Arabic-script text for a text component that lays lines out right to left but does not join
// letters itself: each letter is replaced by its contextual presentation form (isolated, final, initial,
// medial), lam followed by alef becomes one ligature, and runs of Latin letters and digits are written
// reversed so that the right-to-left layout puts them back in reading order. Works on code points.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace kelvo_ui {

class ArabicTextShaper {
public:
    // Isolated, final, initial, medial.
    using Forms = std::array<char32_t, 4>;

    // The 35 letters U+0622..U+063A and U+0641..U+064A with their presentation forms.
    static const std::map<char32_t, Forms>& ArabicForms();
    // The twelve letters that never join the letter after them.
    static const std::set<char32_t>& NonConnectingLetters();
    // Alef (and its hamza and madda variants) to the lam-alef ligature joined to a preceding letter...
    static const std::map<char32_t, char32_t>& LamAlefLigaturesFinal();
    // ...and standing alone.
    static const std::map<char32_t, char32_t>& LamAlefLigatures();

    // UTF-8 in and out; empty text comes back unchanged. Bytes that are not UTF-8 are kept as they are.
    static std::string Shape(std::string_view text);

    static std::u32string ShapeArabicLetters(std::u32string_view text);
    static std::u32string PreReverseLatin(std::u32string_view text);

    static bool IsArabicLetter(char32_t c);      // U+0621..U+064A
    static bool CanConnectToNext(char32_t c);
    static bool IsDiacritic(char32_t c);         // U+064B..U+0652
    static char32_t GetShapedForm(char32_t c, bool prevConnects, bool nextIsArabic);
    static bool IsLatinOrNumber(char32_t c);     // 0-9, A-Z, a-z, "#", "-", ".", "@", "_"
    static std::u32string Reverse(std::u32string_view s);
};

}  // namespace kelvo_ui
