// AccountSettings: what the account service is configured with (the ids the app sends, title data, the links'
// public address, the throttling limits, the password-hash cost and whether contact addresses are confirmed
// at once), with the defaults that match the app's own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <sodium.h>

namespace kelvo::server::accounts {

// Argon2id cost of the stored password hashes.
struct PasswordCost {
    uint64_t OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

    static PasswordCost Interactive() { return {}; }
    // The cheapest libsodium allows: for tests only.
    static PasswordCost Minimum() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }
    bool operator==(const PasswordCost&) const = default;
};

// At most Count events in any window of Seconds.
struct RateLimit {
    int Count = 0;
    int64_t Seconds = 0;
};

struct AccountLimits {
    RateLimit FailedSignInsPerAddress{5, 15 * 60};
    RateLimit FailedSignInsPerClient{20, 15 * 60};
    RateLimit SignInsPerClient{30, 60};
    RateLimit RegistrationsPerClient{5, 60 * 60};
    RateLimit MailsPerAddress{1, 60};
    RateLimit MailsPerAddressDaily{5, 24 * 60 * 60};
    RateLimit MailsPerClient{10, 60 * 60};
};

struct AccountSettings {
    AccountSettings();

    std::string TitleId;
    std::string EmailTemplateId;
    std::string RoomsApplicationId;
    // Texts by key, served as they are.
    std::map<std::string, std::string> TitleData;
    // Where the links in mails point, e.g. "https://kelvo.example"; none: the service's own address.
    std::optional<std::string> PublicBaseAddress;
    AccountLimits Limits;
    PasswordCost HashCost;
    // One local user and no mail server: a contact address is Confirmed when set.
    bool ConfirmAtOnce = false;
    // Argon2id computations allowed at the same time.
    int ConcurrentHashes = 2;
    // How long a write waits for another connection's lock before the request answers ServiceUnavailable.
    int StorageBusyTimeoutMs = 5000;
};

}  // namespace kelvo::server::accounts
