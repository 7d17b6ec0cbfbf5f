// The scene kit the table, the lobby and the menus are built with: a label sits inside its box by its
// style's insets, a control's fill is the graphic it tints, and a per-frame rule runs only while its object
// is active.
#include <gtest/gtest.h>

#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "presentation/ui/scene_kit.h"

namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
namespace kit = kelvo_ui::SceneKit;

// Fixture for the kit's builders: a 1280x720 host with one canvas object, under which each test
// builds its controls. The members' order matters: ui_ is constructed from host_ and scene_ refers
// into it, so host_ must be declared before both.
class SceneKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.Application().SetScreenSize(1280, 720);
        canvas_ = scene_.CreateObject("Canvas");
        canvas_->AddComponent<ui::Canvas>();
    }

    host::EngineHost host_;
    ui::UiSystem ui_{host_};
    host::Scene& scene_ = host_.MainScene();
    host::GameObject* canvas_ = nullptr;
};

TEST_F(SceneKitTest, ALabelSitsInItsBoxLessItsStylesInsets) {
    struct Case {
        kit::TextStyle style;
        host::Vector2 size;
    };
    // Each size is the 400x100 box less the inset taken from both sides: the default style gives
    // 400 - 2 * 6 = 388 by 100 - 2 * 6 = 88, and insets of {8, 0} give 400 - 2 * 8 = 384 and the
    // full height.
    const Case cases[] = {
        {{}, {388, 88}},                                                                        // 6 on every side
        {{18, kit::Color::White(), ui::HorizontalAlignment::Left, {8, 0}, false}, {384, 100}},  // the menus'
        {{18, kit::Color::White(), ui::HorizontalAlignment::Left, {0, 0}, true}, {400, 100}},
    };
    for (const Case& c : cases) {
        host::GameObject* box = kit::Box(scene_, canvas_, "Box", {0.5f, 0.5f}, {30, -20}, {400, 100});
        ui::Text* label = kit::Label(scene_, box, "Text", "Kelvo", c.style);
        const host::Rect rect = label->Transform()->GetRect();
        EXPECT_FLOAT_EQ(rect.width, c.size.x);
        EXPECT_FLOAT_EQ(rect.height, c.size.y);
        EXPECT_EQ(label->WordWrapping(), c.style.wordWrapping);
        EXPECT_FALSE(label->RaycastTarget());  // the box's fill, not its text, takes the taps
        EXPECT_EQ(label->GetText(), "Kelvo");
    }
}

TEST_F(SceneKitTest, AControlTintsTheFillItStandsOn) {
    ui::Button* button = kit::MakeButton(scene_, canvas_, "Button", {0.5f, 0.5f}, {0, 0}, {200, 50}, "Go");
    ui::Dropdown* dropdown =
        kit::MakeDropdown(scene_, canvas_, "Dropdown", {0.5f, 0.5f}, {0, 80}, {200, 50}, kit::Color::White(), {});
    ui::InputField* field =
        kit::MakeField(scene_, canvas_, "Field", {0.5f, 0.5f}, {0, 160}, {200, 50}, kit::Color::White(), {});
    EXPECT_EQ(kit::ButtonLabel(*button)->GetText(), "Go");
    EXPECT_EQ(dropdown->captionText.Get(), dropdown->GetGameObject()->FindChild("Caption")->GetComponent<ui::Text>());
    EXPECT_EQ(field->textComponent.Get(), field->GetGameObject()->FindChild("Text")->GetComponent<ui::Text>());
    // The list's element type is spelled out because the three pointers differ in type and only
    // meet at Selectable.
    for (ui::Selectable* control : std::initializer_list<ui::Selectable*>{button, dropdown, field}) {
        auto* fill = control->GetComponent<ui::Image>();
        // Stops here on a control without an Image, since the next lines dereference it.
        ASSERT_NE(fill, nullptr);
        EXPECT_TRUE(fill->RaycastTarget());
        control->SetInteractable(false);
        // Compared with no tick in between, so the tint must follow SetInteractable at once.
        EXPECT_EQ(fill->Tint(), control->colors.disabledColor) << control->GetGameObject()->Name();
    }
}

TEST_F(SceneKitTest, AFrameRuleRunsOnlyWhileItsObjectIsActive) {
    host::GameObject* holder = kit::Stretched(scene_, canvas_, "Holder");
    int runs = 0;
    // The rule holds a reference to a local that ends before the fixture's host does, so the host
    // may be ticked only inside this body.
    kit::OnEveryFrame(holder, [&runs] { ++runs; });
    host_.Tick(1.0 / 30);
    host_.Tick(1.0 / 30);
    EXPECT_EQ(runs, 2);
    // The two ticks so far gave one run each; the third must leave the count at 2.
    holder->SetActive(false);
    host_.Tick(1.0 / 30);
    EXPECT_EQ(runs, 2);
}

}  // namespace
