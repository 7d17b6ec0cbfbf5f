// The fixed-table verifier.
#include "platform/rooms/test_rooms_auth_verifier.h"

namespace kelvo::platform {

// Verify checks an account id against a table of tokens and a set of expired ids. One mutex guards
// both, so accounts can be changed while another thread verifies. Allowing an id again replaces
// its token and lifts its expiry.
void TestRoomsAuthVerifier::Allow(const std::string& accountId, const std::string& token) {
    std::lock_guard lock(mutex_);
    tokens_[accountId] = token;
    expired_.erase(accountId);
}

void TestRoomsAuthVerifier::Expire(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    expired_.insert(accountId);
}

RoomsAuthVerdict TestRoomsAuthVerifier::Verify(const RoomsAuthValues& values) {
    std::lock_guard lock(mutex_);
    const auto found = tokens_.find(values.Username);
    // The token is compared before the expiry, so an expired account with a wrong token is
    // Rejected, not Expired.
    if (found == tokens_.end() || found->second != values.Token) {
        return {RoomsAuthOutcome::Rejected, "Invalid account id or token."};
    }
    if (expired_.count(values.Username)) return {RoomsAuthOutcome::Expired, "The token has expired."};
    return {RoomsAuthOutcome::Accepted, {}};
}

}  // namespace kelvo::platform
