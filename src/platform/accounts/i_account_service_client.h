// IAccountServiceClient: the account service as the app's account front reaches it: one request per
// operation, each answered once, on the main thread, by its result callback or its error callback; and the
// signed-in state (whether signed in, the session ticket), which any thread may read.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/accounts/account_service_error.h"
#include "platform/accounts/account_service_models.h"

namespace kelvo::platform::accounts {

class IAccountServiceClient {
public:
    template <class R>
    using ResultCallback = std::function<void(const R&)>;
    using ErrorCallback = std::function<void(const AccountServiceError&)>;

    virtual ~IAccountServiceClient() = default;

    virtual void LoginWithCustomID(const LoginWithCustomIDRequest& request, ResultCallback<LoginResult> onResult,
                                   ErrorCallback onError) = 0;
    virtual void LoginWithEmailAddress(const LoginWithEmailAddressRequest& request, ResultCallback<LoginResult> onResult,
                                       ErrorCallback onError) = 0;
    virtual void RegisterPlayFabUser(const RegisterPlayFabUserRequest& request,
                                     ResultCallback<RegisterPlayFabUserResult> onResult, ErrorCallback onError) = 0;
    virtual void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                            ResultCallback<UpdateUserTitleDisplayNameResult> onResult,
                                            ErrorCallback onError) = 0;
    virtual void GetPhotonAuthenticationToken(const GetPhotonAuthenticationTokenRequest& request,
                                              ResultCallback<GetPhotonAuthenticationTokenResult> onResult,
                                              ErrorCallback onError) = 0;
    virtual void GetAccountInfo(const GetAccountInfoRequest& request, ResultCallback<GetAccountInfoResult> onResult,
                                ErrorCallback onError) = 0;
    virtual void LinkCustomID(const LinkCustomIDRequest& request, ResultCallback<EmptyResult> onResult,
                              ErrorCallback onError) = 0;
    virtual void AddOrUpdateContactEmail(const AddOrUpdateContactEmailRequest& request,
                                         ResultCallback<EmptyResult> onResult, ErrorCallback onError) = 0;
    virtual void SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request,
                                          ResultCallback<EmptyResult> onResult, ErrorCallback onError) = 0;
    virtual void GetTitleData(const GetTitleDataRequest& request, ResultCallback<GetTitleDataResult> onResult,
                              ErrorCallback onError) = 0;

    // The title id of the client's settings, which the recovery-mail request carries.
    virtual std::string TitleId() const = 0;
    // Signed in: a sign-in or registration answered and nothing forgot it since. Any thread.
    virtual bool IsClientLoggedIn() const = 0;
    // The ticket of the signed-in account; absent when not signed in. Any thread.
    virtual std::optional<std::string> SessionTicket() const = 0;
    // Forgets the ticket at once and tells the service to end it, without waiting for the answer.
    virtual void ForgetAllCredentials() = 0;
};

}  // namespace kelvo::platform::accounts
