// A canvas fitted to its window: the factor at which its content fits, landscape and portrait, and the
// canvas's size handed to its arrangements; its texts kept at 12 px at least and given back their own
// size once the window grows.
#include <gtest/gtest.h>

#include <vector>

#include "presentation/ui/screen_fit.h"
#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo_ui::ReadableText;
using kelvo_ui::ScreenFit;

class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.Application().SetScreenSize(1280, 720);
        canvas_ = scene_.CreateObject("Canvas");
        canvas_->AddComponent<ui::Canvas>();
        canvas_->AddComponent<ui::CanvasScaler>();
        fit_ = canvas_->AddComponent<ScreenFit>();
        fit_->landscapeContent = {880, 720};
        fit_->portraitContent = {640, 960};
        canvas_->AddComponent<ReadableText>();
    }

    ui::Text* MakeText(float size, const std::string& content = "Kelvo") {
        host::GameObject* o = scene_.CreateObject("Text", canvas_);
        o->Transform().SetSizeDelta({400, 60});
        auto* text = o->AddComponent<ui::Text>();
        text->SetFontSize(size);
        text->SetText(content);
        return text;
    }

    void Window(int w, int h) {
        host_.Application().SetScreenSize(w, h);
        host_.Tick(1.0 / 30);
    }

    host::EngineHost host_;
    ui::UiSystem ui_{host_};
    host::Scene& scene_ = host_.MainScene();
    host::GameObject* canvas_ = nullptr;
    ScreenFit* fit_ = nullptr;
};

TEST_F(ScreenFitTest, TheContentFitsTheWindowInEitherOrientation) {
    struct Case {
        int w, h;
        float factor;
    };
    // The height limits a wide window, the width a narrow one; a square window counts as landscape.
    for (const Case c : {Case{1280, 720, 1}, Case{1920, 1080, 1.5f}, Case{1024, 768, 768.0f / 720},
                         Case{720, 1280, 720.0f / 640}, Case{600, 600, 600.0f / 880}, Case{600, 601, 601.0f / 960}}) {
        EXPECT_FLOAT_EQ(fit_->FactorFor(c.w, c.h), c.factor) << c.w << "x" << c.h;
    }
    std::vector<host::Vector2> sizes;
    fit_->OnArrange([&sizes](host::Vector2 size) { sizes.push_back(size); });
    Window(720, 1280);
    Window(720, 1280);  // unchanged: no new arrangement
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_FLOAT_EQ(sizes[0].x, 1280);  // at once, for the window it has
    EXPECT_FLOAT_EQ(sizes[1].x, 640);
    EXPECT_FLOAT_EQ(sizes[1].y, 1280 / (720.0f / 640));
    EXPECT_FLOAT_EQ(canvas_->Transform().LossyScale().x, 720.0f / 640);
}

TEST_F(ScreenFitTest, TextsStayReadableAndGetTheirOwnSizeBackWhenTheWindowGrows) {
    ui::Text* plain = MakeText(16);
    ui::Text* large = MakeText(40);
    ui::Text* shared = MakeText(24, "<size=50%>Table</size> Dravok");
    ui::Text* hidden = MakeText(16);
    Window(1280, 720);
    EXPECT_FLOAT_EQ(plain->FontSize(), 16);
    EXPECT_FLOAT_EQ(ReadableText::PixelSize(*shared), 12);

    Window(600, 600);  // a factor of 600 / 880
    EXPECT_NEAR(ReadableText::PixelSize(*plain), 12, 0.01f);
    EXPECT_NEAR(ReadableText::PixelSize(*shared), 12, 0.01f);
    EXPECT_FLOAT_EQ(large->FontSize(), 40);

    // A text hidden while the window grows has its own size when it shows again.
    hidden->GetGameObject()->SetActive(false);
    Window(1280, 720);
    hidden->GetGameObject()->SetActive(true);
    Window(1280, 720);
    EXPECT_FLOAT_EQ(hidden->FontSize(), 16);
    Window(600, 600);

    // The screen sets a size of its own while the window is small; a larger window keeps it.
    plain->SetFontSize(30);
    Window(600, 600);
    EXPECT_NEAR(plain->FontSize(), 30, 0.01f);
    Window(1280, 720);
    EXPECT_FLOAT_EQ(plain->FontSize(), 30);
    EXPECT_FLOAT_EQ(shared->FontSize(), 24);
    EXPECT_FLOAT_EQ(large->FontSize(), 40);
}

}  // namespace
