// The rooms service's sign-in values from the signed-in account.
#include "online/auth/play_fab_photon_authenticator.h"

namespace kelvo_ui::Auth {

// Turns an optional account into custom sign-in values and puts them on a rooms client.
// ApplyAuthentication builds the values first and touches the client only when there are some, so
// the absent-account case is decided in one place.
std::optional<kelvo::platform::RoomsAuthValues> PlayFabPhotonAuthenticator::BuildAuthValues(
    const std::optional<AuthState>& auth) {
    if (!auth) return std::nullopt;
    return kelvo::platform::RoomsAuthValues::Custom(auth->PlayFabId, auth->PhotonToken.value_or(std::string()));
}

void PlayFabPhotonAuthenticator::ApplyAuthentication(const std::optional<AuthState>& auth,
                                                     kelvo::platform::IRoomsServiceClient& client) {
    auto values = BuildAuthValues(auth);
    if (!values) return;
    client.SetAuthValues(std::move(values));
}

}  // namespace kelvo_ui::Auth
