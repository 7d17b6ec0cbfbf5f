// SecretKeys: the service's secret made at first start (32 random bytes in a 0600 file of the data folder)
// and the subkeys derived from it: one keys the hashes of tickets, tokens and links, one the lookup hash of
// custom ids, one seals the stored copy of custom ids. Also makes the random tokens the service hands out.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

namespace kelvo::server::accounts {

class SecretKeys {
public:
    // Reads the key file, or makes it when it does not exist.
    static SecretKeys LoadOrCreate(const std::filesystem::path& file);
    ~SecretKeys();
    SecretKeys(SecretKeys&& other) noexcept;
    SecretKeys(const SecretKeys&) = delete;
    SecretKeys& operator=(const SecretKeys&) = delete;

    // Keyed hashes for lookups: what is stored in place of the secret itself.
    std::vector<uint8_t> TokenKey(std::string_view token) const;
    std::vector<uint8_t> CustomIdKey(std::string_view customId) const;
    // A sealed copy (nonce + box) that only this service can open.
    std::vector<uint8_t> Seal(std::string_view plain) const;
    std::optional<std::string> Open(const std::vector<uint8_t>& sealed) const;

    // 32 random bytes as unpadded base64url text (43 characters).
    static std::string NewToken();

private:
    SecretKeys() = default;
    using Key = std::array<uint8_t, 32>;
    static std::vector<uint8_t> KeyedHash(const Key& key, std::string_view data);
    Key tokenKey_{};
    Key customIdKey_{};
    Key sealKey_{};
};

}  // namespace kelvo::server::accounts
