// The navigation: screen states, the back button, the first flow, the continuation after a sign-in, the
// update screen and the quit. The sign-in form's part is in navigation_sign_in.cpp.
#include "app/navigation/navigation_controller.h"

#include <exception>

#include "online/auth/auth_runtime.h"
#include "online/auth/play_fab_auth_service.h"
#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "presentation/messages/ui_text.h"
#include "app/navigation/main_menu_controller.h"
#include "presentation/settings/preference_keys.h"
#include "presentation/sounds/sound_manager.h"
#include "presentation/ui/clickable_text_helper.h"
#include "platform/accounts/account_service_client_locator.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/host/frame_clock.h"
#include "platform/prefs/preferences.h"
#include "platform/services/application_services.h"
#include "platform/services/web_opener.h"
#include "presentation/kelvo_color_palette.h"
#include "telemetry/app_session_manager.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo_ui {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using Auth::AuthRuntime;
using Auth::AuthState;
using Auth::VersionCheckResult;
using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::Task;
using kelvo_game_logic::Infrastructure::Logging::AppSessionManager;
using kelvo_infrastructure::Logging::GameLogExporter;
using Owner = ConnectionStatusManager::Owner;

namespace {

// Holds the current screen state and game mode, and derives from them the back button's action,
// the title and the orientation. SetState records both values and then refreshes what depends on
// them; the canvases are switched separately, as in ShowMainMenu. At start a task tries a silent
// sign-in, and a verified account found that way must pass the version check before the menu is
// shown. PostAuthContinue applies the same check to an account already in the shared state. A
// failed check empties that state in both flows, and both test a reference to this object after
// waiting, because it may have been destroyed meanwhile.
std::string Message(MessageKey key) { return MessageFormatter::Format(key, std::vector<MessageToken>{}); }

// Null objects are passed over, which lets callers list canvases that the scene may not contain.
void SetActive(host::GameObject* object, bool active) {
    if (object && object->ActiveSelf() != active) object->SetActive(active);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: changing "a" to "aa" in "ba" gives "baa" and stops. The searched
    // text must not be empty, since an empty text is found at every position and the loop would
    // not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::string ToString(NavigationState state) {
    switch (state) {
        case NavigationState::MainMenu: return "MainMenu";
        case NavigationState::Lobby: return "Lobby";
        case NavigationState::MatchMaking: return "MatchMaking";
        case NavigationState::LocalGame: return "LocalGame";
        case NavigationState::OnlineGame: return "OnlineGame";
    }
    // Reached for a value outside the enumeration, which is then written as its number.
    return std::to_string(static_cast<int>(state));
}

void NavigationController::EnsureAccountFront(const AccountFrontSettings& settings) {
    // The service is made once and shared. Settings passed after that have no effect. When there
    // is no client nothing is set, so a later call can still create the service.
    if (AuthRuntime::Service()) return;
    auto client = kelvo::platform::accounts::AccountServiceClientLocator::Current();
    if (!client) {
        Log::Warning("[Navigation] No account service client: the account front is not made");
        return;
    }
    Auth::PlayFabAuthServiceOptions options;
    options.EmailTemplateId = settings.emailTemplateId;
    AuthRuntime::SetService(
        std::make_shared<Auth::PlayFabAuthService>(settings.roomsApplicationId, std::move(client), std::move(options)));
}

// --- Life cycle ------------------------------------------------------------------------------------------------

void NavigationController::Awake() { currentState = NavigationState::MainMenu; }

void NavigationController::Start() {
    LocalizationManager::Initialize();
    if (auto* back = backButton.Get()) {
        // Clears the button before adding, so a repeated Start does not leave two handlers. This
        // also drops listeners that other code has put on these buttons, so the buttons listed
        // here must belong to this controller alone.
        back->onClick.RemoveAllListeners();
        back->onClick.AddListener([this] { OnBackButtonClicked(); });
    }
    if (auto* b = signInEmailButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] { OnPrimaryAuthAction(); });
    }
    if (auto* b = signUpEmailButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] { ToggleCreateAccountMode(); });
    }
    if (auto* b = passwordToggleButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] { TogglePasswordVisibility(); });
    }
    if (auto* b = signInLanguageToggleButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] { OnSignInLanguageToggleClicked(); });
    }
    if (auto* field = nicknameField.Get()) field->SetCharacterLimit(NicknameCharacterLimit);

    // Must come before the first flow, which asks for the service: without one, the silent sign-in
    // is skipped and the user is sent to the form.
    EnsureAccountFront(accountFront);

    Log::Info(Format("[Navigation] Initialized. Current state: {0}", ToString(currentState)));
    if (auto* back = backButton.Get()) SetActive(back->GetGameObject(), true);
    ApplyOrientationPolicy();
    // The form starts hidden, and the first flow shows it again if no verified account is found.
    HideSignInCanvas();

    // Start goes on while the flow waits for its answers. The task is kept in a member so that
    // AccountRequestPending can report it.
    firstFlow_ = TrySilentLoginThenUpdateUI();

    isCreateAccountMode = false;
    ApplyAuthModeUIUpdate();
    isPasswordVisible = false;
    RefreshPasswordField();
    RefreshSignInLanguageButton();
    RefreshSignInPlaceholders();

    if (localeSubscription_ == 0) {
        localeSubscription_ = MessageProvider::OnLocaleChanged().Add([this] { OnSignInLocaleChanged(); });
    }
    // Takes the present value as the starting point, so the first Update does not mistake it for a
    // change.
    lastGameCanvasActive = gameCanvas ? gameCanvas->ActiveSelf() : false;
}

void NavigationController::Update() {
    // Watches the canvas itself, because it can be switched without a call to SetState. The title
    // and the engraving are refreshed only on a change, not in every frame.
    const bool active = gameCanvas ? gameCanvas->ActiveSelf() : false;
    if (active != lastGameCanvasActive) {
        lastGameCanvasActive = active;
        UpdateTitleItemVisibility();
    }
}

void NavigationController::OnDestroy() {
    // The buttons may outlive this object: its handlers go with it.
    for (ui::Button* button : {backButton.Get(), signInEmailButton.Get(), signUpEmailButton.Get(),
                               passwordToggleButton.Get(), signInLanguageToggleButton.Get()}) {
        if (button) button->onClick.RemoveAllListeners();
    }
    if (localeSubscription_ != 0) MessageProvider::OnLocaleChanged().Remove(localeSubscription_);
    localeSubscription_ = 0;
    // The helper sits on the banner's text object, so it may already be gone or may outlive this
    // controller. A null reference gives a null cast and nothing is removed; a living helper loses
    // the handler that captured this object.
    if (auto* helper = dynamic_cast<UI::Auth::ClickableTextHelper*>(updateLinkHelper_.Get())) {
        helper->OnLinkClicked.Remove(updateLinkSubscription_);
    }
}

// --- Orientation -----------------------------------------------------------------------------------------------

bool NavigationController::ScreenOrientationControlEnabled() const {
    return screenOrientationController && screenOrientationController->Enabled();
}

void NavigationController::SetScreenOrientationControlEnabled(bool enabled) {
    if (!screenOrientationController) return;
    screenOrientationController->SetEnabled(enabled);
    // Applied at once, as the orientation would otherwise wait for the next state change.
    if (enabled) screenOrientationController->Apply(currentState);
}

void NavigationController::ApplyOrientationPolicy() {
    if (auto* orientation = screenOrientationController.Get()) orientation->Apply(currentState);
}

// --- The table's and the lobby's calls -------------------------------------------------------------------------

void NavigationController::OnGameStarted(GameMode mode) {
    Log::Info(Format("[Navigation] OnGameStarted called with mode: {0}", kelvo_ui::ToString(mode)));
    // A mode other than Online is handled as a local game.
    if (mode == GameMode::Online) {
        Log::Info("[Navigation] → Calling OnOnlineGameStarted");
        OnOnlineGameStarted();
    } else {
        Log::Info("[Navigation] → Calling OnLocalGameStarted");
        OnLocalGameStarted();
    }
}

void NavigationController::OnLocalGameStarted() { SetState(NavigationState::LocalGame, GameMode::Local); }
void NavigationController::OnOnlineGameStarted() { SetState(NavigationState::OnlineGame, GameMode::Online); }
void NavigationController::OnEnteredLobby() { SetState(NavigationState::Lobby); }
void NavigationController::OnEnteredRoom() { SetState(NavigationState::MatchMaking); }

void NavigationController::SetState(NavigationState newState, std::optional<GameMode> mode) {
    // Both members are set before the refresh calls below, which read currentState. The mode is
    // replaced along with the state, so the mode of a finished game is not carried into the next
    // screen. No screen canvas is opened or closed here: the caller sees to that.
    currentState = newState;
    activeGameMode = mode;
    std::string line = Format("[Navigation] State changed to: {0}", ToString(newState));
    if (mode) line += Format(" (Mode: {0})", kelvo_ui::ToString(*mode));
    Log::Info(line);
    UpdateBackButtonVisibility();
    UpdateTitleItemVisibility();
    ApplyOrientationPolicy();
}

void NavigationController::UpdateBackButtonVisibility() {
    // Shown in every state.
    if (auto* back = backButton.Get()) SetActive(back->GetGameObject(), true);
}

void NavigationController::UpdateTitleItemVisibility() {
    const bool signInShown = signInCanvas && signInCanvas->ActiveSelf();
    const bool gameShown = gameCanvas && gameCanvas->ActiveSelf();
    // The title belongs to the main menu and to the sign-in form, while the engraving disappears
    // only behind the game. In the lobby without the form, for example, the title is hidden and
    // the engraving is shown.
    SetActive(titleItemCanvas.Get(), currentState == NavigationState::MainMenu || signInShown);
    SetActive(menuEngravingCanvas.Get(), !gameShown);
}

void NavigationController::ShowMainMenu() {
    auto* banner = connectionStatusManager.Get();
    // Releases the banner only when matchmaking holds it, so a message of another owner stays up.
    if (banner && banner->GetCurrentOwner() == Owner::MatchMaking) banner->Hide(Owner::MatchMaking, true);
    SetActive(mainMenuCanvas.Get(), true);
    SetActive(lobbyCanvas.Get(), false);
    SetActive(matchMakingCanvas.Get(), false);
    SetActive(gameCanvas.Get(), false);
    SetState(NavigationState::MainMenu);
    // Must follow the activation of the menu canvas above: with no account it switches that canvas
    // off again and shows the form instead. In the opposite order both would be visible.
    UpdateSignInVisibility();
    UpdateTitleItemVisibility();
    // Lets the menu read the nickname again, which the silent sign-in stores before it comes here.
    if (auto* menu = mainMenuController.Get()) menu->OnAuthStateChanged();
}

void NavigationController::HideSignInCanvas() {
    SetActive(signInCanvas.Get(), false);
    // The title depends on whether the form is shown, so it is worked out again after the form
    // closes.
    UpdateTitleItemVisibility();
}

void NavigationController::UpdateSignInVisibility() {
    // The mere presence of an account counts here. The verified e-mail is checked elsewhere,
    // before the account is stored by the silent sign-in and before an online game.
    const bool signedIn = AuthRuntime::State().has_value();
    if (signInCanvas) {
        // The form and the menu exclude each other. In a scene without a sign-in canvas the menu
        // stays open even with no account, because switching it off would leave nothing on screen.
        SetActive(signInCanvas.Get(), !signedIn);
        if (!signedIn) {
            SetActive(mainMenuCanvas.Get(), false);
            ApplyAuthModeUIUpdate();
        }
    }
    if (auto* banner = connectionStatusManager.Get()) {
        if (!signedIn) {
            banner->Show(Owner::MainMenu, Message(MessageKey::Auth_PleaseSignInToContinue));
        } else if (banner->GetCurrentOwner() == Owner::MainMenu) {
            banner->Hide(Owner::MainMenu, false);
        }
    }
    UpdateTitleItemVisibility();
}

// --- The back button and leaving screens -------------------------------------------------------------------------

void NavigationController::OnBackButtonClicked() {
    PlayClick();
    Log::Info(Format("[Navigation] Back button clicked. Current state: {0}, Game mode: {1}", ToString(currentState),
                     activeGameMode ? kelvo_ui::ToString(*activeGameMode) : std::string("none")));
    // The cases return after their action, so the warning below is reached only for a state value
    // outside the enumeration.
    switch (currentState) {
        case NavigationState::MainMenu:
            Log::Info("[Navigation] → QuitApplication");
            QuitApplication();
            return;
        case NavigationState::Lobby:
            Log::Info("[Navigation] → ReturnToMainMenu");
            ReturnToMainMenu();
            return;
        case NavigationState::MatchMaking:
            Log::Info("[Navigation] → LeaveRoomAndReturnToLobby");
            LeaveRoomAndReturnToLobby();
            return;
        case NavigationState::LocalGame:
            Log::Info("[Navigation] → EndLocalGameAndReturnToMenu");
            EndLocalGameAndReturnToMenu();
            return;
        case NavigationState::OnlineGame:
            Log::Info("[Navigation] → EndOnlineGameAndReturnToLobby");
            EndOnlineGameAndReturnToLobby();
            return;
    }
    Log::Warning(Format("[Navigation] Unknown state: {0}", ToString(currentState)));
}

void NavigationController::ReturnToMainMenu() {
    Log::Info("[Navigation] Returning to main menu from lobby...");
    // Disconnects only if there is a connection, then ends the table's session, so both are
    // finished before the menu appears.
    if (matchMaking && matchMaking->IsConnected()) matchMaking->DisconnectIntentionally();
    if (auto* table = gameManager.Get()) table->CleanupCurrentSession();
    auto* banner = connectionStatusManager.Get();
    if (banner && banner->GetCurrentOwner() == Owner::MatchMaking) {
        banner->Hide(Owner::MatchMaking, true);
        Log::Info("[Navigation] Released MatchMaking's ConnectionStatus ownership");
    }
    ShowMainMenu();
}

void NavigationController::LeaveRoomAndReturnToLobby() {
    Log::Info("[Navigation] Leaving room...");
    // With a live room, only the request to leave is made here and the state stays MatchMaking. It
    // becomes Lobby when OnEnteredLobby is called. Without a connection or a room no such step can
    // be relied on, so the fallback goes straight to the main menu.
    if (matchMaking && matchMaking->IsConnectedAndReady() && matchMaking->InRoom()) {
        matchMaking->QuitGameAndLeaveRoom();
        return;
    }
    Log::Warning("[Navigation] Cannot leave room - not connected. Returning to main menu instead.");
    ReturnToMainMenu();
}

void NavigationController::EndLocalGameAndReturnToMenu() {
    Log::Info("[Navigation] Ending local game...");
    if (auto* table = gameManager.Get()) table->CleanupAndHideGameUI(false);
    ShowMainMenu();
}

void NavigationController::EndOnlineGameAndReturnToLobby() {
    Log::Info("[Navigation] Ending online game and returning to lobby...");
    // Unlike leaving a waiting room, this does not ask whether the player is in a room; a ready
    // connection is enough. The table is cleaned up in both branches, but only the branch without
    // a connection changes the screen itself.
    if (matchMaking && matchMaking->IsConnectedAndReady()) {
        matchMaking->QuitGameAndLeaveRoom();
        if (auto* table = gameManager.Get()) table->CleanupAndHideGameUI(true);
        return;
    }
    Log::Warning("[Navigation] Cannot end online game properly - not connected. Returning to main menu.");
    if (auto* table = gameManager.Get()) table->CleanupAndHideGameUI(true);
    ReturnToMainMenu();
}

// --- Quitting ----------------------------------------------------------------------------------------------------

void NavigationController::QuitApplication() {
    Log::Info("[Navigation] Quitting application (clean)...");
    if (auto* banner = connectionStatusManager.Get()) {
        banner->ForceShow(Owner::MainMenu, Message(MessageKey::App_Quitting));
        banner->SetProcessing(Owner::MainMenu, true);
    }
    // The click handler returns first, and the teardown happens in the routine.
    StartRoutine(QuitAfterFrame());
}

host::Routine NavigationController::QuitAfterFrame() {
    // One frame, so that "Quitting..." is drawn before anything is torn down.
    co_await host::WaitForNextFrame{};
    if (matchMaking && matchMaking->IsConnected()) matchMaking->DisconnectIntentionally();
    if (auto* table = gameManager.Get()) table->CleanupCurrentSession();
    // The marker is written while the exporter is still running, so the order is marker, shutdown,
    // quit. The connection and the table's session are closed earlier, which leaves the log open
    // while they finish.
    GameLogExporter::WriteMarker("NavigationController.QuitApplication()");
    GameLogExporter::Shutdown();
    kelvo::platform::services::ApplicationServices::Quit();
}

// --- The first flow and the continuation -------------------------------------------------------------------------

void NavigationController::InitializeLoggingAfterAuth() {
    AppSessionManager::InitializeAfterAuth();
    // The account must already be in the shared state when this is called, as in both flows below.
    // A blank display name leaves the session's user name unset here.
    const auto& state = AuthRuntime::State();
    if (state && !kelvo::platform::IsNullOrWhiteSpace(state->DisplayName)) {
        AppSessionManager::SetUsername(state->DisplayName);
    }
    GameLogExporter::InitializeAfterAuth();
}

Task<VersionCheckResult> NavigationController::PerformVersionCheckAsync() {
    // The local copy keeps the service alive while the check is waiting, even if the shared one is
    // replaced.
    auto service = AuthRuntime::Service();
    // Inside a coroutine this exception reaches the caller at its co_await. Both callers catch it
    // there, so a missing service counts as a failed check and never as a compatible version.
    if (!service) throw kelvo::platform::InvalidOperationException("No account front to check the version with");
    co_return co_await service->CheckVersionAsync();
}

Task<void> NavigationController::TrySilentLoginThenUpdateUI() {
    // Becomes empty when this object is destroyed. After a wait it has to be tested before a
    // member is touched, as the coroutine can outlive the controller.
    Ref<NavigationController> self(this);
    if (auto* banner = connectionStatusManager.Get()) {
        banner->Show(Owner::MainMenu, Message(MessageKey::Auth_Initializing));
        banner->SetProcessing(Owner::MainMenu, true);
    }
    // With an account already present, the sign-in and the version check are both skipped and
    // control goes to the end of the method.
    if (!AuthRuntime::State()) {
        if (auto* banner = connectionStatusManager.Get()) {
            banner->UpdateText(Owner::MainMenu, Message(MessageKey::Auth_CheckingSession));
        }
        // Tells the handler below which step failed. While it is false, an exception is treated as
        // a failed sign-in and merely leads to the form.
        bool versionStep = false;
        try {
            std::optional<AuthState> state;
            // With no service the result stays empty, which ends at the form just like an
            // unsuccessful sign-in.
            if (auto service = AuthRuntime::Service()) state = co_await service->SilentLoginWithDeviceAsync();
            if (!self) co_return;
            // An unverified account is not put into the shared state, so the user is sent to the
            // form.
            if (state && state->EmailVerified) {
                // Stored before the next calls, because the logging set-up and ShowMainMenu both
                // read the shared state. With no account there, ShowMainMenu would open the form.
                AuthRuntime::SetState(*state);
                InitializeLoggingAfterAuth();
                if (!kelvo::platform::IsNullOrWhiteSpace(state->DisplayName)) {
                    auto& prefs = kelvo::platform::Preferences::Current();
                    prefs.SetString(PreferenceKeys::UserNickname, state->DisplayName);
                    prefs.Save();
                }
                if (auto* banner = connectionStatusManager.Get()) {
                    banner->UpdateText(Owner::MainMenu, Message(MessageKey::Version_Checking));
                }
                // Set directly before the check, so that an exception from it removes the account
                // stored above.
                versionStep = true;
                VersionCheckResult result = co_await PerformVersionCheckAsync();
                if (!self) co_return;
                if (result.IsCompatible) {
                    // Written and hidden by the same step: whether the notice is to be seen is not settled.
                    if (auto* banner = connectionStatusManager.Get()) {
                        banner->UpdateText(Owner::MainMenu, Message(MessageKey::Legal_ImplicitAcceptance));
                    }
                    ShowMainMenu();
                } else {
                    ShowUpdateRequiredScreen(result);
                }
                // Skips the sign-in part below, for the update screen as well as for the menu.
                co_return;
            }
        } catch (const std::exception& e) {
            if (!self) co_return;
            // A failed silent sign-in is swallowed. An unchecked build must not pass: after a failed version
            // check the account is forgotten for this run (the device id stays, so the next start tries again).
            if (versionStep) {
                Log::Warning(Format("[Navigation] Version check failed: {0}", std::string(e.what())));
                AuthRuntime::SetState(std::nullopt);
            }
        }
        if (!self) co_return;
    }
    if (auto* banner = connectionStatusManager.Get()) {
        banner->SetProcessing(Owner::MainMenu, false);
        banner->UpdateText(Owner::MainMenu, Message(MessageKey::Auth_PleaseSignInToContinue));
    }
    // UpdateSignInVisibility has the last word: if an account was already present, it closes the
    // form again and releases the banner.
    SetActive(signInCanvas.Get(), true);
    UpdateSignInVisibility();
}

Task<void> NavigationController::PostAuthContinue() {
    Ref<NavigationController> self(this);
    // Expects the caller to have stored the account. Otherwise it asks for a sign-in and goes no
    // further.
    if (!AuthRuntime::State()) {
        if (auto* banner = connectionStatusManager.Get()) {
            banner->Show(Owner::MainMenu, Message(MessageKey::Auth_PleaseSignInFirst));
        }
        co_return;
    }
    InitializeLoggingAfterAuth();
    if (auto* banner = connectionStatusManager.Get()) {
        banner->UpdateText(Owner::MainMenu, Message(MessageKey::Version_Checking));
    }
    // The outcome is carried out of the try block, so one test of self covers success and failure
    // alike. An exception with the text "timeout" leaves result empty and failure set to
    // "timeout", and the branch below recognises it by the empty result.
    std::optional<VersionCheckResult> result;
    std::string failure;
    try {
        result = co_await PerformVersionCheckAsync();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self) co_return;
    if (!result) {
        Log::Warning(Format("[Navigation] Version check failed: {0}", failure));
        // Without this the unchecked account would count as signed in, and online play would
        // accept it if its e-mail is verified. The form is not hidden on this path, so it stays as
        // it was for another attempt.
        AuthRuntime::SetState(std::nullopt);
        if (auto* banner = connectionStatusManager.Get()) {
            banner->UpdateText(Owner::MainMenu, MessageFormatter::Format(MessageKey::AuthError_Generic, "Message",
                                                                         UiText::ServiceMessage(failure)));
            banner->SetProcessing(Owner::MainMenu, false);
        }
        co_return;
    }
    if (result->IsCompatible) {
        HideSignInCanvas();
        // Another owner's message is left untouched.
        if (auto* banner = connectionStatusManager.Get(); banner && banner->GetCurrentOwner() == Owner::MainMenu) {
            banner->UpdateText(Owner::MainMenu, Message(MessageKey::Legal_ImplicitAcceptance));
            banner->Hide(Owner::MainMenu, true);
        }
        ShowMainMenu();
    } else {
        HideSignInCanvas();
        ShowUpdateRequiredScreen(*result);
    }
}

// --- The update screen -------------------------------------------------------------------------------------------

void NavigationController::ShowUpdateRequiredScreen(const VersionCheckResult&) {
    // Closes the screens but keeps currentState, so the back button still acts according to it:
    // from MainMenu it quits the application.
    for (GameObject* canvas :
         {mainMenuCanvas.Get(), lobbyCanvas.Get(), matchMakingCanvas.Get(), gameCanvas.Get(), signInCanvas.Get()}) {
        SetActive(canvas, false);
    }
    UpdateTitleItemVisibility();
    auto* banner = connectionStatusManager.Get();
    if (!banner) return;
    banner->SetProcessing(Owner::MainMenu, false);

    std::string base = websiteBaseAddress;
    if (!base.empty() && base.back() != '/') base += '/';
    // Kept in a member because OnUpdateLinkClicked compares clicks with it. The base "site" gives
    // "site/en/index.html" for English and "site/" for other locales.
    updateLinkTarget_ = MessageProvider::CurrentLocale() == "en" ? base + "en/index.html" : base;

    std::string text = MessageFormatter::Format(MessageKey::Version_UpdateRequiredMessage, std::vector<MessageToken>{});
    const std::string linkStart =
        "<link=\"" + updateLinkTarget_ + "\"><u><color=" + std::string(KelvoColorPalette::Hex::Link) + ">";
    // The two placeholders are filled after formatting and must stand in the message exactly as
    // written here. If they are missing, the text appears without a link. The closing tags follow
    // the reverse order of the opening ones.
    text = Replace(text, "{LinkStart}", linkStart);
    text = Replace(text, "{LinkEnd}", "</color></u></link>");
    banner->Show(Owner::MainMenu, text);

    ui::Text* textComponent = banner->connectionStatusText.Get();
    // Without a text component the steps below are skipped, and the message stands without a click
    // handler.
    if (!textComponent) return;
    GameObject* textObject = textComponent->GetGameObject();
    auto* helper = textObject->GetComponent<UI::Auth::ClickableTextHelper>();
    // An existing helper is used again, so repeated calls do not pile up helpers on the same text.
    if (!helper) helper = textObject->AddComponent<UI::Auth::ClickableTextHelper>();
    // Drops the earlier subscription first, so showing this screen twice does not open the page
    // twice for one click.
    if (auto* previous = dynamic_cast<UI::Auth::ClickableTextHelper*>(updateLinkHelper_.Get())) {
        previous->OnLinkClicked.Remove(updateLinkSubscription_);
    }
    updateLinkSubscription_ = helper->OnLinkClicked.Add([this](const std::string& url) { OnUpdateLinkClicked(url); });
    updateLinkHelper_ = helper;
}

// The comparison is exact: with the target "site/" a link to "site" is ignored. While the target
// is empty, before this screen has been built or with an empty base in a locale other than
// English, no link is opened.
void NavigationController::OnUpdateLinkClicked(const std::string& url) {
    // The banner later shows texts that carry other people's names, links included: only the page this
    // screen built is opened.
    if (updateLinkTarget_.empty() || url != updateLinkTarget_) {
        Log::Warning("[Navigation] Ignored a banner link that is not the update page");
        return;
    }
    kelvo::platform::services::WebOpener::Open(url);
}

bool NavigationController::AccountRequestPending() const {
    for (const Task<void>* task : {&firstFlow_, &continuation_, &primaryAction_}) {
        // A task that was never started is not valid and does not count. One unfinished task out
        // of the three is enough for the answer to be true.
        if (task->IsValid() && !task->IsCompleted()) return true;
    }
    return false;
}

// --- Small helpers ------------------------------------------------------------------------------------------------

void NavigationController::PlayClick() {
    if (auto* sounds = SoundManager::Instance()) sounds->PlayClick();
}

float NavigationController::Now() { return static_cast<float>(host::FrameClock::Current().Time()); }

}  // namespace kelvo_ui
