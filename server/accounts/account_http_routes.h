// AccountHttpRoutes: mounts the account service on the shared HTTP listener: POST /account/v1/<route> for
// the app's requests, and GET/POST /account/verify and /account/reset for the links in mails.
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
