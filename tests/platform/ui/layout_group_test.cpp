/*
 * Checks where layout puts things, with the expected numbers worked out from paddings, spacings
 * and sizes. The group tests build an area with a few children, set the group's properties, run a
 * frame and read the edges back from the area's top-left corner. Further tests cover a fitter that
 * sizes a list to its rows, the canvas scale factor, an image's size taken from its sprite, and a
 * scroll view whose content stays within its bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/canvas_scaler.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scroll_rect.h"
#include "ui_test_scene.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::UiTestScene;

namespace {

class LayoutGroupTest : public ::testing::Test {
protected:
    // A 1000 x 200 row (or column) with n children of 100 x 50.
    template <class Group>
    Group* MakeGroup(int n, Vector2 size = {1000, 200}) {
        // Replaces the remembered area but only appends to children_, so a test that builds a
        // second group has to clear that list first.
        area_ = t_.scene.CreateObject("Area", t_.canvas);
        area_->Transform().SetSizeDelta(size);
        auto* group = area_->AddComponent<Group>();
        // Without forced expansion, spare room is left to the alignment instead of being shared
        // among the children. A test that wants it turns it on again.
        group->SetChildForceExpandWidth(false);
        group->SetChildForceExpandHeight(false);
        for (int i = 0; i < n; ++i) {
            GameObject* c = t_.scene.CreateObject("Card" + std::to_string(i), area_);
            c->Transform().SetSizeDelta({100, 50});
            children_.push_back(&c->Transform());
        }
        return group;
    }
    // The child's left and top edges in the area's coordinates (origin at the area's top-left corner).
    Vector2 LeftTop(int i) const {
        // Adds the child's pivot position to its rectangle's edge and subtracts the area's edge; y
        // is flipped so that it grows downwards. With centred pivots, a 100 x 50 child at (-430,
        // 70) in a 1000 x 200 area gives -430 - 50 + 500 = 20 and 100 - (70 + 25) = 5.
        RectTransform& c = *children_[static_cast<size_t>(i)];
        Vector3 p = c.LocalPosition();
        Rect r = c.GetRect();
        Rect area = area_->Transform().GetRect();
        return {p.x + r.XMin() - area.XMin(), area.YMax() - (p.y + r.YMax())};
    }
    UiTestScene t_;
    GameObject* area_ = nullptr;
    std::vector<RectTransform*> children_;
};

TEST_F(LayoutGroupTest, RowPlacesChildrenByPaddingSpacingAndAlignment) {
    struct Case {
        TextAnchor alignment;
        float firstX, y;
    };
    // Three children of 100 with spacing 10 and paddings 20 / 30 (left, right) and 5 / 15 (top, bottom):
    // 320 of width in 1000, the spare 680 - 50 goes by the alignment.
    for (Case c : {Case{TextAnchor::UpperLeft, 20, 5}, Case{TextAnchor::MiddleCenter, 20 + 630 / 2.0f, 5 + 130 / 2.0f},
                   Case{TextAnchor::LowerRight, 20 + 630, 5 + 130}}) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        // Drops the pointers into the old row before it is destroyed, and makes index 0 mean the
        // new row's first child again.
        children_.clear();
        if (area_) t_.scene.Destroy(area_);
        t_.Frame();
        auto* row = MakeGroup<HorizontalLayoutGroup>(3);
        row->SetPadding({20, 30, 5, 15});
        row->SetSpacing(10);
        row->SetChildAlignment(c.alignment);
        t_.Frame();
        EXPECT_NEAR(c.firstX, LeftTop(0).x, 1e-3);
        // The third child starts two slots further on, each 100 wide plus the spacing of 10. The
        // spare height is worked out like the width: 200 - 20 - 50 = 130.
        EXPECT_NEAR(c.firstX + 220, LeftTop(2).x, 1e-3);
        EXPECT_NEAR(c.y, LeftTop(1).y, 1e-3);
    }
}

TEST_F(LayoutGroupTest, HandPaddingCentresTenOverlappingCards) {
    // Ten cards of 95.385 overlapping by 15 %: the paddings of 87 leave them centred in 1000.
    auto* row = MakeGroup<HorizontalLayoutGroup>(10);
    for (auto* c : children_) c->SetSizeDelta({95.385f, 143});
    row->SetPadding({87, 87, 0, 0});
    // A negative spacing makes the cards overlap: each starts 95.385 x 0.85 = 81.077 after the one
    // before it.
    row->SetSpacing(-95.385f * 0.15f);
    row->SetChildAlignment(TextAnchor::MiddleCenter);
    t_.Frame();
    float needed = 9 * 95.385f * 0.85f + 95.385f;  // 825.08
    // The paddings leave 826 units, 0.92 more than the cards need, so the first one starts at 87 +
    // 0.46 = 87.46.
    float start = 87 + (1000 - 174 - needed) / 2;  // the half unit that rounding left over is centred too
    EXPECT_NEAR(start, LeftTop(0).x, 0.01);
    EXPECT_NEAR(start + 9 * 95.385f * 0.85f, LeftTop(9).x, 0.01);
}

TEST_F(LayoutGroupTest, InactiveChildrenTakeNoSlotAndIgnoringOnesStayPut) {
    auto* row = MakeGroup<HorizontalLayoutGroup>(3);
    row->SetSpacing(10);
    children_[0]->GetGameObject()->SetActive(false);
    children_[1]->GetGameObject()->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
    // A position that no slot of this row would give, so any placement by the group would be
    // noticed.
    children_[1]->SetAnchoredPosition({-321, 0});
    t_.Frame();
    // The only child left in the layout starts at the edge. Each of the other two would push it
    // 110 to the right if it still held a slot, spacing included.
    EXPECT_NEAR(0, LeftTop(2).x, 1e-3);
    EXPECT_EQ(Vector2(-321, 0), children_[1]->AnchoredPosition());
}

TEST_F(LayoutGroupTest, ADisabledGroupKeepsManualPositionsUntilARebuild) {
    auto* row = MakeGroup<HorizontalLayoutGroup>(2);
    t_.Frame();
    // With the group off, the frame below must leave the moved child where it was put.
    row->SetEnabled(false);
    children_[0]->SetAnchoredPosition({400, -25});
    t_.Frame();
    EXPECT_EQ(Vector2(400, -25), children_[0]->AnchoredPosition());
    row->SetEnabled(true);
    // The other three paddings are read back and passed on, so only the left one changes.
    row->SetPadding({40, row->Padding().right, row->Padding().top, row->Padding().bottom});
    LayoutRebuilder::ForceRebuildLayoutImmediate(area_->Transform());  // at once, no frame needed
    EXPECT_NEAR(40, LeftTop(0).x, 1e-3);
}

TEST_F(LayoutGroupTest, ControlledSizesSpreadTheRoomByFlexibility) {
    auto* column = MakeGroup<VerticalLayoutGroup>(3, {300, 400});
    // With control on, the group sets the children's sizes itself and their own 100 x 50 no longer
    // counts. Forced expansion then gives each the full inner width, 300 - 20 = 280.
    column->SetChildControlWidth(true);
    column->SetChildControlHeight(true);
    column->SetChildForceExpandWidth(true);
    column->SetPadding({10, 10, 10, 10});
    column->SetSpacing(5);
    auto* fixed = children_[0]->GetGameObject()->AddComponent<LayoutElement>();
    fixed->SetPreferredHeight(100);
    children_[1]->GetGameObject()->AddComponent<LayoutElement>()->SetFlexibleHeight(1);
    children_[2]->GetGameObject()->AddComponent<LayoutElement>()->SetFlexibleHeight(3);
    t_.Frame();
    // 400 - 20 padding - 10 spacing - 100 = 270 of spare height, shared 1:3.
    EXPECT_NEAR(100, children_[0]->RectSize().y, 1e-3);
    EXPECT_NEAR(67.5, children_[1]->RectSize().y, 1e-3);
    EXPECT_NEAR(202.5, children_[2]->RectSize().y, 1e-3);
    EXPECT_NEAR(280, children_[2]->RectSize().x, 1e-3);
    // The third child's top is at 187.5, below the padding, the fixed child, the second child and
    // two spacings.
    EXPECT_NEAR(10 + 100 + 5 + 67.5 + 5, LeftTop(2).y, 1e-3);
    // The preferred height is 130: 20 of padding, 10 of spacing and the fixed 100. The two
    // flexible children add nothing to it.
    EXPECT_NEAR(400, column->PreferredSize(1) + 270 - 0, 1e-3);  // preferred = content without the spare room
}

TEST_F(LayoutGroupTest, ContentSizeFitterGrowsAListWithItsRows) {
    auto* column = MakeGroup<VerticalLayoutGroup>(4, {300, 10});
    column->SetSpacing(2);
    // Both anchors on one point keep the height independent of the parent, so the fitter alone
    // decides it.
    area_->Transform().SetAnchors({0.5f, 1}, {0.5f, 1});
    auto* fitter = area_->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    t_.Frame();
    // Four rows of 50 and three gaps of 2 make 206, in place of the 10 it started with.
    EXPECT_NEAR(4 * 50 + 3 * 2, area_->Transform().RectSize().y, 1e-3);
}

}  // namespace

namespace {

TEST(CanvasScalerTest, ScalesWithTheScreenFromItsReferenceResolution) {
    CanvasScaler scaler;
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1080, 1920};
    struct Case {
        float match, width, height, factor;
    };
    // Match 0 goes by the width (540 / 1080 = 0.5) and match 1 by the height (1920 / 1920 = 1). In
    // between, the two ratios are blended by their logarithms: 2160 / 1080 = 2 and 960 / 1920 =
    // 0.5 give 1 at one half, where a plain average would give 1.25.
    for (Case c : {Case{0, 540, 1920, 0.5f}, Case{1, 540, 1920, 1.0f}, Case{0.5f, 2160, 960, 1.0f}, Case{0, 2160, 3840, 2.0f}}) {
        scaler.matchWidthOrHeight = c.match;
        EXPECT_NEAR(c.factor, scaler.ScaleFactorFor(c.width, c.height), 1e-4) << c.match << " " << c.width << "x" << c.height;
    }
}

TEST(CanvasScalerTest, ARootCanvasCoversTheScreenInItsOwnUnits) {
    UiTestScene t;
    auto* scaler = t.canvas->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {500, 400};
    t.Frame();
    EXPECT_NEAR(500, t.canvas->Transform().RectSize().x, 1e-3);
    GameObject* corner = t.scene.CreateObject("Corner", t.canvas);
    corner->Transform().SetAnchors({1, 1}, {1, 1});
    corner->Transform().SetAnchoredPosition({0, 0});
    // The canvas is 500 x 400 in its own units at a scale of 2, so its top-right corner lies at
    // 1000 x 800 in world positions.
    EXPECT_NEAR(1000, corner->Transform().Position().x, 1e-3);
    EXPECT_NEAR(800, corner->Transform().Position().y, 1e-3);
}

TEST(ImageTest, NativeSizeAndPreservedAspectFollowTheSprite) {
    UiTestScene t;
    GameObject* o = t.Box("Icon", nullptr, {0, 0}, {10, 10});
    auto* image = o->GetComponent<Image>();
    image->SetSprite(std::make_shared<Sprite>(Texture::Solid("OrosSmallEnhanced", 96, 48, 0xD4A700FF)));
    image->SetNativeSize();
    EXPECT_EQ(Vector2(96, 48), o->Transform().RectSize());
    o->Transform().SetSizeDelta({100, 100});
    image->SetPreserveAspect(true);
    // The 2:1 sprite fills the width of the 100 x 100 box and takes half its height, centred: 100
    // x 50 from (-50, -25).
    EXPECT_EQ(Rect(-50, -25, 100, 50), image->DrawingRect());
    // The preferred width still comes from the sprite, not from the box of 100.
    EXPECT_EQ(96, LayoutSizes::Preferred(*o, 0));
}

TEST(ScrollRectTest, TheContentMovesUnderItsViewportWithinItsBounds) {
    UiTestScene t;
    GameObject* view = t.Box("RoomList", nullptr, {0, 0}, {300, 200});
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* content = t.scene.CreateObject("Content", view);
    content->Transform().SetAnchors({0, 1}, {1, 1});
    content->Transform().SetPivot({0.5f, 1});
    content->Transform().SetSizeDelta({0, 500});
    scroll->content = &content->Transform();
    // 1 stands for the top of the content and 0 for its end. The content is 500 high in a view of
    // 200, so it can move by 300.
    EXPECT_FLOAT_EQ(1, scroll->VerticalNormalizedPosition());
    t.events->InjectScroll(UiTestScene::At(0, 0), {0, -5});
    t.Frame();
    EXPECT_FLOAT_EQ(200, content->Transform().AnchoredPosition().y);
    // Fifty more steps would go far past the end, so the offset stops at 300, which is position 0.
    // Half of that range is the 150 expected at the end.
    t.events->InjectScroll(UiTestScene::At(0, 0), {0, -50});
    t.Frame();
    EXPECT_FLOAT_EQ(0, scroll->VerticalNormalizedPosition());
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(150, content->Transform().AnchoredPosition().y);
}

}  // namespace
