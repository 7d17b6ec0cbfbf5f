// Hashing and secure random bytes over libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvo::platform {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::span<const uint8_t> data);
Sha256Digest Sha256(std::string_view utf8);
std::string ToHex(std::span<const uint8_t> bytes, bool upperCase = false);

// Fills the buffer from the operating system's secure source.
void SecureRandomBytes(std::span<uint8_t> out);
uint64_t SecureRandomUInt64();

}  // namespace kelvo::platform
