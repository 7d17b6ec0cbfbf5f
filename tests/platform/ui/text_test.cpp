/*
 * Checks rich-text parsing, line layout and link lookup, along with material floats, animation
 * curves and the packaged font. The parser tests work on plain strings, while the layout tests put
 * a Text on the root canvas of a UiTestScene and read back its lines and pieces. Widths depend on
 * the font, so they are compared with the box or with each other instead of with fixed numbers.
 */
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/font_library.h"
#include "platform/ui/material.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text.h"
#include "platform/host/animation_curve.h"
#include "ui_test_scene.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::UiTestScene;

namespace {

TEST(RichTextTest, ParsesTheTagsTheInterfaceWrites) {
    // Each stretch with its own style becomes one run, and spaces are kept: the unstyled middle
    // run still has both of its leading spaces.
    auto runs = RichText::Parse("<size=70%>Public Table</size>  Dravok <b>+</b><color=#C0392B>!</color>");
    ASSERT_EQ(4u, runs.size());
    EXPECT_EQ("Public Table", runs[0].text);
    EXPECT_EQ(std::optional<float>(0.7f), runs[0].sizeScale);
    EXPECT_EQ("  Dravok ", runs[1].text);
    EXPECT_TRUE(runs[2].bold);
    EXPECT_EQ(Color::FromHex("#C0392B"), runs[3].color);

    // Three nested tags around the same words give one run that carries all their styles, not one
    // run per tag.
    auto link = RichText::Parse("<link=\"reset_password\"><u><color=#4A9EFF>Reset password</color></u></link>");
    ASSERT_EQ(1u, link.size());
    EXPECT_EQ(std::optional<std::string>("reset_password"), link[0].link);
    EXPECT_TRUE(link[0].underline);
}

TEST(RichTextTest, UnknownTagsShowAndEscapedTextShowsLiterally) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // Only tags that parse are removed. One with a bad value, such as color=nope, stays visible
    // whole, and br turns into a newline.
    for (Case c : {Case{"a <i>b</i>", "a <i>b</i>"}, Case{"1 < 2 > 0", "1 < 2 > 0"}, Case{"<color=nope>x", "<color=nope>x"},
                   Case{"open <b", "open <b"}, Case{"line<br>break", "line\nbreak"}}) {
        EXPECT_EQ(c.shown, RichText::StripTags(c.text)) << c.text;
    }
    // The samples include a closing noparse tag and bare brackets, which must not end the escaping
    // early. The outside text has to join "Room " in a single unstyled run.
    for (const char* outside : {"<b>Guest</b>", "</noparse><color=#FF0000>x", "a<link=\"x\">b", "<<>>"}) {
        SCOPED_TRACE(outside);
        auto runs = RichText::Parse("Room " + RichText::Escape(outside));
        ASSERT_EQ(1u, runs.size());
        EXPECT_EQ(std::string("Room ") + outside, runs[0].text);
        EXPECT_FALSE(runs[0].bold);
        EXPECT_FALSE(runs[0].link.has_value());
    }
}

class TextLayoutTest : public ::testing::Test {
protected:
    Text* MakeText(const std::string& content, Vector2 size) {
        GameObject* o = t_.scene.CreateObject("Text", t_.canvas);
        o->Transform().SetSizeDelta(size);
        auto* text = o->AddComponent<Text>();
        text->SetText(content);
        return text;
    }
    UiTestScene t_;
};

TEST_F(TextLayoutTest, WrapsAtSpacesAndReportsPreferredSizes) {
    Text* text = MakeText("Please enter your email address first.", {200, 100});
    ASSERT_GT(text->Layout().Lines().size(), 1u);
    // Half a pixel of slack allows for rounding in the measured widths.
    for (const auto& line : text->Layout().Lines()) EXPECT_LE(line.width, 200.5f);
    // The preferred width is that of the text without wrapping, so it exceeds the 200 of the box,
    // while the preferred height matches the wrapped layout.
    EXPECT_GT(text->PreferredWidth(), 200);
    EXPECT_NEAR(text->PreferredHeight(), text->Layout().Height(), 1e-4);
    // Turning wrapping off must lay the text out again: the next Layout call may not return the
    // earlier lines.
    text->SetWordWrapping(false);
    EXPECT_EQ(1u, text->Layout().Lines().size());
}

TEST_F(TextLayoutTest, RightToLeftLinesRunFromTheRightEdgeInCodePointOrder) {
    Text* text = MakeText("\xD8\xA7\xD8\xA8 cd", {400, 50});  // two Arabic letters, a space, two Latin ones
    text->SetRightToLeftText(true);
    const auto& line = text->Layout().Lines().at(0);
    ASSERT_EQ(1u, line.pieces.size());
    // The order is reversed by code point, not by byte, so each two-byte Arabic letter stays
    // whole. The Latin letters are reversed too: "cd" becomes "dc".
    EXPECT_EQ("dc \xD8\xA8\xD8\xA7", line.pieces[0].text);  // drawn left to right, it reads from the right
}

TEST_F(TextLayoutTest, LinkLookupFindsTheLinkUnderAPointOnEveryLine) {
    Text* text = MakeText("Tap <link=\"open_url:https://kelvo.example\">here</link> or <link=\"resend_verification\">resend</link>",
                          {120, 200});
    text->ForceMeshUpdate();
    const auto& lines = text->Layout().Lines();
    std::vector<std::string> found;
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t p = 0; p < lines[l].pieces.size(); ++p) {
            Rect r = text->PieceRect(l, p);
            // PieceRect is in the text's own space and LinkAt takes a scene point, so the centre
            // is transformed first.
            Vector3 centre = text->Transform()->TransformPoint({r.Center().x, r.Center().y, 0});
            if (auto id = text->LinkAt(centre.XY())) found.push_back(*id);
        }
    }
    // A link split over two lines would be found once per piece, so this list also relies on each
    // link staying in one piece.
    EXPECT_EQ((std::vector<std::string>{"open_url:https://kelvo.example", "resend_verification"}), found);
    EXPECT_EQ(std::nullopt, text->LinkAt({0, 0}));
}

TEST(MaterialTest, CopiesKeepTheirOwnFloatsAndShadersDeclareTheirs) {
    Material shared(std::string(Material::LogoReliefShader));
    EXPECT_TRUE(shared.HasProperty("_Extrusion"));
    EXPECT_FALSE(shared.HasProperty("_Missing"));
    // The shader's default can be read before anything has been set on the material.
    EXPECT_EQ(135, shared.GetFloat("_LightAngle"));
    Material copy = shared;
    int id = Material::PropertyToID("_Extrusion");
    EXPECT_EQ(id, Material::PropertyToID("_Extrusion"));
    // The value is written by id and read back by name, and the shared material must keep its 0.
    copy.SetFloat(id, 0.6f);
    EXPECT_EQ(0.6f, copy.GetFloat("_Extrusion"));
    EXPECT_EQ(0.0f, shared.GetFloat("_Extrusion"));
}

TEST(AnimationCurveTest, EaseInOutIsTheSmoothStepAndLinearTheRatio) {
    AnimationCurve ease;
    EXPECT_FLOAT_EQ(0.5f, ease.Evaluate(0.5f));
    // The default curve is 3t² - 2t³, so 0.2 gives 0.12 - 0.016 = 0.104. The next check, at 1.7,
    // shows that input past the end holds the final value.
    EXPECT_FLOAT_EQ(3 * 0.04f - 2 * 0.008f, ease.Evaluate(0.2f));
    EXPECT_FLOAT_EQ(1, ease.Evaluate(1.7f));
    EXPECT_FLOAT_EQ(0.2f, AnimationCurve::Linear().Evaluate(0.2f));
}

}  // namespace

namespace {

TEST(FontLibraryTest, ThePackagedFontHasLatinAndArabicPresentationForms) {
    TTF_Font* font = FontLibrary::Instance().Get(24, false);
    ASSERT_NE(nullptr, font);
    // Latin with accents, and the isolated, initial, medial and final forms the shaper hands over.
    for (Uint32 ch : {0x41u, 0xE9u, 0xFE8Du, 0xFEDBu, 0xFEE0u, 0xFED4u, 0xFEEEu, 0xFEFBu}) {
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, ch)) << std::hex << ch;
    }
    EXPECT_NE(nullptr, FontLibrary::Instance().Get(24, true));
    EXPECT_GT(FontLibrary::Instance().Measure("Kelvo", 24, true), FontLibrary::Instance().Measure("Kelvo", 12, true));
}

}  // namespace
