// PasswordHasher: Argon2id password hashes (libsodium's crypto_pwhash_str) at the configured cost, with a
// bound on how many run at once (each takes tens of megabytes) and on how many wait for a turn: a request
// beyond both is refused at once (Busy), so a flood of sign-ins holds only a few of the listener's workers
// and every route that does not hash keeps its own. A dummy hash makes an unknown address cost the same
// check as a known one.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/accounts/account_settings.h"

namespace kelvo::server::accounts {

class PasswordHasher {
public:
    // Every slot is taken and the queue is full.
    class Busy : public std::runtime_error {
    public:
        Busy() : std::runtime_error("every password hashing slot is taken and its queue is full") {}
    };

    // onHash, when set, runs in the slot before each hash or check (tests count and hold work with it).
    PasswordHasher(PasswordCost cost, int concurrent, int waiting, std::function<void()> onHash = {});

    std::string Hash(std::string_view password);
    // twice: the check is followed by a throwaway one in the same slot (a slower check).
    bool Verify(const std::string& hash, std::string_view password, bool twice = false);
    // Spends what one check (two with twice) costs at the configured cost; always false.
    bool VerifyDummy(std::string_view password, bool twice = false);
    // Whether a stored hash was made at another cost.
    bool NeedsRehash(const std::string& hash) const;

private:
    class Slot;
    std::string HashNow(std::string_view password) const;
    // As costly as checking a hash made at the configured cost; the working area is freed when it returns.
    void SpendCheck(std::string_view password) const;
    PasswordCost cost_;
    int free_;
    int waiting_ = 0;
    int maxWaiting_;
    std::function<void()> onHash_;
    std::mutex mutex_;
    std::condition_variable released_;
};

}  // namespace kelvo::server::accounts
