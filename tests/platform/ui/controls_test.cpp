/*
 * Drives a drop-down, an input field, a toggle and a slider through taps, typed text, keys and
 * wheel steps injected into a test scene, and compares their values with the notifications they
 * sent. The tests build the controls by hand and wire captions, texts and graphics to them before
 * any input. Listeners append to vectors, so a setter that should have been silent, or a repeated
 * value, shows up as an extra entry. The input field tests share a fixture that records changes
 * and ended edits separately.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/font_library.h"
#include "ui_test_scene.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::UiTestScene;

namespace {

class ControlsTest : public ::testing::Test {
protected:
    UiTestScene t_;
};

// Positions are measured from the screen's centre. The control is 40 high around y = 200, so it
// spans 180 to 220, and the open list hangs below its lower edge at 180.
TEST_F(ControlsTest, DropdownShowsItsValueNotifiesChangesAndOpensAboveEverything) {
    GameObject* o = t_.Box("Goal", nullptr, {0, 200}, {200, 40});
    auto* dropdown = o->AddComponent<Dropdown>();
    auto* caption = t_.scene.CreateObject("Caption", o)->AddComponent<Text>();
    dropdown->captionText = caption;
    dropdown->AddOptions({"400", "600", "1000"});
    std::vector<int> changes;
    dropdown->onValueChanged.AddListener([&](int v) { changes.push_back(v); });

    // Moves the caption but must leave no entry in changes, which is why the list checked below
    // holds only the 2.
    dropdown->SetValueWithoutNotify(1);
    EXPECT_EQ("600", caption->GetText());
    dropdown->SetValue(7);  // clamped to the last option
    EXPECT_EQ(2, dropdown->Value());
    EXPECT_EQ((std::vector<int>{2}), changes);

    // Something drawn later with a high order still lies under the open list.
    GameObject* cover = t_.Box("Cover", nullptr, {0, 100}, {400, 200});
    auto* coverCanvas = cover->AddComponent<Canvas>();
    coverCanvas->SetOverrideSorting(true);
    coverCanvas->SetSortingOrder(200);
    // The cover spans y = 0 to 200 and overlaps the control's lower half, so the tap at 210 goes
    // to the strip above it.
    t_.Tap(UiTestScene::At(0, 210));
    ASSERT_TRUE(dropdown->IsExpanded());
    t_.Frame();
    // This is y = 102, the middle of the second item: 180 is the control's lower edge, 6 units lie
    // between it and the first item, then come one whole item of 48 and half of the next. The
    // cover lies over that point too, so the hit shows which of the two is on top.
    Graphic* hit = DrawList::Raycast(t_.scene, UiTestScene::At(0, 200 - 20 - 2 - 4 - 48 - 24));
    ASSERT_NE(nullptr, hit);
    EXPECT_TRUE(hit->GetGameObject()->IsChildOf(dropdown->ListObject()));

    t_.Tap(UiTestScene::At(0, 200 - 20 - 2 - 4 - 24));  // the first item
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(0, dropdown->Value());
    EXPECT_EQ((std::vector<int>{2, 0}), changes);
    EXPECT_EQ("400", caption->GetText());

    t_.Tap(UiTestScene::At(0, 210));
    t_.Tap(UiTestScene::At(-400, -300));  // beside the list: the blocker closes it, nothing changes
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(0, dropdown->Value());
}

// Every bid offered (13 options of 48 units: taller than a 600-high window) or a short list, from a
// drop-down at the top, the middle or the bottom of the smallest window: the open list lies inside the
// screen and every option can be chosen, scrolling to it with the wheel when the list does not fit.
TEST_F(ControlsTest, AnOpenDropdownListStaysOnTheScreenAndReachesEveryOption) {
    // The short cases take a prefix of this list, so an option's index is the same in every case.
    const std::vector<std::string> bids = {"Pass", "70",  "80",  "90",  "100", "110", "120",
                                           "130",  "140", "150", "+10", "+20", "As"};
    struct Case {
        const char* where;
        float y;  // the control's centre, from the screen's centre
        size_t count;
    };
    for (const Case& c :
         {Case{"top, all bids", 270, 13}, Case{"middle, all bids", 0, 13}, Case{"bottom, all bids", -270, 13},
          Case{"top, three", 270, 3}, Case{"bottom, three", -270, 3}, Case{"lower half, six", -60, 6}}) {
        SCOPED_TRACE(c.where);
        UiTestScene t;
        // The screen size is set and a frame run before the control is made, so that it is placed
        // in the 600 x 600 window.
        t.host.Application().SetScreenSize(600, 600);
        t.Frame();
        GameObject* o = t.Box("Bids", nullptr, {0, c.y}, {200, 56});
        auto* dropdown = o->AddComponent<Dropdown>();
        dropdown->AddOptions({bids.begin(), bids.begin() + static_cast<long>(c.count)});
        t.Frame();
        for (int option = 0; option < static_cast<int>(c.count); ++option) {
            SCOPED_TRACE(bids[static_cast<size_t>(option)]);
            // Taps use screen coordinates with the origin at the bottom left, so a control at 270
            // from the centre is tapped at y = 570. The list is opened anew for each option
            // because choosing one closes it.
            t.Tap({300, 300 + c.y});
            ASSERT_TRUE(dropdown->IsExpanded());
            auto list = dropdown->ListObject()->Transform().GetWorldCorners();
            // Corner 0 is the bottom left, 1 the top left and 2 the top right, so these four
            // checks cover all sides of the window.
            EXPECT_GE(list[0].y, 0);
            EXPECT_LE(list[1].y, 600);
            EXPECT_GE(list[0].x, 0);
            EXPECT_LE(list[2].x, 600);
            // Scroll towards the option (down, then up) until its middle shows inside the list, then tap it.
            RectTransform* item = nullptr;
            for (Button* button : dropdown->ListObject()->GetComponentsInChildren<Button>(false)) {
                GameObject* child = button->GetGameObject();
                // Matches the start of the name only, and the colon keeps option 1 from also
                // matching items 10, 11 and 12.
                if (child->Name().rfind("Item " + std::to_string(option) + ":", 0) == 0) item = &child->Transform();
            }
            ASSERT_NE(nullptr, item);
            // Reads the corners afresh on each call, since every wheel step moves the item while
            // the list's own corners stay as measured.
            auto middle = [&] {
                auto corners = item->GetWorldCorners();
                return Vector2{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[1].y) / 2};
            };
            // The wheel is turned over the middle of the list, so the event reaches the list and
            // not what lies beside it.
            Vector2 inList{300, (list[0].y + list[1].y) / 2};
            // The margin of 8 keeps the tap off the list's edges, where a half-hidden item could
            // be missed. The limit of 30 steps ends the loop when the item never comes into view,
            // and the checks after the tap then fail instead of the test hanging.
            for (int wheel = 0; wheel < 30 && !(middle().y > list[0].y + 8 && middle().y < list[1].y - 8); ++wheel) {
                t.events->InjectScroll(inList, {0, middle().y < list[0].y ? -1.0f : 1.0f});
                t.Frame();
            }
            t.Tap(middle());
            EXPECT_FALSE(dropdown->IsExpanded());
            EXPECT_EQ(option, dropdown->Value());
        }
    }
}

class InputFieldTest : public ::testing::Test {
protected:
    // The two child texts must be assigned to the field before a test types, as the tests read the
    // result from them. The listeners capture the fixture, which outlives the scene's use within a
    // test.
    void SetUp() override {
        GameObject* o = t_.Box("Name", nullptr, {0, 0}, {300, 50});
        field_ = o->AddComponent<InputField>();
        text_ = t_.scene.CreateObject("Text", o)->AddComponent<Text>();
        placeholder_ = t_.scene.CreateObject("Placeholder", o)->AddComponent<Text>();
        field_->textComponent = text_;
        field_->placeholder = placeholder_;
        field_->onValueChanged.AddListener([this](const std::string& s) { changes_.push_back(s); });
        field_->onEndEdit.AddListener([this](const std::string& s) { ends_.push_back(s); });
    }
    UiTestScene t_;
    InputField* field_ = nullptr;
    Text* text_ = nullptr;
    Text* placeholder_ = nullptr;
    std::vector<std::string> changes_;
    std::vector<std::string> ends_;
};

TEST_F(InputFieldTest, TypingGoesToTheSelectedFieldWithinItsLimit) {
    field_->SetCharacterLimit(5);
    t_.Tap(UiTestScene::At(0, 0));
    ASSERT_TRUE(field_->IsFocused());
    t_.events->InjectText("Abc");
    // Three of the five places are taken, so "dé" is kept and "f" dropped. The two bytes of "é"
    // count as one place, and the backspace then removes both together.
    t_.events->InjectText("déf");  // only two more fit
    t_.events->InjectKeyDown(Key::Backspace);
    t_.Frame();
    EXPECT_EQ("Abcd", field_->GetText());
    EXPECT_EQ("Abcd", text_->GetText());
    EXPECT_FALSE(placeholder_->Enabled());
    // One entry for each of the three inputs, holding the text after the limit was applied.
    EXPECT_EQ((std::vector<std::string>{"Abc", "Abcdé", "Abcd"}), changes_);

    t_.events->InjectKeyDown(Key::Return);
    t_.Frame();
    EXPECT_FALSE(field_->IsFocused());
    EXPECT_EQ((std::vector<std::string>{"Abcd"}), ends_);
    t_.events->InjectText("x");
    t_.Frame();
    EXPECT_EQ("Abcd", field_->GetText()) << "no typing once the edit ended";
}

TEST_F(InputFieldTest, PasswordShowsStarsAndPasteKeepsTheLimitAndOneLine) {
    field_->SetContentType(InputField::ContentType::Password);
    field_->SetCharacterLimit(6);
    t_.Tap(UiTestScene::At(0, 0));
    t_.events->clipboardText = "se\ncret-and-more";
    // No key-up is injected, so Control still counts as held when V arrives and the pair acts as a
    // paste.
    t_.events->InjectKeyDown(Key::LeftControl);
    t_.events->InjectKeyDown(Key::V);
    t_.Frame();
    // The line break goes before the limit is applied: cutting "se\ncret-and-more" to six first
    // would leave only "secre".
    EXPECT_EQ("secret", field_->GetText());
    // Only the shown text is masked, one star for each character; GetText still returns the real
    // one.
    EXPECT_EQ("******", text_->GetText());

    field_->SetText("");
    EXPECT_TRUE(placeholder_->Enabled());
    field_->SetCharacterLimit(3);
    // The first symbol uses two of the three units and the second would need four in all. It is
    // left out whole, because half of it would not be valid text.
    field_->Paste("\xF0\x9F\x82\xA1\xF0\x9F\x82\xA2");  // two playing-card symbols, two 16-bit units each
    EXPECT_EQ("\xF0\x9F\x82\xA1", field_->GetText());
    EXPECT_EQ(2u, InputField::Utf16Length(field_->GetText()));
}

TEST_F(InputFieldTest, ATapElsewhereEndsTheEditAndANotInteractableFieldTakesNothing) {
    t_.Tap(UiTestScene::At(0, 0));
    t_.events->InjectText("hi");
    t_.Frame();
    // The field reaches 150 units sideways and 25 upwards, so this point lies well outside it.
    t_.Tap(UiTestScene::At(300, 300));
    EXPECT_FALSE(field_->IsFocused());
    EXPECT_EQ((std::vector<std::string>{"hi"}), ends_);
    field_->SetInteractable(false);
    t_.Tap(UiTestScene::At(0, 0));
    EXPECT_FALSE(field_->IsFocused());
    // Calls the field directly, without focus or events, to show that the refusal sits in the
    // field itself and not just in the tap handling.
    field_->Type("more");
    EXPECT_EQ("hi", field_->GetText());
}

TEST_F(ControlsTest, ToggleAndSliderNotifyOnlyRealChanges) {
    GameObject* t = t_.Box("Sounds", nullptr, {0, 0}, {50, 50});
    auto* toggle = t->AddComponent<Toggle>();
    auto* check = t_.scene.CreateObject("Check", t)->AddComponent<Image>();
    toggle->graphic = check;
    std::vector<bool> toggled;
    toggle->onValueChanged.AddListener([&](bool on) { toggled.push_back(on); });
    // Sets the starting state silently, so the tap's switch to off is the only entry recorded.
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(check->Enabled());
    t_.Tap(UiTestScene::At(0, 0));
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(check->Enabled());
    EXPECT_EQ((std::vector<bool>{false}), toggled);

    GameObject* s = t_.Box("Timer", nullptr, {0, -200}, {400, 30});
    auto* slider = s->AddComponent<Slider>();
    slider->SetMinValue(15);
    slider->SetMaxValue(120);
    slider->SetWholeNumbers(true);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    // Rounds to 42 and notifies. The next call rounds to 42 as well and, being no change, adds
    // nothing.
    slider->SetValue(42.4f);
    slider->SetValue(41.6f);  // rounds to the same 42
    // Clamped to the maximum of 120 without an entry, which also makes the tap below a real
    // change.
    slider->SetValueWithoutNotify(500);
    EXPECT_EQ(120, slider->Value());
    // Half of the range from 15 to 120 is 67.5, which the whole-number setting rounds to 68.
    t_.Tap(UiTestScene::At(0, -200));  // the middle of the track
    EXPECT_EQ((std::vector<float>{42, 68}), values);
}

}  // namespace

namespace {

TEST_F(InputFieldTest, TheCaretBarStandsAfterTheTypedTextWhileFocused) {
    t_.Tap(UiTestScene::At(0, 0));
    t_.events->InjectText("ab");
    // Moves the caret from 2, after the typed "ab", back to 1, so the bar is expected after the
    // "a" alone.
    t_.events->InjectKeyDown(Key::Left);
    t_.Frame();
    EXPECT_EQ(1, field_->CaretPosition());
    GameObject* bar = text_->GetGameObject()->FindChild("Caret");
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->ActiveSelf());
    float a = FontLibrary::Instance().Measure("a", text_->FontSize(), false);
    float left = bar->Transform().Position().x;
    // The line's origin and the width of "a" are in the text's own space, so their sum is
    // converted to world space before it is compared with the bar's position.
    EXPECT_NEAR(text_->Transform()->TransformPoint({text_->LineOrigin(0).x + a, 0, 0}).x, left, 0.01);
    // Ending the edit hides the bar by deactivating it; the object itself stays under the text.
    t_.events->InjectKeyDown(Key::Return);
    t_.Frame();
    EXPECT_FALSE(bar->ActiveSelf());
}

}  // namespace
