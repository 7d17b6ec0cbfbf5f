// Globally unique identifiers.
#include "platform/core/guid.h"

#include "platform/core/errors.h"
#include "platform/core/hashing.h"

namespace kelvo::platform {

// Makes, prints and parses 16-byte identifiers. The bytes are kept in text order, so their hex
// read left to right is the 'N' form, and ToString and TryParse work on that order directly.
// ToByteArray and FromByteArray convert to and from the mixed-endian layout, and the hash reads
// the text-order bytes.
Guid Guid::NewGuid() {
    std::array<uint8_t, 16> b{};
    SecureRandomBytes(b);
    // Only the high half is replaced: 0xAB becomes 0x4B, so the third text group starts with 4.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Guid(b);
}

bool Guid::IsEmpty() const {
    for (uint8_t v : bytes_)
        if (v) return false;
    return true;
}

std::string Guid::ToString(std::string_view format) const {
    std::string hex = ToHex(bytes_);
    if (format == "N" || format == "n") return hex;
    std::string d = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
                    "-" + hex.substr(20);
    if (format.empty() || format == "D" || format == "d") return d;
    if (format == "B" || format == "b") return "{" + d + "}";
    if (format == "P" || format == "p") return "(" + d + ")";
    throw FormatException("Format string can be only \"D\", \"d\", \"N\", \"n\", \"P\", \"p\", \"B\", \"b\", \"X\" or \"x\".");
}

bool Guid::TryParse(std::string_view text, Guid& result) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The brackets must pair up, and the 36 characters inside must then be in dashed form; 32 bare
    // digits in brackets match no accepted length.
    if (text.size() == 38 && ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')')))
        text = text.substr(1, 36);
    std::string digits;
    if (text.size() == 36) {
        for (size_t i = 0; i < text.size(); ++i) {
            bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash != (text[i] == '-')) return false;
            if (!dash) digits += text[i];
        }
    } else if (text.size() == 32) {
        digits = std::string(text);
    } else {
        return false;
    }
    std::array<uint8_t, 16> b{};
    for (size_t i = 0; i < 32; ++i) {
        char c = digits[i];
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) return false;
        // Even positions fill the high half, odd ones the low: '4' then 'f' gives 0x40, then 0x4F.
        b[i / 2] = static_cast<uint8_t>(b[i / 2] | (i % 2 ? v : v << 4));
    }
    // Reached only once all 32 digits have passed, so a failed parse leaves the caller's value
    // untouched.
    result = Guid(b);
    return true;
}

// Text starting 00112233-4455-6677 gives 33 22 11 00 55 44 77 66; the last eight bytes stay in
// place.
std::array<uint8_t, 16> Guid::ToByteArray() const {
    std::array<uint8_t, 16> m = bytes_;
    std::swap(m[0], m[3]);
    std::swap(m[1], m[2]);
    std::swap(m[4], m[5]);
    std::swap(m[6], m[7]);
    return m;
}

Guid Guid::FromByteArray(const std::array<uint8_t, 16>& mixed) {
    Guid g(mixed);
    g.bytes_ = g.ToByteArray();  // the swap is its own inverse
    return g;
}

}  // namespace kelvo::platform

size_t std::hash<kelvo::platform::Guid>::operator()(const kelvo::platform::Guid& g) const noexcept {
    size_t h = 1469598103934665603ull;
    // Unsigned overflow wraps by definition here, so equal identifiers always hash alike.
    for (uint8_t b : g.Bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
}
