// One row of the lobby's room list: a listed room (name, occupancy, in-progress marker), a persistent room
// offered by name before the service lists it, or the single row that creates a new table. A full room's
// row is dimmed and does nothing when tapped. Taps reach the scene's lobby object at the moment of the tap.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/rooms/room_info.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/resources/sprite.h"
#include "platform/ui/text.h"

namespace kelvo_ui {

class RoomListItem final : public kelvo::platform::host::Cloneable<RoomListItem> {
public:
    using RoomInfo = kelvo::platform::RoomInfo;

    // Scene references.
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> roomNameText;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> playerCountText;
    kelvo::platform::host::Ref<kelvo::platform::ui::Button> settingsButton;  // optional; new-table row only
    kelvo::platform::host::Ref<kelvo::platform::ui::Button> mainButton;      // else found when the row starts
    kelvo::platform::host::Ref<kelvo::platform::ui::Image> gameInProgressIcon;  // optional
    std::shared_ptr<const kelvo::platform::Sprite> gameInProgressSprite;     // optional

    // A listed room; availableSeats is the caller's count of free seats.
    void Setup(const RoomInfo& roomInfo, int availableSeats, bool isPersistentRoom);
    // The same with the free seats of the room's "GameData" (4 without it), not persistent.
    void Setup(const RoomInfo& roomInfo);
    // A persistent room the lobby does not list yet; a tap calls onJoinClicked with the bare name.
    void SetupAsPersistentRoom(const std::string& persistentRoomName, std::function<void(const std::string&)> onJoinClicked);
    // The new-table row, under the local nickname.
    void SetupAsNewGame();

    void OnJoinButtonClicked();
    void OnCreateGameClicked();
    void OnSettingsClicked();

    const std::string& RoomName() const { return roomName_; }
    bool IsPersistent() const { return isPersistent_; }

    RoomListItem() = default;
    RoomListItem(const RoomListItem& other);
    void RemapReferences(const kelvo::platform::host::ReferenceRemap& remap) override;

protected:
    void Awake() override;
    void Start() override;

private:
    void FindMainButton();
    kelvo::platform::ui::Image* Background() const;
    void SetColors(bool available);
    void HideMarker();
    std::string PersistentLabel(const std::string& name) const;

    std::string roomName_;
    bool isPersistent_ = false;
    // The row's height, and its layout height, before the new-table row enlarges them.
    float templateHeight_ = -1;
    float templatePreferredHeight_ = -2;
};

}  // namespace kelvo_ui
