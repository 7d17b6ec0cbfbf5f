// The panel's account operations, its status lines and the action link with its taps.
#include "app/sign_in/sign_in_controller.h"

#include <exception>

#include "online/auth/auth_runtime.h"
#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "presentation/messages/ui_text.h"
#include "presentation/settings/preference_keys.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/host/game_object.h"
#include "platform/prefs/preferences.h"
#include "platform/services/application_services.h"
#include "platform/ui/rich_text.h"
#include "telemetry/app_session_manager.h"
#include "telemetry/game_log_exporter.h"

namespace kelvo_ui::UI::Auth {

using kelvo::platform::Log;
using kelvo::platform::LogType;
using kelvo_ui::Auth::AuthRuntime;
using kelvo_ui::Auth::AuthState;
using kelvo_game_logic::Infrastructure::Logging::AppSessionManager;
using kelvo_infrastructure::Logging::GameLogExporter;
using Owner = ConnectionStatusManager::Owner;

namespace {


// The current locale's text of a message without placeholders.
std::string Localized(MessageKey key) { return MessageFormatter::Format(key, std::initializer_list<MessageToken>{}); }

// Lets the operations use the service without a null check. In the sign-up and sign-in operations
// the exception ends in RunAuth's error status; in SendMail it fails the task, which Observe logs.
std::shared_ptr<kelvo_ui::Auth::IAuthService> RequireService() {
    auto service = AuthRuntime::Service();
    if (!service) throw kelvo::platform::InvalidOperationException("No account service is set up.");
    return service;
}

}  // namespace

void SignInController::Awake() {
    // Each handler's task runs on by itself; a failure that escapes it is logged.
    if (signUpEmailButton) signUpEmailButton->onClick.AddListener([this] { Observe(OnSignUpEmail()); });
    if (signInEmailButton) signInEmailButton->onClick.AddListener([this] { Observe(OnSignInEmail()); });
    if (continueButton) continueButton->onClick.AddListener([this] { OnContinue(); });
    if (actionLinkText) {
        kelvo::platform::host::GameObject* linkObject = actionLinkText->GetGameObject();
        // A helper already placed on the link's object in the scene is reused, so a tap is not
        // handled by two of them.
        ClickableTextHelper* helper = linkObject->GetComponent<ClickableTextHelper>();
        if (!helper) helper = linkObject->AddComponent<ClickableTextHelper>();
        clickableHelper = helper;
        linkSubscription_ = helper->OnLinkClicked.Add([this](const std::string& id) { Observe(OnActionLinkClicked(id)); });
        HideActionLink();
    }
    // The link's label is text already set in one language, so it has to be built again when the
    // locale changes.
    localeSubscription_ = MessageProvider::OnLocaleChanged().Add([this] { RefreshActionLink(); });
}

// Both handlers capture this panel, so they must be gone before it is. Zero stands for no
// subscription, which makes a second call harmless.
void SignInController::OnDestroy() {
    if (clickableHelper && linkSubscription_) clickableHelper->OnLinkClicked.Remove(linkSubscription_);
    if (localeSubscription_) MessageProvider::OnLocaleChanged().Remove(localeSubscription_);
    linkSubscription_ = localeSubscription_ = 0;
}

// The continuation captures nothing of the panel, so it can still run after the panel is
// destroyed. The stored exception is thrown again only to get at its message.
void SignInController::Observe(const Task<>& task) {
    task.ContinueWith([](const Task<>& done) {
        if (!done.IsFaulted()) return;
        try {
            std::rethrow_exception(done.Exception());
        } catch (const std::exception& e) {
            Log::Write(LogType::Exception, e.what(), "at SignInController");
        } catch (...) {
            Log::Write(LogType::Exception, "unknown error", "at SignInController");
        }
    });
}

// No value means the panel has no such field, which differs from a field left empty. Sign-in
// passes that difference on for the nickname; for the email and password both cases become an
// empty string.
std::optional<std::string> SignInController::FieldText(const Ref<InputField>& field) const {
    if (!field) return std::nullopt;
    return field->GetText();
}

ConnectionStatusManager* SignInController::Banner() const {
    // A banner assigned to the panel goes before the shared instance. The result can be null,
    // which callers have to check.
    return connectionStatusManager ? connectionStatusManager.Get() : ConnectionStatusManager::Instance();
}

void SignInController::ShowStatus(const std::string& message, bool hideActionLink) {
    // Done before the banner is looked up, so an outdated link disappears even when there is no
    // banner to write to.
    if (hideActionLink) HideActionLink();
    ConnectionStatusManager* banner = Banner();
    if (!banner) return;
    // While the main menu already owns the visible banner only its text is replaced; a hidden
    // banner, or one held by another owner, is asked for with Show.
    if (banner->IsVisible() && banner->GetCurrentOwner() == Owner::MainMenu) {
        banner->UpdateText(Owner::MainMenu, message);
    } else {
        banner->Show(Owner::MainMenu, message);
    }
}

void SignInController::ShowStatusKey(MessageKey key, bool hideActionLink) {
    ShowStatus(Localized(key), hideActionLink);
}

void SignInController::ShowActionLink(MessageKey key, const std::string& linkId, const std::optional<std::string>& linkColor) {
    // Remembered so that RefreshActionLink can rebuild the label in a new language.
    activeActionKey = key;
    activeActionLinkId = linkId;
    if (!actionLinkText) return;
    // A label: its placeholders stay as they are.
    const std::string label = MessageProvider::GetShapedTemplate(key);
    actionLinkText->SetRightToLeftText(LocalizationManager::IsRTL());
    actionLinkText->SetText(ClickableTextHelper::LinkMarkup(label, linkId, linkColor));
    // Laid out now, so that a tap in this same frame finds the link.
    actionLinkText->ForceMeshUpdate();
    actionLinkText->GetGameObject()->SetActive(true);
}

void SignInController::HideActionLink() {
    // Forgetting the key and the id keeps a later locale change from bringing the hidden link
    // back.
    activeActionLinkId.reset();
    activeActionKey.reset();
    if (actionLinkText) actionLinkText->GetGameObject()->SetActive(false);
}

void SignInController::ShowErrorWithAction(const std::string& text, MessageKey linkKey, const std::string& linkId) {
    // The old link need not be hidden first, since the next call replaces its text and id.
    ShowStatus(text, false);
    ShowActionLink(linkKey, linkId);
}

void SignInController::RefreshActionLink() {
    if (!activeActionKey || !activeActionLinkId || !actionLinkText) return;
    if (!actionLinkText->GetGameObject()->ActiveSelf()) return;
    // ShowActionLink writes both members, so it gets copies and not references into what it
    // overwrites.
    const MessageKey key = *activeActionKey;
    const std::string id = *activeActionLinkId;
    ShowActionLink(key, id);
}

SignInController::Task<> SignInController::OnSignUpEmail() { return RunAuth([this] { return SignUpOperation(); }); }

SignInController::Task<> SignInController::OnSignInEmail() { return RunAuth([this] { return SignInOperation(); }); }

SignInController::Task<bool> SignInController::SignUpOperation() {
    auto service = RequireService();
    // Sent as typed: the service refuses bad input with its own messages.
    const std::string displayName = nicknameField ? nicknameField->GetText() : std::string(PreferenceKeys::DefaultUserNickname);
    co_await service->RegisterWithEmailAsync(FieldText(emailField).value_or(""), FieldText(passwordField).value_or(""),
                                             displayName);
    // Nothing is stored here. RunAuth looks at AuthRuntime::State next, and without a state
    // OnContinue asks the user to sign in.
    co_return true;
}

SignInController::Task<bool> SignInController::SignInOperation() {
    auto service = RequireService();
    // Taken before the wait, because the panel can be destroyed while the service answers. After
    // that only this token may be consulted before a member is touched.
    auto life = Life();
    AuthState state = co_await service->LoginWithEmailAsync(FieldText(emailField).value_or(""),
                                                            FieldText(passwordField).value_or(""), FieldText(nicknameField));
    // Only a verified account becomes the app's signed-in state. Storing it uses no member of the
    // panel, so it needs no check that the panel is still there.
    if (state.EmailVerified) {
        AuthRuntime::SetState(state);
        co_return true;
    }
    // Not stored. The panel stays on the request to verify, with the one way to get the mail again.
    if (life->alive) {
        ShowErrorWithAction(Localized(MessageKey::Email_PleaseVerify), MessageKey::Button_ResendVerification,
                            ResendVerificationLinkId);
    }
    // False tells RunAuth to stop quietly, so that the request to verify and its link stay on
    // screen.
    co_return false;
}

// Wraps both operations in the same status, error and follow-up handling. The operation is taken
// by value so that it lives in this coroutine's frame; the caller's temporary lambda is gone once
// the caller returns, while the operation may still be waiting.
SignInController::Task<> SignInController::RunAuth(Operation op) {
    auto life = Life();
    ShowStatusKey(MessageKey::Auth_SigningIn, true);
    bool goOn = false;
    std::string failure;
    bool failed = false;
    try {
        goOn = co_await op();
    } catch (const std::exception& e) {
        // Only the text is kept, since the exception object does not outlive the handler and the
        // panel must be checked before anything is shown. An exception not derived from
        // std::exception passes through to Observe.
        failed = true;
        failure = e.what();
    }
    // Everything below uses the panel, so a panel destroyed during the wait ends the run here,
    // whether the operation succeeded or failed.
    if (!life->alive) co_return;
    if (failed) {
        ShowStatus(MessageFormatter::Format(MessageKey::AuthError_Generic, "Message", UiText::ServiceMessage(failure)),
                   true);
        co_return;
    }
    if (!goOn) co_return;
    const auto& state = AuthRuntime::State();
    // A blank name is skipped so that it does not overwrite the nickname saved earlier.
    if (state && !kelvo::platform::IsNullOrWhiteSpace(state->DisplayName)) {
        auto& preferences = kelvo::platform::Preferences::Current();
        preferences.SetString(PreferenceKeys::UserNickname, state->DisplayName);
        preferences.Save();
    }
    // Runs before OnContinue, which hides the panel, and is skipped when the operation left no
    // signed-in state.
    if (state) InitializeLoggingAfterAuth();
    OnContinue();
}

void SignInController::InitializeLoggingAfterAuth() {
    AppSessionManager::InitializeAfterAuth();
    const auto& state = AuthRuntime::State();
    if (state && !kelvo::platform::IsNullOrWhiteSpace(state->DisplayName)) AppSessionManager::SetUsername(state->DisplayName);
    GameLogExporter::InitializeAfterAuth();
}

// Shared by the continue button and a finished operation: the panel closes only when there is a
// signed-in state, and otherwise stays open with a request to sign in.
void SignInController::OnContinue() {
    if (AuthRuntime::State()) {
        GetGameObject()->SetActive(false);
        return;
    }
    ShowStatusKey(MessageKey::Auth_PleaseSignInFirst, true);
}

// The id is taken by value because the coroutine may go on after the click event, and the string
// it passed, are gone.
SignInController::Task<> SignInController::OnActionLinkClicked(std::string linkId) {
    Log::Info("[SignIn] Action link clicked: " + linkId);
    if (linkId == ResetPasswordLinkId) {
        co_await HandlePasswordReset();
        co_return;
    }
    if (linkId == ResendVerificationLinkId) {
        co_await HandleResendVerification();
        co_return;
    }
    const std::string prefix = OpenUrlPrefix;
    // Searching backwards from position 0 can match only at the very start, so this is a plain
    // prefix test. An id that matches none of the three cases is logged and otherwise ignored.
    if (linkId.rfind(prefix, 0) == 0) {
        const std::string address = linkId.substr(prefix.size());
        if (address.empty()) co_return;
        Log::Info("[SignIn] Opening URL: " + address);
        // The opener itself refuses anything but http and https addresses.
        kelvo::platform::services::ApplicationServices::OpenUrl(address);
    }
}

SignInController::Task<> SignInController::HandlePasswordReset() { return SendMail(true); }

SignInController::Task<> SignInController::HandleResendVerification() { return SendMail(false); }

// One path for both mails; the flag picks the service call, the texts and the link for another
// try.
SignInController::Task<> SignInController::SendMail(bool passwordReset) {
    auto life = Life();
    const std::string email = emailField ? kelvo::platform::Trim(emailField->GetText()) : std::string();
    // A rough check that saves a pointless request: " a@b " is trimmed to "a@b" and goes on, while
    // an empty field or "ab" brings the request to enter an address.
    if (email.empty() || email.find('@') == std::string::npos) {
        ShowStatusKey(MessageKey::Email_EnterFirst, true);
        co_return;
    }
    ShowStatusKey(passwordReset ? MessageKey::Email_SendingPasswordReset : MessageKey::Email_ResendingVerification, true);
    auto service = RequireService();
    const bool ok = passwordReset ? co_await service->SendPasswordResetEmailAsync(email)
                                  : co_await service->ResendEmailVerificationAsync(email);
    // The mail may have been sent by now, but a panel that is gone has nowhere to show the result.
    if (!life->alive) co_return;
    if (ok) {
        // The banner takes rich text: the typed address is escaped so that tags in it show as typed.
        ShowStatus(passwordReset ? MessageFormatter::Format(MessageKey::Email_PasswordResetSent, "Email",
                                                            kelvo::platform::ui::RichText::Escape(email))
                                 : Localized(MessageKey::Email_VerificationResent),
                   true);
        co_return;
    }
    ShowStatusKey(passwordReset ? MessageKey::Email_PasswordResetFailed : MessageKey::Email_VerificationResendFailed, true);
    // Has to follow the status line, which hides the link. The link carries the id of the same
    // operation, so a tap comes back through OnActionLinkClicked to this method with the same flag
    // and reads the email field afresh.
    ShowActionLink(MessageKey::Button_TryAgain, passwordReset ? ResetPasswordLinkId : ResendVerificationLinkId);
}

}  // namespace kelvo_ui::UI::Auth
