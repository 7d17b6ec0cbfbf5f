// The room settings panel: its two modes, the score-limit and bot-level fall-backs, the name check in the
// panel, rounding of the timer, saving as the new defaults on create, the reset on close, and reopening
// after a duplicate name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/messages/message_provider.h"
#include "presentation/settings/player_settings.h"
#include "online/room_settings_controller.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/ui/canvas.h"

namespace kelvo_ui::testing {
namespace {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;

// Each test plants settings with Save, builds a panel with MakePanel, opens it and works its
// controls. Results are read back from three places: the preference store through Saved, the
// creation requests in created, and the log.
class RoomSettingsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<kelvo::platform::MemoryPreferenceStore>();
        // A new store becomes the current one for each test before any panel exists, so no saved
        // value carries over from the test before.
        kelvo::platform::Preferences::SetCurrent(store);
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<ui::Canvas>();
        lobbyPage = scene.CreateObject("LobbyCanvas", canvas);
    }

    // Writes straight to the store with no check, so a test can plant values the panel would not
    // offer, such as a limit of 500 or a bot level of 7. It has to run before the panel is opened,
    // which is when the controls take the saved values.
    void Save(int scoreLimit, int botLevel, int timer) {
        store->SetInt(PlayerSettings::ScoreLimitKey, scoreLimit);
        store->SetInt(PlayerSettings::BotPerformanceLevelKey, botLevel);
        store->SetInt(PlayerSettings::TurnTimerSecondsKey, timer);
    }

    // The panel as the lobby's scene has it, hidden until opened.
    RoomSettingsController* MakePanel() {
        host::GameObject* object = scene.CreateObject("RoomSettingsPanel", canvas);
        // The object is hidden before the component is added, so the panel is not live while its
        // fields are still null.
        object->SetActive(false);
        auto* panel = object->AddComponent<RoomSettingsController>();
        auto child = [&](const char* name) { return scene.CreateObject(name, object); };
        panel->roomNameInput = child("NameInput")->AddComponent<ui::InputField>();
        panel->closeButton = child("Close")->AddComponent<ui::Button>();
        host::GameObject* create = child("Create");
        panel->createRoomButton = create->AddComponent<ui::Button>();
        // The label is not handed to the panel. It sits under the create button, and the panel has
        // to find it there; the fixture keeps its own pointer to read the text.
        buttonLabel = scene.CreateObject("Label", create)->AddComponent<ui::Text>();
        auto* slider = child("Timer")->AddComponent<ui::Slider>();
        // The range is set before a test opens the panel, so saved timers such as 30, 45 or 60 fit
        // the slider unchanged.
        slider->SetMinValue(10);
        slider->SetMaxValue(120);
        panel->timerDurationSlider = slider;
        panel->scoreLimitDropdown = child("Score")->AddComponent<ui::Dropdown>();
        panel->botPerformanceDropdown = child("Bots")->AddComponent<ui::Dropdown>();
        panel->errorText = child("Error")->AddComponent<ui::Text>();
        panel->settingsTitleLabel = child("Title")->AddComponent<ui::Text>();
        panel->roomNameLabel = child("NameLabel")->AddComponent<ui::Text>();
        panel->timerLabel = child("TimerLabel")->AddComponent<ui::Text>();
        panel->scoreLimitLabel = child("ScoreLabel")->AddComponent<ui::Text>();
        panel->botPerformanceLabel = child("BotsLabel")->AddComponent<ui::Text>();
        // Each request is kept as the name, a space and the seconds, for example "Ana 42". An
        // empty list means that no creation was asked for.
        panel->OnCreateRoom.AddListener([this](std::string name, int timer) {
            created.push_back(name + " " + std::to_string(timer));
        });
        return panel;
    }

    static bool Open(const RoomSettingsController& panel) { return panel.GetGameObject()->ActiveSelf(); }
    // A hidden error reads as an empty string, so one comparison covers both the text and whether
    // it shows.
    static std::string Error(const RoomSettingsController& panel) {
        return panel.errorText->GetGameObject()->ActiveSelf() ? panel.errorText->GetText() : "";
    }

    void Type(RoomSettingsController& panel, const std::string& text) { panel.roomNameInput->SetText(text); }
    void ClickCreate(RoomSettingsController& panel) { panel.createRoomButton->onClick.Invoke(); }

    // What the store holds, as the next start would load it.
    std::string Saved() const {
        // The order is score limit, bot level, timer, as in Save. A key that was never written
        // reads as -1, so it cannot pass for a saved 0.
        return std::to_string(store->FindInt(PlayerSettings::ScoreLimitKey).value_or(-1)) + " " +
               std::to_string(store->FindInt(PlayerSettings::BotPerformanceLevelKey).value_or(-1)) + " " +
               std::to_string(store->FindInt(PlayerSettings::TurnTimerSecondsKey).value_or(-1));
    }

    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> store;
    host::EngineHost host_;
    // This reference is bound to host_, so it must stay declared after it: members are initialised
    // in the order of declaration.
    host::Scene& scene = host_.MainScene();
    host::GameObject* canvas = nullptr;
    host::GameObject* lobbyPage = nullptr;
    ui::Text* buttonLabel = nullptr;
    std::vector<std::string> created;
    kelvo::platform::LogCapture log;
};

TEST_F(RoomSettingsControllerTest, ASavedLimitOutsideTheListFallsBackTo600OnceTheDropdownIsFilled) {
    Save(500, 0, 60);
    RoomSettingsController* panel = MakePanel();
    // The dropdown has no options before the first Show, so there is no chosen entry to translate
    // and the saved 500 comes back as it is.
    EXPECT_EQ(panel->GetScoreLimit(), 500);  // not filled yet: the saved limit

    panel->Show("Ana", lobbyPage);
    // The list is 400, 600, 1000. The saved 500 is not in it, so index 1 is chosen, and from here
    // on the limit is read as 600.
    EXPECT_EQ(panel->scoreLimitDropdown->Value(), 1);
    EXPECT_EQ(panel->scoreLimitDropdown->options.size(), 3u);
    EXPECT_EQ(panel->GetScoreLimit(), 600);
    EXPECT_TRUE(log.Contains("[RoomSettings] Score limit initialized from PlayerSettings: 600 (dropdown index 1)"));

    panel->scoreLimitDropdown->SetValue(2);
    EXPECT_EQ(panel->GetScoreLimit(), 1000);
    // The handler is called directly because the value 7 is far past the last index, 2. The
    // earlier choice of 1000 must survive it.
    panel->OnScoreLimitChanged(7);  // outside the list: ignored
    EXPECT_EQ(panel->GetScoreLimit(), 1000);
}

TEST_F(RoomSettingsControllerTest, BotLevelsOutsideTheTableGiveTheFirstPreset) {
    using Preset = std::pair<int32_t, int32_t>;
    // Levels 0 to 2 have presets of their own. One below, one above and one far above must each
    // give the preset of level 0 and not read outside the table.
    const std::vector<std::pair<int, Preset>> cases = {
        {-1, {35, 350}}, {0, {35, 350}}, {1, {50, 500}}, {2, {75, 750}}, {3, {35, 350}}, {7, {35, 350}}};
    for (const auto& [level, preset] : cases) {
        EXPECT_EQ(RoomSettingsController::GetBotPerformanceForLevel(level), preset) << level;
    }

    Save(600, 7, 60);
    RoomSettingsController* panel = MakePanel();
    // The static getter goes by the saved level and needs no opened panel, so the bad 7 must be
    // caught here as well as in the dropdown.
    EXPECT_EQ(RoomSettingsController::GetBotPerformanceSettings(), (Preset{35, 350}));
    panel->Show("Ana", lobbyPage);
    EXPECT_EQ(panel->botPerformanceDropdown->Value(), 0);
    ASSERT_EQ(panel->botPerformanceDropdown->options.size(), 3u);
    EXPECT_EQ(panel->botPerformanceDropdown->options[0].text, "Fast");
    EXPECT_EQ(panel->botPerformanceDropdown->options[2].text, "Smart");
}

TEST_F(RoomSettingsControllerTest, TheNameIsCheckedAsItIsTypedAndOnCreate) {
    Save(600, 0, 60);
    RoomSettingsController* panel = MakePanel();
    panel->Show("Ana", lobbyPage);
    EXPECT_TRUE(Open(*panel));
    EXPECT_FALSE(lobbyPage->ActiveSelf());
    EXPECT_EQ(panel->roomNameInput->GetText(), "Ana");
    EXPECT_TRUE(panel->createRoomButton->Interactable());
    EXPECT_EQ(buttonLabel->GetText(), "Create Ana's Table");
    EXPECT_EQ(panel->settingsTitleLabel->GetText(), "Settings");

    struct Case {
        std::string typed;
        std::string error;
    };
    // "ab" is one character short of the minimum of three. Three blanks are trimmed to nothing and
    // refused, unlike a field that is really empty, which is accepted further down. " dRaVoK "
    // matches the reserved name Dravok after trimming and regardless of case.
    const std::vector<Case> refused = {
        {"ab", "Room name must be at least 3 characters"},
        {"   ", "Please enter a room name"},
        {" dRaVoK ", "This room name is not available. Please choose a different one."},
    };
    for (const Case& c : refused) {
        Type(*panel, c.typed);
        EXPECT_FALSE(panel->createRoomButton->Interactable()) << c.typed;
        // Invoke runs the click action although the button is disabled, so this shows that the
        // create action checks the name itself. Typing disables the button, and the attempt to
        // create brings up the message.
        ClickCreate(*panel);
        EXPECT_EQ(Error(*panel), c.error) << c.typed;
        EXPECT_TRUE(Open(*panel)) << c.typed;
    }
    EXPECT_TRUE(created.empty());

    Type(*panel, "  <b>Big</b> ");
    EXPECT_EQ(Error(*panel), "");  // an edit clears the error
    EXPECT_TRUE(panel->createRoomButton->Interactable());
    // The typed tags are still there after the markup is stripped, so the label had escaped them.
    // The request below carries the trimmed name without any escaping.
    EXPECT_EQ(ui::RichText::StripTags(buttonLabel->GetText()), "Create <b>Big</b>'s Table");
    ClickCreate(*panel);
    EXPECT_EQ(created, std::vector<std::string>{"<b>Big</b> 60"});
    EXPECT_FALSE(Open(*panel));
    EXPECT_FALSE(lobbyPage->ActiveSelf());  // the room page, or the panel again, takes over

    // An emptied field creates under the nickname.
    panel->Show("Zed", lobbyPage);
    // The fallback is the nickname of the latest Show, Zed, and not the Ana of the first one.
    Type(*panel, "");
    EXPECT_EQ(buttonLabel->GetText(), "Create Zed's Table");
    ClickCreate(*panel);
    EXPECT_EQ(created.back(), "Zed 60");
}

TEST_F(RoomSettingsControllerTest, CreatingSavesTheChoicesAsTheNewDefaultsWithTheTimerRoundedToEven) {
    struct Rounding {
        float value;
        int rounded;
    };
    // Halves go to the even neighbour: 42.5 becomes 42 and 43.5 becomes 44. Rounding halves up
    // would give 43 for the first.
    for (const Rounding& r : std::vector<Rounding>{{42.5f, 42}, {43.5f, 44}, {42.4f, 42}, {42.6f, 43}, {60, 60}}) {
        EXPECT_EQ(RoomSettingsController::RoundSliderValue(r.value), r.rounded) << r.value;
    }

    Save(600, 0, 60);
    RoomSettingsController* panel = MakePanel();
    panel->Show("Ana", lobbyPage);
    panel->timerDurationSlider->SetValue(42.5f);
    panel->scoreLimitDropdown->SetValue(2);
    panel->botPerformanceDropdown->SetValue(2);
    // Until the creation the new choices live in the controls alone.
    EXPECT_EQ(Saved(), "600 0 60");  // nothing is saved before the creation
    ClickCreate(*panel);
    EXPECT_EQ(created, std::vector<std::string>{"Ana 42"});
    // Index 2 of the score list is 1000, the bot level is stored as its index, and the timer is
    // saved rounded, so it equals the 42 that was sent with the request.
    EXPECT_EQ(Saved(), "1000 2 42");
    // The defaults held in memory must change along with the store, or a match created in the same
    // run would still use the old limit.
    EXPECT_EQ(PlayerSettings::Default().ScoreLimit, 1000);
    EXPECT_EQ(panel->GetTimerSeconds(), 42);
}

TEST_F(RoomSettingsControllerTest, ClosingPutsTheControlsBackAndSavesNothing) {
    Save(400, 1, 30);
    RoomSettingsController* panel = MakePanel();
    panel->Show("Ana", lobbyPage);
    // Each of the three controls is moved off its saved value, so a reset that forgets one of them
    // shows.
    panel->timerDurationSlider->SetValue(90);
    panel->scoreLimitDropdown->SetValue(2);
    panel->botPerformanceDropdown->SetValue(0);
    panel->closeButton->onClick.Invoke();

    EXPECT_EQ(Saved(), "400 1 30");
    EXPECT_EQ(panel->timerDurationSlider->Value(), 30);
    EXPECT_EQ(panel->scoreLimitDropdown->Value(), 0);
    EXPECT_EQ(panel->botPerformanceDropdown->Value(), 1);
    // The limit the panel reports has to go back together with the dropdown, not just the visible
    // entry.
    EXPECT_EQ(panel->GetScoreLimit(), 400);
    EXPECT_FALSE(Open(*panel));
    // Closing brings the page back, while a creation leaves it hidden.
    EXPECT_TRUE(lobbyPage->ActiveSelf());
    EXPECT_TRUE(created.empty());
}

TEST_F(RoomSettingsControllerTest, TheDefaultsModeEditsAndSavesWithoutAName) {
    Save(1000, 2, 45);
    host::GameObject* menu = scene.CreateObject("MainMenu", canvas);
    RoomSettingsController* panel = MakePanel();
    // Called through the interface, as the menu does, so the test also covers the panel being
    // usable as an IDefaultSettingsPanel.
    IDefaultSettingsPanel* asMenuSeesIt = panel;
    asMenuSeesIt->ShowAsDefaultSettings(menu);

    EXPECT_EQ(panel->CurrentMode(), SettingsPanelMode::DefaultSettings);
    EXPECT_FALSE(panel->roomNameInput->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(panel->roomNameLabel->GetGameObject()->ActiveSelf());
    EXPECT_EQ(panel->settingsTitleLabel->GetText(), "Change Player Default Settings");
    EXPECT_EQ(buttonLabel->GetText(), "Save Settings");
    // No name is asked for in this mode, so the name check must not hold the button back.
    EXPECT_TRUE(panel->createRoomButton->Interactable());
    EXPECT_EQ(panel->scoreLimitDropdown->Value(), 2);
    EXPECT_EQ(panel->botPerformanceDropdown->Value(), 2);
    EXPECT_EQ(panel->timerDurationSlider->Value(), 45);
    EXPECT_FALSE(menu->ActiveSelf());

    panel->scoreLimitDropdown->SetValue(0);
    // The same button creates or saves depending on the mode. Here it writes the settings, asks
    // for no room and gives the menu back. One choice was changed, so "1000 2 45" becomes "400 2
    // 45".
    ClickCreate(*panel);
    EXPECT_EQ(Saved(), "400 2 45");
    EXPECT_TRUE(created.empty());
    EXPECT_FALSE(Open(*panel));
    EXPECT_TRUE(menu->ActiveSelf());

    // Opened for a creation again, the name comes back.
    panel->Show("Ana", lobbyPage);
    EXPECT_TRUE(panel->roomNameInput->GetGameObject()->ActiveSelf());
    EXPECT_EQ(panel->settingsTitleLabel->GetText(), "Settings");
    EXPECT_EQ(buttonLabel->GetText(), "Create Ana's Table");
}

TEST_F(RoomSettingsControllerTest, ATakenNameOrARefusedNewTableNameReopensThePanelWithTheError) {
    Save(600, 0, 60);
    RoomSettingsController* panel = MakePanel();
    panel->Show("Ana", lobbyPage);
    ClickCreate(*panel);
    ASSERT_FALSE(Open(*panel));

    // No name or page is passed, so the panel goes by those of the last Show. Hide below proves
    // it: the lobby page comes back.
    panel->ShowDuplicateError();
    EXPECT_TRUE(Open(*panel));
    EXPECT_EQ(Error(*panel), "A room with this name already exists. Please choose a different name.");
    EXPECT_FALSE(lobbyPage->ActiveSelf());

    panel->Hide();
    EXPECT_TRUE(lobbyPage->ActiveSelf());
    std::optional<std::string> refusal = panel->GetValidationError("nelpi");
    // The text is dereferenced two lines on, so the test must stop here if the name was accepted.
    ASSERT_TRUE(refusal);
    panel->ShowWithError("nelpi", lobbyPage, *refusal);
    EXPECT_TRUE(Open(*panel));
    EXPECT_EQ(Error(*panel), "This room name is not available. Please choose a different one.");
    // The refused name is put back into the field, so the button stays disabled until the player
    // edits it.
    EXPECT_FALSE(panel->createRoomButton->Interactable());
}

TEST_F(RoomSettingsControllerTest, AChangeOfLanguageRelabelsAndReselectsTheSavedBotLevel) {
    Save(600, 1, 60);
    RoomSettingsController* panel = MakePanel();
    panel->Show("Ana", lobbyPage);
    EXPECT_EQ(panel->timerLabel->GetText(), "Timer");
    EXPECT_EQ(panel->scoreLimitLabel->GetText(), "Goal");
    EXPECT_EQ(panel->botPerformanceLabel->GetText(), "Bots");
    // This choice is not saved. The store still says 1, so the dropdown must return to 1 after the
    // change of language.
    panel->botPerformanceDropdown->SetValue(2);
    // The language itself stays the same here, so the label would read "Timer" either way. The
    // stale text makes the relabelling visible.
    panel->timerLabel->SetText("stale");

    // Counted while the panel is subscribed, so its removal can be seen as one less whatever other
    // handlers exist.
    const size_t handlers = MessageProvider::OnLocaleChanged().Count();
    MessageProvider::OnLocaleChanged().Raise();
    EXPECT_EQ(panel->timerLabel->GetText(), "Timer");
    EXPECT_EQ(panel->botPerformanceDropdown->Value(), 1);

    scene.Destroy(panel->GetGameObject());
    // Destroy just marks the object. The destruction, and with it the unsubscribing, is carried
    // out here.
    scene.ProcessDestroys();
    EXPECT_EQ(MessageProvider::OnLocaleChanged().Count(), handlers - 1);
    // Raised once more with the panel gone: a handler left behind would now run on a destroyed
    // object.
    MessageProvider::OnLocaleChanged().Raise();
}

TEST_F(RoomSettingsControllerTest, TheSliderLabelFollowsTheSlider) {
    host::GameObject* object = scene.CreateObject("TimerValue", canvas);
    auto* display = object->AddComponent<SliderValueDisplay>();
    auto* slider = scene.CreateObject("Slider", canvas)->AddComponent<ui::Slider>();
    // The maximum is raised first, so that 42.5 and 43.5 lie within the range.
    slider->SetMaxValue(120);
    slider->SetValue(42.5f);
    display->slider = slider;
    display->valueLabel = scene.CreateObject("Label", object)->AddComponent<ui::Text>();
    // The parts are assigned before this first tick, on which the display writes its label for the
    // first time.
    host_.Tick(1.0 / 32);
    EXPECT_EQ(display->valueLabel->GetText(), "Timer 42s");
    // No tick follows this change, so the label must be updated by the slider's own notification.
    // The halves round to even as in the panel, giving 44.
    slider->SetValue(43.5f);
    EXPECT_EQ(display->valueLabel->GetText(), "Timer 44s");

    // A display with neither slider nor label must log that on its first tick and not reach
    // through the null pointers.
    scene.CreateObject("Unwired", canvas)->AddComponent<SliderValueDisplay>();
    host_.Tick(1.0 / 32);
    EXPECT_TRUE(log.Contains("[SliderValueDisplay] Slider or label not assigned!"));
}

}  // namespace
}  // namespace kelvo_ui::testing
