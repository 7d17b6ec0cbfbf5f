// Globally unique identifiers: random version-4 values with the 'D' (dashed) and 'N' (digits) text forms.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvo::platform {

class Guid {
public:
    constexpr Guid() = default;  // the empty GUID
    explicit Guid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

    static Guid NewGuid();  // random v4 from the secure source
    static Guid Empty() { return Guid(); }
    bool IsEmpty() const;

    // "D": 8-4-4-4-12 lower-case hex digits; "N": 32 digits without dashes.
    std::string ToString(std::string_view format = "D") const;
    // Accepts the 'D' and 'N' forms, either letter case, optionally in braces.
    static bool TryParse(std::string_view text, Guid& result);

    // The bytes in text order (as the 'N' form reads).
    const std::array<uint8_t, 16>& Bytes() const { return bytes_; }
    // The platform's binary layout: the first three groups little-endian, the last two as written.
    std::array<uint8_t, 16> ToByteArray() const;
    static Guid FromByteArray(const std::array<uint8_t, 16>& mixed);
    bool operator==(const Guid&) const = default;
    auto operator<=>(const Guid&) const = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

}  // namespace kelvo::platform

template <>
struct std::hash<kelvo::platform::Guid> {
    size_t operator()(const kelvo::platform::Guid& g) const noexcept;
};
