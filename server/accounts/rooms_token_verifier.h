// RoomsTokenVerifier: the rooms server's sign-in check over the account service: the "username" must be the
// account the token was issued to, for the application id the service is configured with.
#pragma once

#include "platform/rooms/i_rooms_auth_verifier.h"
#include "server/accounts/i_account_directory.h"

namespace kelvo::server::accounts {

class RoomsTokenVerifier final : public platform::IRoomsAuthVerifier {
public:
    explicit RoomsTokenVerifier(IAccountDirectory& directory) : directory_(directory) {}
    platform::RoomsAuthVerdict Verify(const platform::RoomsAuthValues& values) override;

private:
    IAccountDirectory& directory_;
};

}  // namespace kelvo::server::accounts
