// The process's account service client, or none: the app installs its client at start-up; the log-off and
// the backend client (which sends the session ticket, from the pool's threads too) reach it here.
#pragma once

#include <memory>

#include "platform/accounts/i_account_service_client.h"

namespace kelvo::platform::accounts {

class AccountServiceClientLocator {
public:
    // Any thread.
    static std::shared_ptr<IAccountServiceClient> Current();
    static void SetCurrent(std::shared_ptr<IAccountServiceClient> client);  // nullptr: no client
};

}  // namespace kelvo::platform::accounts
