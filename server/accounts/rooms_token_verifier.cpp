// RoomsTokenVerifier: the rooms server's sign-in check over the account service.
#include "server/accounts/rooms_token_verifier.h"

namespace kelvo::server::accounts {

platform::RoomsAuthVerdict RoomsTokenVerifier::Verify(const platform::RoomsAuthValues& values) {
    platform::RoomsAuthOutcome outcome = directory_.CheckRoomsToken(values.Username, values.Token);
    switch (outcome) {
        case platform::RoomsAuthOutcome::Accepted: return {outcome, ""};
        case platform::RoomsAuthOutcome::Expired: return {outcome, "The rooms token has expired."};
        case platform::RoomsAuthOutcome::Rejected:
        case platform::RoomsAuthOutcome::NoAnswer: break;
    }
    return {platform::RoomsAuthOutcome::Rejected, "The rooms token is not valid for this account."};
}

}  // namespace kelvo::server::accounts
