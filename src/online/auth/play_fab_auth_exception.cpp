// The account front's failure type.
#include "online/auth/play_fab_auth_exception.h"

#include "platform/core/format.h"

namespace kelvo_ui::Auth {

// Carries one service failure as an exception: the message goes to the base class, the other parts
// are kept as plain fields that ToString joins.
PlayFabAuthException::PlayFabAuthException(int32_t httpCode, std::optional<std::string> error, const std::string& message,
                                           std::optional<std::string> details)
    : Exception(message), HttpCode(httpCode), Error(error.value_or(std::string())), Details(details.value_or(std::string())) {}

// With no error and no details, a 409 reads "PlayFabAuthException(Http=409, Error=,
// Message=Conflict, Details=)".
std::string PlayFabAuthException::ToString() const {
    return kelvo::platform::Format("PlayFabAuthException(Http={0}, Error={1}, Message={2}, Details={3})", HttpCode, Error,
                                   Message(), Details);
}

}  // namespace kelvo_ui::Auth
