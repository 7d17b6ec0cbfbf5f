/*
 * Sends a sung suit's icon from a selector point into a row of icons in a headless scene and
 * checks what the controller does to it at each stage. The fixture builds a bar holding the row
 * and the selector, and the tests add icons to that row before handing them to the controller. The
 * scene advances in fixed steps, so sizes can be checked against the easing curve at exact elapsed
 * times. The later tests cover calls that start no new flight: animations switched off, an
 * inactive controller, an icon already in flight and missing references.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "table/pieces/singing_icon_animation_controller.h"
#include "table_pieces_scene.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::EaseInOut;
using kelvo::testing_support::ExpectNear;
using kelvo::testing_support::TablePiecesScene;
using kelvo_ui::GameTable::SingingIconAnimationController;

namespace {

// The scene's step of 0.03125 s as a float; a power of two, so the conversion loses nothing.
constexpr float Frame = static_cast<float>(TablePiecesScene::FrameSeconds);

class SingingIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* bar = t_.Object("BarRight", nullptr, {300, 80});
        bar->Transform().SetAnchoredPosition({300, -200});
        row_ = &t_.Object("Colors", bar, {200, 40})->Transform();
        row_->SetAnchoredPosition({40, -20});
        // With child sizes controlled and forced expansion off, an icon gets its own preferred
        // 28.8 by 28.8 and not a share of the row's 200 units.
        auto* group = row_->GetGameObject()->AddComponent<HorizontalLayoutGroup>();
        group->SetChildControlWidth(true);
        group->SetChildControlHeight(true);
        group->SetChildForceExpandWidth(false);
        group->SetChildForceExpandHeight(false);
        // The selector hangs under the bar beside the row, so the row's layout group does not move
        // it.
        selector_ = &t_.Object("ColorSelector", bar, {10, 10})->Transform();
        selector_->SetAnchoredPosition({-120, 30});
        controller_ = t_.Object("SingingAnimation")->AddComponent<SingingIconAnimationController>();
    }

    // An icon placed in the row the way the seat bars place one.
    RectTransform* Icon(const std::string& name) {
        GameObject* icon = t_.Object(name, row_->GetGameObject(), {28.8f, 28.8f});
        icon->AddComponent<Image>();
        auto* element = icon->AddComponent<LayoutElement>();
        element->SetPreferredWidth(28.8f);
        element->SetPreferredHeight(28.8f);
        return &icon->Transform();
    }

    // Owns the host and its scene; the raw pointers below point at objects created through it.
    TablePiecesScene t_;
    RectTransform* row_ = nullptr;
    RectTransform* selector_ = nullptr;
    SingingIconAnimationController* controller_ = nullptr;
};

TEST_F(SingingIconTest, TheIconSwellsAtTheSelectorThenFliesIntoTheRowShrinkingBack) {
    // An icon already in the row, so the new one's resting place is not simply the row's start.
    Icon("Sung_C");
    t_.Frame();
    RectTransform* icon = Icon("Sung_O");
    controller_->AnimateSingingIcon(icon, selector_, row_, 32);
    EXPECT_EQ(1, controller_->ActiveCount());
    auto* group = icon->GetComponent<CanvasGroup>();
    auto* canvas = icon->GetComponent<Canvas>();
    ASSERT_NE(nullptr, group);
    ASSERT_NE(nullptr, canvas);
    EXPECT_EQ(0.0f, group->alpha);  // nothing of it shows in its first frame
    EXPECT_TRUE(canvas->OverrideSorting());
    EXPECT_EQ(200, canvas->SortingOrder());
    EXPECT_EQ((Vector2{32, 32}), icon->SizeDelta());

    t_.Frame();  // the row has placed it; it appears at the selector point
    EXPECT_EQ(1.0f, group->alpha);
    EXPECT_EQ(selector_->Parent(), icon->Parent());
    ExpectNear(selector_->Position(), icon->Position());
    EXPECT_EQ((Vector2{32, 32}), icon->SizeDelta());

    t_.Frames(5);
    // Five frames are 0.15625 s of the 0.3 s swell, t = 0.52, which eases to about 0.53 and gives
    // a size near 45.6.
    float swell = EaseInOut(5 * Frame / 0.3f);
    EXPECT_NEAR(32 + (57.6f - 32) * swell, icon->SizeDelta().x, 1e-3f);
    ExpectNear(selector_->Position(), icon->Position());
    t_.Frames(5);  // 0.3125 s: fully swollen, the flight starts
    EXPECT_NEAR(57.6f, icon->SizeDelta().x, 1e-3f);
    EXPECT_NEAR(57.6f, icon->SizeDelta().y, 1e-3f);
    Icon("Sung_E");  // another suit arrives meanwhile

    t_.Frames(6);
    // The flight counts from the frame that ended the swell, and the 0.0125 s overshoot is not
    // carried over: six frames give t = 0.46875 and a size near 46.
    float flight = EaseInOut(6 * Frame / 0.4f);
    EXPECT_NEAR(57.6f + (32 - 57.6f) * flight, icon->SizeDelta().x, 1e-3f);
    EXPECT_GT(Vector3::Distance(icon->Position(), selector_->Position()), 1.0f);
    // Twelve frames of flight are 0.375 s, still short of 0.4 s, so the icon must remain active
    // here.
    t_.Frames(6);
    EXPECT_EQ(1, controller_->ActiveCount());
    t_.Frame();  // 0.40625 s of flight
    EXPECT_EQ(0, controller_->ActiveCount());
    EXPECT_EQ(row_, icon->Parent());
    // Sung_E joined the row during the flight, yet the landing icon still becomes the last child,
    // after it.
    EXPECT_EQ(row_->ChildCount() - 1, icon->GetSiblingIndex());
    EXPECT_FALSE(canvas->OverrideSorting());
    EXPECT_EQ(0, canvas->SortingOrder());
    // The group is looked up afresh because the landing removes it, while the canvas stays on the
    // icon with its sorting override cleared.
    EXPECT_EQ(nullptr, icon->GetComponent<CanvasGroup>());
    EXPECT_EQ((Vector3{1, 1, 1}), icon->LocalScale());
    EXPECT_EQ(Quaternion::Identity(), icon->LocalRotation());
}

TEST_F(SingingIconTest, WithAnimationsOffTheIconShowsInPlaceAtOnce) {
    RectTransform* icon = Icon("Sung_B");
    icon->GetGameObject()->AddComponent<CanvasGroup>()->alpha = 0;
    controller_->AnimationsEnabled(false);
    controller_->AnimateSingingIcon(icon, selector_, row_, 32);
    EXPECT_EQ(1.0f, icon->GetComponent<CanvasGroup>()->alpha);
    EXPECT_EQ(0, controller_->ActiveCount());
    EXPECT_EQ(row_, icon->Parent());

    // So with the controller inactive, after its warning.
    LogCapture log;
    // Animations are switched back on so that the inactive object alone explains the skipped
    // flight.
    controller_->AnimationsEnabled(true);
    controller_->GetGameObject()->SetActive(false);
    icon->GetComponent<CanvasGroup>()->alpha = 0;
    controller_->AnimateSingingIcon(icon, selector_, row_, 32);
    EXPECT_EQ(1.0f, icon->GetComponent<CanvasGroup>()->alpha);
    EXPECT_EQ((std::vector<std::string>{"[SingingAnim] GameObject inactive - skipping animation"}),
              log.Messages(LogType::Warning));
}

TEST_F(SingingIconTest, OneFlightPerIconAndMissingReferencesAreErrors) {
    RectTransform* icon = Icon("Sung_O");
    controller_->AnimateSingingIcon(icon, selector_, row_, 32);
    t_.Frames(3);
    // A second request for an icon already in flight adds nothing; the icon's instance id, as
    // text, is the key.
    controller_->AnimateSingingIcon(icon, selector_, row_, 32);
    EXPECT_EQ(1, controller_->ActiveCount());
    EXPECT_EQ(std::to_string(icon->GetInstanceID()), SingingIconAnimationController::AnimationId(*icon));
    controller_->AnimateSingingIcon(Icon("Sung_C"), selector_, row_, 32);
    EXPECT_EQ(2, controller_->ActiveCount());
    controller_->CancelAll();
    EXPECT_EQ(0, controller_->ActiveCount());

    LogCapture log;
    controller_->AnimateSingingIcon(nullptr, selector_, row_, 32);
    controller_->AnimateSingingIcon(icon, selector_, nullptr, 32);
    controller_->AnimateSingingIcon(icon, nullptr, row_, 32);
    // One error per bad call, in call order. The third, for the missing selector, is checked only
    // by its presence.
    auto errors = log.Messages(LogType::Error);
    ASSERT_EQ(3u, errors.size());
    EXPECT_EQ("[SingingAnim] iconTransform is null!", errors[0]);
    EXPECT_EQ("[SingingAnim] finalParent is null!", errors[1]);
    EXPECT_EQ(0, controller_->ActiveCount());
}

}  // namespace
