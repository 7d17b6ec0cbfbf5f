// How the rooms service checks a sign-in: a verifier looks at the account id and the token and answers.
// Pluggable, so that the service runs with the test verifier or with an account service. Verify runs
// outside the service's lock, possibly on several threads at once, so a verifier must be thread-safe; it
// may take its time (a network server bounds the wait) but must not call back into the service.
#pragma once

#include <optional>
#include <string>

#include "platform/rooms/rooms_auth_values.h"

namespace kelvo::platform {

// NoAnswer is never a verifier's own answer: a server that stopped waiting for one admits with it.
enum class RoomsAuthOutcome { Accepted, Rejected, Expired, NoAnswer };

struct RoomsAuthVerdict {
    RoomsAuthOutcome Outcome = RoomsAuthOutcome::Rejected;
    // Handed to the client's authentication-failure callback; it must never quote the token.
    std::string Message;
    // The account's display name, when the verifier knows one: the peer's nickname, whatever it asked for.
    std::string DisplayName = {};
};

class IRoomsAuthVerifier {
public:
    virtual ~IRoomsAuthVerifier() = default;
    virtual RoomsAuthVerdict Verify(const RoomsAuthValues& values) = 0;
    // The nickname a signed-in account may show for the one it asks for (normalised), or none to refuse
    // it. Runs outside the service's lock, like Verify. By default the asked one as it came.
    virtual std::optional<std::string> NickName(const std::string& accountId, const std::string& asked) {
        (void)accountId;
        return asked;
    }
};

}  // namespace kelvo::platform
