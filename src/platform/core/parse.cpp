// Culture-invariant parsing and text helpers.
#include "platform/core/parse.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/errors.h"

namespace kelvo::platform {

// Parses numbers and booleans and offers text helpers, all on ASCII rules whatever the locale. The
// Try forms trim first, report failure by false or nullopt and write their output only on success.
// The raising integer forms build on them and look at the text again only to choose the error
// message. Letter case is changed for A to Z alone, so bytes of multi-byte UTF-8 characters pass
// through unchanged.
bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result points into the caller's text, so it must not outlive it; text of white space alone
// gives an empty view.
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsWhiteSpace(s[b])) ++b;
    while (e > b && IsWhiteSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

bool IsNullOrWhiteSpace(std::string_view s) { return TrimView(s).empty(); }

namespace {

template <class T>
bool ParseSignedInteger(std::string_view s, T& out) {
    s = TrimView(s);
    if (s.empty()) return false;
    bool negative = false;
    // Takes one sign at most: a second sign, or a space after the first, fails the digit check
    // below.
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    // Accumulate as negative so that the minimum value parses without overflow.
    T value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. Division rounds toward
        // zero, which gives the exact limit: for int32 at -214748364, digit 8 has the limit
        // -214748364 and passes, while digit 9 has -214748363 and fails.
        if (value < (std::numeric_limits<T>::min() + digit) / 10) return false;
        value = static_cast<T>(value * 10 - digit);
    }
    if (!negative) {
        // The minimum has no positive counterpart: "-2147483648" fits an int32, "2147483648" does
        // not.
        if (value == std::numeric_limits<T>::min()) return false;
        value = static_cast<T>(-value);
    }
    out = value;
    return true;
}

// Tells overflow from bad text after a failed parse: "99999999999" has the right shape and so must
// be out of range for an int32, while "12a" or an empty string is malformed.
bool AllDigitsAfterSign(std::string_view s) {
    s = TrimView(s);
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool TryParseInt32(std::string_view s, int32_t& out) { return ParseSignedInteger<int32_t>(s, out); }
bool TryParseInt64(std::string_view s, int64_t& out) { return ParseSignedInteger<int64_t>(s, out); }

std::optional<int32_t> TryParseInt32(std::string_view s) {
    // Left unset on purpose: it is read only when the parse succeeded and so wrote it.
    int32_t v;
    if (TryParseInt32(s, v)) return v;
    return std::nullopt;
}

std::optional<int64_t> TryParseInt64(std::string_view s) {
    int64_t v;
    if (TryParseInt64(s, v)) return v;
    return std::nullopt;
}

int32_t ParseInt32(std::string_view s) {
    int32_t v;
    if (TryParseInt32(s, v)) return v;
    if (AllDigitsAfterSign(s)) throw FormatException("Value was either too large or too small for an Int32.");
    throw FormatException("The input string '" + std::string(s) + "' was not in a correct format.");
}

int64_t ParseInt64(std::string_view s) {
    int64_t v;
    if (TryParseInt64(s, v)) return v;
    if (AllDigitsAfterSign(s)) throw FormatException("Value was either too large or too small for an Int64.");
    throw FormatException("The input string '" + std::string(s) + "' was not in a correct format.");
}

bool TryParseBool(std::string_view s, bool& out) {
    s = TrimView(s);
    if (EqualsIgnoreCase(s, "true")) {
        out = true;
        return true;
    }
    if (EqualsIgnoreCase(s, "false")) {
        out = false;
        return true;
    }
    return false;
}

std::optional<bool> TryParseBool(std::string_view s) {
    bool v;
    if (TryParseBool(s, v)) return v;
    return std::nullopt;
}

bool TryParseDouble(std::string_view s, double& out) {
    s = TrimView(s);
    if (s.empty()) return false;
    // from_chars accepts a leading minus but no leading plus, so the plus is dropped here.
    if (s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return false;
    // Only digits, signs, "." and exponents: from_chars would also take "inf" and "nan".
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) return false;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be consumed, so "1.5-2" fails although "1.5" parses; a value out of
    // double's range fails through ec.
    if (ec != std::errc() || ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

std::string ToLowerInvariant(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string ToUpperInvariant(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// substr clamps the length, so text shorter than the prefix compares unequal instead of throwing.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The size test must come first: without it the unsigned subtraction would wrap and substr
    // would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::vector<std::string> Split(std::string_view s, char separator, bool keepEmpty) {
    // The view refers to this call's own parameter, which is fine because the pieces are copied
    // into strings before returning.
    return Split(s, std::string_view(&separator, 1), keepEmpty);
}

std::vector<std::string> Split(std::string_view s, std::string_view separator, bool keepEmpty) {
    std::vector<std::string> parts;
    // An empty separator is found at every position and would never move start forward, so the
    // text is returned as one piece.
    if (separator.empty()) {
        if (keepEmpty || !s.empty()) parts.emplace_back(s);
        return parts;
    }
    size_t start = 0;
    while (true) {
        size_t pos = s.find(separator, start);
        std::string_view piece = s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        // The piece after the last separator counts too: "a,,b," gives "a", "", "b", "" with
        // keepEmpty, and "a", "b" without. Empty text gives one empty piece or none.
        if (keepEmpty || !piece.empty()) parts.emplace_back(piece);
        if (pos == std::string_view::npos) break;
        start = pos + separator.size();
    }
    return parts;
}

std::string Join(std::string_view separator, const std::vector<std::string>& parts) {
    std::string r;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before each part but the first, so an empty list gives "" and a
        // single part stands alone.
        if (i) r += separator;
        r += parts[i];
    }
    return r;
}

}  // namespace kelvo::platform
