// PasswordHasher: Argon2id password hashes (libsodium's crypto_pwhash_str) at the configured cost, with a
// bound on how many run at once (each takes tens of megabytes), and a dummy hash so that an unknown address
// costs the same check as a known one.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "server/accounts/account_settings.h"

namespace kelvo::server::accounts {

class PasswordHasher {
public:
    PasswordHasher(PasswordCost cost, int concurrent);

    std::string Hash(std::string_view password);
    bool Verify(const std::string& hash, std::string_view password);
    // Spends one check against the dummy hash; always false.
    bool VerifyDummy(std::string_view password);
    // Whether a stored hash was made at another cost.
    bool NeedsRehash(const std::string& hash) const;

private:
    class Slot;
    PasswordCost cost_;
    int free_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::string dummy_;
};

}  // namespace kelvo::server::accounts
