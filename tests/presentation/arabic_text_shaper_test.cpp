/*
 * Checks how Arabic text is prepared for display, from the lookup tables up to the UTF-8 entry
 * point. The first test pins the tables of letter forms and lam-alef ligatures, the second the
 * choice of form by neighbouring characters, and the third the reversal of Latin runs. Shape joins
 * both steps for UTF-8 text, so its checks come last. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "presentation/localization/arabic_text_shaper.h"

namespace kelvo_ui {
namespace {

using S = ArabicTextShaper;

TEST(ArabicTextShaperTest, FormsTableFollowsThePresentationFormsBlock) {
    const auto& forms = S::ArabicForms();
    // 25 letters from 0x0622 to 0x063A and 10 from 0x0641 to 0x064A make 35; the gap between the
    // two ranges is checked below.
    ASSERT_EQ(35u, forms.size());
    EXPECT_EQ(0u, forms.count(0x0621));  // hamza has no entry
    for (char32_t c = 0x063B; c <= 0x0640; ++c) EXPECT_EQ(0u, forms.count(c));
    // Known anchors across the block: first, dual- and right-joining letters, and the last letter, whose
    // medial form sits just before the lam-alef ligatures.
    struct Case {
        char32_t letter;
        S::Forms forms;
    };
    // The four forms stand in the order isolated, final, initial, medial. A letter that joins only
    // to the one before it repeats its first pair: 0x0627 has 0xFE8D and 0xFE8E twice, while
    // 0x0628 has four different forms.
    for (const auto& c : {Case{0x0622, {0xFE81, 0xFE82, 0xFE81, 0xFE82}}, Case{0x0626, {0xFE89, 0xFE8A, 0xFE8B, 0xFE8C}},
                          Case{0x0627, {0xFE8D, 0xFE8E, 0xFE8D, 0xFE8E}}, Case{0x0628, {0xFE8F, 0xFE90, 0xFE91, 0xFE92}},
                          Case{0x0629, {0xFE93, 0xFE94, 0xFE93, 0xFE94}}, Case{0x063A, {0xFECD, 0xFECE, 0xFECF, 0xFED0}},
                          Case{0x0641, {0xFED1, 0xFED2, 0xFED3, 0xFED4}}, Case{0x0644, {0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0}},
                          Case{0x0648, {0xFEED, 0xFEEE, 0xFEED, 0xFEEE}}, Case{0x064A, {0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4}}}) {
        EXPECT_EQ(c.forms, forms.at(c.letter)) << std::hex << static_cast<uint32_t>(c.letter);
    }
    EXPECT_EQ(12u, S::NonConnectingLetters().size());
    // Keyed by the alef that follows the lam. The final form of each ligature is the code point
    // right after its isolated one, as 0xFEFB and 0xFEFC for the plain alef.
    EXPECT_EQ((std::map<char32_t, char32_t>{{0x0627, 0xFEFB}, {0x0623, 0xFEF7}, {0x0625, 0xFEF9}, {0x0622, 0xFEF5}}),
              S::LamAlefLigatures());
    EXPECT_EQ((std::map<char32_t, char32_t>{{0x0627, 0xFEFC}, {0x0623, 0xFEF8}, {0x0625, 0xFEFA}, {0x0622, 0xFEF6}}),
              S::LamAlefLigaturesFinal());
}

TEST(ArabicTextShaperTest, LettersTakeTheirContextualForms) {
    struct Case {
        const char* what;
        std::u32string in;
        std::u32string out;
    };
    // A lam and its alef become one character, so three letters in the second row give two: an
    // initial beh and the final ligature 0xFEFC. After a dal, which does not join forward, the
    // ligature is the isolated 0xFEF5 instead.
    const std::vector<Case> cases{
        {"lone beh", U"\u0628", U"\uFE8F"},
        {"beh lam alef", U"\u0628\u0644\u0627", U"\uFE91\uFEFC"},
        {"alef beh: alef never joins forward", U"\u0627\u0628", U"\uFE8D\uFE8F"},
        {"beh beh beh", U"\u0628\u0628\u0628", U"\uFE91\uFE92\uFE90"},
        {"lam alef alone", U"\u0644\u0627", U"\uFEFB"},
        {"lam alef-madda after dal", U"\u062F\u0644\u0622", U"\uFEA9\uFEF5"},
        {"lam at the end of a text", U"\u0628\u0644", U"\uFE91\uFEDE"},
        {"diacritic after a letter is skipped forwards", U"\u0628\u064E\u0628", U"\uFE91\u064E\uFE8F"},
        {"space breaks the join", U"\u0628 \u0628", U"\uFE8F \uFE8F"},
        {"hamza and tatweel stay, tatweel counts as a following letter", U"\u0621\u0628\u0640",
         U"\u0621\uFE92\u0640"},
        {"other text is left alone", U"ab1", U"ab1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, S::ShapeArabicLetters(c.in)) << c.what;
    }
}

TEST(ArabicTextShaperTest, LatinRunsAreReversedInPlace) {
    // A space ends a run, so the words keep their places and only their letters turn round.
    EXPECT_EQ(U"cba 21", S::PreReverseLatin(U"abc 12"));
    // The signs @ . # _ - belong to a run, so an address is reversed as one piece.
    EXPECT_EQ(U"moc.x@a \u0628 9_#-", S::PreReverseLatin(U"a@x.com \u0628 -#_9"));
    // Brackets and the slash are not part of a run, which leaves 2 and 4 as runs of one character
    // that reversing does not change.
    EXPECT_EQ(U"(2/4)", S::PreReverseLatin(U"(2/4)"));
    // Through the UTF-8 entry point: Arabic shaped, Latin reversed, bytes that are not UTF-8 kept.
    EXPECT_EQ("cba 21", S::Shape("abc 12"));
    EXPECT_EQ("\xEF\xBA\x8F 2P", S::Shape("\xD8\xA8 P2"));
    // 0xFF never occurs in UTF-8 and 0xC3 lacks its second byte here; both pass through while the
    // letters after them are still reversed.
    EXPECT_EQ("\xFF\xC3 ba", S::Shape("\xFF\xC3 ab"));
    EXPECT_EQ("", S::Shape(""));
}

}  // namespace
}  // namespace kelvo_ui
