// AuthState: the signed-in account as the account front reports it: the account id, the display name,
// the e-mail address, the rooms-service token and whether a contact address is confirmed. A plain record.
#pragma once

#include <optional>
#include <string>

namespace kelvo_ui::Auth {

struct AuthState {
    std::string PlayFabId;
    std::string DisplayName;
    std::optional<std::string> Email;
    // The token for the rooms service's custom authentication; absent when it could not be had.
    std::optional<std::string> PhotonToken;
    bool EmailVerified = false;
};

}  // namespace kelvo_ui::Auth
