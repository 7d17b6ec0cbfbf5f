// Common ground of the lobby rows' tests: the match controller's room fixture (a fake room "Alpha" whose
// master is Ana, actor 1) with a headless scene whose frames last 1/32 s, a stand-in lobby object in that
// scene that records the requests rows make and hands out the room's controller, and rows built the way
// the lobby's templates are (name text, background button, action icon).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/room_fixture.h"
#include "online/hold_to_kick_handler.h"
#include "online/i_room_rows_lobby.h"
#include "online/player_list_item.h"
#include "online/room_list_item.h"
#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/resources/texture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text.h"

namespace kelvo_ui::testing {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;

// Each request is written to calls as text, the method name and then its argument after a space,
// so a press on seat 3's lock reads "ToggleBotLockStatus 3". Requests to join, create or swap
// seats go no further than that list. The getters return plain fields, which a test can change
// between frames to play another role.
class StandInLobby final : public host::Component, public IRoomRowsLobby {
public:
    kelvo_game_logic::NetworkKelvo* networkKelvo() override { return controller; }
    bool IsMasterClient() const override { return master; }
    std::optional<int> LocalActorNumber() const override { return localActor; }
    std::optional<std::string> LocalNickname() const override { return nickname; }
    std::optional<std::string> CurrentRoomName() const override { return roomName; }
    void JoinRoom(const std::string& name) override { calls.push_back("JoinRoom " + name); }
    void JoinOrCreatePersistentRoom(const std::string& name) override { calls.push_back("JoinOrCreatePersistentRoom " + name); }
    void CreateRoomWithDefaults() override { calls.push_back("CreateRoomWithDefaults"); }
    void ShowRoomSettings() override { calls.push_back("ShowRoomSettings"); }
    void SendPendingSeatSwapRequest(int seat) override { calls.push_back("SendPendingSeatSwapRequest " + std::to_string(seat)); }
    void SendAssignmentRequest(int seat) override { calls.push_back("SendAssignmentRequest " + std::to_string(seat)); }
    bool ToggleBotLockStatus(int seat) override {
        calls.push_back("ToggleBotLockStatus " + std::to_string(seat));
        // The call is recorded before the controller is asked, so a refused toggle still shows in
        // calls. With no controller the && stops early and the answer is false.
        return controller && controller->ToggleBotLockStatus(seat);
    }

    // Borrowed, not owned: SetUp points it at the base fixture's match.
    kelvo_game_logic::NetworkKelvo* controller = nullptr;
    bool master = true;
    std::optional<int> localActor = 1;
    // Empty until a test sets it, while the actor number and room name start filled in.
    std::optional<std::string> nickname;
    std::optional<std::string> roomName = std::string("Alpha");
    std::vector<std::string> calls;
};

class OnlineRowsTest : public kelvo_game_logic::testing::RoomTest {
protected:
    // A power of two, so frame times add up without rounding error: 32 frames make exactly 1 s.
    // Seconds rounds to the nearest whole frame, so 0.5 s is 16 frames and 0.1 s (3.2 frames) is
    // 3.
    static constexpr double FrameSeconds = 1.0 / 32;

    // The base SetUp must come first because match is taken from it. The closing Frame gives the
    // canvas and the lobby one tick before a test builds its rows.
    void SetUp() override {
        RoomTest::SetUp();
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<ui::Canvas>();
        stand = scene.CreateObject("MatchMaking")->AddComponent<StandInLobby>();
        stand->controller = match.get();
        Frame();
    }

    void Frame() { host_.Tick(FrameSeconds); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Frames until the given time since the start of the call has passed.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds / FrameSeconds + 0.5)); }

    // All sprites are the same white 4x4 square apart from the name, so tests tell them apart by
    // pointer or name, not by pixels.
    static std::shared_ptr<const kelvo::platform::Sprite> MakeSprite(const std::string& name) {
        return std::make_shared<kelvo::platform::Sprite>(kelvo::platform::Texture::Solid(name, 4, 4, 0xFFFFFFFF));
    }

    // A seat row as the template has it: a background button with its image, the name, and the icon.
    PlayerListItem* MakeSeatRow() {
        host::GameObject* row = scene.CreateObject("PlayerListItem", canvas);
        auto* background = row->AddComponent<ui::Image>();
        auto* button = row->AddComponent<ui::Button>();
        button->targetGraphic = background;
        // Starting from a known material lets a test see both the change to golden and the change
        // back.
        background->SetMaterial(defaultMaterial);
        auto* name = scene.CreateObject("Name", row)->AddComponent<ui::Text>();
        auto* icon = scene.CreateObject("Icon", row)->AddComponent<ui::Image>();
        auto* item = row->AddComponent<PlayerListItem>();
        item->playerNameText = name;
        item->playerButton = button;
        item->actionIcon = icon;
        // These are the fixture's own shared sprites, so a test can compare the icon's sprite with
        // lock, unlock or pending directly.
        item->lockSprite = lock;
        item->unlockSprite = unlock;
        item->pendingSprite = pending;
        item->goldenMaterial = golden;
        return item;
    }

    RoomListItem* MakeRoomRow() {
        host::GameObject* row = scene.CreateObject("RoomListItem", canvas);
        row->Transform().SetSizeDelta({300, 50});
        // The image and button sit on the row object itself and are not assigned to the item's
        // fields, unlike the seat row's background button.
        row->AddComponent<ui::Image>();
        row->AddComponent<ui::Button>();
        auto* item = row->AddComponent<RoomListItem>();
        item->roomNameText = scene.CreateObject("Name", row)->AddComponent<ui::Text>();
        item->playerCountText = scene.CreateObject("Count", row)->AddComponent<ui::Text>();
        item->gameInProgressIcon = scene.CreateObject("InProgress", row)->AddComponent<ui::Image>();
        item->gameInProgressSprite = MakeSprite("in-progress");
        item->settingsButton = scene.CreateObject("Settings", row)->AddComponent<ui::Button>();
        return item;
    }

    // Gives null when the button's target graphic is not an Image; the row must already have its
    // playerButton.
    static ui::Image* BackgroundOf(const PlayerListItem& row) {
        return dynamic_cast<ui::Image*>(row.playerButton->targetGraphic.Get());
    }
    // What the text shows once its markup is read.
    static std::string Shown(const ui::Text& text) { return ui::RichText::StripTags(text.GetText()); }

    // Calls the handler directly, with no hit testing. The reference cast throws std::bad_cast if
    // the component does not handle pointer-down, so a wrong target fails the test. For a hold,
    // run Seconds between Press and Release.
    void Press(host::Component& target) {
        ui::PointerEventData data;
        dynamic_cast<ui::IPointerDownHandler&>(target).OnPointerDown(data);
    }
    void Release(host::Component& target) {
        ui::PointerEventData data;
        dynamic_cast<ui::IPointerUpHandler&>(target).OnPointerUp(data);
    }
    // Sends the click alone, with no pointer-down or pointer-up around it.
    void Tap(PlayerListItem& row) {
        ui::PointerEventData data;
        row.OnPointerClick(data);
    }

    // Must stay declared above scene, whose initializer calls host_.MainScene(); members are
    // initialized in declaration order.
    host::EngineHost host_;
    host::Scene& scene = host_.MainScene();
    host::GameObject* canvas = nullptr;
    StandInLobby* stand = nullptr;
    std::shared_ptr<const kelvo::platform::Sprite> lock = MakeSprite("lock");
    std::shared_ptr<const kelvo::platform::Sprite> unlock = MakeSprite("unlock");
    std::shared_ptr<const kelvo::platform::Sprite> pending = MakeSprite("pending");
    std::shared_ptr<ui::Material> defaultMaterial = std::make_shared<ui::Material>(std::string(ui::Material::DefaultShader), "Default");
    // Same shader as defaultMaterial, so only the name and the pointer set the two apart.
    std::shared_ptr<ui::Material> golden = std::make_shared<ui::Material>(std::string(ui::Material::DefaultShader), "Golden");
};

}  // namespace kelvo_ui::testing
