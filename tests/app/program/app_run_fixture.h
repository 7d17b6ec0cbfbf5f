// One start of the app for the tests of its real scene: its preference file read anew, our services
// in-process (a temporary folder, the minimum hash cost), a host with the toolkit and the scene, on a
// virtual clock. Frames are 1/30 s; every wait is bounded in frames and in time.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/program/kelvo_scene.h"
#include "app/program/kelvo_services.h"
#include "app/shell/message_queue_banner.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/file_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"
#include "support/temp_folder.h"

namespace kelvo_app::app_testing {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;

// The profile's preference file under `folder`, naming the language of the app's texts.
inline void WriteLanguage(const kelvo::testing_support::TempFolder& folder, const std::string& language) {
    folder.Write("preferences/preferences.json", "{\"PlayerSettings_Language\": \"" + language + "\"}");
}

class AppRun;

struct AppRunOptions {
    // The title data's MinimumBuildNumber, where the run sets one.
    std::optional<std::string> minimumBuild;
    // An address counts as confirmed when it is set (the app's own in-process services) or only by mail
    // (as kelvo-server does).
    bool confirmAtOnce = true;
    // The services read the run's virtual clock (their mail spacing steps with it) instead of the real one.
    bool servicesOnVirtualClock = false;
    // Each frame services the rooms client, as the program's frame does once the lobby is in use.
    bool serviceRooms = false;
    // Each frame waits this long at most for the services' answers, not only while the navigation awaits
    // an account request (mails go out on requests the navigation does not wait for).
    std::optional<std::chrono::milliseconds> waitEveryFrame;
    int maxFrames = 900;
    // Runs after the services start and before the scene is made: where a window adds its stages and sets
    // the screen's size. Without it the screen is 1280 x 720.
    std::function<void(AppRun&)> beforeScene;
};

class AppRun {
public:
    explicit AppRun(const std::filesystem::path& root, AppRunOptions options = {}) : options_(std::move(options)) {
        store = std::make_shared<kelvo::platform::FilePreferenceStore>(root / "preferences" / "preferences.json");
        kelvo::platform::Preferences::SetCurrent(store);
        kelvo::platform::Clock::SetCurrent(&clock);
        kelvo::platform::TaskPool::SetCurrent(&runner);
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        auto services_options = kelvo::server::embedded::EmbeddedServices::LocalOptions();
        services_options.DataFolder = DataFolder(root);
        services_options.Accounts.HashCost = kelvo::server::accounts::PasswordCost::Minimum();
        services_options.Accounts.ConfirmAtOnce = options_.confirmAtOnce;
        if (options_.minimumBuild) services_options.Accounts.TitleData["MinimumBuildNumber"] = *options_.minimumBuild;
        if (options_.servicesOnVirtualClock) services_options.Clock = &clock;
        services = KelvoServices::Connect(kelvo_ui::AppConfiguration(), std::move(services_options));
        kelvo_ui::MessageQueueBanner::Install();
        if (options_.serviceRooms) engine.AddStage(host::EngineHost::Stage::InputEvents, &roomsServicing_);
        if (options_.beforeScene) {
            options_.beforeScene(*this);
        } else {
            engine.Application().SetScreenSize(1280, 720);
        }
        KelvoSceneSettings settings;
        settings.websiteBaseAddress = "https://kelvo.example";
        settings.accountFront = {kelvo_ui::AppConfiguration().RoomsApplicationId, ""};
        scene = std::make_unique<KelvoScene>(engine.MainScene(), settings);
    }
    ~AppRun() {
        DestroyScene();
        if (options_.serviceRooms) engine.RemoveStage(&roomsServicing_);
    }
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    static std::filesystem::path DataFolder(const std::filesystem::path& root) { return root / "data" / "local-server"; }

    // Before the stages the scene draws through go.
    void DestroyScene() {
        if (!scene) return;
        scene->DestroyAll(engine.MainScene());
        scene.reset();
    }

    // One frame; while the app waits for its services it waits (bounded) for their answer. False once the
    // frame's driver (a window's loop) stops.
    bool Frame() {
        runner.RunPending();
        runner.Advance(kelvo::platform::TimeSpan::FromSeconds(1.0 / 30));
        bool running = true;
        if (tick) {
            running = tick();
        } else {
            engine.Tick(1.0 / 30);
        }
        if (options_.waitEveryFrame || scene->Navigation()->AccountRequestPending()) {
            runner.RunPending();
            kelvo_ai::MainThreadDispatcher::WaitForPending(
                options_.waitEveryFrame.value_or(std::chrono::milliseconds(100)));
        }
        return running;
    }
    // Frames until the condition holds: bounded in frames and in time.
    bool FramesUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < options_.maxFrames && std::chrono::steady_clock::now() < deadline; ++i) {
            if (condition()) return true;
            Frame();
        }
        return condition();
    }
    // At least one frame (the scene starts in the first), then frames until no answer is awaited.
    bool Settled() {
        Frame();
        return FramesUntil([this] { return !scene->Navigation()->AccountRequestPending(); });
    }

    ui::EventSystem& Events() { return ui::EventSystem::For(engine.MainScene()); }
    void Tap(const host::GameObject& object) {
        Events().InjectTap(KelvoScene::ScreenCentre(object));
        Frame();
    }
    void Tap(ui::Button* button) { Tap(*button->GetGameObject()); }
    void Type(ui::InputField* field, const std::string& text) {
        Tap(*field->GetGameObject());
        Events().InjectText(text);
        Frame();
    }
    // The button's action without a tap, then a frame.
    void Press(ui::Button* button) {
        button->onClick.Invoke();
        Frame();
    }

    std::string BannerText() const { return scene->Banner()->connectionStatusText->GetText(); }

    kelvo::platform::VirtualClock clock;
    kelvo::platform::VirtualTaskRunner runner{clock};
    std::shared_ptr<kelvo::platform::FilePreferenceStore> store;
    std::unique_ptr<KelvoServices> services;
    host::EngineHost engine;
    ui::UiSystem uiSystem{engine};
    // What drives a frame in place of the engine's own tick (a window's frame loop).
    std::function<bool()> tick;
    std::unique_ptr<KelvoScene> scene;

private:
    AppRunOptions options_;
    RoomsServicing roomsServicing_;
};

}  // namespace kelvo_app::app_testing
