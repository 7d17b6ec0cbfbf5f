// Builds the lobby's screen.
#include "online/lobby_scene_builder.h"

#include "presentation/messages/message_provider.h"
#include "presentation/ui/scene_kit.h"
#include "presentation/ui/screen_fit.h"
#include "online/match_making.h"
#include "online/player_list_item.h"
#include "online/room_list_item.h"
#include "online/room_settings_controller.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/shape_sprites.h"
#include "table/game_manager.h"

namespace kelvo_ui {

using namespace SceneKit;
namespace ui = kelvo::platform::ui;

namespace {

// Builds the lobby's objects from code: a fitted canvas with a lobby page and a room page, a
// settings panel when asked for, and a separate object with the MatchMaking component. Small
// builders make the inactive row templates and the panel, and Build then hands their objects to
// MatchMaking, which copies the templates for the rows it shows. Controls come first and
// MatchMaking last, because its fields are plain assignments from what was built. The canvas, the
// room page, the panel and both templates are left inactive, so nothing shows until the running
// lobby activates it.
const Color kBackdrop = Color::FromRgba32(0x10, 0x3F, 0x22, 240);
const Color kRow = KelvoColorPalette::Screen::Light;
const Color kInk = KelvoColorPalette::Screen::Ink;
const Color kLight = KelvoColorPalette::Screen::Light;

// The timer slider's value in the current locale's words: the catalogue's timer label, its seconds in the
// display's one placeholder, written again whenever the locale changes.
class TimerFormatFollowsLocale final : public kelvo::platform::host::Component {
public:
    kelvo::platform::host::Ref<SliderValueDisplay> display;

    // Awake only registers for later locale changes, so the builder calls this once itself after
    // setting the display. Without a display it does nothing.
    void Apply() {
        SliderValueDisplay* shown = display.Get();
        if (!shown) return;
        std::string format = MessageProvider::GetShapedTemplate(MessageKey::Label_TimerFormat);
        const std::string seconds = "{Seconds}";
        // Each search resumes where the last replacement was made; the inserted "{0}" cannot match
        // "{Seconds}", so the loop ends. For example "Turn: {Seconds} s" becomes "Turn: {0} s".
        for (size_t at = format.find(seconds); at != std::string::npos; at = format.find(seconds, at)) {
            format.replace(at, seconds.size(), "{0}");
        }
        shown->format = format;
        // Rewrites the text at the slider's present value, since a new format alone changes
        // nothing on screen until the slider moves. With the slider or the label not yet set, the
        // format is just stored.
        if (shown->slider && shown->valueLabel) shown->UpdateLabel(shown->slider->Value());
    }

protected:
    void Awake() override {
        // The callback captures this component, so the handle is kept for OnDestroy; left
        // registered, a locale change would call into a destroyed object.
        handle_ = MessageProvider::OnLocaleChanged().Add([this] { Apply(); });
    }
    void OnDestroy() override { MessageProvider::OnLocaleChanged().Remove(handle_); }

private:
    int handle_ = 0;
};

// A row of the lobby's room list: its name and occupancy, the in-progress marker and the settings button
// that only the new-table row shows.
GameObject* RoomRowTemplate(Scene& scene, GameObject* parent) {
    GameObject* row = Box(scene, parent, "RoomListItem", {0.5f, 1}, {0, 0}, {900, 70});
    ui::Button* button = Pressable(row, kRow);
    auto* item = row->AddComponent<RoomListItem>();
    // Boxes are placed by their centres, so across the 900 units the name takes 20 to 640, the
    // count 680 to 780, the marker 790 to 830 and the settings button 830 to 890. Widening one
    // means moving its neighbours.
    GameObject* nameBox = Box(scene, row, "Name", {0, 0.5f}, {330, 0}, {620, 64});
    item->roomNameText = Label(scene, nameBox, "Text", "", 28, kInk, ui::HorizontalAlignment::Left);
    GameObject* countBox = Box(scene, row, "Count", {1, 0.5f}, {-170, 0}, {100, 64});
    item->playerCountText = Label(scene, countBox, "Text", "", 26, kInk);
    GameObject* marker = Box(scene, row, "InProgress", {1, 0.5f}, {-90, 0}, {40, 40});
    item->gameInProgressIcon = marker->AddComponent<ui::Image>();
    item->settingsButton = MakeButton(scene, row, "Settings", {1, 0.5f}, {-40, 0}, {60, 54}, "...");
    item->mainButton = button;
    // The template itself stays hidden; a copy made from it starts inactive too and has to be
    // activated by whoever instantiates it, as MatchMaking::UpdateRoomListUI does.
    row->SetActive(false);
    return row;
}

// A seat row of the room page: the name on the row's button and its lock, unlock or pending mark.
GameObject* SeatRowTemplate(Scene& scene, GameObject* parent) {
    // The size equals SeatRowPlacement's Width and Height, which the room page's placing rules
    // use; keep the two in step.
    GameObject* row = Box(scene, parent, "PlayerListItem", {0.5f, 0.5f}, {0, 0}, {240, 40});
    ui::Button* button = Pressable(row, kRow);
    auto* item = row->AddComponent<PlayerListItem>();
    item->playerButton = button;
    item->playerNameText = Label(scene, row, "Name", "", 22, kInk);
    GameObject* icon = Box(scene, row, "Icon", {1, 0.5f}, {-18, 0}, {28, 28});
    item->actionIcon = icon->AddComponent<ui::Image>();
    icon->SetActive(false);
    row->SetActive(false);
    return row;
}

// Fills the controller's public fields with the controls it makes and returns the controller. Most
// labels start empty here, so their words have to be written by other code before the panel is of
// use.
RoomSettingsController* SettingsPanel(Scene& scene, GameObject* parent) {
    GameObject* panel = Box(scene, parent, "RoomSettingsPanel", {0.5f, 0.5f}, {0, 0}, {900, 760});
    Fill(panel, kBackdrop, true);
    auto* settings = panel->AddComponent<RoomSettingsController>();
    settings->settingsTitleLabel =
        Label(scene, Box(scene, panel, "Title", {0.5f, 1}, {0, -50}, {800, 70}), "Text", "", 36, kLight);
    // A setting's name, left of its control at the same height.
    const auto settingLabel = [&scene, panel](const std::string& name, float y) {
        // A label centred at -250 and 300 wide ends at -100, exactly where the 460-wide name field
        // centred at 130 begins. A wider label would run under its control.
        return Label(scene, Box(scene, panel, name, {0.5f, 0.5f}, {-250, y}, {300, 54}), "Text", "", 26, kLight,
                     ui::HorizontalAlignment::Left);
    };
    settings->roomNameLabel = settingLabel("NameLabel", 240);
    settings->roomNameInput = MakeField(scene, panel, "RoomName", {0.5f, 0.5f}, {130, 240}, {460, 54}, kRow,
                                        {24, kInk, ui::HorizontalAlignment::Left});
    settings->timerLabel = settingLabel("TimerLabel", 140);
    GameObject* sliderBox = Box(scene, panel, "Timer", {0.5f, 0.5f}, {130, 140}, {460, 30});
    Fill(sliderBox, Color::Clear(), true);  // the whole strip takes presses, not only the thin track
    // A rounded track, the gold part up to the value, and a round handle at the value.
    GameObject* track = Box(scene, sliderBox, "Track", {0.5f, 0.5f}, {0, 0}, {460, 8});
    Fill(track, kRow.WithAlpha(0.45f))->SetSprite(ui::ShapeSprites::RoundedRect(460, 8, 4));
    GameObject* fill = Box(scene, sliderBox, "Fill", {0, 0.5f}, {0, 0}, {0, 8});
    fill->Transform().SetSizeDelta({0, 8});
    Fill(fill, KelvoColorPalette::Screen::Gold)->SetSprite(ui::ShapeSprites::RoundedRect(460, 8, 4));
    // The 22-unit face on the 30-unit gold disc leaves a gold rim of 4 units all round. Both
    // sprites are requested at twice the size of their boxes, 60 for 30 and 44 for 22.
    GameObject* handle = Box(scene, sliderBox, "Handle", {0, 0.5f}, {0, 0}, {30, 30});
    auto* ring = Fill(handle, KelvoColorPalette::Screen::Gold);
    ring->SetSprite(ui::ShapeSprites::Disc(60));
    Fill(Box(scene, handle, "Face", {0.5f, 0.5f}, {0, 0}, {22, 22}), kLight)->SetSprite(ui::ShapeSprites::Disc(44));
    auto* slider = sliderBox->AddComponent<ui::Slider>();
    slider->targetGraphic = ring;
    slider->fillRect = &fill->Transform();
    slider->handleRect = &handle->Transform();
    // The limits come before the start value, so 60 is set into a range that already holds it.
    // Setting it without notice keeps listeners from taking the default for a player's choice.
    slider->SetMinValue(15);
    slider->SetMaxValue(120);
    slider->SetWholeNumbers(true);
    slider->SetValueWithoutNotify(60);
    settings->timerDurationSlider = slider;
    auto* sliderDisplay =
        Box(scene, panel, "TimerValue", {0.5f, 0.5f}, {130, 100}, {460, 40})->AddComponent<SliderValueDisplay>();
    sliderDisplay->slider = slider;
    sliderDisplay->valueLabel = Label(scene, sliderDisplay->GetGameObject(), "Text", "", 22, kLight);
    // Apply must follow the display's slider and label: it skips the label while either is
    // missing, and the value would then stay blank until the slider moved or the locale changed.
    auto* timerFormat = sliderDisplay->GetGameObject()->AddComponent<TimerFormatFollowsLocale>();
    timerFormat->display = sliderDisplay;
    timerFormat->Apply();
    settings->scoreLimitLabel = settingLabel("ScoreLabel", 20);
    settings->scoreLimitDropdown =
        MakeDropdown(scene, panel, "ScoreLimit", {0.5f, 0.5f}, {130, 20}, {360, 54}, kRow, {24, kInk});
    settings->botPerformanceLabel = settingLabel("BotsLabel", -80);
    settings->botPerformanceDropdown =
        MakeDropdown(scene, panel, "BotPerformance", {0.5f, 0.5f}, {130, -80}, {360, 54}, kRow, {24, kInk});
    GameObject* error = Box(scene, panel, "Error", {0.5f, 0.5f}, {0, -170}, {800, 50});
    settings->errorText = Label(scene, error, "Text", "", 24, Color::FromRgba32(0xF2, 0x6B, 0x5B));
    settings->createRoomButton = MakeButton(scene, panel, "Create", {0.5f, 0}, {0, 80}, {520, 70});
    // The create button is made without a text, and its label is handed over separately so that
    // the controller can word it.
    settings->createRoomButtonText = ButtonLabel(*settings->createRoomButton);
    settings->closeButton = MakeButton(scene, panel, "Close", {1, 1}, {-50, -50}, {60, 60}, "X");
    panel->SetActive(false);
    return settings;
}

}  // namespace

// Can be called again on the same canvas: the sizes are overwritten and ReadableText is added only
// when absent. Fit comes last so that it works with the new sizes.
void LobbySceneBuilder::FitToLobbyUnits(ScreenFit& fit) {
    fit.landscapeContent = {LandscapeContentWidth, LandscapeContentHeight};
    fit.portraitContent = {PortraitContentWidth, PortraitContentHeight};
    if (!fit.GetComponent<ReadableText>()) fit.GetGameObject()->AddComponent<ReadableText>();
    fit.Fit();
}

// Returns plain pointers to objects that live in the given scene, so they are good only as long as
// those objects are. settingsPanel stays null when the options ask for no panel.
LobbyScene LobbySceneBuilder::Build(Scene& scene, const LobbySceneOptions& options) {
    LobbyScene built;
    GameObject* root = FittedCanvas(scene, "MatchMakingCanvas", {LandscapeContentWidth, LandscapeContentHeight},
                                    {PortraitContentWidth, PortraitContentHeight});
    ScreenFit* fit = root->GetComponent<ScreenFit>();
    Fill(root, kBackdrop);
    built.matchMakingCanvas = root;

    // The lobby page: the list of rooms, one row under the other.
    GameObject* lobby = Stretched(scene, root, "LobbyCanvas");
    built.lobbyCanvas = lobby;
    Label(scene, Box(scene, lobby, "Title", {0.5f, 1}, {0, -60}, {900, 80}), "Text", "Kelvo", 44, kLight);
    GameObject* list = Box(scene, lobby, "RoomsList", {0.5f, 0.5f}, {0, -40}, {920, 860});
    auto* column = list->AddComponent<ui::VerticalLayoutGroup>();
    // Ten rows of 70 with nine gaps of 10 need 790 of the list's 860 units; an eleventh brings it
    // to 870 and no longer fits.
    column->SetSpacing(10);
    column->SetChildAlignment(ui::TextAnchor::UpperCenter);
    column->SetChildForceExpandWidth(false);
    column->SetChildForceExpandHeight(false);
    built.roomsList = list;
    // The template hangs under the lobby page and not under the list, because MatchMaking destroys
    // all of the list's children at each rebuild and would lose the template with them.
    GameObject* rowTemplate = RoomRowTemplate(scene, lobby);

    // The room page: the table with its four seat rows, the room's name and the master's buttons.
    GameObject* room = Stretched(scene, root, "RoomCanvas");
    built.roomCanvas = room;
    GameObject* nameBox = Box(scene, room, "RoomName", {0.5f, 1}, {0, -60}, {1200, 80});
    built.roomNameText = Label(scene, nameBox, "Text", "", 40, kLight);
    GameObject* players = Box(scene, room, "PlayersInRoomList", {0.5f, 0.5f}, {0, 60}, {760, 560});
    Fill(players, KelvoColorPalette::Screen::Felt);
    built.playersInRoomList = players;
    GameObject* seatTemplate = SeatRowTemplate(scene, room);
    // The master's buttons stand above the strip along the bottom that the app's status banner and back
    // button take (the lowest 210 units); side by side, closer together in a portrait window.
    GameObject* controls = Box(scene, room, "MasterRoomControls", {0.5f, 0}, {0, 260}, {1000, 100});
    built.masterRoomControls = controls;
    built.startButton =
        MakeButton(scene, controls, "StartGameButton", {0.5f, 0.5f}, {-230, 0}, {400, 80}, "Start Game");
    built.newGameButton = MakeButton(scene, controls, "NewGameButton", {0.5f, 0.5f}, {230, 0}, {400, 80}, "New Game");
    // The arrange callback holds Refs and tests them, so it can still run when one of the buttons
    // has been destroyed.
    kelvo::platform::host::Ref<ui::Button> start = built.startButton, newGame = built.newGameButton;
    fit->OnArrange([start, newGame](Vector2 size) {
        // Both layouts keep the outer edges at 430 either side of the centre. The wide one has
        // 400-unit buttons at 230, leaving a gap of 60; the narrow one has 420-unit buttons at
        // 220, leaving a gap of 20.
        const bool narrow = size.x < 1100;
        if (start) start->Transform()->SetAnchoredPosition({narrow ? -220.0f : -230.0f, 0});
        if (newGame) newGame->Transform()->SetAnchoredPosition({narrow ? 220.0f : 230.0f, 0});
        for (ui::Button* b : {start.Get(), newGame.Get()}) {
            if (b) b->Transform()->SetSizeDelta({narrow ? 420.0f : 400.0f, 80});
        }
    });
    room->SetActive(false);

    if (options.withSettingsPanel) built.settingsPanel = SettingsPanel(scene, root);

    // MatchMaking gets an object of its own outside the canvas, so hiding the canvas does not
    // deactivate the component that has to show it again.
    auto* matchMaking = scene.CreateObject("MatchMaking")->AddComponent<MatchMaking>();
    matchMaking->roomsClient = options.roomsClient;
    matchMaking->applicationId = options.applicationId;
    matchMaking->navigationController = options.navigation;
    matchMaking->connectionStatusManager = options.banner;
    matchMaking->MatchMakingCanvas = root;
    matchMaking->LobbyCanvas = lobby;
    matchMaking->RoomCanvas = room;
    matchMaking->RoomsList = list;
    matchMaking->RoomListItemButton = rowTemplate;
    matchMaking->PlayersInRoomList = players;
    matchMaking->PlayerListItemButton = seatTemplate;
    matchMaking->MasterRoomControls = controls;
    matchMaking->StartGameButton = built.startButton;
    matchMaking->NewGameButton = built.newGameButton;
    matchMaking->startGameButtonLabel = ButtonLabel(*built.startButton);
    matchMaking->newGameButtonLabel = ButtonLabel(*built.newGameButton);
    matchMaking->RoomNameText = built.roomNameText;
    // Null without a panel; MatchMaking tests this reference before it subscribes to the panel or
    // hides it.
    matchMaking->roomSettingsController = built.settingsPanel;
    // The click handlers hold MatchMaking as a plain pointer, so the buttons must not be clicked
    // after it has been destroyed.
    built.startButton->onClick.AddListener([matchMaking] { matchMaking->OnStartGameButtonClicked(); });
    built.newGameButton->onClick.AddListener([matchMaking] { matchMaking->OnNewGameButtonClicked(); });
    built.newGameButton->SetInteractable(false);
    built.matchMaking = matchMaking;
    // The links run both ways. SetGameManager is used instead of a plain assignment because it
    // also notes that a table was given, which MatchMaking's OnDestroy needs to know.
    if (options.table) {
        options.table->matchMaking = matchMaking;
        options.table->MatchMakingCanvas = root;
        matchMaking->SetGameManager(options.table);
    }

    root->SetActive(false);
    return built;
}

}  // namespace kelvo_ui
