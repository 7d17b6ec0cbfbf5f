/*
 * Covers both ends of a link in a text: building the markup that wraps a word in a link tag, and
 * turning a pointer click on that word into an OnLinkClicked event with the link's id. The click
 * tests set up a canvas and a text in an engine host, ask the text's layout where a piece lies,
 * and hand the helper a pointer event at that point. The last test checks which camera the helper
 * picks from the render mode of the outermost canvas.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/ui/clickable_text_helper.h"
#include "platform/host/camera.h"
#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo_ui::UI::Auth::ClickableTextHelper;

class ClickableTextHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.Application().SetScreenSize(1000, 800);
        canvasObject_ = scene_.CreateObject("Canvas");
        canvas_ = canvasObject_->AddComponent<ui::Canvas>();
    }

    ClickableTextHelper* MakeLinkText(const std::string& markup) {
        host::GameObject* o = scene_.CreateObject("Link", canvasObject_);
        o->Transform().SetSizeDelta({600, 60});
        text_ = o->AddComponent<ui::Text>();
        text_->SetText(markup);
        // The Text is already on the object at this point, and the helper comes to refer to it
        // without being told, as the tap test checks through textComponent.
        auto* helper = o->AddComponent<ClickableTextHelper>();
        helper->OnLinkClicked.Add([this](const std::string& id) { clicked_.push_back(id); });
        host_.Tick(1.0 / 30);
        return helper;
    }

    // The screen point at the middle of the first piece whose text is the given one.
    host::Vector2 CentreOf(const std::string& pieceText) {
        const auto& lines = text_->Layout().Lines();
        for (size_t l = 0; l < lines.size(); ++l) {
            for (size_t p = 0; p < lines[l].pieces.size(); ++p) {
                // The match is exact, spaces included, so the plain text before a link has to be
                // asked for as "Please " with its trailing space.
                if (lines[l].pieces[p].text != pieceText) continue;
                host::Rect r = text_->PieceRect(l, p);
                // The rectangle is in the text's own space, so its centre goes through the
                // transform before it can serve as a pointer position.
                return text_->Transform()->TransformPoint({r.Center().x, r.Center().y, 0}).XY();
            }
        }
        // A non-fatal failure, since the fatal kind cannot be used in a function that returns a
        // value. The test goes on with the point at zero but is already marked as failed.
        ADD_FAILURE() << "no piece " << pieceText;
        return {};
    }

    // Calls the handler directly instead of routing a click through the UI system, so the helper's
    // own hit test alone decides the outcome.
    void Tap(ClickableTextHelper* helper, host::Vector2 at) {
        ui::PointerEventData data;
        data.position = at;
        helper->OnPointerClick(data);
    }

    host::EngineHost host_;
    host::Scene& scene_ = host_.MainScene();
    // Built from the host, so it has to be declared after it.
    ui::UiSystem ui_{host_};
    host::GameObject* canvasObject_ = nullptr;
    ui::Canvas* canvas_ = nullptr;
    ui::Text* text_ = nullptr;
    std::vector<std::string> clicked_;
};

TEST_F(ClickableTextHelperTest, MarkupWrapsTheLinkInLinkUnderlineAndColourTags) {
    // With no colour argument the link gets #4A9EFF; the next check passes its own colour, which
    // takes that place.
    EXPECT_EQ("Tap <link=\"reset_password\"><u><color=#4A9EFF>here</color></u></link> now",
              ClickableTextHelper::FormatTextWithLink("Tap ", "here", "reset_password", " now"));
    EXPECT_EQ("<link=\"x\"><u><color=#C0392B>y</color></u></link>",
              ClickableTextHelper::FormatTextWithLink("", "y", "x", "", std::string("#C0392B")));
    auto runs = ui::RichText::Parse(ClickableTextHelper::FormatTextWithLink("a ", "b", "id", " c"));
    // The parser splits the text where the tags begin and end, into "a ", "b" and " c", so the
    // link sits in the middle run.
    ASSERT_EQ(3u, runs.size());
    EXPECT_EQ(std::optional<std::string>("id"), runs[1].link);
    EXPECT_TRUE(runs[1].underline);
}

TEST_F(ClickableTextHelperTest, ATapOnTheLinkRaisesItsIdAndATapBesideItNothing) {
    auto* helper = MakeLinkText(
        ClickableTextHelper::FormatTextWithLink("Please ", "update", "https://kelvo.example/en/index.html", " now"));
    ASSERT_EQ(text_, helper->textComponent.Get());
    // This point lies inside the same text component but on a piece without a link, so hitting the
    // component is not enough.
    Tap(helper, CentreOf("Please "));
    EXPECT_TRUE(clicked_.empty());
    Tap(helper, CentreOf("update"));
    EXPECT_EQ((std::vector<std::string>{"https://kelvo.example/en/index.html"}), clicked_);

    // A text changed in the same frame is hit-tested as it now stands.
    text_->SetText(ClickableTextHelper::FormatTextWithLink("", "update", "second", ""));
    // The word moved when the text before it went away, and no frame has run since, so a hit test
    // on the old layout would use outdated positions and the old id.
    Tap(helper, CentreOf("update"));
    EXPECT_EQ("second", clicked_.back());
}

TEST_F(ClickableTextHelperTest, WithoutATextComponentATapDoesNothing) {
    host::GameObject* o = scene_.CreateObject("Bare", canvasObject_);
    auto* helper = o->AddComponent<ClickableTextHelper>();
    helper->OnLinkClicked.Add([this](const std::string& id) { clicked_.push_back(id); });
    Tap(helper, {500, 400});
    EXPECT_TRUE(clicked_.empty());
}

TEST_F(ClickableTextHelperTest, TheCameraFollowsTheRootCanvasMode) {
    host::GameObject* mainObject = scene_.CreateObject("Main Camera");
    auto* mainCamera = mainObject->AddComponent<host::Camera>();
    host::GameObject* ownObject = scene_.CreateObject("Own Camera");
    auto* ownCamera = ownObject->AddComponent<host::Camera>();
    // Leaves one main camera in the scene, so the expected fallback is not in doubt.
    ownCamera->isMainCamera = false;

    // A nested canvas under the root: the root's mode decides.
    host::GameObject* nested = scene_.CreateObject("Nested", canvasObject_);
    nested->AddComponent<ui::Canvas>();
    auto* helper = scene_.CreateObject("Link", nested)->AddComponent<ClickableTextHelper>();
    auto* loose = scene_.CreateObject("Loose")->AddComponent<ClickableTextHelper>();

    struct Case {
        ui::RenderMode mode;
        host::Camera* canvasCamera;
        host::Camera* expected;
    };
    // An overlay canvas needs no camera, so even an assigned one is ignored and the result is
    // null. In camera mode the assigned camera wins, and the main camera stands in when there is
    // none. In world space the main camera is taken although another is assigned.
    for (Case c : {Case{ui::RenderMode::ScreenSpaceOverlay, ownCamera, nullptr},
                   Case{ui::RenderMode::ScreenSpaceCamera, ownCamera, ownCamera},
                   Case{ui::RenderMode::ScreenSpaceCamera, nullptr, mainCamera},
                   Case{ui::RenderMode::WorldSpace, ownCamera, mainCamera}}) {
        canvas_->renderMode = c.mode;
        canvas_->worldCamera = c.canvasCamera;
        // The choice is made anew on each call, so one helper can go through all the modes in
        // turn.
        helper->ChooseCamera();
        EXPECT_EQ(c.expected, helper->mainCamera.Get()) << static_cast<int>(c.mode);
    }
    // This object has no canvas above it, which also leads to the main camera.
    loose->ChooseCamera();
    EXPECT_EQ(mainCamera, loose->mainCamera.Get());
}

}  // namespace
