// The custom authentication values a client signs in to the rooms service with: the account id as
// "username" and the token the account service issued for the rooms service. The token is a secret:
// nothing writes it to a log line, and this type has no text form on purpose.
#pragma once

#include <string>

namespace kelvo::platform {

struct RoomsAuthValues {
    std::string Username;
    std::string Token;

    static RoomsAuthValues Custom(std::string accountId, std::string token) {
        return RoomsAuthValues{std::move(accountId), std::move(token)};
    }
};

}  // namespace kelvo::platform
