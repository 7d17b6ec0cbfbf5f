// Culture-invariant parsing and small text helpers. Nothing here reads the C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::platform {

bool IsWhiteSpace(char c);
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);
bool IsNullOrWhiteSpace(std::string_view s);
inline bool IsNullOrWhiteSpace(const char* s) { return !s || IsNullOrWhiteSpace(std::string_view(s)); }
inline bool IsNullOrWhiteSpace(const std::string& s) { return IsNullOrWhiteSpace(std::string_view(s)); }
inline bool IsNullOrWhiteSpace(const std::optional<std::string>& s) { return !s || IsNullOrWhiteSpace(std::string_view(*s)); }

// Integers: optional surrounding white space, an optional sign, decimal digits; false on overflow.
bool TryParseInt32(std::string_view s, int32_t& out);
bool TryParseInt64(std::string_view s, int64_t& out);
std::optional<int32_t> TryParseInt32(std::string_view s);
std::optional<int64_t> TryParseInt64(std::string_view s);
// Raising forms: FormatException with the platform's texts.
int32_t ParseInt32(std::string_view s);
int64_t ParseInt64(std::string_view s);

// "True"/"False" in any letter case, surrounded by optional white space.
bool TryParseBool(std::string_view s, bool& out);
std::optional<bool> TryParseBool(std::string_view s);

// Decimal or exponent notation with "." as the separator.
bool TryParseDouble(std::string_view s, double& out);

std::string ToLowerInvariant(std::string_view s);
std::string ToUpperInvariant(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

// Splits on a separator; keepEmpty false drops empty pieces.
std::vector<std::string> Split(std::string_view s, char separator, bool keepEmpty = true);
std::vector<std::string> Split(std::string_view s, std::string_view separator, bool keepEmpty = true);
std::string Join(std::string_view separator, const std::vector<std::string>& parts);

}  // namespace kelvo::platform
