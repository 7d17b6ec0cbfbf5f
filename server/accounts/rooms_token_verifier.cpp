// RoomsTokenVerifier: the rooms server's sign-in check over the account service.
#include "server/accounts/rooms_token_verifier.h"

#include "server/accounts/input_rules.h"

namespace kelvo::server::accounts {

// Turns the account directory's answers into sign-in verdicts and nickname decisions. Verify
// passes Accepted and Expired through and folds the other outcomes into one Rejected text.
// NickName checks the form of the asked name first, then who holds it.
platform::RoomsAuthVerdict RoomsTokenVerifier::Verify(const platform::RoomsAuthValues& values) {
    platform::RoomsAuthOutcome outcome = directory_.CheckRoomsToken(values.Username, values.Token);
    switch (outcome) {
        case platform::RoomsAuthOutcome::Accepted:
            return {outcome, "", directory_.DisplayNameOf(values.Username).value_or("")};
        case platform::RoomsAuthOutcome::Expired: return {outcome, "The rooms token has expired."};
        case platform::RoomsAuthOutcome::Rejected:
        // NoAnswer leaves as Rejected too, so the caller cannot tell it from a bad token.
        case platform::RoomsAuthOutcome::NoAnswer: break;
    }
    return {platform::RoomsAuthOutcome::Rejected, "The rooms token is not valid for this account."};
}

std::optional<std::string> RoomsTokenVerifier::NickName(const std::string& accountId, const std::string& asked) {
    std::string why;
    const std::optional<std::string> name = InputRules::DisplayName(asked, why);
    if (!name) return std::nullopt;
    if (const auto own = directory_.DisplayNameOf(accountId)) {
        // The keys are compared, not the spellings; on a match the account's own stored spelling
        // is returned, not the asked one.
        if (InputRules::DisplayNameKey(*name) != InputRules::DisplayNameKey(*own)) return std::nullopt;
        return own;
    }
    if (!directory_.IsDisplayNameFree(*name)) return std::nullopt;
    return name;
}

}  // namespace kelvo::server::accounts
