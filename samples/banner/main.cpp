// Renders the status banner headless, as PNG files into the folder given: the lobby's text with the
// turning spinner over a table screen, a queued notice taking the banner, and the lobby's text back once
// the notice ran its time.
#include <cstdio>
#include <filesystem>
#include <string>

#include "presentation/messages/connection_status_manager.h"
#include "app/shell/engraving_rotator.h"
#include "app/shell/message_queue_banner.h"
#include "presentation/messages/message_queue_service.h"
#include "match/message_banner_locator.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/software_surface.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/shape_sprites.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "table/screen/side_panel_controller.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo_ui::ConnectionStatusManager;
using Owner = ConnectionStatusManager::Owner;

namespace {

// Builds a table screen and a banner canvas in an engine without a window, advances it by fixed
// ticks and writes the software surface to disk after chosen ones. The draw stage paints during a
// tick, so a picture shows the state of the last tick before its save. The banner is driven from
// two sides: direct calls for the lobby's owner, and a notice through the message queue, whose
// empty event hands the banner back. The order of the steps in main is therefore the script of the
// pictures.
constexpr int kWidth = 720;
constexpr int kHeight = 1280;

// Where the two anchors differ the box stretches with its parent and the size is added to that
// stretch; where they match the size is absolute. The side panel's {0, 1}, {1, 1}, {0, 160} gives
// a bar of full width, 160 high, on the top edge.
GameObject* Box(Scene& scene, GameObject* parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 size,
                Color color) {
    GameObject* o = scene.CreateObject(name, parent);
    o->Transform().SetAnchors(anchorMin, anchorMax);
    o->Transform().SetSizeDelta(size);
    o->AddComponent<Image>()->SetColor(color);
    return o;
}

// The text fills its parent but for 24 units of width. The component is returned so that a caller
// can adjust it further, as the part value does with its colour.
Text* Label(Scene& scene, GameObject* parent, const char* name, const std::string& text, float size) {
    GameObject* o = scene.CreateObject(name, parent);
    o->Transform().SetAnchors({0, 0}, {1, 1});
    o->Transform().SetSizeDelta({-24, 0});
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : ".";
    std::filesystem::create_directories(out);
    Log::SetEcho(false);

    EngineHost engine;
    engine.Application().SetScreenSize(kWidth, kHeight);
    UiSystem ui(engine);
    render::SoftwareSurface surface(kWidth, kHeight);
    render::SurfaceRenderStage draw(surface);
    engine.AddStage(EngineHost::Stage::Draw, &draw);
    Scene& scene = engine.MainScene();
    kelvo_ui::MessageQueueBanner::Install();

    // The table screen beneath: the felt and its side panel with the scores and the part value.
    GameObject* table = scene.CreateObject("TableCanvas");
    table->AddComponent<Canvas>();
    GameObject* game = Box(scene, table, "GamePanel", {0, 0}, {1, 1}, {0, 0}, Color::FromRgba32(0x1E, 0x6B, 0x3A));
    Label(scene, game, "Felt", "Table", 48);
    GameObject* bar = Box(scene, table, "SidePanel", {0, 1}, {1, 1}, {0, 160}, Color::FromRgba32(0x2B, 0x2F, 0x3A));
    GameObject* scores = Box(scene, game, "Scores", {0, 0}, {0, 0}, {240, 120}, Color::FromRgba32(0x44, 0x4A, 0x5A));
    Label(scene, scores, "Text", "Us 120 - Them 80", 24);
    GameObject* part = Box(scene, game, "PartValue", {0, 0}, {0, 0}, {120, 60}, Color::FromRgba32(0xF2, 0xC1, 0x4E));
    Label(scene, part, "Text", "Part 40", 22)->SetColor(Color::Black());
    GameObject* panelObject = scene.CreateObject("SidePanelController", table);
    // The object stays inactive while the controller's public pointers are filled in, so the
    // controller is not active with some of them still unset.
    panelObject->SetActive(false);
    auto* panel = panelObject->AddComponent<kelvo_ui::GameTable::SidePanelController>();
    panel->sidePanel = &bar->Transform();
    panel->gamePanel = &game->Transform();
    panel->sidePanelImage = bar->GetComponent<Image>();
    panel->scores = &scores->Transform();
    panel->partValue = &part->Transform();
    panelObject->SetActive(true);

    // The banner over it: a strip with the text and the spinner, on a canvas drawn last.
    GameObject* canvas = scene.CreateObject("ConnectionStatusCanvas");
    canvas->AddComponent<Canvas>()->SetSortingOrder(100);
    GameObject* strip = Box(scene, canvas, "Strip", {0, 0.5f}, {1, 0.5f}, {0, 120}, Color(0, 0, 0, 0.8f));
    Text* text = Label(scene, strip, "StatusText", "", 30);
    // Moves the text's left edge to 110 to make room for the spinner: 56 wide around x = 60, with
    // a centred pivot, it covers 32 to 88.
    text->Transform()->SetOffsetMin({110, 0});
    GameObject* spinner =
        Box(scene, strip, "Spinner", {0, 0.5f}, {0, 0.5f}, {56, 56}, Color::FromRgba32(0xF2, 0xC1, 0x4E));
    spinner->Transform().SetAnchoredPosition({60, 0});
    spinner->GetComponent<Image>()->SetSprite(kelvo::platform::ui::ShapeSprites::SpinnerArc(112, 16));
    spinner->AddComponent<kelvo_ui::EngravingRotator>()->rotationSpeed = 120;
    canvas->SetActive(false);
    // The manager sits on an object of its own, so switching the banner's canvas off does not
    // switch off the manager too.
    auto* banner = scene.CreateObject("ConnectionStatusManager")->AddComponent<ConnectionStatusManager>();
    banner->connectionStatusCanvas = canvas;
    banner->connectionStatusText = text;

    // Time is simulated: 30 ticks are one second however long they take to run, so the pictures do
    // not depend on the machine's speed.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) engine.Tick(1.0 / 30);
    };
    const auto save = [&](const char* name) {
        const bool saved = surface.SavePng(out / name);
        std::printf("%s %s\n", saved ? "wrote" : "failed", (out / name).string().c_str());
        return saved;
    };

    // The lobby connecting, the spinner turning.
    banner->Show(Owner::MatchMaking, "Connecting to the rooms service...");
    banner->SetProcessing(Owner::MatchMaking, true);
    frames(30);
    bool ok = save("banner-spinner.png");

    // A player joins: the notice takes the banner for its 3 s; its end hands it back to the lobby.
    kelvo_ui::MessageQueueService* queue = kelvo_ui::MessageQueueService::Instance();
    // Added before the notice is queued, so the callback is in place when the notice ends. It
    // changes the lobby's text too, which tells the returned banner from the first picture.
    queue->OnQueueEmpty.Add([banner] { banner->Show(Owner::MatchMaking, "Waiting for players to join... (2/4)"); });
    kelvo_game_logic::MessageBannerLocator::Instance()->Enqueue(kelvo_ui::MessageKey::Room_PlayerJoined, 3,
                                                                {{"PlayerName", "<b>Ben</b>"}});
    // Half a second into the 3 s notice. The 90 ticks after the picture bring the total to 105, or
    // 3.5 s, past the notice's end.
    frames(15);
    // The save stands to the left of && so that it still runs when an earlier one failed.
    ok = save("banner-notice.png") && ok;
    frames(90);
    ok = save("banner-returned.png") && ok;

    // The table turned: the bar moves to the right.
    engine.Application().SetScreenSize(kHeight, kWidth);
    // These ticks let the scene take up the turned screen while the portrait surface is still
    // attached; its pictures are already on disk.
    frames(2);
    render::SoftwareSurface wide(kHeight, kWidth);
    render::SurfaceRenderStage wideDraw(wide);
    engine.RemoveStage(&draw);
    engine.AddStage(EngineHost::Stage::Draw, &wideDraw);
    frames(1);
    // Saved directly because the save helper is bound to the portrait surface.
    const bool savedWide = wide.SavePng(out / "banner-landscape.png");
    std::printf("%s %s\n", savedWide ? "wrote" : "failed", (out / "banner-landscape.png").string().c_str());
    return ok && savedWide ? 0 : 1;
}
