// IAccountDirectory: what our other services in the same process ask the account service (the backend, the
// rooms server): who a session ticket belongs to, whether a rooms token is good for an account, and whether
// a display name is free. Thread-safe and quick (one indexed query each); it never calls back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/rooms/i_rooms_auth_verifier.h"

namespace kelvo::server::accounts {

class IAccountDirectory {
public:
    virtual ~IAccountDirectory() = default;
    // The account of a valid ticket; none for an unknown, ended or expired one.
    virtual std::optional<std::string> AccountForTicket(std::string_view ticket) = 0;
    // Accepted, Rejected (unknown, another account's or another application's token) or Expired.
    virtual platform::RoomsAuthOutcome CheckRoomsToken(std::string_view accountId, std::string_view token) = 0;
    // False for a name that another account holds (ignoring case) or that breaks the display-name rule.
    virtual bool IsDisplayNameFree(std::string_view displayName) = 0;
    // The account's display name; none for an unknown account or one without a name.
    virtual std::optional<std::string> DisplayNameOf(std::string_view accountId) = 0;
};

}  // namespace kelvo::server::accounts
