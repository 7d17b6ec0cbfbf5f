/*
 * Injects taps, separate presses and releases, and key events into a small UI scene, then checks
 * which object reacts. Each test lays out boxes on the root canvas, queues input on the scene's
 * event system and ticks the host, and the results are read after that tick. Reactions come back
 * through click counters captured by reference, a log of event names, or an image's tint.
 * Positions are offsets from the screen's centre, which UiTestScene::At turns into screen points.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/canvas_group.h"
#include "platform/ui/controls.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/rect_mask_2d.h"
#include "ui_test_scene.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::UiTestScene;

namespace {

// Records the pointer events it receives.
class PointerRecorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    // The log is held by reference, so a test can still read it after the object and this
    // component are destroyed.
    explicit PointerRecorder(std::vector<std::string>& events) : events_(events) {}
    void OnPointerDown(PointerEventData&) override { events_.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { events_.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { events_.push_back("click"); }

private:
    std::vector<std::string>& events_;  // outlives the recorder, which goes with its object
};

class PointerEventsTest : public ::testing::Test {
protected:
    // Box has already added the Image that takes the raycasts and shows the tint. The listener
    // keeps a reference to the counter, so the counter must stay alive for as long as the button
    // can be tapped. A null parent puts the button on the root canvas.
    Button* MakeButton(const std::string& name, GameObject* parent, Vector2 position, Vector2 size, int& clicks) {
        GameObject* o = t_.Box(name, parent, position, size);
        auto* b = o->AddComponent<Button>();
        b->onClick.AddListener([&clicks] { ++clicks; });
        return b;
    }
    UiTestScene t_;
};

TEST_F(PointerEventsTest, TapsHitTheTopmostTargetThroughSortingCanvases) {
    int low = 0, high = 0, later = 0;
    // Both buttons fill the same square and this one is created first, so it wins the first tap
    // through its sorting order of 5, not through its place among the siblings.
    Button* raised = MakeButton("Raised", nullptr, {0, 0}, {100, 100}, high);
    MakeButton("Later", nullptr, {0, 0}, {100, 100}, later);
    auto* order = raised->GetGameObject()->AddComponent<Canvas>();
    order->SetOverrideSorting(true);
    order->SetSortingOrder(5);
    t_.Tap(UiTestScene::At(0, 0));
    EXPECT_EQ(1, high);
    EXPECT_EQ(0, later);
    order->SetSortingOrder(-5);  // now under the root canvas's order 0
    t_.Tap(UiTestScene::At(0, 0));
    EXPECT_EQ(1, later);
    (void)low;
}

TEST_F(PointerEventsTest, MasksCanvasGroupsAndTargetsDecideWhatTapsReach) {
    int back = 0, row = 0;
    MakeButton("Back", nullptr, {0, 0}, {400, 400}, back);
    GameObject* viewport = t_.Box("Viewport", nullptr, {0, 0}, {200, 100});
    // The viewport's own image must not take taps: in the last case below, the tap would stop
    // there instead of reaching Back.
    viewport->GetComponent<Image>()->SetRaycastTarget(false);
    viewport->AddComponent<RectMask2D>();
    // The row spans y 30 to 130 and the viewport -50 to 50, so only 30 to 50 can be tapped: 45
    // lies in both, 90 in the clipped part.
    Button* rowButton = MakeButton("Row", viewport, {0, 80}, {200, 100}, row);  // mostly above the viewport

    t_.Tap(UiTestScene::At(0, 45));  // inside the viewport and the row
    EXPECT_EQ(1, row);
    t_.Tap(UiTestScene::At(0, 90));  // on the row but clipped away by the mask: the back gets it
    EXPECT_EQ(1, row);
    EXPECT_EQ(1, back);

    auto* group = viewport->AddComponent<CanvasGroup>();
    group->interactable = false;
    t_.Tap(UiTestScene::At(0, 45));
    EXPECT_EQ(1, row) << "not interactable: the row takes the tap but does not react";
    EXPECT_EQ(1, back);
    EXPECT_FALSE(rowButton->IsInteractable());
    group->blocksRaycasts = false;
    t_.Tap(UiTestScene::At(0, 45));
    EXPECT_EQ(2, back) << "taps pass through a group that does not block them";

    // Both flags go back to true, so the last case depends on the row's own raycast target alone.
    // The counters are never reset, which is why Back goes from 1 to 2 to 3.
    group->blocksRaycasts = true;
    group->interactable = true;
    rowButton->GetComponent<Image>()->SetRaycastTarget(false);
    t_.Tap(UiTestScene::At(0, 45));
    EXPECT_EQ(3, back);
}

TEST_F(PointerEventsTest, AClickNeedsDownAndUpOnTheSameObject) {
    int a = 0, b = 0;
    MakeButton("A", nullptr, {-100, 0}, {100, 100}, a);
    MakeButton("B", nullptr, {100, 0}, {100, 100}, b);
    t_.events->InjectPointerDown(UiTestScene::At(-100, 0));
    t_.Frame();
    t_.events->InjectPointerUp(UiTestScene::At(100, 0));
    t_.Frame();
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, b);
    // An ordinary tap on B shows that the mismatched release above left nothing behind that stops
    // a later click.
    t_.Tap(UiTestScene::At(100, 0));
    EXPECT_EQ(1, b);
}

TEST_F(PointerEventsTest, EventsGoToTheNearestHandlerUpTheHierarchyAndSkipInactiveOrDestroyedObjects) {
    GameObject* card = t_.Box("Card", nullptr, {0, 0}, {100, 150});
    std::vector<std::string> events;
    card->AddComponent<PointerRecorder>(events);
    GameObject* face = t_.Box("Face", card, {0, 0}, {80, 80});
    t_.Tap(UiTestScene::At(0, 0));  // hits the face, handled by the card
    EXPECT_EQ((std::vector<std::string>{"down", "up", "click"}), events);

    events.clear();
    card->SetActive(false);
    t_.Tap(UiTestScene::At(0, 0));
    // The card is made active again before both objects are destroyed, so the empty log at the end
    // covers the two causes separately: first inactive, then destroyed.
    card->SetActive(true);
    t_.scene.Destroy(face);
    t_.scene.Destroy(card);
    EXPECT_EQ(nullptr, DrawList::Raycast(t_.scene, UiTestScene::At(0, 0)));  // even before the frame ends
    t_.Tap(UiTestScene::At(0, 0));
    EXPECT_TRUE(events.empty());
}

TEST_F(PointerEventsTest, PressTintsTheButtonAndDisabledButtonsGreyOut) {
    int clicks = 0;
    Button* b = MakeButton("B", nullptr, {0, 0}, {100, 100}, clicks);
    Image* image = b->GetComponent<Image>();
    t_.events->InjectPointerDown(UiTestScene::At(0, 0));
    t_.Frame();
    EXPECT_EQ(b->colors.pressedColor, image->Tint());
    t_.events->InjectPointerUp(UiTestScene::At(0, 0));
    t_.Frame();
    EXPECT_EQ(b->colors.normalColor, image->Tint());
    // The new tint is expected at once, with no frame between the call and the check.
    b->SetInteractable(false);
    EXPECT_EQ(b->colors.disabledColor, image->Tint());
    t_.Tap(UiTestScene::At(0, 0));
    // The one click comes from the press and release above; the tap on the disabled button adds
    // none.
    EXPECT_EQ(1, clicks);
}

TEST_F(PointerEventsTest, KeyboardStateLastsOneFrameForPressesAndUntilReleaseForHolding) {
    t_.events->InjectKeyDown(Key::LeftShift);
    t_.events->InjectKeyDown(Key::Tab);
    // Tab goes down and up before the frame runs, yet GetKeyDown must still report it, or a quick
    // key press would be lost. Shift is never released, so it stays held through both frames.
    t_.events->InjectKeyUp(Key::Tab);
    t_.Frame();
    EXPECT_TRUE(t_.events->GetKeyDown(Key::Tab));
    EXPECT_TRUE(t_.events->GetKey(Key::LeftShift));
    t_.Frame();
    EXPECT_FALSE(t_.events->GetKeyDown(Key::Tab));
    EXPECT_TRUE(t_.events->GetKey(Key::LeftShift));
    EXPECT_FALSE(t_.events->GetKey(Key::Tab));
}

}  // namespace
