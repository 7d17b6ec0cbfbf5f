// Hashing and secure random bytes over libsodium.
#include "platform/core/hashing.h"

#include <sodium.h>

#include <stdexcept>

namespace kelvo::platform {

namespace {
// Wraps libsodium for SHA-256 and random bytes, and writes bytes as hex. Digests and random bytes
// pass through this check first; the static makes sodium_init run once even when threads race, and
// a failed result is kept, so later calls throw too.
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

Sha256Digest Sha256(std::span<const uint8_t> data) {
    EnsureSodium();
    Sha256Digest out{};
    crypto_hash_sha256(out.data(), data.data(), data.size());
    return out;
}

Sha256Digest Sha256(std::string_view utf8) {
    return Sha256(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
}

std::string ToHex(std::span<const uint8_t> bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // High half first, so 0x4F reads "4f" and the text is twice as long as the input.
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

void SecureRandomBytes(std::span<uint8_t> out) {
    EnsureSodium();
    randombytes_buf(out.data(), out.size());
}

uint64_t SecureRandomUInt64() {
    uint64_t v;
    SecureRandomBytes(std::span<uint8_t>(reinterpret_cast<uint8_t*>(&v), sizeof v));
    return v;
}

}  // namespace kelvo::platform
