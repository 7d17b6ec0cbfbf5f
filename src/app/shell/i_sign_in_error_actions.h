// The sign-in panel as the sign-in form reaches it: an error shown in the status banner with one action
// link under it (reset the password, resend the verification mail). The sign-in panel implements it.
#pragma once

#include <string>

#include "presentation/messages/message_key.h"

namespace kelvo_ui::UI::Auth {

class ISignInErrorActions {
public:
    virtual ~ISignInErrorActions() = default;
    // text: the error as shown; linkKey: the link's text; linkId: what a tap on it does.
    virtual void ShowErrorWithAction(const std::string& text, MessageKey linkKey, const std::string& linkId) = 0;
};

}  // namespace kelvo_ui::UI::Auth
