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
    // Failed sign-ins on one address from all sources: beyond it the address is never refused (that would let
    // anyone lock anyone out), but each of its checks costs a second hash, and a source that has failed on it
    // gets one failure in the window instead of FailedSignInsPerAddressAndClient.
    RateLimit FailedSignInsPerAddress{5, 15 * 60};
    RateLimit FailedSignInsPerClient{20, 15 * 60};
    RateLimit SignInsPerClient{30, 60};
    // Counts registrations and the accounts a device sign-in creates.
    RateLimit RegistrationsPerClient{5, 60 * 60};
    RateLimit MailsPerAddress{1, 60};
    RateLimit MailsPerAddressDaily{5, 24 * 60 * 60};
    RateLimit MailsPerClient{10, 60 * 60};
    // Failed sign-ins on one address from one source: over it that source is refused for that address only.
    RateLimit FailedSignInsPerAddressAndClient{5, 15 * 60};
    RateLimit DisplayNameChangesPerAccount{10, 60 * 60};
    RateLimit DisplayNameChangesPerClient{30, 60 * 60};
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
    // Argon2id computations allowed at the same time, and how many more requests may wait for one; a request
    // beyond both is refused at once, so hashing never holds more than these of the listener's workers.
    int ConcurrentHashes = 2;
    int WaitingHashes = 4;
    // How long a write waits for another connection's lock before the request answers ServiceUnavailable.
    int StorageBusyTimeoutMs = 5000;
};

}  // namespace kelvo::server::accounts
