// AccountServiceClient: our account service's client over HTTP: each request a JSON post to
// "<base>v1/<operation>", the ticket in "X-PlayFab-SessionTicket", the answer decoded on the main thread.
// An error answer becomes an AccountServiceError as the service wrote it. A request that cannot reach the
// service (refused connection, reset, time limit, failed TLS, a gateway answering for it) becomes HTTP 400
// with ServiceUnavailable 1123, which the front treats as worth a retry; a request the HTTP layer refuses
// to send (a bad address, plain http to another machine) becomes HTTP 0 with an error name of our own.
// The signed-in state is in memory only.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/accounts/i_account_service_client.h"
#include "platform/http/http_client.h"

namespace kelvo::platform::accounts {

struct AccountServiceClientSettings {
    // Where the service's routes start, e.g. "https://accounts.example/account/".
    std::string BaseAddress;
    std::string TitleId;
};

class AccountServiceClient final : public IAccountServiceClient {
public:
    // Our names for the two refusals of the HTTP layer.
    static constexpr const char* InsecureAddressErrorName = "InsecureServiceAddress";
    static constexpr const char* InvalidAddressErrorName = "InvalidServiceAddress";
    // An answer that is not what the service sends.
    static constexpr const char* InvalidAnswerErrorName = "InvalidServiceAnswer";
    static constexpr const char* TicketHeader = "X-PlayFab-SessionTicket";

    AccountServiceClient(AccountServiceClientSettings settings, std::shared_ptr<HttpClient> http);
    ~AccountServiceClient() override;

    void LoginWithCustomID(const LoginWithCustomIDRequest& request, ResultCallback<LoginResult> onResult,
                           ErrorCallback onError) override;
    void LoginWithEmailAddress(const LoginWithEmailAddressRequest& request, ResultCallback<LoginResult> onResult,
                               ErrorCallback onError) override;
    void RegisterPlayFabUser(const RegisterPlayFabUserRequest& request, ResultCallback<RegisterPlayFabUserResult> onResult,
                             ErrorCallback onError) override;
    void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                    ResultCallback<UpdateUserTitleDisplayNameResult> onResult,
                                    ErrorCallback onError) override;
    void GetPhotonAuthenticationToken(const GetPhotonAuthenticationTokenRequest& request,
                                      ResultCallback<GetPhotonAuthenticationTokenResult> onResult,
                                      ErrorCallback onError) override;
    void GetAccountInfo(const GetAccountInfoRequest& request, ResultCallback<GetAccountInfoResult> onResult,
                        ErrorCallback onError) override;
    void LinkCustomID(const LinkCustomIDRequest& request, ResultCallback<EmptyResult> onResult,
                      ErrorCallback onError) override;
    void AddOrUpdateContactEmail(const AddOrUpdateContactEmailRequest& request, ResultCallback<EmptyResult> onResult,
                                 ErrorCallback onError) override;
    void SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request, ResultCallback<EmptyResult> onResult,
                                  ErrorCallback onError) override;
    void GetTitleData(const GetTitleDataRequest& request, ResultCallback<GetTitleDataResult> onResult,
                      ErrorCallback onError) override;

    std::string TitleId() const override { return settings_.TitleId; }
    bool IsClientLoggedIn() const override;
    std::optional<std::string> SessionTicket() const override;
    void ForgetAllCredentials() override;

    // How an HTTP outcome reads as a service error; absent for an answer the body decides. For tests.
    static std::optional<AccountServiceError> TransportError(const HttpResponse& response);

private:
    // Sends body to the operation; decode runs on the main thread with the parsed success answer.
    void Post(const std::string& operation, std::string body, bool withTicket,
              std::function<void(const std::string& answer)> onSuccess, ErrorCallback onError);
    void SetTicket(const std::string& ticket);

    AccountServiceClientSettings settings_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<int> alive_;
    mutable std::mutex mutex_;
    std::optional<std::string> ticket_;
};

}  // namespace kelvo::platform::accounts
