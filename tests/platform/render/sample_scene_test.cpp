/*
 * Builds a card table scene on an engine host, draws it into a software surface and judges the
 * picture by single pixels or by sums over small areas. The fixture lays out the shared scene
 * before each test; a test then adds, hides or changes objects and has a frame drawn before it
 * probes. Most frames come from ticking the host with the draw stage added, and one comes from
 * calling the renderer directly. Canvas offsets count from the screen's centre, so an offset (x,
 * y) is probed at (640 + x, 360 + y), with y growing upwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/render/scene_renderer.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/material.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::platform::render::Rgba;

namespace {

// The tests write the centre as plain 640 and 360, so a new size here means new numbers in the
// probes too.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The probes repeat these three bytes as literals, so the two must change together.
const Color kFelt = Color::FromRgba32(0x1E, 0x6B, 0x3A);

// The anchors are left as created, so the position counts from the parent's centre: {-300, -100}
// on the canvas is centred on pixel (340, 260). A caller that sets stretching anchors afterwards
// turns the size into an addition to the parent's size.
GameObject* MakeImage(Scene& scene, const std::string& name, GameObject* parent, Vector2 position, Vector2 size, Color color) {
    GameObject* o = scene.CreateObject(name, parent);
    o->Transform().SetSizeDelta(size);
    o->Transform().SetAnchoredPosition(position);
    o->AddComponent<Image>()->SetColor(color);
    return o;
}

// A table-like screen: a hand of ten cards, a played card turned under its own canvas, an open
// drop-down over it, a text with a link and a half-transparent panel.
class SampleSceneTest : public ::testing::Test {
protected:
    // Nothing is ticked or drawn here, so a test can still change the scene before its first
    // frame.
    void SetUp() override {
        // Resources is used through static calls, so what it holds could carry over from one test
        // to the next; it is reset before the first sprite is loaded.
        Resources::Reset();
        // The screen must have the surface's size, or the probed pixels would not match the canvas
        // positions.
        host_.Application().SetScreenSize(kWidth, kHeight);
        GameObject* canvasObject = scene_.CreateObject("Canvas");
        canvasObject->AddComponent<Canvas>();
        canvasObject->AddComponent<CanvasScaler>();
        canvas_ = canvasObject;
        auto* felt = MakeImage(scene_, "Felt", canvasObject, {0, 0}, {0, 0}, kFelt);
        // With anchors on opposite corners, a size of zero means exactly the parent's size. As the
        // canvas's first child the felt lies beneath the rest.
        felt->Transform().SetAnchors({0, 0}, {1, 1});

        // The hand: ten cards overlapping by 10 units, centred by the row group.
        GameObject* hand = scene_.CreateObject("Hand", canvasObject);
        // Anchor and pivot both sit at the bottom centre, so the hand spans x 140 to 1140 and y 20
        // to 163. Tests that probe lower parts of the screen rely on that top edge.
        hand->Transform().SetAnchors({0.5f, 0}, {0.5f, 0});
        hand->Transform().SetPivot({0.5f, 0});
        hand->Transform().SetSizeDelta({1000, 143});
        hand->Transform().SetAnchoredPosition({0, 20});
        auto* row = hand->AddComponent<HorizontalLayoutGroup>();
        row->SetSpacing(-10);
        row->SetChildAlignment(TextAnchor::MiddleCenter);
        // Without this the 136.15 units left over in the row would be shared out among the cards
        // and pull them apart, and the probes on the first card would miss.
        row->SetChildForceExpandWidth(false);
        row->SetChildForceExpandHeight(false);
        // Each name serves as both the object's name and the sprite's file name. The first card is
        // the one the coin probe reads.
        for (const char* name : {"1O", "3C", "5E", "7B", "10O", "11C", "12E", "2B", "4O", "6C"}) {
            GameObject* card = scene_.CreateObject(name, hand);
            card->Transform().SetSizeDelta({95.385f, 143});
            card->AddComponent<Image>()->SetSprite(Resources::LoadSprite(std::string("Sprites/") + name));
        }

        // The played card, turned 30 degrees, drawn above what follows it by its canvas order.
        played_ = scene_.CreateObject("12B", canvasObject);
        played_->Transform().SetSizeDelta({95.385f, 143});
        played_->Transform().SetAnchoredPosition({0, 40});
        played_->Transform().SetLocalRotation(Quaternion::Euler(0, 0, 30));
        played_->AddComponent<Image>()->SetSprite(Resources::LoadSprite("Sprites/12B"));
        auto* order = played_->AddComponent<Canvas>();
        order->SetOverrideSorting(true);
        order->SetSortingOrder(100 + 12);
        MakeImage(scene_, "Banner", canvasObject, {0, 40}, {60, 40}, Color::FromRgba32(0x20, 0x30, 0x90));

        // A drop-down whose open list covers the played card's upper part.
        GameObject* ddObject = MakeImage(scene_, "ScoreLimit", canvasObject, {0, 260}, {200, 48}, Color::White());
        dropdown_ = ddObject->AddComponent<Dropdown>();
        GameObject* caption = scene_.CreateObject("Caption", ddObject);
        caption->Transform().SetAnchors({0, 0}, {1, 1});
        // Under stretching anchors the negative width makes the caption 20 units narrower than the
        // drop-down, 180 of 200.
        caption->Transform().SetSizeDelta({-20, 0});
        auto* captionText = caption->AddComponent<Text>();
        captionText->SetColor(Color::Black());
        captionText->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        dropdown_->captionText = captionText;
        dropdown_->listColor = Color::FromRgba32(0xDD, 0xE6, 0xF0);
        dropdown_->AddOptions({"400", "600", "1000"});

        // A text with a link.
        GameObject* textObject = scene_.CreateObject("Rules", canvasObject);
        // Anchor and pivot share the top right corner, so the negative position moves the text
        // inwards: it spans x 840 to 1260 and y 660 to 700.
        textObject->Transform().SetAnchors({1, 1}, {1, 1});
        textObject->Transform().SetPivot({1, 1});
        textObject->Transform().SetSizeDelta({420, 40});
        textObject->Transform().SetAnchoredPosition({-20, -20});
        link_ = textObject->AddComponent<Text>();
        link_->SetFontSize(28);
        // The tags cut the line into three pieces: the words before the link, the link, and the
        // words after it. The link is looked up as piece 1.
        link_->SetText("Read the <link=\"rules\"><u><color=#4A9EFF>rules</color></u></link> first");

        // A white panel at half alpha over the felt.
        GameObject* faded = MakeImage(scene_, "Faded", canvasObject, {-500, 200}, {160, 120}, Color::White());
        // The image's own colour stays opaque, so the half transparency comes from the group
        // alone.
        faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
    }

    // Takes whole surface pixels counted from the bottom left; callers cut their fractions off.
    Rgba Probe(int x, int y) { return surface_.PixelAt(x, y); }

    // The order of these members matters: the scene reference and the UI system need the host, and
    // the draw stage needs the surface, so each is declared after what it uses and destroyed
    // before it.
    EngineHost host_;
    Scene& scene_ = host_.MainScene();
    UiSystem ui_{host_};
    render::SoftwareSurface surface_{kWidth, kHeight};
    render::SurfaceRenderStage draw_{surface_};
    // Plain pointers to objects in the scene, set in SetUp and not deleted by the fixture.
    GameObject* canvas_ = nullptr;
    GameObject* played_ = nullptr;
    Dropdown* dropdown_ = nullptr;
    Text* link_ = nullptr;
};

// Each channel is judged by itself and the limit is inclusive: three channels off by 6 pass, one
// off by 7 fails. Alpha is not compared.
bool Near(Rgba p, int r, int g, int b, int tolerance = 6) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

TEST_F(SampleSceneTest, RendersPlacementRotationSortingAndAlpha) {
    // The stage has to be added before the ticks, since it is what draws the frame into the
    // surface.
    host_.AddStage(EngineHost::Stage::Draw, &draw_);
    host_.Tick(1.0 / 30);
    // The list is opened between two ticks, so the second frame is the one that shows it and the
    // one all probes below read.
    dropdown_->Show();
    host_.Tick(1.0 / 30);
    // Succeeds when the directory is already there. The saved picture is for looking at and is not
    // compared with anything.
    std::filesystem::create_directories(KELVO_TEST_OUTPUT_DIR);
    ASSERT_TRUE(surface_.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / "sample_scene.png"));

    // Placement: ten cards of 95.385 with 10 of overlap make 863.85, centred in 1000 at x 640.
    float first = 640 - 863.85f / 2;
    // The first card starts at 208.075, so this reads pixel (204, 90): within the hand's own
    // rectangle, which draws nothing itself, but left of its cards.
    EXPECT_TRUE(Near(Probe(static_cast<int>(first) - 4, 90), 0x1E, 0x6B, 0x3A)) << "left of the hand is felt";
    // Reads pixel (273, 92). The second card begins at about 293.5, so its overlap does not reach
    // this point.
    Rgba coin = Probe(static_cast<int>(first + 47.7f) + 18, 20 + 72);  // between the coin's ring and rim
    EXPECT_GT(coin.r, 150);
    EXPECT_LT(coin.b, 90) << "the ace of coins shows its gold coin";

    // Rotation: a point inside the turned card but outside where it would stand unturned, and the reverse.
    Vector2 centre{640, 360 + 40};
    // Takes an offset in the card's own axes and turns it by the same 30 degrees as the card:
    // (-30, -55) becomes about (1.5, -62.6) and reads pixel (641, 337).
    auto rotated = [&](float x, float y) {
        float c = std::cos(30 * 3.14159265f / 180), s = std::sin(30 * 3.14159265f / 180);
        return Probe(static_cast<int>(centre.x + x * c - y * s), static_cast<int>(centre.y + x * s + y * c));
    };
    Rgba ground = rotated(-30, -55);
    EXPECT_GT(ground.r, 225);
    EXPECT_GT(ground.b, 215) << "the card's light ground";
    // Pixel (684, 332) lies inside the upright card's corner, but in the turned card's axes it is
    // about (4, -81), below its lower edge at -71.5.
    EXPECT_TRUE(Near(Probe(static_cast<int>(centre.x + 44), static_cast<int>(centre.y - 68)), 0x1E, 0x6B, 0x3A))
        << "the unturned lower-right corner shows felt";

    // Sorting: the banner follows the card in the hierarchy, yet the card's canvas order puts it on top.
    Rgba robe = rotated(0, -10);
    // The point read is (645, 391), inside the banner's x 610 to 670 and y 380 to 420, so card and
    // banner compete for it.
    EXPECT_GT(robe.r, 150);
    EXPECT_LT(robe.b, 100) << "the king's red robe, not the blue banner";

    // The drop-down's list opens above the card.
    ASSERT_TRUE(dropdown_->IsExpanded());
    // In the turned card's axes this pixel is about (43, 44), inside its half size of 47.7 by
    // 71.5, so the list must beat the card's order of 112 to show here.
    EXPECT_TRUE(Near(Probe(655, 460), 0xDD, 0xE6, 0xF0));

    // Alpha: white at half over the felt.
    EXPECT_TRUE(Near(Probe(640 - 500, 360 + 200), (0x1E + 255) / 2, (0x6B + 255) / 2, (0x3A + 255) / 2, 3));

    // The link is found under its words and drawn in the link colour.
    const auto& lines = link_->Layout().Lines();
    // These two must stop the test when they fail, because the indexes below would otherwise reach
    // past the end.
    ASSERT_EQ(1u, lines.size());
    ASSERT_EQ(3u, lines[0].pieces.size());
    Rect linkRect = link_->PieceRect(0, 1);
    // The piece's rectangle is in the text's own space; the transform turns it into the screen
    // position that both LinkAt and the probes take.
    Vector3 linkCentre = link_->Transform()->TransformPoint({linkRect.Center().x, linkRect.Center().y, 0});
    EXPECT_EQ(std::optional<std::string>("rules"), link_->LinkAt(linkCentre.XY()));
    // Keeps the link's height and changes only x, so a miss can come only from the position along
    // the line.
    Vector3 before = link_->Transform()->TransformPoint({link_->PieceRect(0, 0).Center().x, linkRect.Center().y, 0});
    EXPECT_EQ(std::nullopt, link_->LinkAt(before.XY()));
    // The centre may fall in a gap between letters, so 41 pixels across are tried until one fits.
    // The limit on red keeps white text from counting, the one on blue keeps out the felt.
    bool blue = false;
    for (int dx = -20; dx <= 20 && !blue; ++dx) {
        Rgba p = Probe(static_cast<int>(linkCentre.x) + dx, static_cast<int>(linkCentre.y));
        blue = p.b > 200 && p.r < 140;
    }
    EXPECT_TRUE(blue);
}

// Destroying only marks the object until a later step of the frame, so this checks the time in
// between, when it must already be left out of the picture.
TEST_F(SampleSceneTest, ADestroyedObjectIsNeverDrawn) {
    GameObject* red = MakeImage(scene_, "Red", canvas_, {-300, -100}, {80, 80}, Color(1, 0, 0));
    scene_.Destroy(red);
    // No tick has run yet, so the layout is brought up to date by hand before the direct render.
    Canvas::ForceUpdateCanvases();
    // Black differs from the felt, so finding felt afterwards also proves that the render drew
    // something.
    surface_.Clear(Color::Black());
    draw_.Renderer().Render(scene_, kWidth, kHeight);  // before the frame's destroy step
    EXPECT_TRUE(Near(Probe(640 - 300, 360 - 100), 0x1E, 0x6B, 0x3A));
    // The draw stage was not added here; this tick is needed only to carry out the destruction.
    host_.Tick(1.0 / 30);
    EXPECT_EQ(nullptr, scene_.Find("Red"));
}

TEST_F(SampleSceneTest, CardsAtTableSizeStayLegible) {
    // A few cards at the size the table shows them, saved for a look; the index corner is dark on light.
    GameObject* strip = scene_.CreateObject("Strip", canvas_);
    strip->Transform().SetSizeDelta({600, 143});
    auto* row = strip->AddComponent<HorizontalLayoutGroup>();
    row->SetSpacing(8);
    row->SetChildForceExpandWidth(false);
    row->SetChildForceExpandHeight(false);
    for (const char* name : {"1E", "7C", "10B", "11O", "12C", "CardsBack"}) {
        GameObject* card = scene_.CreateObject(name, strip);
        card->Transform().SetSizeDelta({95.385f, 143});
        card->AddComponent<Image>()->SetSprite(Resources::LoadSprite(std::string("Sprites/") + name));
    }
    host_.AddStage(EngineHost::Stage::Draw, &draw_);
    // The played card's own canvas order would put it over the middle of the strip.
    played_->SetActive(false);
    host_.Tick(1.0 / 30);
    std::filesystem::create_directories(KELVO_TEST_OUTPUT_DIR);
    ASSERT_TRUE(surface_.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / "cards_at_table_size.png"));
    RectTransform& firstCard = strip->Child(0)->Transform();
    // Six cards with gaps of 8 make 612.31, more than the strip's 600, so the corner is read from
    // the laid-out card. Corner 1 is the top left, and the loops go right and down from it.
    auto corners = firstCard.GetWorldCorners();
    int darkPixels = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            Rgba p = Probe(static_cast<int>(corners[1].x) + 3 + x, static_cast<int>(corners[1].y) - 6 - y);
            // Adds one for a dark pixel among 400. The felt's channels sum to 195 and would count
            // as dark, so the block has to stay inside the card.
            darkPixels += p.r + p.g + p.b < 300;
        }
    }
    EXPECT_GT(darkPixels, 20) << "the corner index shows";
}

}  // namespace

namespace {

// Draws the same logo twice with only the extrusion changed, so the differences in brightness come
// from the relief alone.
TEST_F(SampleSceneTest, TheLogoMaterialsLightAndReliefChangeWhatIsDrawn) {
    played_->SetActive(false);
    GameObject* logo = scene_.CreateObject("Logo", canvas_);
    logo->Transform().SetSizeDelta({512, 160});
    logo->Transform().SetAnchoredPosition({0, -120});
    auto* image = logo->AddComponent<Image>();
    image->SetSprite(Resources::LoadSprite("Sprites/Logo_text_french"));
    auto material = std::make_shared<Material>(std::string(Material::LogoReliefShader));
    // The image shares this material, so values set later show in the next frame without setting
    // it again.
    image->SetMaterial(material);
    host_.AddStage(EngineHost::Stage::Draw, &draw_);

    // Adds up every second pixel each way between y 180 and 300, inside the logo and above the
    // hand, which ends at 163.
    auto brightness = [&](int x0, int x1) {
        long sum = 0;
        for (int y = 360 - 120 - 60; y < 360 - 120 + 60; y += 2) {
            for (int x = x0; x < x1; x += 2) {
                Rgba p = Probe(x, y);
                sum += p.r + p.g + p.b;
            }
        }
        return sum;
    };
    material->SetFloat("_Extrusion", -1);
    material->SetFloat("_LightAngle", 0);  // light from the right
    host_.Tick(1.0 / 30);
    // Must be read before the next tick, which draws over this frame.
    long flatLeft = brightness(400, 640), flatRight = brightness(640, 880);
    material->SetFloat("_Extrusion", 1);
    host_.Tick(1.0 / 30);
    std::filesystem::create_directories(KELVO_TEST_OUTPUT_DIR);
    ASSERT_TRUE(surface_.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / "logo_relief.png"));
    long raisedLeft = brightness(400, 640), raisedRight = brightness(640, 880);
    EXPECT_GT(raisedLeft + raisedRight, flatLeft + flatRight) << "more relief, more glow";
    // Compares the gains, not the totals, so letters spread unevenly over the two halves do not
    // sway the result.
    EXPECT_GT(raisedRight - flatRight, raisedLeft - flatLeft) << "the lit side brightens most";
}

}  // namespace

namespace {

TEST_F(SampleSceneTest, TheLogoReliefSetsADarkSideOffAwayFromTheLightByTheExtrusion) {
    // Leaves only the felt, so a pixel beside the square that is not felt can come only from the
    // relief. The square is created afterwards and stays active.
    for (GameObject* child : canvas_->Children()) child->SetActive(child->Name() == "Felt");
    GameObject* logo = scene_.CreateObject("Relief", canvas_);
    logo->Transform().SetSizeDelta({200, 200});
    logo->Transform().SetAnchoredPosition({0, 200});
    auto* image = logo->AddComponent<Image>();
    image->SetSprite(std::make_shared<Sprite>(Texture::Solid("Square", 8, 8, 0xF0E0C0FFu)));
    auto material = std::make_shared<Material>(std::string(Material::LogoReliefShader));
    image->SetMaterial(material);
    host_.AddStage(EngineHost::Stage::Draw, &draw_);
    // The square spans x 540..740 around y 560 (probes count from the bottom); the side is 8 pixels deep at
    // full extrusion, the glow 4.8.
    struct Case {
        // The inputs come first, then whether the pixel just outside each edge is expected to
        // differ from the felt.
        float extrusion;
        float lightAngle;
        bool darkLeft, darkRight;
    };
    // The probes sit 7 pixels outside the edges, beyond the 4.8 of glow but within the 8 of the
    // side. With extrusion 1 and light from the right, the side covers x 532 to 540, so 533
    // changes and 747 stays felt; a negative extrusion or light from 180 degrees swaps them.
    for (const Case& k : {Case{1, 0, true, false}, Case{-1, 0, false, true}, Case{0, 0, false, false}, Case{1, 180, false, true}}) {
        material->SetFloat("_Extrusion", k.extrusion);
        material->SetFloat("_LightAngle", k.lightAngle);
        host_.Tick(1.0 / 30);
        EXPECT_EQ(k.darkLeft, !Near(Probe(533, 560), 0x1E, 0x6B, 0x3A)) << k.extrusion << " " << k.lightAngle;
        EXPECT_EQ(k.darkRight, !Near(Probe(747, 560), 0x1E, 0x6B, 0x3A)) << k.extrusion << " " << k.lightAngle;
    }
}

}  // namespace

namespace {

TEST_F(SampleSceneTest, RightToLeftTextIsDrawnFromTheRightEdge) {
    played_->SetActive(false);
    GameObject* o = scene_.CreateObject("Arabic", canvas_);
    o->Transform().SetSizeDelta({600, 60});
    o->Transform().SetAnchoredPosition({0, -100});
    // A red of 40 keeps the panel well under the ink limit of 150, so the panel itself is not
    // counted.
    o->AddComponent<Image>()->SetColor(Color::FromRgba32(0x28, 0x28, 0x28));
    GameObject* label = scene_.CreateObject("Label", o);
    label->Transform().SetAnchors({0, 0}, {1, 1});
    label->Transform().SetSizeDelta({0, 0});
    auto* text = label->AddComponent<Text>();
    text->SetFontSize(40);
    text->SetRightToLeftText(true);
    text->SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Middle);
    // Presentation forms in logical order, as the shaper hands them: the first code point ends up rightmost.
    text->SetText("\xEF\xBB\x9B\xEF\xBB\xA0\xEF\xBB\x94\xEF\xBB\xAE <size=70%>da</size>");
    host_.AddStage(EngineHost::Stage::Draw, &draw_);
    host_.Tick(1.0 / 30);
    std::filesystem::create_directories(KELVO_TEST_OUTPUT_DIR);
    ASSERT_TRUE(surface_.SavePng(std::filesystem::path(KELVO_TEST_OUTPUT_DIR) / "right_to_left.png"));
    // Counts bright pixels over the panel's full height, y 230 to 289, between two columns; the
    // right one is left out.
    auto inkIn = [&](int x0, int x1) {
        int ink = 0;
        for (int y = 360 - 130; y < 360 - 70; ++y) {
            for (int x = x0; x < x1; ++x) ink += Probe(x, y).r > 150;
        }
        return ink;
    };
    EXPECT_GT(inkIn(640 + 200, 640 + 300), 50) << "the line starts at the right edge";
    // The panel's left 200 pixels must hold no ink at all, which a line begun at the left edge
    // would break.
    EXPECT_EQ(0, inkIn(640 - 300, 640 - 100));
}

}  // namespace
