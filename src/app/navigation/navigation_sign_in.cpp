// The navigation's sign-in form: its two modes, the eye and language buttons, the input checks, and the
// primary action with its throttle and the failures turned into banner texts.
#include <exception>

#include "online/auth/auth_runtime.h"
#include "online/auth/play_fab_auth_exception.h"
#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "presentation/messages/ui_text.h"
#include "app/navigation/navigation_controller.h"
#include "presentation/settings/preference_keys.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/prefs/preferences.h"
#include "telemetry/azure_api_client.h"

namespace kelvo_ui {

namespace ui = kelvo::platform::ui;
using Auth::AuthRuntime;
using Auth::AuthState;
using Auth::PlayFabAuthException;
using kelvo::platform::Log;
using kelvo::platform::Task;
using Owner = ConnectionStatusManager::Owner;

namespace {

std::string Message(MessageKey key) { return MessageFormatter::Format(key, std::vector<MessageToken>{}); }

// Skips the call when the object already has the wanted state, so repeated refreshes of the form
// don't switch it again. A missing object is ignored.
void SetActive(kelvo::platform::host::GameObject* object, bool active) {
    if (object && object->ActiveSelf() != active) object->SetActive(active);
}

// Keeps a missing field (no value) apart from an empty one (""). ValidateAuthInputs refuses both
// for the password, with the same text.
std::optional<std::string> FieldText(const kelvo::platform::host::Ref<ui::InputField>& field) {
    if (!field) return std::nullopt;
    return field->GetText();
}

// Counts UTF-16 units, not the bytes of the string: "é" counts as 1 though it takes two bytes in
// UTF-8, and an emoji outside the basic plane counts as 2. The limits in ValidateAuthInputs are in
// this unit.
size_t Length(const std::string& text) { return ui::InputField::Utf16Length(text); }

}  // namespace

// --- Modes and labels ----------------------------------------------------------------------------------------------

void NavigationController::ApplyAuthModeUIUpdate() {
    // A change of mode hides a shown password again. Since a language change and the end of an
    // account creation also come through here, they mask it too.
    if (isPasswordVisible) {
        isPasswordVisible = false;
        RefreshPasswordField();
    }
    // The nickname is asked for in create mode alone, matching ValidateAuthInputs, which skips its
    // check for a sign-in.
    if (auto* field = nicknameField.Get()) SetActive(field->GetGameObject(), isCreateAccountMode);
    SetLabel(primaryActionButtonLabel.Get(), signInEmailButton.Get(),
             isCreateAccountMode ? MessageKey::Button_SignUp : MessageKey::Button_SignIn);
    SetLabel(toggleButtonLabel.Get(), signUpEmailButton.Get(),
             isCreateAccountMode ? MessageKey::Button_BackToSignIn : MessageKey::Button_CreateAccount);
}

// An explicitly wired label wins; without one, the text is looked up among the button's children.
// With neither, nothing is written. The reading direction is set together with the text, because a
// language switch can change both.
void NavigationController::SetLabel(ui::Text* label, ui::Button* button, MessageKey key) {
    if (!label && button) label = button->GetGameObject()->GetComponentInChildren<ui::Text>(true);
    if (!label) return;
    label->SetText(MessageProvider::GetShapedTemplate(key));
    label->SetRightToLeftText(LocalizationManager::IsRTL());
}

void NavigationController::RefreshPasswordField() {
    if (auto* field = passwordField.Get()) {
        field->SetContentType(isPasswordVisible ? ui::InputField::ContentType::Standard
                                                : ui::InputField::ContentType::Password);
    }
    if (auto* icon = passwordToggleIcon.Get()) icon->SetSprite(isPasswordVisible ? eyeOpenSprite : eyeClosedSprite);
}

void NavigationController::ToggleCreateAccountMode() {
    PlayClick();
    isCreateAccountMode = !isCreateAccountMode;
    ApplyAuthModeUIUpdate();
    if (auto* banner = connectionStatusManager.Get()) {
        banner->UpdateText(Owner::MainMenu, Message(isCreateAccountMode ? MessageKey::Auth_CreateAnAccount
                                                                        : MessageKey::Auth_SignInToAccount));
    }
}

void NavigationController::TogglePasswordVisibility() {
    // Without a password field the flag stays as it is, so it can't claim a visibility that
    // nothing displays.
    if (!passwordField) return;
    isPasswordVisible = !isPasswordVisible;
    RefreshPasswordField();
}

// Touches no label itself: the new language reaches the form through OnSignInLocaleChanged.
void NavigationController::OnSignInLanguageToggleClicked() {
    PlayClick();
    LocalizationManager::CycleLanguage();
}

// Redraws what the form shows in the current language. The status text comes last and may be left
// alone, see RefreshSignInStatusMessage.
void NavigationController::OnSignInLocaleChanged() {
    RefreshSignInLanguageButton();
    RefreshSignInPlaceholders();
    ApplyAuthModeUIUpdate();
    RefreshSignInStatusMessage();
}

void NavigationController::RefreshSignInLanguageButton() {
    if (auto* label = signInLanguageButtonLabel.Get()) {
        label->SetText(LocalizationManager::GetDisplayName());
        label->SetRightToLeftText(LocalizationManager::IsRTL());
    }
}

void NavigationController::RefreshSignInPlaceholders() {
    SetPlaceholderText(emailField.Get(), MessageKey::Placeholder_Email);
    SetPlaceholderText(passwordField.Get(), MessageKey::Placeholder_Password);
    SetPlaceholderText(nicknameField.Get(), MessageKey::Placeholder_Nickname);
}

void NavigationController::SetPlaceholderText(ui::InputField* field, MessageKey key) {
    if (!field) return;
    // A placeholder that is missing or is some other kind of component yields null from the cast
    // and is left as it is.
    if (auto* text = dynamic_cast<ui::Text*>(field->placeholder.Get())) {
        text->SetText(MessageProvider::GetShapedTemplate(key));
        text->SetRightToLeftText(LocalizationManager::IsRTL());
    }
}

void NavigationController::RefreshSignInStatusMessage() {
    // A running action owns the banner: without the authInProgress test, a language switch during
    // a sign-in would replace its progress text with the idle prompt. A hidden form must not write
    // to the banner either.
    if (!signInCanvas || !signInCanvas->ActiveSelf() || authInProgress) return;
    if (auto* banner = connectionStatusManager.Get()) {
        banner->UpdateText(Owner::MainMenu, Message(isCreateAccountMode ? MessageKey::Auth_CreateAnAccount
                                                                        : MessageKey::Auth_PleaseSignInToContinue));
    }
}

// --- The input checks ------------------------------------------------------------------------------------------------

std::optional<std::string> NavigationController::ValidateAuthInputs(bool forCreate) const {
    const std::optional<std::string> email =
        emailField ? std::optional<std::string>(kelvo::platform::Trim(emailField->GetText())) : std::nullopt;
    const std::optional<std::string> password = FieldText(passwordField);
    const std::optional<std::string> nickname =
        nicknameField ? std::optional<std::string>(kelvo::platform::Trim(nicknameField->GetText())) : std::nullopt;
    if (kelvo::platform::IsNullOrWhiteSpace(email) || email->find('@') == std::string::npos || Length(*email) < 5) {
        return Message(MessageKey::AuthValidation_InvalidEmail);
    }
    // The password is measured untrimmed, so spaces count: "abc de" has 6 units and passes,
    // "abcde" fails.
    if (!password || password->empty() || Length(*password) < 6) {
        return Message(MessageKey::AuthValidation_PasswordTooShort);
    }
    if (!forCreate) return std::nullopt;
    // Trimmed length must be 3 to 16, both included: "Al " trims to 2 and is refused here, while
    // 17 units fail at the next check.
    if (kelvo::platform::IsNullOrWhiteSpace(nickname) || Length(*nickname) < 3) {
        return Message(MessageKey::AuthValidation_NicknameTooShort);
    }
    if (Length(*nickname) > static_cast<size_t>(NicknameCharacterLimit)) {
        return Message(MessageKey::AuthValidation_NicknameTooLong);
    }
    return std::nullopt;
}

// Sets the flag that blocks a second action and locks the two form buttons and three fields with
// it. The eye and language buttons stay usable, which is why the locale handler has to respect
// authInProgress.
void NavigationController::SetAuthUIBusy(bool busy) {
    authInProgress = busy;
    for (ui::Selectable* control :
         {static_cast<ui::Selectable*>(signInEmailButton.Get()), static_cast<ui::Selectable*>(signUpEmailButton.Get()),
          static_cast<ui::Selectable*>(emailField.Get()), static_cast<ui::Selectable*>(passwordField.Get()),
          static_cast<ui::Selectable*>(nicknameField.Get())}) {
        if (control) control->SetInteractable(!busy);
    }
}

// --- The primary action ----------------------------------------------------------------------------------------------

void NavigationController::OnPrimaryAuthAction() {
    PlayClick();
    // The checks come first, so a wrong entry is named even while an action runs.
    if (std::optional<std::string> error = ValidateAuthInputs(isCreateAccountMode)) {
        if (auto* banner = connectionStatusManager.Get()) banner->Show(Owner::MainMenu, *error);
        return;
    }
    // A press during a running action or within the back-off is dropped without a message. The
    // comparison is strict, so a press exactly at nextAuthAllowedTime goes through.
    if (authInProgress || Now() < nextAuthAllowedTime) return;
    std::string email = emailField ? emailField->GetText() : std::string();
    std::string password = passwordField ? passwordField->GetText() : std::string();
    std::string nickname = nicknameField ? nicknameField->GetText() : std::string(PreferenceKeys::DefaultUserNickname);
    // The banner is opened before the action starts, because RunPrimaryAuthAction then replaces
    // its text step by step and ends the processing state itself.
    if (auto* banner = connectionStatusManager.Get()) {
        banner->Show(Owner::MainMenu,
                     Message(isCreateAccountMode ? MessageKey::Auth_CreatingAccount : MessageKey::Auth_SigningIn));
        banner->SetProcessing(Owner::MainMenu, true);
    }
    // Mode and texts are handed over by value: the coroutine outlives this call when it suspends,
    // so references to these locals would dangle, and a later change of mode doesn't affect the
    // running action.
    primaryAction_ =
        RunPrimaryAuthAction(isCreateAccountMode, std::move(email), std::move(password), std::move(nickname));
}

void NavigationController::AcceptSignedIn(const AuthState& answer) {
    AuthRuntime::SetState(answer);
    // A blank name from the service leaves the stored nickname untouched.
    if (!kelvo::platform::IsNullOrWhiteSpace(answer.DisplayName)) {
        auto& prefs = kelvo::platform::Preferences::Current();
        prefs.SetString(PreferenceKeys::UserNickname, answer.DisplayName);
        prefs.Save();
    }
    // Kept in its own member and not awaited, so the form's action can finish and unlock the
    // controls while the continuation still runs.
    continuation_ = PostAuthContinue();
}

Task<void> NavigationController::RunPrimaryAuthAction(bool createMode, std::string email, std::string password,
                                                      std::string nickname) {
    // The component can be destroyed while the coroutine waits. After each co_await, self must be
    // tested before any member is touched; an empty self ends the coroutine at once.
    Ref<NavigationController> self(this);
    SetAuthUIBusy(true);
    // Fetches the banner anew at each use, as it may disappear during a wait.
    auto banner = [this]() { return connectionStatusManager.Get(); };
    try {
        auto service = AuthRuntime::Service();
        if (!service) throw kelvo::platform::InvalidOperationException("No account front to sign in with");
        if (createMode) {
            if (auto* b = banner()) b->UpdateText(Owner::MainMenu, Message(MessageKey::Auth_CheckingNickname));
            Task<bool> check;
            if (displayNameCheck) {
                check = displayNameCheck(nickname);
            } else {
                check =
                    kelvo_game_logic::Infrastructure::Logging::AzureApiClient::CheckDisplayNameAvailableAsync(nickname);
            }
            const bool available = co_await check;
            if (!self) co_return;
            // A taken name ends the attempt before anything is registered. The form stays in
            // create mode, so the user can change the nickname and press again.
            if (!available) {
                if (auto* b = banner())
                    b->UpdateText(Owner::MainMenu, Message(MessageKey::AuthError_NicknameAlreadyTaken));
            } else {
                if (auto* b = banner()) b->UpdateText(Owner::MainMenu, Message(MessageKey::Auth_CreatingAccount));
                AuthState answer = co_await service->RegisterWithEmailAsync(email, password, nickname);
                if (!self) co_return;
                auto& prefs = kelvo::platform::Preferences::Current();
                // The name the service answers with wins over the typed one; the typed one is the
                // fallback for a blank answer. Typed "Ann" and answered "Ann7" stores "Ann7".
                prefs.SetString(PreferenceKeys::UserNickname, kelvo::platform::IsNullOrWhiteSpace(answer.DisplayName)
                                                                  ? nickname
                                                                  : answer.DisplayName);
                prefs.Save();
                // A service that confirms the address at once (ours, in-process or with confirmAtOnce) needs no
                // mail: the account signs in straight away. Any other answer keeps the usual "check your mail".
                std::optional<AuthState> confirmed;
                // This inner try keeps a refused sign-in away from the outer handlers, which would
                // report the whole creation as failed although the account already exists. A
                // PlayFabAuthException here just leaves confirmed empty; other exceptions still go
                // outward.
                try {
                    AuthState signedIn = co_await service->LoginWithEmailAsync(email, password, nickname);
                    if (signedIn.EmailVerified) confirmed = std::move(signedIn);
                } catch (const PlayFabAuthException& e) {
                    Log::Info("[Navigation] No sign-in right after the account creation: " + e.Message());
                }
                // Reached after success and after the caught refusal alike, so one test covers
                // both ways out of the wait.
                if (!self) co_return;
                isCreateAccountMode = false;
                ApplyAuthModeUIUpdate();
                // Now() is not below itself, so this imposes no wait on the next press.
                nextAuthAllowedTime = Now();
                if (confirmed) {
                    AcceptSignedIn(*confirmed);
                } else if (auto* b = banner()) {
                    b->Show(Owner::MainMenu, Message(MessageKey::Auth_AccountCreatedVerifyEmail));
                }
            }
        } else {
            AuthState answer = co_await service->LoginWithEmailAsync(email, password, nickname);
            if (!self) co_return;
            // An unverified answer is not accepted: no state is kept and no continuation starts.
            // With a signInController the message comes with a resend action, otherwise the banner
            // asks to check the inbox.
            if (!answer.EmailVerified) {
                if (signInController) {
                    signInController->ShowErrorWithAction(Message(MessageKey::Email_PleaseVerify),
                                                          MessageKey::Button_ResendVerification, "resend_verification");
                } else if (auto* b = banner()) {
                    b->Show(Owner::MainMenu, Message(MessageKey::Email_PleaseVerifyCheckInbox));
                }
            } else {
                AcceptSignedIn(answer);
                nextAuthAllowedTime = Now();
            }
        }
    } catch (const PlayFabAuthException& e) {
        if (!self) co_return;
        // Either sign is enough: the HTTP conflict code or the named error.
        const bool emailTaken = e.HttpCode == 409 || e.Error == "EmailAddressNotAvailable";
        if (auto* b = banner()) {
            // The order decides when several conditions hold: 429 wins over any error name, and a
            // NameNotAvailable sent with 409 gets the nickname text, not the e-mail one.
            if (e.HttpCode == 429) {
                b->UpdateText(Owner::MainMenu, Message(MessageKey::AuthError_TooManyRequests));
            } else if (e.Error == "NameNotAvailable") {
                b->UpdateText(Owner::MainMenu, Message(MessageKey::AuthError_NicknameAlreadyTaken));
            } else if (e.Error == "InvalidEmailOrPassword" || e.HttpCode == 401) {
                // One text for both signs of bad credentials. The reset action needs
                // signInController; without it the text alone goes to the banner.
                const std::string text = Message(MessageKey::AuthError_InvalidCredentials);
                if (signInController) {
                    signInController->ShowErrorWithAction(text, MessageKey::Button_ResetPassword, "reset_password");
                } else {
                    b->UpdateText(Owner::MainMenu, text);
                }
            } else if (emailTaken) {
                b->UpdateText(Owner::MainMenu, Message(createMode ? MessageKey::AuthError_EmailAlreadyRegistered
                                                                  : MessageKey::AuthError_PleaseTryAgain));
            } else {
                b->UpdateText(Owner::MainMenu, MessageFormatter::Format(MessageKey::AuthError_Generic, "Message",
                                                                        UiText::ServiceMessage(e.what())));
            }
        }
        // Stands outside the banner block so the back-off holds without a banner too. With Now()
        // at 100, presses are dropped until 103.
        if (e.HttpCode == 429) nextAuthAllowedTime = Now() + TooManyRequestsBackOffSeconds;
        // The address already has an account, so the form switches to sign-in. The mode update
        // doesn't clear the fields, and the typed e-mail and password stay in place.
        if (emailTaken && createMode) {
            isCreateAccountMode = false;
            ApplyAuthModeUIUpdate();
        }
    } catch (const std::exception& e) {
        if (!self) co_return;
        if (auto* b = banner()) {
            b->UpdateText(Owner::MainMenu, MessageFormatter::Format(MessageKey::AuthError_Generic, "Message",
                                                                    UiText::ServiceMessage(e.what())));
        }
    }
    // Success, refusal and handled failures meet here. The earlier returns happen only when self
    // is empty, so a living form gets its controls back and its processing state ended.
    if (!self) co_return;
    SetAuthUIBusy(false);
    if (auto* b = banner()) b->SetProcessing(Owner::MainMenu, false);
}

}  // namespace kelvo_ui
