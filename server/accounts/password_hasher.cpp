// PasswordHasher: Argon2id hashes with a bound on concurrent work.
#include "server/accounts/password_hasher.h"

#include <sodium.h>

#include <stdexcept>

#include "server/accounts/secret_keys.h"

namespace kelvo::server::accounts {

// Holds one of the hashing slots while it lives.
class PasswordHasher::Slot {
public:
    explicit Slot(PasswordHasher& h) : h_(h) {
        std::unique_lock lock(h_.mutex_);
        h_.released_.wait(lock, [&] { return h_.free_ > 0; });
        --h_.free_;
    }
    ~Slot() {
        {
            std::lock_guard lock(h_.mutex_);
            ++h_.free_;
        }
        h_.released_.notify_one();
    }

private:
    PasswordHasher& h_;
};

PasswordHasher::PasswordHasher(PasswordCost cost, int concurrent) : cost_(cost), free_(concurrent < 1 ? 1 : concurrent) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    dummy_ = Hash(SecretKeys::NewToken());
}

std::string PasswordHasher::Hash(std::string_view password) {
    Slot slot(*this);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), cost_.OpsLimit, cost_.MemLimit) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return out;
}

bool PasswordHasher::Verify(const std::string& hash, std::string_view password) {
    Slot slot(*this);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::VerifyDummy(std::string_view password) {
    Verify(dummy_, password);
    return false;
}

bool PasswordHasher::NeedsRehash(const std::string& hash) const {
    return crypto_pwhash_str_needs_rehash(hash.c_str(), cost_.OpsLimit, cost_.MemLimit) != 0;
}

}  // namespace kelvo::server::accounts
