/*
 * Checks how the Tab key moves the selection through an ordered list of controls, by injecting key
 * events and reading the selected object after the host has ticked. SetUp fills the list with
 * three input fields and a button. One test runs a table of starting points, settings and
 * switched-off controls through PressTab; the other checks typing, an unrelated key and a list
 * with no usable control.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sign_in/tab_navigation.h"
#include "platform/host/engine_host.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"

namespace kelvo_ui::testing {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo_ui::UI::TabNavigation;

// The sign-in screen's order: e-mail, password, nickname, then the primary button.
class TabNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas_ = scene_.CreateObject("Canvas");
        canvas_->AddComponent<ui::Canvas>();
        events_ = &ui::EventSystem::For(scene_);
        for (const char* name : {"Email", "Password", "Nickname"}) {
            controls_.push_back(scene_.CreateObject(name, canvas_)->AddComponent<ui::InputField>());
        }
        controls_.push_back(scene_.CreateObject("Primary", canvas_)->AddComponent<ui::Button>());
        // Tab handling lives on an object of its own, so switching off a candidate can't switch it
        // off too.
        tab_ = scene_.CreateObject("Tab", canvas_)->AddComponent<TabNavigation>();
        // Creation order becomes tab order: Email 0, Password 1, Nickname 2, Primary 3.
        for (auto* c : controls_) tab_->tabOrder.emplace_back(c);
        host_.Tick(1.0 / 30);
    }

    // Gives "none" when nothing is selected, the same word the table uses for a start without a
    // selection.
    std::string Selected() const {
        host::GameObject* o = events_->CurrentSelectedGameObject();
        return o ? o->Name() : "none";
    }
    // Shift goes down before Tab and comes up after it, so it is held in the frame that sees the
    // Tab. The second tick lets the releases take effect, so the next call counts as a new press.
    void PressTab(bool shift) {
        if (shift) events_->InjectKeyDown(ui::Key::LeftShift);
        events_->InjectKeyDown(ui::Key::Tab);
        host_.Tick(1.0 / 30);
        events_->InjectKeyUp(ui::Key::Tab);
        if (shift) events_->InjectKeyUp(ui::Key::LeftShift);
        host_.Tick(1.0 / 30);
    }

    host::EngineHost host_;
    host::Scene& scene_ = host_.MainScene();
    ui::UiSystem ui_{host_};
    host::GameObject* canvas_ = nullptr;
    ui::EventSystem* events_ = nullptr;
    std::vector<ui::Selectable*> controls_;
    TabNavigation* tab_ = nullptr;
};

TEST_F(TabNavigationTest, TabMovesThroughTheCandidatesAsTheSettingsSay) {
    // A selectable control that is left out of tabOrder, for the rows that start outside the list.
    host::GameObject* outside = scene_.CreateObject("Language", canvas_);
    outside->AddComponent<ui::Button>();
    struct Case {
        const char* name;
        const char* from;  // "none", or a control's name
        bool shift, wrap, reverse;
        const char* disabled;  // a control switched off ("" none)
        const char* expected;
    };
    // With Nickname hidden, a Tab from Password (1) passes over 2 and lands on Primary (3). A
    // start outside the list enters at Email, or at Primary when going backwards. Without
    // wrapping, the selection stays at the end it has reached.
    const Case cases[] = {
        {"next", "Email", false, true, true, "", "Password"},
        {"last wraps to first", "Primary", false, true, true, "", "Email"},
        {"shift goes back", "Nickname", true, true, true, "", "Password"},
        {"shift on first wraps to last", "Email", true, true, true, "", "Primary"},
        {"no wrap at the end", "Primary", false, false, true, "", "Primary"},
        {"no wrap at the start", "Email", true, false, true, "", "Email"},
        {"shift ignored without reverse", "Password", true, true, false, "", "Nickname"},
        {"nothing selected", "none", false, true, true, "", "Email"},
        {"outside the list", "Language", false, true, true, "", "Email"},
        {"outside the list with shift", "Language", true, true, true, "", "Primary"},
        {"a non-interactable candidate is skipped", "Email", false, true, true, "Password", "Nickname"},
        {"a hidden candidate is skipped", "Password", false, true, true, "Nickname", "Primary"},
        {"the selection itself switched off counts as outside", "Password", false, true, true, "Password", "Email"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        tab_->wrapAround = k.wrap;
        tab_->reverseWithShift = k.reverse;
        // Undoes the previous row's switched-off control, before the lookups by name below.
        for (auto* c : controls_) {
            c->SetInteractable(true);
            c->GetGameObject()->SetActive(true);
        }
        // The selection is made while the controls are still on. The last row depends on this,
        // since it then switches off the very control that is selected.
        events_->SetSelectedGameObject(std::string(k.from) == "none" ? nullptr : scene_.Find(k.from));
        if (*k.disabled) {
            host::GameObject* off = scene_.Find(k.disabled);
            // The row's name picks the method: "hidden" in it deactivates the object, any other
            // name only makes the control non-interactable. Keep this in mind when naming a new
            // row.
            if (std::string(k.name).find("hidden") != std::string::npos) {
                off->SetActive(false);
            } else {
                off->GetComponent<ui::Selectable>()->SetInteractable(false);
            }
        }
        PressTab(k.shift);
        EXPECT_EQ(k.expected, Selected());
    }
}

TEST_F(TabNavigationTest, AFocusedTextFieldTakesTypingAndOtherKeysDoNothing) {
    events_->SetSelectedGameObject(nullptr);
    events_->InjectKeyDown(ui::Key::Return);
    host_.Tick(1.0 / 30);
    EXPECT_EQ("none", Selected());
    PressTab(false);
    // The cast holds because SetUp creates the first control as an input field.
    auto* email = static_cast<ui::InputField*>(controls_[0]);
    EXPECT_TRUE(email->IsFocused());
    events_->InjectText("ana@");
    host_.Tick(1.0 / 30);
    EXPECT_EQ("ana@", email->GetText());

    // Without any candidate a Tab leaves the selection alone.
    for (auto* c : controls_) c->SetInteractable(false);
    // Email is now non-interactable itself, yet it stays selected because there is nowhere to move
    // to.
    PressTab(false);
    EXPECT_EQ("Email", Selected());
}

}  // namespace
}  // namespace kelvo_ui::testing
