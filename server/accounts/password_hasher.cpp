// PasswordHasher: Argon2id hashes with a bound on concurrent and waiting work.
#include "server/accounts/password_hasher.h"

#include <sodium.h>

namespace kelvo::server::accounts {

namespace {

bool Check(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace

// Holds one of the hashing slots while it lives; waits for one only while the queue has room.
class PasswordHasher::Slot {
public:
    explicit Slot(PasswordHasher& h) : h_(h) {
        {
            std::unique_lock lock(h_.mutex_);
            if (h_.free_ == 0) {
                if (h_.waiting_ >= h_.maxWaiting_) throw Busy();
                ++h_.waiting_;
                h_.released_.wait(lock, [&] { return h_.free_ > 0; });
                --h_.waiting_;
            }
            --h_.free_;
        }
    }
    ~Slot() {
        {
            std::lock_guard lock(h_.mutex_);
            ++h_.free_;
        }
        h_.released_.notify_one();
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    PasswordHasher& h_;
};

PasswordHasher::PasswordHasher(PasswordCost cost, int concurrent, int waiting, std::function<void()> onHash)
    : cost_(cost),
      free_(concurrent < 1 ? 1 : concurrent),
      maxWaiting_(waiting < 0 ? 0 : waiting),
      onHash_(std::move(onHash)) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string PasswordHasher::HashNow(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), cost_.OpsLimit, cost_.MemLimit) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return out;
}

void PasswordHasher::SpendCheck(std::string_view password) const {
    // A check recomputes the hash with the stored salt and cost: a fresh hash at the same cost does the same
    // work, with no stored dummy to make first.
    HashNow(password);
}

std::string PasswordHasher::Hash(std::string_view password) {
    Slot slot(*this);
    if (onHash_) onHash_();
    return HashNow(password);
}

bool PasswordHasher::Verify(const std::string& hash, std::string_view password, bool twice) {
    Slot slot(*this);
    if (onHash_) onHash_();
    bool ok = Check(hash, password);
    if (twice) {
        if (onHash_) onHash_();
        SpendCheck(password);
    }
    return ok;
}

bool PasswordHasher::VerifyDummy(std::string_view password, bool twice) {
    Slot slot(*this);
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        if (onHash_) onHash_();
        SpendCheck(password);
    }
    return false;
}

bool PasswordHasher::NeedsRehash(const std::string& hash) const {
    return crypto_pwhash_str_needs_rehash(hash.c_str(), cost_.OpsLimit, cost_.MemLimit) != 0;
}

}  // namespace kelvo::server::accounts
