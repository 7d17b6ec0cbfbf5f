// The kelvo program's run.
#include "app/program/kelvo_app.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>

#include "online/auth/auth_runtime.h"
#include "app/program/kelvo_services.h"
#include "app/program/log_file.h"
#include "presentation/settings/app_configuration.h"
#include "app/shell/message_queue_banner.h"
#include "presentation/sounds/sound_manager.h"
#include "bot_front/kelvo_bot.h"
#include "match/bot_front_locator.h"
#include "online/match_making.h"
#include "online/room_settings_controller.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/mixer_audio_sink.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"
#include "platform/host/engine_host.h"
#include "platform/host/frame_clock.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/prefs/file_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/software_surface.h"
#include "platform/resources/resources.h"
#include "platform/rooms/network_rooms_client.h"
#include "platform/services/application_services.h"
#include "platform/services/build_info.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_system.h"
#include "platform/window/desktop_window.h"
#include "platform/window/pacing_clock.h"
#include "platform/window/window_frame_loop.h"
#include "platform/window/window_render_stage.h"
#include "telemetry/game_history_record_builder.h"

namespace kelvo_app {

namespace fs = std::filesystem;
using kelvo::platform::Format;
using kelvo::platform::Log;

namespace {

fs::path UserFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && *value) return fs::path(value) / "kelvo";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallbackUnderHome / "kelvo";
    return fs::temp_directory_path() / "kelvo";
}

// The card pictures the table cannot do without; with them missing it would deal blank cards. None when
// they load, else the message that names the folders searched.
std::optional<std::string> MissingAssets() {
    std::string missing;
    for (const char* sprite : {"Sprites/CardsBack", "Sprites/1O", "Sprites/12B"}) {
        if (!kelvo::platform::Resources::LoadSprite(sprite))
            missing += std::string(missing.empty() ? "" : ", ") + sprite;
    }
    if (missing.empty()) return std::nullopt;
    std::string message = "the game's pictures are missing or unreadable (" + missing + "); searched:";
    for (const fs::path& root : kelvo::platform::Resources::Roots()) message += "\n  " + root.string();
    message +=
        "\nBuild the app first (scripts/run), which writes them to build/assets, or set KELVO_ASSETS_DIR to "
        "a folder that holds them.";
    return message;
}

// Whether files can be made in the folder (made first when missing); the reason when not.
std::optional<std::string> CannotWrite(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return error.message();
    const fs::path probe = folder / ".kelvo-write-check";
    {
        std::ofstream out(probe);
        if (!out) return "cannot create files in it";
    }
    fs::remove(probe, error);
    return std::nullopt;
}

}  // namespace

KelvoFolders KelvoFolders::For(const KelvoOptions& options) {
    if (options.profile) {
        const fs::path root = *options.profile;
        return {root / "preferences", root / "data", root / "logs"};
    }
    const fs::path data = UserFolder("XDG_DATA_HOME", ".local/share");
    return {UserFolder("XDG_CONFIG_HOME", ".config"), data, data / "logs"};
}

// --- A local game from the menu ----------------------------------------------------------------------------------

void KelvoApp::StartLocalGame(KelvoScene& scene, bool autoplay) {
    scene.Menu()->OnPlayLocal();
    kelvo_ui::GameManager* table = scene.Table();
    if (autoplay && table->botToggle) {
        // The toggle's change is what hands the local seat to a bot.
        table->botToggle->SetIsOnWithoutNotify(false);
        table->botToggle->SetIsOn(true);
    }
}

// --- The run ---------------------------------------------------------------------------------------------------

int KelvoApp::Run(const KelvoOptions& options) {
    // The engine log goes to the run's log file, not to the terminal.
    Log::SetEcho(false);
    const KelvoFolders folders = KelvoFolders::For(options);
    std::optional<std::string> unwritable;
    fs::path unwritableFolder;
    for (const fs::path& folder : {folders.preferences, folders.data, folders.logs}) {
        if (auto reason = CannotWrite(folder); reason && !unwritable) {
            unwritable = std::move(reason);
            unwritableFolder = folder;
        }
    }
    // A local match against the bots needs no account store: it goes on with nothing kept, and says so once.
    if (unwritable && options.localGame) {
        std::cerr << "kelvo: " << unwritableFolder.string() << " cannot be written (" << *unwritable
                  << "): the local game starts, but its settings and log will not be kept\n";
    }
    LogFile logFile(folders.logs / "kelvo.log");
    Log::Info(Format("[Kelvo] Starting (headless={0}, preferences={1}, data={2})", options.headless,
                     folders.preferences.string(), folders.data.string()));
    if (const auto missing = MissingAssets()) {
        std::cerr << "kelvo: " << *missing << "\n";
        Log::Error("[Kelvo] " + *missing);
        return 1;
    }
    // The preference file comes first: nothing may read the player's settings before it is installed.
    kelvo::platform::Preferences::SetCurrent(
        std::make_shared<kelvo::platform::FilePreferenceStore>(folders.preferences / "preferences.json"));
    const kelvo_ui::AppConfiguration configuration =
        kelvo_ui::AppConfiguration::Load(folders.preferences / "settings.json");

    // Headless runs step a virtual clock and run the bots' work in the frame that asks for it, so a match
    // goes as fast as the machine allows and the same options play the same match.
    kelvo::platform::VirtualClock virtualClock;
    kelvo::platform::VirtualTaskRunner virtualRunner(virtualClock);
    if (options.headless) {
        kelvo::platform::Clock::SetCurrent(&virtualClock);
        kelvo::platform::TaskPool::SetCurrent(&virtualRunner);
    }
    kelvo_game_logic::BotFrontLocator::SetCurrent(&kelvo_ai::KelvoBot::Front());
    kelvo_ai::KelvoBot::SetVerbose(false);
    kelvo_ai::KelvoBot::SetEngagementVerboseLogging(false);
    kelvo_ai::KelvoBot::SetInfoSetVerboseLogging(false);
    // The game history's session records name the build that wrote them.
    kelvo_game_logic::Infrastructure::Logging::GameHistoryRecordBuilder::SetApplicationVersion(
        kelvo::platform::BuildInfo::Version());

    int exitCode = 0;
    {
        kelvo::platform::host::EngineHost host;
        kelvo::platform::ui::UiSystem ui(host);
        host.Application().SetScreenSize(options.width, options.height);
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo::platform::services::ApplicationServices::SetTargetFrameRate(kelvo_ui::GameManager::ACTIVE_FRAME_RATE);

        std::unique_ptr<KelvoServices> services;
        if (unwritable && options.localGame) {
            Log::Warning(Format("[Kelvo] {0} cannot be written ({1}): a local game without services, nothing kept",
                                unwritableFolder.string(), *unwritable));
            services = KelvoServices::None();
        } else {
            try {
                auto inProcess = kelvo::server::embedded::EmbeddedServices::LocalOptions();
                inProcess.DataFolder = folders.data / "local-server";
                services = KelvoServices::Connect(configuration, std::move(inProcess));
            } catch (const std::exception& e) {
                std::cerr << "kelvo: cannot start the services: " << e.what() << "\n";
                return 1;
            }
        }
        kelvo_ui::MessageQueueBanner::Install();
        // The rooms client's callbacks arrive in the frame, before the scene's updates.
        RoomsServicing roomsServicing;
        host.AddStage(kelvo::platform::host::EngineHost::Stage::InputEvents, &roomsServicing);

        std::unique_ptr<kelvo::platform::window::DesktopWindow> desktop;
        std::unique_ptr<kelvo::platform::window::WindowRenderStage> windowDraw;
        std::unique_ptr<kelvo::platform::audio::MixerAudioSink> speakers;
        if (!options.headless) {
            try {
                kelvo::platform::window::WindowOptions windowOptions;
                windowOptions.width = options.width;
                windowOptions.height = options.height;
                windowOptions.title = "Kelvo";
                desktop = std::make_unique<kelvo::platform::window::DesktopWindow>(windowOptions);
            } catch (const kelvo::platform::window::NoDisplayError& e) {
                std::cerr << "kelvo: " << e.what() << ".\n"
                          << "Run it with --headless for no window (with --screenshot FILE for a picture), or on a "
                             "virtual display: xvfb-run -a build/kelvo\n";
                Log::Error(std::string("[Kelvo] ") + e.what());
                return 1;
            } catch (const std::exception& e) {
                std::cerr << "kelvo: cannot open the window: " << e.what() << "\n";
                return 1;
            }
            windowDraw = std::make_unique<kelvo::platform::window::WindowRenderStage>(*desktop);
            host.AddStage(kelvo::platform::host::EngineHost::Stage::Draw, windowDraw.get());
            speakers = std::make_unique<kelvo::platform::audio::MixerAudioSink>();
            kelvo::platform::audio::AudioOutput::SetCurrent(speakers.get());
        }
        kelvo_ui::SoundManager::RuntimeInitialize(host.MainScene());
        KelvoSceneSettings sceneSettings;
        sceneSettings.websiteBaseAddress = services->WebsiteAddress();
        sceneSettings.accountFront = {configuration.RoomsApplicationId, configuration.RecoveryTemplateId};
        KelvoScene scene(host.MainScene(), sceneSettings);

        const double frame = 1.0 / kelvo_ui::GameManager::ACTIVE_FRAME_RATE;
        auto sceneTime = [&host] { return host.Clock().Time(); };
        auto timeUp = [&] { return options.seconds && sceneTime() >= *options.seconds; };
        // A local match entered at once (for tests and pictures of the table): once the first flow has
        // answered, the sign-in screen it may have shown is put aside for the match.
        auto enterLocalGame = [&](const std::function<void()>& runFrame) {
            for (int i = 0; i < 600 && scene.Navigation()->AccountRequestPending(); ++i) runFrame();
            scene.Navigation()->HideSignInCanvas();
            scene.Banner()->Hide(kelvo_ui::ConnectionStatusManager::Owner::MainMenu, true);
            StartLocalGame(scene, options.autoplay);
        };

        // The account of --sign-up, created and signed in through the form when the sign-in screen shows.
        auto signUp = [&](const std::function<void()>& runFrame) {
            auto settle = [&] {
                runFrame();
                for (int i = 0; i < 600 && scene.Navigation()->AccountRequestPending(); ++i) runFrame();
            };
            settle();
            if (!scene.SignInCanvas()->ActiveSelf()) return;
            if (!scene.Navigation()->isCreateAccountMode) scene.ModeToggleButton()->onClick.Invoke();
            scene.SignUpNicknameField()->SetText(options.signUp->nickname);
            scene.EmailField()->SetText(options.signUp->email);
            scene.PasswordField()->SetText(options.signUp->password);
            scene.PrimaryButton()->onClick.Invoke();
            settle();
            // A service that confirms the address at once has signed the new account in already.
            if (!scene.SignInCanvas()->ActiveSelf()) return;
            scene.PrimaryButton()->onClick.Invoke();
            settle();
        };

        // --multiplayer and --create-room: the lobby entered as a user would, through Multiplayer and the
        // settings panel, each step given a bounded number of frames.
        auto enterLobby = [&](const std::function<void()>& runFrame) {
            auto until = [&](const std::function<bool()>& done) {
                for (int i = 0; i < 600 && !done(); ++i) runFrame();
                return done();
            };
            until([&] { return !scene.Navigation()->AccountRequestPending(); });
            if (!scene.MainMenuCanvas()->ActiveInHierarchy()) return;
            scene.MultiplayerButton()->onClick.Invoke();
            const kelvo_ui::LobbyScene& lobby = scene.Lobby();
            if (!until([&] {
                    return lobby.lobbyCanvas->ActiveInHierarchy() && lobby.matchMaking->IsConnectedAndReady();
                }) ||
                !options.createRoom || !lobby.settingsPanel) {
                return;
            }
            lobby.matchMaking->OnCreateRoomButtonClicked();
            runFrame();
            if (auto* field = lobby.settingsPanel->roomNameInput.Get()) field->SetText(*options.createRoom);
            if (auto* create = lobby.settingsPanel->createRoomButton.Get()) create->onClick.Invoke();
            until([&] { return lobby.roomCanvas->ActiveInHierarchy(); });
        };

        // --settings: once the first flow has answered, Settings in the main menu.
        auto openSettings = [&](const std::function<void()>& runFrame) {
            for (int i = 0; i < 600 && scene.Navigation()->AccountRequestPending(); ++i) runFrame();
            if (scene.MainMenuCanvas()->ActiveInHierarchy()) scene.SettingsButton()->onClick.Invoke();
        };

        if (options.headless) {
            auto* network = dynamic_cast<kelvo::platform::NetworkRoomsClient*>(services->Rooms());
            uint64_t roomsRequestsAnswered = 0;
            // A frame of scene time; while the app waits for its services the frame waits (bounded) for the
            // answer, so a run does not race through its scene time before the services reply.
            auto step = [&] {
                virtualRunner.RunPending();
                virtualRunner.Advance(kelvo::platform::TimeSpan::FromSeconds(frame));
                host.Tick(frame);
                if (scene.Navigation()->AccountRequestPending()) {
                    virtualRunner.RunPending();
                    kelvo_ai::MainThreadDispatcher::WaitForPending(std::chrono::milliseconds(200));
                }
                // Likewise for a rooms server: what went out is answered before the next frame.
                if (network && network->RequestsSent() != roomsRequestsAnswered) {
                    roomsRequestsAnswered = network->RequestsSent();
                    network->Flush(std::chrono::seconds(2));
                }
            };
            host.Tick(frame);  // the scene starts
            if (options.signUp) signUp(step);
            if (options.localGame) enterLocalGame(step);
            if (options.settings) openSettings(step);
            if (options.multiplayer) enterLobby(step);
            kelvo::platform::render::SoftwareSurface surface(options.width, options.height);
            kelvo::platform::render::SurfaceRenderStage draw(surface);
            const double limit = options.seconds.value_or(60);
            while (!host.Application().IsQuitting() && sceneTime() + frame < limit) step();
            // The last frame is drawn.
            if (options.screenshot) host.AddStage(kelvo::platform::host::EngineHost::Stage::Draw, &draw);
            host.Tick(frame);
            if (options.screenshot) {
                host.RemoveStage(&draw);
                if (!surface.SavePng(*options.screenshot)) {
                    std::cerr << "kelvo: cannot write " << *options.screenshot << "\n";
                    exitCode = 1;
                } else {
                    std::cout << "saved " << *options.screenshot << "\n";
                }
            }
        } else {
            kelvo::platform::window::SteadyPacingClock clock;
            kelvo::platform::window::WindowFrameLoop loop(host, *desktop, clock);
            loop.RunFrame();  // the scene starts
            if (options.signUp) signUp([&] { loop.RunFrame(); });
            if (options.localGame) enterLocalGame([&] { loop.RunFrame(); });
            if (options.settings) openSettings([&] { loop.RunFrame(); });
            if (options.multiplayer) enterLobby([&] { loop.RunFrame(); });
            bool captured = false;
            while (true) {
                if (timeUp() && !captured) {
                    if (!options.screenshot) break;
                    desktop->RequestCapture();
                    captured = true;
                    loop.RunFrame();
                    break;
                }
                if (!loop.RunFrame()) break;
            }
            if (options.screenshot && desktop->LastCapture() && !desktop->LastCapture()->SavePng(*options.screenshot)) {
                std::cerr << "kelvo: cannot write " << *options.screenshot << "\n";
                exitCode = 1;
            }
            host.RemoveStage(windowDraw.get());
        }
        if (!host.Application().IsQuitting()) host.Shutdown();
        kelvo::platform::audio::AudioOutput::SetCurrent(nullptr);
        scene.DestroyAll(host.MainScene());
        host.RemoveStage(&roomsServicing);
        kelvo_ui::Auth::AuthRuntime::Reset();
    }
    kelvo::platform::TaskPool::SetCurrent(nullptr);
    kelvo::platform::Clock::SetCurrent(nullptr);
    kelvo::platform::Preferences::Current().Save();
    Log::Info("[Kelvo] Stopped");
    return exitCode;
}

}  // namespace kelvo_app
