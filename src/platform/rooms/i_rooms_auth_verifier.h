// How the rooms service checks a sign-in: a verifier looks at the account id and the token and answers.
// Pluggable, so that the service runs with the test verifier or with an account service. Verify is called
// under the service's lock and must not call back into the service.
#pragma once

#include <string>

#include "platform/rooms/rooms_auth_values.h"

namespace kelvo::platform {

enum class RoomsAuthOutcome { Accepted, Rejected, Expired };

struct RoomsAuthVerdict {
    RoomsAuthOutcome Outcome = RoomsAuthOutcome::Rejected;
    // Handed to the client's authentication-failure callback; it must never quote the token.
    std::string Message;
};

class IRoomsAuthVerifier {
public:
    virtual ~IRoomsAuthVerifier() = default;
    virtual RoomsAuthVerdict Verify(const RoomsAuthValues& values) = 0;
};

}  // namespace kelvo::platform
