// The scene object that owns the app's screens: which canvas shows, the current screen state, the back
// button in every state, the first flow at start (silent sign-in, version gate, then the menu or the sign-in
// screen), the e-mail sign-in and account-creation form, the continuation after a sign-in, the update screen
// and a clean quit. It speaks to the user through the status banner as its owner MainMenu.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "online/auth/auth_state.h"
#include "online/auth/version_check_result.h"
#include "presentation/messages/message_key.h"
#include "presentation/messages/connection_status_manager.h"
#include "online/i_lobby_navigation.h"
#include "online/i_navigation_match_making.h"
#include "app/shell/i_sign_in_error_actions.h"
#include "app/shell/navigation_state.h"
#include "app/shell/screen_orientation_controller.h"
#include "platform/host/component.h"
#include "platform/host/game_object.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "platform/resources/sprite.h"
#include "platform/tasks/task.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "table/game_manager.h"
#include "table/game_mode.h"
#include "table/i_table_navigation.h"

namespace kelvo_ui {

class MainMenuController;

// What the account front is made with, when the navigation or the main menu starts first.
struct AccountFrontSettings {
    std::string roomsApplicationId;
    std::string emailTemplateId;
};

// "MainMenu", "Lobby" ... or the number of any other value.
std::string ToString(NavigationState state);

class NavigationController final : public kelvo::platform::host::Component,
                                   public ILobbyNavigation,
                                   public ITableNavigation {
public:
    template <class T>
    using Ref = kelvo::platform::host::Ref<T>;
    using GameObject = kelvo::platform::host::GameObject;

    static constexpr int NicknameCharacterLimit = 16;
    static constexpr float TooManyRequestsBackOffSeconds = 3.0f;

    // --- Scene references (each may be missing) -----------------------------------------------------------
    Ref<GameManager> gameManager;
    INavigationMatchMaking* matchMaking = nullptr;
    Ref<ConnectionStatusManager> connectionStatusManager;
    Ref<ScreenOrientationController> screenOrientationController;
    Ref<MainMenuController> mainMenuController;
    Ref<GameObject> mainMenuCanvas, lobbyCanvas, matchMakingCanvas, gameCanvas, titleItemCanvas, menuEngravingCanvas,
        signInCanvas;
    Ref<kelvo::platform::ui::Button> backButton;

    // --- The sign-in form ---------------------------------------------------------------------------------
    UI::Auth::ISignInErrorActions* signInController = nullptr;
    Ref<kelvo::platform::ui::InputField> emailField, passwordField, nicknameField;
    Ref<kelvo::platform::ui::Button> signInEmailButton, signUpEmailButton, passwordToggleButton,
        signInLanguageToggleButton;
    Ref<kelvo::platform::ui::Text> primaryActionButtonLabel, toggleButtonLabel, signInLanguageButtonLabel;
    Ref<kelvo::platform::ui::Image> passwordToggleIcon;
    std::shared_ptr<const kelvo::platform::Sprite> eyeOpenSprite, eyeClosedSprite;

    // The web site's base address, for the update screen's link.
    std::string websiteBaseAddress;
    AccountFrontSettings accountFront;
    // The display-name check of the own backend (true: available); none: the backend client's.
    std::function<kelvo::platform::Task<bool>(const std::string&)> displayNameCheck;

    // --- State --------------------------------------------------------------------------------------------
    NavigationState currentState = NavigationState::MainMenu;
    std::optional<GameMode> activeGameMode;
    bool lastGameCanvasActive = false;
    bool isCreateAccountMode = false;
    bool isPasswordVisible = false;
    bool authInProgress = false;
    float nextAuthAllowedTime = 0;

    bool ScreenOrientationControlEnabled() const;
    void SetScreenOrientationControlEnabled(bool enabled);

    // --- What the table, the lobby and the main menu call -------------------------------------------------
    void OnGameStarted(GameMode mode) override;
    void OnLocalGameStarted();
    void OnOnlineGameStarted() override;
    void OnEnteredLobby() override;
    void OnEnteredRoom() override;
    void ReturnToMainMenu() override;
    void EndLocalGameAndReturnToMenu() override;
    void ShowMainMenu();
    void SetState(NavigationState newState, std::optional<GameMode> mode = std::nullopt);
    void RefreshAuthUI() { UpdateSignInVisibility(); }
    void HideSignInCanvas();
    void OnBackButtonClicked();

    // --- The sign-in form's handlers ----------------------------------------------------------------------
    void OnPrimaryAuthAction();
    void ToggleCreateAccountMode();
    void TogglePasswordVisibility();
    void OnSignInLanguageToggleClicked();
    void OnSignInLocaleChanged();
    void ApplyAuthModeUIUpdate();
    // The first failure of the form's input, or none.
    std::optional<std::string> ValidateAuthInputs(bool forCreate) const;

    // --- Internal steps, public for the scene's tests -----------------------------------------------------
    void UpdateBackButtonVisibility();
    void UpdateTitleItemVisibility();
    void UpdateSignInVisibility();
    kelvo::platform::Task<void> TrySilentLoginThenUpdateUI();
    void InitializeLoggingAfterAuth();
    kelvo::platform::Task<void> PostAuthContinue();
    kelvo::platform::Task<Auth::VersionCheckResult> PerformVersionCheckAsync();
    void ShowUpdateRequiredScreen(const Auth::VersionCheckResult& result);
    void OnUpdateLinkClicked(const std::string& url);
    void QuitApplication();
    void LeaveRoomAndReturnToLobby();
    void EndOnlineGameAndReturnToLobby();

    // Makes the account front over the platform's account client when there is none yet: exactly one,
    // whichever of the navigation and the main menu starts first.
    static void EnsureAccountFront(const AccountFrontSettings& settings);

    // The first flow, a primary action or the continuation waits for an answer of the services.
    bool AccountRequestPending() const;

    // The address the update screen links to ("" before it showed).
    const std::string& UpdateLinkTarget() const { return updateLinkTarget_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    kelvo::platform::Task<void> RunPrimaryAuthAction(bool createMode, std::string email, std::string password,
                                                     std::string nickname);
    // A verified sign-in's answer: kept as the signed-in state, its name as the nickname, and on to the menu.
    void AcceptSignedIn(const Auth::AuthState& answer);
    kelvo::platform::host::Routine QuitAfterFrame();
    void SetAuthUIBusy(bool busy);
    void RefreshSignInLanguageButton();
    void RefreshSignInPlaceholders();
    void SetPlaceholderText(kelvo::platform::ui::InputField* field, MessageKey key);
    void RefreshSignInStatusMessage();
    void RefreshPasswordField();
    void SetLabel(kelvo::platform::ui::Text* label, kelvo::platform::ui::Button* button, MessageKey key);
    void ApplyOrientationPolicy();
    static void PlayClick();
    static float Now();

    kelvo::platform::Task<void> firstFlow_;
    kelvo::platform::Task<void> continuation_;
    kelvo::platform::Task<void> primaryAction_;
    int localeSubscription_ = 0;
    int updateLinkSubscription_ = 0;
    Ref<kelvo::platform::host::Component> updateLinkHelper_;
    std::string updateLinkTarget_;
};

}  // namespace kelvo_ui
