// AccountHttpRoutes: mounts the account service on the shared HTTP listener: POST /account/v1/<route> for
// the app's requests, and GET/POST /account/verify and /account/reset for the links in mails.
//
// The wire, as a client sees it (JSON bodies of at most 16 KiB; success answers 200 with the object below):
//   LoginWithEmailAddress  {Email, Password, InfoRequestParameters?}  -> sign-in answer
//   LoginWithCustomID      {CustomId, CreateAccount?, InfoRequestParameters?} -> sign-in answer
//   RegisterPlayFabUser    {Email, Password, DisplayName?, RequireBothUsernameAndEmail?}
//                          -> {PlayFabId, SessionTicket, Username?}
//   with the ticket in "X-PlayFab-SessionTicket":
//   UpdateUserTitleDisplayName {DisplayName} -> {DisplayName}
//   GetPhotonAuthenticationToken {PhotonApplicationId} -> {PhotonCustomAuthenticationToken}
//   GetAccountInfo {} -> {AccountInfo: {PlayFabId, Created, TitleInfo{DisplayName?}, PrivateInfo{Email?},
//                         CustomIdInfo?{CustomId}}}
//   LinkCustomID {CustomId, ForceLink?} -> {}
//   AddOrUpdateContactEmail {EmailAddress} -> {}
//   GetTitleData {Keys?} -> {Data: {key: text}}
//   SignOut {} -> {}
//   without a ticket: SendAccountRecoveryEmail {Email, TitleId, EmailTemplateId} -> {}
// Sign-in answer: {PlayFabId, SessionTicket, NewlyCreated, InfoResultPayload?: {PlayerProfile?: {PlayerId,
// DisplayName?, ContactEmailAddresses?: [{EmailAddress, VerificationStatus: 0|1|2}]}, AccountInfo?}}, the
// optional parts as InfoRequestParameters {GetPlayerProfile, GetUserAccountInfo, ProfileConstraints
// {ShowDisplayName, ShowContactEmailAddresses}} ask. A refusal: its status and {httpCode, error, errorCode,
// errorMessage, errorDetails: {field: [texts]}}, with Retry-After on 429.
#pragma once

#include "server/accounts/account_service.h"
#include "server/http/http_listener.h"

namespace kelvo::server::accounts {

class AccountHttpRoutes {
public:
    static constexpr const char* ApiPrefix = "/account/v1/";

    static void Mount(http::HttpListener& listener, AccountService& service);
};

}  // namespace kelvo::server::accounts
