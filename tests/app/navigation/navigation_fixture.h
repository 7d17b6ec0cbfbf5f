// Common ground of the navigation tests: a headless host stepped by hand, the status banner, the
// navigation's canvases and sign-in form, a scripted account front whose every answer the test gives when
// it chooses (through the main-thread queue, as the real one answers), a recording lobby and sign-in panel,
// the web pages caught instead of opened, and the engine log captured.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "online/auth/auth_runtime.h"
#include "online/auth/i_auth_service.h"
#include "online/auth/play_fab_auth_exception.h"
#include "presentation/messages/message_formatter.h"
#include "app/navigation/main_menu_controller.h"
#include "app/navigation/navigation_controller.h"
#include "presentation/messages/connection_status_manager.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/host/rect_transform.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/resources/resources.h"
#include "platform/services/web_opener.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "support/temp_folder.h"

namespace kelvo_ui::testing {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using Auth::AuthState;
using Auth::VersionCheckResult;
using kelvo::platform::Task;
using kelvo::platform::TaskCompletionSource;
using Owner = ConnectionStatusManager::Owner;

// Formats with an empty token list, so an expectation names a key instead of its wording; a text
// with a part filled in, such as "Error: socket closed", is spelled out by the test.
inline std::string Message(MessageKey key) { return MessageFormatter::Format(key, std::vector<MessageToken>{}); }

// Every call answers a task the test completes later; the calls are recorded in order.
class ScriptedAuthService final : public Auth::IAuthService {
public:
    // One shape for all recorded calls: those without credentials leave the strings empty and
    // displayName unset, and an unset name stays distinct from an empty one.
    struct Call {
        std::string name;
        std::string email, password;
        std::optional<std::string> displayName;
    };
    std::vector<Call> calls;
    // One source per request, in request order: front() is the first, back() the latest. Answered
    // sources stay in place, so a test with several requests must answer back().
    std::deque<TaskCompletionSource<AuthState>> logins, registrations;
    std::deque<TaskCompletionSource<std::optional<AuthState>>> silents;
    std::deque<TaskCompletionSource<VersionCheckResult>> versions;

    // Throws at the call instead of answering a failed task, so an unexpected request does not
    // pass for an ordinary service failure.
    Task<AuthState> LoginAsync(std::optional<std::string>, kelvo::platform::CancellationToken) override {
        throw std::logic_error("no screen signs in by device");
    }
    Task<AuthState> RegisterWithEmailAsync(std::string email, std::string password, std::string displayName,
                                           kelvo::platform::CancellationToken) override {
        calls.push_back({"Register", email, password, displayName});
        return registrations.emplace_back().GetTask();
    }
    Task<AuthState> LoginWithEmailAsync(std::string email, std::string password, std::optional<std::string> name,
                                        kelvo::platform::CancellationToken) override {
        calls.push_back({"Login", email, password, name});
        return logins.emplace_back().GetTask();
    }
    // An answer of nullopt is a success that found no account; a failure goes through
    // TrySetException instead.
    Task<std::optional<AuthState>> SilentLoginWithDeviceAsync(kelvo::platform::CancellationToken) override {
        calls.push_back({"Silent", "", "", std::nullopt});
        return silents.emplace_back().GetTask();
    }
    Task<bool> SendPasswordResetEmailAsync(std::string, kelvo::platform::CancellationToken) override {
        throw std::logic_error("not the form's");
    }
    Task<bool> ResendEmailVerificationAsync(std::optional<std::string>, kelvo::platform::CancellationToken) override {
        throw std::logic_error("not the form's");
    }
    Task<VersionCheckResult> CheckVersionAsync(kelvo::platform::CancellationToken) override {
        calls.push_back({"Version", "", "", std::nullopt});
        return versions.emplace_back().GetTask();
    }
    // Adds each comparison as 0 or 1. The name must match a recorded literal exactly: a misspelt
    // one counts 0 and would satisfy a check that nothing was called.
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls) n += c.name == name;
        return n;
    }
};

// The flags change only when a test sets them: the two leaving calls are recorded but do not turn
// connected, ready or inRoom off.
class RecordingMatchMaking final : public INavigationMatchMaking {
public:
    bool connected = false, ready = false, inRoom = false;
    std::vector<std::string> calls;
    bool IsConnected() const override { return connected; }
    bool IsConnectedAndReady() const override { return ready; }
    bool InRoom() const override { return inRoom; }
    void DisconnectIntentionally() override { calls.push_back("DisconnectIntentionally"); }
    void QuitGameAndLeaveRoom() override { calls.push_back("QuitGameAndLeaveRoom"); }
};

class RecordingSignInPanel final : public UI::Auth::ISignInErrorActions {
public:
    struct Shown {
        std::string text;
        MessageKey key;
        std::string id;
    };
    std::vector<Shown> shown;
    // Only records, and leaves the banner alone; an error routed here is therefore seen as a new
    // entry in shown while the banner keeps its earlier text.
    void ShowErrorWithAction(const std::string& text, MessageKey key, const std::string& id) override {
        shown.push_back({text, key, id});
    }
};

// The id and address are fixed and do not follow what was typed into the form. Passing an empty
// name stands for an answer without a display name.
inline AuthState Account(bool verified = true, std::string name = "Ann") {
    AuthState s;
    s.PlayFabId = "P1";
    s.DisplayName = std::move(name);
    s.Email = "ann@example.org";
    s.EmailVerified = verified;
    return s;
}

// A test taps a button, completes the source that the tap left pending, then calls Frame(),
// because the answer reaches the navigation only when a frame runs the queued resumption. SetUp
// replaces process-wide settings, so each test begins with its own preferences, resource root and
// service.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Never the user's own preference file.
        kelvo::platform::Preferences::SetCurrent(std::make_shared<kelvo::platform::MemoryPreferenceStore>());
        kelvo::platform::Resources::SetRoot(assets.Path());
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        engine.Application().SetScreenSize(1280, 720);
        // The fixture keeps its own share of the service, through which the test reads the calls
        // and gives the answers.
        Auth::AuthRuntime::SetService(service);
        // Returning true reports the page as opened, so the caller takes its success path while
        // the address is merely kept.
        kelvo::platform::services::WebOpener::SetLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    // An answer left pending would keep its waiting routine suspended for good: each ends in failure.
    void TearDown() override {
        // A generic lambda, since the queues hold different result types. The Try form lets it
        // pass over sources the test has already answered, with no record of which are still
        // pending.
        const auto end = [](auto& sources) {
            for (auto& source : sources) source.TrySetException(std::runtime_error("the test is over"));
        };
        end(service->logins);
        end(service->registrations);
        end(service->silents);
        end(service->versions);
        end(nameChecks);
        // Delivers the failures while the scene and the doubles still exist; the second frame is
        // for work that the first one queues.
        Frame();
        Frame();
    }

    // Returns the object and not its Canvas, because the navigation's fields take the object that
    // is switched on and off.
    host::GameObject* Canvas(const std::string& name, bool active = true) {
        host::GameObject* o = scene.CreateObject(name);
        o->AddComponent<ui::Canvas>();
        o->SetActive(active);
        return o;
    }
    // The placeholder gets a real Text, since the form writes its localized hint there and the
    // tests read it back as a Text.
    ui::InputField* Field(host::GameObject* parent, const std::string& name) {
        host::GameObject* o = scene.CreateObject(name, parent);
        auto* field = o->AddComponent<ui::InputField>();
        host::GameObject* placeholder = scene.CreateObject("Placeholder", o);
        field->placeholder = placeholder->AddComponent<ui::Text>();
        return field;
    }
    // The child must be called "Label": the tests look the caption up by that name.
    ui::Button* ButtonWithLabel(host::GameObject* parent, const std::string& name) {
        host::GameObject* o = scene.CreateObject(name, parent);
        scene.CreateObject("Label", o)->AddComponent<ui::Text>();
        return o->AddComponent<ui::Button>();
    }

    // The navigation with the banner, the canvases and the sign-in form; it starts in the first frame.
    NavigationController* MakeNavigation(bool withBanner = true) {
        // Without a banner both pointers stay null: the navigation receives a null manager and
        // BannerText() answers an empty string.
        if (withBanner) {
            host::GameObject* bannerCanvas = Canvas("ConnectionStatusCanvas", false);
            host::GameObject* textObject = scene.CreateObject("StatusText", bannerCanvas);
            textObject->Transform().SetSizeDelta({1000, 60});
            bannerText = textObject->AddComponent<ui::Text>();
            banner = scene.CreateObject("ConnectionStatusManager")->AddComponent<ConnectionStatusManager>();
            banner->connectionStatusCanvas = bannerCanvas;
            banner->connectionStatusText = bannerText;
        }
        // The sign-in canvas starts hidden and the menu shown, so a later check of either proves
        // that the flow switched it.
        mainMenuCanvas = Canvas("MainMenuCanvas");
        gameCanvas = Canvas("GameCanvas", false);
        titleCanvas = Canvas("TitleItemCanvas");
        engravingCanvas = Canvas("MenuEngravingCanvas");
        signInCanvas = Canvas("SignInCanvas", false);
        email = Field(signInCanvas, "Email");
        password = Field(signInCanvas, "Password");
        nickname = Field(signInCanvas, "Nickname");
        primary = ButtonWithLabel(signInCanvas, "Primary");
        toggle = ButtonWithLabel(signInCanvas, "Toggle");
        // Back sits on a canvas of its own, so hiding the sign-in canvas does not hide it.
        back = ButtonWithLabel(Canvas("BackCanvas"), "Back");

        host::GameObject* o = scene.CreateObject("Navigation");
        // Kept inactive until every reference below is set, so the controller does not start up
        // with half of its fields empty.
        o->SetActive(false);
        navigation = o->AddComponent<NavigationController>();
        NavigationController& n = *navigation;
        n.connectionStatusManager = banner;
        n.matchMaking = &lobby;
        n.mainMenuCanvas = mainMenuCanvas;
        n.gameCanvas = gameCanvas;
        n.titleItemCanvas = titleCanvas;
        n.menuEngravingCanvas = engravingCanvas;
        n.signInCanvas = signInCanvas;
        n.backButton = back;
        n.emailField = email;
        n.passwordField = password;
        n.nicknameField = nickname;
        n.signInEmailButton = primary;
        // This button only switches between signing in and creating an account; signInEmailButton
        // submits in both modes.
        n.signUpEmailButton = toggle;
        n.websiteBaseAddress = "https://kelvo.example";
        // The name check is a hook on the controller and not a service call, so it has its own
        // queue and never shows in service->calls.
        n.displayNameCheck = [this](const std::string& name) {
            checkedNames.push_back(name);
            return nameChecks.emplace_back().GetTask();
        };
        o->SetActive(true);
        return navigation;
    }

    // The first flow answered: no account to sign in with, the sign-in screen shown.
    void StartOnSignInScreen() {
        MakeNavigation();
        Frame();
        // Checked before front(), which must not be called on an empty queue; the request exists
        // only once the first frame has started the navigation.
        ASSERT_EQ(1u, service->silents.size());
        service->silents.front().TrySetResult(std::nullopt);
        Frame();
        ASSERT_TRUE(signInCanvas->ActiveSelf());
    }

    // One frame: the queued resumptions of the account calls run in it.
    void Frame(double seconds = 1.0 / 30) { engine.Tick(seconds); }

    // Reads the text component itself, not the manager, so it gives what was really written to the
    // screen object.
    std::string BannerText() const { return bannerText ? bannerText->GetText() : std::string(); }

    // Becomes the resource root in SetUp; a test that needs localization files writes them here.
    kelvo::testing_support::TempFolder assets;
    kelvo::platform::LogCapture log;
    // Stands before uiSystem and scene because both are initialised from it, and members are built
    // in order of declaration.
    host::EngineHost engine;
    ui::UiSystem uiSystem{engine};
    host::Scene& scene = engine.MainScene();
    std::shared_ptr<ScriptedAuthService> service = std::make_shared<ScriptedAuthService>();
    RecordingMatchMaking lobby;
    RecordingSignInPanel panel;
    std::vector<std::string> opened;
    std::vector<std::string> checkedNames;
    std::deque<TaskCompletionSource<bool>> nameChecks;

    // These pointers do not own anything: the objects belong to the scene, and they are null until
    // MakeNavigation has run.
    ConnectionStatusManager* banner = nullptr;
    ui::Text* bannerText = nullptr;
    NavigationController* navigation = nullptr;
    host::GameObject *mainMenuCanvas = nullptr, *gameCanvas = nullptr, *titleCanvas = nullptr,
                     *engravingCanvas = nullptr, *signInCanvas = nullptr;
    ui::InputField *email = nullptr, *password = nullptr, *nickname = nullptr;
    ui::Button *primary = nullptr, *toggle = nullptr, *back = nullptr;
};

}  // namespace kelvo_ui::testing
