// The account actions beside the sign-in form: its own sign-up, sign-in and continue buttons, status lines
// in the shared banner, and one clickable action link under them (reset the password, send the
// verification mail again, try again) that the form also uses for its own failures.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "online/auth/auth_state.h"
#include "presentation/messages/message_key.h"
#include "presentation/messages/connection_status_manager.h"
#include "app/shell/i_sign_in_error_actions.h"
#include "presentation/ui/clickable_text_helper.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/tasks/task.h"
#include "platform/ui/controls.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace kelvo_ui::UI::Auth {

class SignInController final : public kelvo::platform::host::Component, public ISignInErrorActions {
public:
    template <class T>
    using Ref = kelvo::platform::host::Ref<T>;
    using InputField = kelvo::platform::ui::InputField;
    using Button = kelvo::platform::ui::Button;
    template <class T = void>
    using Task = kelvo::platform::Task<T>;

    static constexpr const char* ResetPasswordLinkId = "reset_password";
    static constexpr const char* ResendVerificationLinkId = "resend_verification";
    static constexpr const char* OpenUrlPrefix = "open_url:";

    // Scene references; each may be missing, and what depends on it is then skipped.
    Ref<InputField> nicknameField;
    Ref<InputField> emailField;
    Ref<InputField> passwordField;
    Ref<Button> signUpEmailButton;
    Ref<Button> signInEmailButton;
    Ref<Button> continueButton;
    Ref<kelvo::platform::ui::Text> actionLinkText;
    // None: the banner's single instance.
    Ref<ConnectionStatusManager> connectionStatusManager;
    // Set when the panel wakes: the link handler on actionLinkText's object.
    Ref<ClickableTextHelper> clickableHelper;

    // The link shown: its text's key and its id (none when no link is shown).
    std::optional<MessageKey> activeActionKey;
    std::optional<std::string> activeActionLinkId;

    // The buttons. The returned task ends with the whole operation (the buttons do not wait for it).
    Task<> OnSignUpEmail();
    Task<> OnSignInEmail();
    void OnContinue();

    void ShowStatus(const std::string& message, bool hideActionLink);
    // linkColor: a colour for the colour tag ("#RRGGBB"); none: the palette's link colour.
    void ShowActionLink(MessageKey key, const std::string& linkId, const std::optional<std::string>& linkColor = std::nullopt);
    void HideActionLink();
    void ShowErrorWithAction(const std::string& text, MessageKey linkKey, const std::string& linkId) override;
    // The link again in the current language, when one is shown.
    void RefreshActionLink();
    Task<> OnActionLinkClicked(std::string linkId);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The operation answers whether the panel goes on to its continuation.
    using Operation = std::function<Task<bool>()>;
    Task<> RunAuth(Operation op);
    Task<bool> SignUpOperation();
    Task<bool> SignInOperation();
    void InitializeLoggingAfterAuth();
    Task<> HandlePasswordReset();
    Task<> HandleResendVerification();
    // The mail step both links share: the address check, the request and its answer.
    Task<> SendMail(bool passwordReset);
    void ShowStatusKey(MessageKey key, bool hideActionLink);
    ConnectionStatusManager* Banner() const;
    std::optional<std::string> FieldText(const Ref<InputField>& field) const;
    // Runs a handler's task to its end; a failure that escapes it is logged, as an unhandled one is.
    static void Observe(const Task<>& task);

    int linkSubscription_ = 0;
    int localeSubscription_ = 0;
};

}  // namespace kelvo_ui::UI::Auth
