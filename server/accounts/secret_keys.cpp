// SecretKeys: the service's secret, its subkeys and the random tokens.
#include "server/accounts/secret_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/core/hashing.h"

namespace kelvo::server::accounts {

namespace {
// Keeps one 32-byte master key on disk and derives three separate subkeys from it with libsodium.
// LoadOrCreate must run first: it initialises the library, reads or makes the master, derives the
// subkeys and wipes the master, so an object holds subkeys only. Two subkeys feed keyed hashes
// that serve as lookup values, the third encrypts text that must be read back. NewToken uses none
// of them and draws fresh random bytes.
constexpr char KdfContext[crypto_kdf_CONTEXTBYTES + 1] = "kelvoacc";
static_assert(crypto_kdf_KEYBYTES == 32 && crypto_generichash_KEYBYTES == 32 && crypto_secretbox_KEYBYTES == 32);

// Loops because read may return fewer bytes than asked; an end of file before size bytes throws,
// so a short key is never used.
void ReadAll(int fd, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0) throw std::runtime_error("the secret key file is incomplete");
        done += static_cast<size_t>(n);
    }
}
}  // namespace

SecretKeys SecretKeys::LoadOrCreate(const std::filesystem::path& file) {
    // A negative result is the only failure; a repeated initialisation returns 1 and passes.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    Key master{};
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        try {
            ReadAll(fd, master.data(), master.size());
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    } else {
        // Reached whenever the open for reading failed, whatever the cause. If the file exists but
        // cannot be read, O_EXCL makes the create fail as well, so an existing key is not
        // overwritten.
        platform::SecureRandomBytes(master);
        // O_EXCL: two starts at once must not both write a key.
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("the secret key file could not be created");
        ssize_t n = ::write(fd, master.data(), master.size());
        ::fsync(fd);
        ::close(fd);
        if (n != static_cast<ssize_t>(master.size())) throw std::runtime_error("the secret key file could not be written");
    }
    ::chmod(file.c_str(), 0600);
    SecretKeys keys;
    // The numbers 1, 2 and 3 are what make the subkeys differ, as master and context are shared.
    // Changing a number or the context changes the subkey: stored hashes would no longer match and
    // sealed copies would no longer open.
    crypto_kdf_derive_from_key(keys.tokenKey_.data(), keys.tokenKey_.size(), 1, KdfContext, master.data());
    crypto_kdf_derive_from_key(keys.customIdKey_.data(), keys.customIdKey_.size(), 2, KdfContext, master.data());
    crypto_kdf_derive_from_key(keys.sealKey_.data(), keys.sealKey_.size(), 3, KdfContext, master.data());
    sodium_memzero(master.data(), master.size());
    return keys;
}

SecretKeys::~SecretKeys() {
    sodium_memzero(tokenKey_.data(), tokenKey_.size());
    sodium_memzero(customIdKey_.data(), customIdKey_.size());
    sodium_memzero(sealKey_.data(), sealKey_.size());
}

// Copies the arrays; the source keeps its bytes until its own destructor wipes them.
SecretKeys::SecretKeys(SecretKeys&& other) noexcept
    : tokenKey_(other.tokenKey_), customIdKey_(other.customIdKey_), sealKey_(other.sealKey_) {}

// The same key and data give the same 32 bytes each time, which is what lets a stored hash be
// found by equality.
std::vector<uint8_t> SecretKeys::KeyedHash(const Key& key, std::string_view data) {
    std::vector<uint8_t> out(32);
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       key.data(), key.size());
    return out;
}

std::vector<uint8_t> SecretKeys::TokenKey(std::string_view token) const { return KeyedHash(tokenKey_, token); }
std::vector<uint8_t> SecretKeys::CustomIdKey(std::string_view customId) const { return KeyedHash(customIdKey_, customId); }

std::vector<uint8_t> SecretKeys::Seal(std::string_view plain) const {
    // Layout is nonce, MAC, ciphertext: 10 plain bytes give 24 + 16 + 10 = 50.
    std::vector<uint8_t> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    // A new nonce per call makes two seals of the same text differ, so sealed bytes cannot serve
    // for lookup.
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), out.data(), sealKey_.data());
    return out;
}

std::optional<std::string> SecretKeys::Open(const std::vector<uint8_t>& sealed) const {
    // Must precede the subtraction below, which would wrap around for a shorter input. Exactly 40
    // bytes is valid and opens to an empty string.
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    std::string plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // Fails when the bytes were altered or sealed under another key.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), sealed.data() + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(), sealKey_.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

std::string SecretKeys::NewToken() {
    std::array<uint8_t, 32> bytes{};
    platform::SecureRandomBytes(bytes);
    // The length macro counts the closing NUL: 43 characters plus 1, so the array converts to a
    // string directly.
    char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(bytes.data(), bytes.size());
    return text;
}

}  // namespace kelvo::server::accounts
