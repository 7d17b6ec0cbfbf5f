// The records of the account service's requests and answers, as the app's service client sends and reads
// them: one request and one answer per operation, the sign-in answer with its optional profile and account
// information, and the verification status of a contact address. Optional parts are std::optional so that
// an answer without them reads as absent, not empty.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::platform::accounts {

enum class EmailVerificationStatus { Unverified = 0, Pending = 1, Confirmed = 2 };
std::string ToString(EmailVerificationStatus status);

struct PlayerProfileViewConstraints {
    bool ShowDisplayName = false;
    bool ShowContactEmailAddresses = false;
};

// What a sign-in asks to be answered with besides the ticket.
struct GetPlayerCombinedInfoRequestParams {
    bool GetPlayerProfile = false;
    bool GetUserAccountInfo = false;
    std::optional<PlayerProfileViewConstraints> ProfileConstraints;
};

struct ContactEmailInfoModel {
    std::optional<std::string> EmailAddress;
    std::optional<EmailVerificationStatus> VerificationStatus;
};

struct PlayerProfileModel {
    std::string PlayerId;
    std::optional<std::string> DisplayName;
    std::optional<std::vector<ContactEmailInfoModel>> ContactEmailAddresses;
};

struct UserTitleInfo {
    std::optional<std::string> DisplayName;
};
struct UserPrivateAccountInfo {
    std::optional<std::string> Email;
};
struct UserCustomIdInfo {
    std::optional<std::string> CustomId;
};

struct UserAccountInfo {
    std::string PlayFabId;
    std::optional<UserTitleInfo> TitleInfo;
    std::optional<UserPrivateAccountInfo> PrivateInfo;
    std::optional<UserCustomIdInfo> CustomIdInfo;
};

struct GetPlayerCombinedInfoResultPayload {
    std::optional<PlayerProfileModel> PlayerProfile;
    std::optional<UserAccountInfo> AccountInfo;
};

struct LoginResult {
    std::string PlayFabId;
    std::string SessionTicket;
    bool NewlyCreated = false;
    std::optional<GetPlayerCombinedInfoResultPayload> InfoResultPayload;
};

struct LoginWithCustomIDRequest {
    std::string CustomId;
    bool CreateAccount = false;
    std::optional<GetPlayerCombinedInfoRequestParams> InfoRequestParameters;
};

struct LoginWithEmailAddressRequest {
    std::string Email;
    std::string Password;
    std::optional<GetPlayerCombinedInfoRequestParams> InfoRequestParameters;
};

struct RegisterPlayFabUserRequest {
    std::string Email;
    std::string Password;
    std::optional<std::string> DisplayName;
    bool RequireBothUsernameAndEmail = false;
};
struct RegisterPlayFabUserResult {
    std::string PlayFabId;
    std::string SessionTicket;
    std::optional<std::string> Username;
};

struct UpdateUserTitleDisplayNameRequest {
    std::string DisplayName;
};
struct UpdateUserTitleDisplayNameResult {
    std::optional<std::string> DisplayName;
};

struct GetPhotonAuthenticationTokenRequest {
    std::string PhotonApplicationId;
};
struct GetPhotonAuthenticationTokenResult {
    std::optional<std::string> PhotonCustomAuthenticationToken;
};

struct GetAccountInfoRequest {};
struct GetAccountInfoResult {
    std::optional<UserAccountInfo> AccountInfo;
};

struct LinkCustomIDRequest {
    std::string CustomId;
    bool ForceLink = false;
};

struct AddOrUpdateContactEmailRequest {
    std::string EmailAddress;
};

struct SendAccountRecoveryEmailRequest {
    std::string Email;
    std::string TitleId;
    std::optional<std::string> EmailTemplateId;
};

struct GetTitleDataRequest {
    std::optional<std::vector<std::string>> Keys;
};
struct GetTitleDataResult {
    std::optional<std::map<std::string, std::string>> Data;
};

// The answer of the requests that report only success.
struct EmptyResult {};

}  // namespace kelvo::platform::accounts
