// RoomsTokenVerifier: the rooms server's sign-in check over the account service: the "username" must be the
// account the token was issued to, for the application id the service is configured with.
#pragma once

#include "platform/rooms/i_rooms_auth_verifier.h"
#include "server/accounts/i_account_directory.h"

namespace kelvo::server::accounts {

class RoomsTokenVerifier final : public platform::IRoomsAuthVerifier {
public:
    explicit RoomsTokenVerifier(IAccountDirectory& directory) : directory_(directory) {}
    // An accepted account's display name comes with the verdict.
    platform::RoomsAuthVerdict Verify(const platform::RoomsAuthValues& values) override;
    // An account with a display name may show that name only; one without may show a name that keeps the
    // display-name rules and that no other account holds.
    std::optional<std::string> NickName(const std::string& accountId, const std::string& asked) override;

private:
    IAccountDirectory& directory_;
};

}  // namespace kelvo::server::accounts
