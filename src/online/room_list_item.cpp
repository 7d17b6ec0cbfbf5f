// One row of the lobby's room list: listed rooms, persistent rooms offered by name, the new-table row.
#include "online/room_list_item.h"

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "presentation/settings/preference_keys.h"
#include "online/i_room_rows_lobby.h"
#include "online/lobby_rules.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/host/rect_transform.h"
#include "platform/prefs/preferences.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/rich_text.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using kelvo::platform::Format;
using kelvo::platform::Log;
using Palette = KelvoColorPalette;

namespace {
// Shared by the three tap handlers, which log it and do nothing more when the scene has no lobby
// object.
constexpr const char* NoLobbyError = "MatchMaking instance not found in the scene.";
constexpr float NewTableHeightFactor = 1.2f;
}  // namespace

// Copies the scene references and the marker sprite only. The room name, the persistent flag and
// both saved heights start at their defaults in a clone, so it must go through a set-up before its
// taps mean anything, and it measures its own height afresh.
RoomListItem::RoomListItem(const RoomListItem& other)
    : Cloneable(other),
      roomNameText(other.roomNameText),
      playerCountText(other.playerCountText),
      settingsButton(other.settingsButton),
      mainButton(other.mainButton),
      gameInProgressIcon(other.gameInProgressIcon),
      gameInProgressSprite(other.gameInProgressSprite) {}

// Covers each Ref that the copy constructor takes over; the sprite is a shared asset, not a scene
// reference, and stays as it is. A new Ref field needs a line in both places.
void RoomListItem::RemapReferences(const host::ReferenceRemap& remap) {
    remap.Remap(roomNameText);
    remap.Remap(playerCountText);
    remap.Remap(settingsButton);
    remap.Remap(mainButton);
    remap.Remap(gameInProgressIcon);
}

void RoomListItem::Awake() { FindMainButton(); }

void RoomListItem::Start() {
    FindMainButton();
    if (!mainButton) Log::Error("Button component not found on RoomListItem.");
}

// Leaves an assigned button alone, so it can be called repeatedly: on waking, at the start and in
// each set-up, whichever comes first. A button on the row's own object wins over one in its
// children. If neither exists, mainButton stays null and the next call searches again.
void RoomListItem::FindMainButton() {
    if (mainButton || !GetGameObject()) return;
    ui::Button* button = GetGameObject()->GetComponent<ui::Button>();
    if (!button) button = GetGameObject()->GetComponentInChildren<ui::Button>(true);
    mainButton = button;
}

// Tries the button's target graphic, then an image on the button's object, then one on the row
// itself. The cast matters because a target graphic need not be an Image. The result can be null,
// so callers check it.
ui::Image* RoomListItem::Background() const {
    if (ui::Button* button = mainButton.Get()) {
        if (auto* image = dynamic_cast<ui::Image*>(button->targetGraphic.Get())) return image;
        if (auto* image = button->GetComponent<ui::Image>()) return image;
    }
    return GetGameObject() ? GetGameObject()->GetComponent<ui::Image>() : nullptr;
}

// Changes colours only. Whether a tap does anything is decided by the listener that a set-up
// attaches or leaves out.
void RoomListItem::SetColors(bool available) {
    if (ui::Image* background = Background()) {
        background->SetColor(available ? Palette::Background::Default : Palette::Background::Disabled);
    }
    host::Color text = available ? Palette::Text::Black : Palette::Text::Secondary;
    if (roomNameText) roomNameText->SetColor(text);
    if (playerCountText) playerCountText->SetColor(text);
}

void RoomListItem::HideMarker() {
    if (gameInProgressIcon) gameInProgressIcon->GetGameObject()->SetActive(false);
}

// Only the name is escaped: tags inside a room name then show as plain characters, while the size
// tags around the label still work as markup.
std::string RoomListItem::PersistentLabel(const std::string& name) const {
    return "<size=70%>" + MessageProvider::GetShapedTemplate(MessageKey::Room_PersistentRoomLabel) + "</size>  " +
           ui::RichText::Escape(name);
}

void RoomListItem::Setup(const RoomInfo& roomInfo) {
    Setup(roomInfo, LobbyRules::GetAvailableSeatsFromProperties(roomInfo.CustomProperties), false);
}

// Can run again on the same row, since it replaces the texts, marker, colours and tap listener.
// The name and the persistent flag are stored because OnJoinButtonClicked reads them later, at the
// tap.
void RoomListItem::Setup(const RoomInfo& roomInfo, int availableSeats, bool isPersistentRoom) {
    FindMainButton();
    roomName_ = roomInfo.Name;
    isPersistent_ = isPersistentRoom;

    if (roomNameText) {
        if (isPersistentRoom) {
            roomNameText->SetText(PersistentLabel(roomInfo.Name));
            roomNameText->SetRightToLeftText(LocalizationManager::IsRTL());
        } else {
            roomNameText->SetText(ui::RichText::Escape(roomInfo.Name));
        }
    }

    const auto& properties = roomInfo.CustomProperties;
    // The text counts seats from the room's properties, while dimming and tapping follow the
    // caller's availableSeats. With 3 occupied seats the text is "3/4".
    int occupied = LobbyRules::GetOccupiedSeats(properties);
    if (playerCountText) playerCountText->SetText(Format("{0}/4", occupied));

    // The value that reaches the log if the call below does not set a state.
    int lifecycle = -1;
    bool inProgress = LobbyRules::IsRoomInProgress(properties, &lifecycle);
    if (properties.find("GameData") != properties.end()) {
        Log::Info(Format("[RoomListItem] Room '{0}': LifecycleState={1}, InProgress={2}", roomName_, lifecycle, inProgress));
    }
    if (ui::Image* icon = gameInProgressIcon.Get()) {
        bool hasSprite = static_cast<bool>(gameInProgressSprite);
        // The marker needs both a running game and a sprite; without a sprite it is hidden even
        // when the game is in progress.
        if (inProgress && hasSprite) {
            icon->SetSprite(gameInProgressSprite);
            icon->SetColor(Palette::Icon::Default);
            icon->GetGameObject()->SetActive(true);
            Log::Info("[RoomListItem] Room '" + roomName_ + "': Icon SHOWN");
        } else {
            icon->GetGameObject()->SetActive(false);
            Log::Info(Format("[RoomListItem] Room '{0}': Icon HIDDEN (InProgress={1}, HasSprite={2})", roomName_, inProgress,
                             hasSprite));
        }
    } else {
        Log::Warning("[RoomListItem] Room '" + roomName_ + "': gameInProgressIcon is NULL - check inspector assignment");
    }

    // Zero or a negative count dims the row. A game in progress plays no part here, so a running
    // room with 1 free seat can still be tapped.
    bool available = availableSeats >= 1;
    SetColors(available);
    if (settingsButton) settingsButton->GetGameObject()->SetActive(false);
    if (ui::Button* button = mainButton.Get()) {
        button->SetInteractable(true);
        // The button stays interactable even for a full room; it is the missing listener that
        // makes the tap do nothing. Clearing first also keeps a row that is set up twice from
        // sending two join requests for one tap.
        button->onClick.RemoveAllListeners();
        if (available) button->onClick.AddListener([this] { OnJoinButtonClicked(); });
    }
}

// Here the tap goes to the caller's callback instead of OnJoinButtonClicked. There are no room
// properties to read, so the count is fixed at "0/4" and the marker is hidden.
void RoomListItem::SetupAsPersistentRoom(const std::string& persistentRoomName,
                                         std::function<void(const std::string&)> onJoinClicked) {
    FindMainButton();
    roomName_ = persistentRoomName;
    isPersistent_ = true;
    if (roomNameText) {
        roomNameText->SetText(PersistentLabel(persistentRoomName));
        roomNameText->SetRightToLeftText(LocalizationManager::IsRTL());
    }
    if (playerCountText) playerCountText->SetText("0/4");
    HideMarker();
    SetColors(true);
    if (settingsButton) settingsButton->GetGameObject()->SetActive(false);
    if (ui::Button* button = mainButton.Get()) {
        button->SetInteractable(true);
        button->onClick.RemoveAllListeners();
        // The name is captured by value because the reference parameter may be gone by the time of
        // the tap. An empty callback makes the tap a no-op.
        button->onClick.AddListener([name = persistentRoomName, onJoinClicked = std::move(onJoinClicked)] {
            if (onJoinClicked) onJoinClicked(name);
        });
    }
}

void RoomListItem::SetupAsNewGame() {
    FindMainButton();
    roomName_.clear();
    isPersistent_ = false;
    HideMarker();

    std::optional<std::string> nickname;
    // The nickname comes from the lobby, else from the saved preference, else from the default.
    // After the fallback it always holds a value, so the dereference below is valid.
    if (IRoomRowsLobby* lobby = GetGameObject() ? FindRoomRowsLobby(GetScene()) : nullptr) nickname = lobby->LocalNickname();
    if (kelvo::platform::IsNullOrWhiteSpace(nickname)) {
        nickname = kelvo::platform::Preferences::Current()
                       .FindString(PreferenceKeys::UserNickname)
                       .value_or(PreferenceKeys::DefaultUserNickname);
    }
    std::string trimmed = kelvo::platform::Trim(*nickname);

    if (roomNameText) {
        // The nickname is escaped before it goes into the template, so only the bold tags added
        // here act as markup.
        roomNameText->SetText("<b>+</b>  " + MessageFormatter::Format(MessageKey::Button_CreateTableFormat, "RoomName",
                                                                     ui::RichText::Escape(trimmed)));
        roomNameText->SetRightToLeftText(LocalizationManager::IsRTL());
        roomNameText->SetAlignment(ui::HorizontalAlignment::Center, roomNameText->GetVerticalAlignment());
    }
    if (playerCountText) playerCountText->SetText("");

    if (host::RectTransform* rect = Transform()) {
        // The height is measured once, before the first enlargement. With a template of 100, the
        // first and each later set-up give 120; measuring again would give 144 the second time.
        if (templateHeight_ < 0) templateHeight_ = rect->GetRect().height;
        float height = templateHeight_ * NewTableHeightFactor;
        rect->SetSizeWithCurrentAnchors(host::RectTransform::Axis::Vertical, height);
        if (auto* element = GetGameObject()->GetComponent<ui::LayoutElement>()) {
            // The "not read yet" mark is -2, which leaves -1 free as a real reading for an element
            // with no preferred height. Such a reading is kept but not scaled; a reading of 80
            // becomes 96.
            if (templatePreferredHeight_ < -1) templatePreferredHeight_ = element->PreferredHeight();
            if (templatePreferredHeight_ >= 0) element->SetPreferredHeight(templatePreferredHeight_ * NewTableHeightFactor);
        }
    }

    if (ui::Button* button = mainButton.Get()) {
        button->SetInteractable(true);
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { OnCreateGameClicked(); });
    }
    if (ui::Button* settings = settingsButton.Get()) {
        settings->GetGameObject()->SetActive(true);
        settings->onClick.RemoveAllListeners();
        settings->onClick.AddListener([this] { OnSettingsClicked(); });
    }
}

// A persistent room may not exist yet, so its tap asks to join or create it; a listed room is only
// joined.
void RoomListItem::OnJoinButtonClicked() {
    IRoomRowsLobby* lobby = FindRoomRowsLobby(GetScene());
    if (!lobby) {
        Log::Error(NoLobbyError);
        return;
    }
    if (isPersistent_) {
        lobby->JoinOrCreatePersistentRoom(roomName_);
    } else {
        lobby->JoinRoom(roomName_);
    }
}

void RoomListItem::OnCreateGameClicked() {
    IRoomRowsLobby* lobby = FindRoomRowsLobby(GetScene());
    if (!lobby) {
        Log::Error(NoLobbyError);
        return;
    }
    lobby->CreateRoomWithDefaults();
}

void RoomListItem::OnSettingsClicked() {
    IRoomRowsLobby* lobby = FindRoomRowsLobby(GetScene());
    if (!lobby) {
        Log::Error(NoLobbyError);
        return;
    }
    lobby->ShowRoomSettings();
}

}  // namespace kelvo_ui
