/*
 * Compares two ways of laying out the same interface: one that follows the marks left by changes,
 * and one that lays out everything. Two equal screens get the same change and the same frames, and
 * their trees of rectangles must agree after each frame. A second test reads the running count of
 * laid-out objects to show that a clean frame does no work and that a change costs only its own
 * part of the tree. The screen size comes from the current application state, which the fixture
 * replaces for each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/application_state.h"
#include "platform/host/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/text.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;

namespace {

// An interface with what layout reads: a scaled canvas; a column that fits its rows, each row a group
// that sizes a label and an icon; a second column; a free panel with a fitted text; and a hidden row.
struct Screen {
    Scene scene;
    GameObject* canvas;
    GameObject* column;
    GameObject* other;
    GameObject* panel;
    std::vector<GameObject*> rows;
    GameObject* hidden;

    // Static and given its scene, so that the constructor and the cases that add a row later build
    // exactly the same thing.
    static GameObject* Row(Scene& scene, GameObject* parent, const std::string& label) {
        GameObject* row = scene.CreateObject("Row", parent);
        auto* group = row->AddComponent<HorizontalLayoutGroup>();
        group->SetChildControlWidth(true);
        group->SetChildControlHeight(true);
        group->SetSpacing(4);
        // The label must be created before the icon: the tests find them as child 0 and child 1 of
        // the row.
        GameObject* text = scene.CreateObject("Label", row);
        text->AddComponent<Text>()->SetText(label);
        GameObject* icon = scene.CreateObject("Icon", row);
        icon->AddComponent<Image>()->SetSprite(std::make_shared<Sprite>(Texture::Solid("Icon", 30, 20, 0xFFFFFFFF)));
        // Also gives the icon a layout element whose settings a case can change later.
        icon->AddComponent<LayoutElement>()->SetFlexibleWidth(0);
        return row;
    }

    Screen() {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto* scaler = canvas->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1000, 800};
        column = scene.CreateObject("Column", canvas);
        // Anchored to a single point, the column keeps its own width of 400 whatever the canvas
        // does. The height of 10 is only a start, since the fitter below replaces it.
        column->Transform().SetAnchors({0, 1}, {0, 1});
        column->Transform().SetPivot({0, 1});
        column->Transform().SetSizeDelta({400, 10});
        auto* group = column->AddComponent<VerticalLayoutGroup>();
        group->SetChildControlWidth(true);
        group->SetChildControlHeight(true);
        group->SetChildForceExpandHeight(false);
        group->SetPadding({6, 6, 8, 8});
        group->SetSpacing(5);
        column->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
        for (const char* label : {"Ann", "Ben, who has the longest name of the table", "Cid"}) rows.push_back(Row(scene, column, label));
        // Kept out of rows and switched off, so it takes no slot until a case activates it.
        hidden = Row(scene, column, "Dee");
        hidden->SetActive(false);
        other = scene.CreateObject("Other", canvas);
        other->Transform().SetSizeDelta({300, 400});
        // Starts without children; it is the group that a row is moved to in the reparenting case.
        other->AddComponent<VerticalLayoutGroup>()->SetChildForceExpandHeight(false);
        panel = scene.CreateObject("Panel", canvas);
        // The anchors lie apart, so the panel's size follows the canvas, and moving an anchor
        // resizes it. It has no group, so a change here has to reach the note by another way than
        // a group's layout.
        panel->Transform().SetAnchors({0.5f, 0}, {1, 0.3f});
        GameObject* note = scene.CreateObject("Note", panel);
        // Stretched across the panel's width, so a narrower panel can wrap the text and change the
        // fitted height.
        note->Transform().SetAnchors({0, 0}, {1, 0});
        note->AddComponent<Text>()->SetText("A note");
        auto* fitter = note->AddComponent<ContentSizeFitter>();
        fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    }
    // Counts rows in the order they were created, which stays the same when a case reorders the
    // siblings.
    Text& Label(int row) const { return *rows[static_cast<size_t>(row)]->Transform().GetChild(0)->GetComponent<Text>(); }
    Text& Note() const { return *panel->Transform().GetChild(0)->GetComponent<Text>(); }
};

// Walks both trees in step and compares the stored anchors, pivot, size and position of each pair.
// The path of names built on the way down goes into the messages, so a difference can be traced to
// its object.
void ExpectSameRectangles(const GameObject& a, const GameObject& b, const std::string& path) {
    const RectTransform& x = a.Transform();
    const RectTransform& y = b.Transform();
    const std::string here = path + "/" + a.Name();
    EXPECT_EQ(x.AnchorMin(), y.AnchorMin()) << here;
    EXPECT_EQ(x.AnchorMax(), y.AnchorMax()) << here;
    EXPECT_EQ(x.Pivot(), y.Pivot()) << here;
    EXPECT_EQ(x.SizeDelta(), y.SizeDelta()) << here << " " << x.SizeDelta().x << "x" << x.SizeDelta().y << " against "
                                            << y.SizeDelta().x << "x" << y.SizeDelta().y;
    EXPECT_EQ(x.AnchoredPosition(), y.AnchoredPosition()) << here;
    // Has to stop this level when it fails, because the loop below takes the child count of one
    // tree to index both.
    ASSERT_EQ(a.ChildCount(), b.ChildCount()) << here;
    for (int i = 0; i < a.ChildCount(); ++i) ExpectSameRectangles(*a.Child(i), *b.Child(i), here);
}

class LayoutRebuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current state is shared by the whole process, so the old one is remembered here and
        // put back in TearDown, before app_ goes away with the fixture.
        previous_ = &ApplicationState::Current();
        app_.SetScreenSize(1000, 800);
        ApplicationState::SetCurrent(&app_);
    }
    void TearDown() override { ApplicationState::SetCurrent(previous_); }

    // A frame of each: the marked one by its marks, the other one wholly.
    void Frame(Screen& marked, Screen& whole) {
        // Pending destructions are carried out first, so that neither layout still counts objects
        // that are on their way out.
        marked.scene.ProcessDestroys();
        whole.scene.ProcessDestroys();
        LayoutRebuilder::RebuildScene(marked.scene);
        LayoutRebuilder::RebuildSceneFully(whole.scene);
    }

    ApplicationState app_;
    ApplicationState* previous_ = nullptr;
};

TEST_F(LayoutRebuilderTest, AfterEachChangeTheMarkedLayoutEqualsAWholeOne) {
    struct Case {
        const char* name;
        // Run once on each of the two screens, so it must find its objects through the screen it
        // is given and have the same effect both times.
        std::function<void(Screen&)> change;
    };
    const std::vector<Case> cases{
        {"text", [](Screen& s) { s.Label(0).SetText("Ann, now with a name as long as Ben's"); }},
        {"font size", [](Screen& s) { s.Label(2).SetFontSize(40); }},
        {"text of a fitted box", [](Screen& s) { s.Note().SetText("A note\nof three\nlines"); }},
        {"resize", [](Screen& s) { s.column->Transform().SetSizeDelta({250, 10}); }},
        {"resize a parent without a group", [](Screen& s) { s.panel->Transform().SetAnchorMax({0.7f, 0.5f}); }},
        {"screen", [this](Screen&) { app_.SetScreenSize(700, 1000); }},
        {"scaler", [](Screen& s) { s.canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1; }},
        {"deactivate", [](Screen& s) { s.rows[1]->SetActive(false); }},
        {"activate", [](Screen& s) { s.hidden->SetActive(true); }},
        {"reparent", [](Screen& s) { s.rows[0]->SetParent(s.other, false); }},
        {"add a child", [](Screen& s) { Screen::Row(s.scene, s.column, "Eve"); }},
        {"add a child to a row", [](Screen& s) { s.scene.CreateObject("Badge", s.rows[2])->AddComponent<Image>(); }},
        {"destroy a changed child",
         [](Screen& s) {
             // Leaves a mark on the label and then destroys the row around it, so the next rebuild
             // meets a mark whose object is gone.
             s.Label(1).SetText("Gone");
             s.scene.Destroy(s.rows[1]);
         }},
        {"sibling order", [](Screen& s) { s.rows[2]->SetAsFirstSibling(); }},
        {"sprite",
         [](Screen& s) {
             // Triples the icon's width from 30 to 90 and raises its height from 20 to 50, so both
             // the row and the fitted column have to follow.
             s.rows[0]->Transform().GetChild(1)->GetComponent<Image>()->SetSprite(
                 std::make_shared<Sprite>(Texture::Solid("Wide", 90, 50, 0xFFFFFFFF)));
         }},
        {"group settings",
         [](Screen& s) {
             auto* group = s.column->GetComponent<VerticalLayoutGroup>();
             group->SetSpacing(12);
             group->SetPadding({0, 20, 0, 0});
             group->SetChildAlignment(TextAnchor::UpperRight);
         }},
        {"element settings", [](Screen& s) { s.rows[0]->Transform().GetChild(1)->GetComponent<LayoutElement>()->SetMinHeight(60); }},
        {"ignore layout", [](Screen& s) { s.rows[2]->AddComponent<LayoutElement>()->SetIgnoreLayout(true); }},
        {"fitter settings", [](Screen& s) { s.column->GetComponent<ContentSizeFitter>()->SetHorizontalFit(ContentSizeFitter::FitMode::MinSize); }},
        {"disable a group", [](Screen& s) { s.rows[1]->GetComponent<HorizontalLayoutGroup>()->SetEnabled(false); }},
        {"move a child its group places", [](Screen& s) { s.rows[2]->Transform().SetAnchoredPosition({123, -45}); }},
        {"move a free child", [](Screen& s) { s.panel->Transform().SetAnchoredPosition({-40, 30}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case that changes the screen size, as the application state outlives the
        // screens made for each case.
        app_.SetScreenSize(1000, 800);
        Screen marked, whole;
        // Lets both screens settle and compares them before the change, so that a later difference
        // can only come from the change itself.
        for (int i = 0; i < 3; ++i) Frame(marked, whole);
        ExpectSameRectangles(*marked.canvas, *whole.canvas, "");
        c.change(marked);
        c.change(whole);
        // Frame by frame: a change that takes a second pass to settle (a fitter under a group) settles alike.
        for (int i = 0; i < 3; ++i) {
            Frame(marked, whole);
            ExpectSameRectangles(*marked.canvas, *whole.canvas, "frame " + std::to_string(i));
        }
    }
}

TEST_F(LayoutRebuilderTest, ACleanFrameLaysOutNothingAndAChangeOnlyItsSubtree) {
    Screen s;
    // The first rebuilds do the initial layout and let the fitters settle; after them no mark
    // should be left.
    for (int i = 0; i < 3; ++i) LayoutRebuilder::RebuildScene(s.scene);
    // The count is shared and only compared by its growth, so the start value does not matter.
    uint64_t before = LayoutRebuilder::LaidOutObjects();
    LayoutRebuilder::RebuildScene(s.scene);
    EXPECT_EQ(before, LayoutRebuilder::LaidOutObjects());
    // Values set again unchanged mark nothing either.
    s.Label(0).SetText(s.Label(0).GetText());
    // Writes back the size the fitter arrived at, not the one given at construction, so that the
    // value really is unchanged. The spacing of 4 on the next line is likewise the one Row has
    // set.
    s.column->Transform().SetSizeDelta(s.column->Transform().SizeDelta());
    s.rows[0]->GetComponent<HorizontalLayoutGroup>()->SetSpacing(4);
    LayoutRebuilder::RebuildScene(s.scene);
    EXPECT_EQ(before, LayoutRebuilder::LaidOutObjects());
    // The note's panel has no group: only the note is laid out again.
    s.Note().SetText("Another note");
    LayoutRebuilder::RebuildScene(s.scene);
    // A single object: neither the panel around the note nor the rest of the canvas is counted.
    EXPECT_EQ(before + 1, LayoutRebuilder::LaidOutObjects());
    // Taken again, so the next difference leaves out the note counted above.
    before = LayoutRebuilder::LaidOutObjects();
    // A label in the column: the column and its shown rows (3 rows of 3 objects), not the rest.
    s.Label(0).SetText("Another name");
    LayoutRebuilder::RebuildScene(s.scene);
    // One column and nine objects in its rows make 10. The hidden row would bring it to 13 if
    // inactive objects were laid out too.
    EXPECT_EQ(before + 10, LayoutRebuilder::LaidOutObjects());
}

}  // namespace
