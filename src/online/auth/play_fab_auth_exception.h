// PlayFabAuthException: the one failure type of the account front: the HTTP status of the failed request,
// the service's error name (or its number when it has no name) and the details flattened to one line;
// its message is the service's message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/errors.h"

namespace kelvo_ui::Auth {

class PlayFabAuthException : public kelvo::platform::Exception {
public:
    // An absent error or details becomes the empty text.
    PlayFabAuthException(int32_t httpCode, std::optional<std::string> error, const std::string& message,
                         std::optional<std::string> details);

    int32_t HttpCode;
    std::string Error;
    std::string Details;

    // "PlayFabAuthException(Http=.., Error=.., Message=.., Details=..)".
    std::string ToString() const;
};

}  // namespace kelvo_ui::Auth
