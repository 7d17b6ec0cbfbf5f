// InputRules: the service's own checks of what a client sends (e-mail addresses, passwords, display names,
// custom ids) and the masking of addresses for log lines. The service is the last check, so nothing here
// trusts the app to have validated anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvo::server::accounts {

class InputRules {
public:
    // Each answers the normalised value, or none with the reason in `why` (a fixed text).
    // E-mail: trimmed; 5 to 254 characters, one "@", a local part, a domain with a dot, no blanks, controls or
    // markup ("<", ">").
    static std::optional<std::string> Email(std::string_view typed, std::string& why);
    // The lookup key of a valid address: ASCII letters lowered.
    static std::string EmailKey(std::string_view email);
    // Password: 6 to 128 characters, never trimmed.
    static bool Password(std::string_view typed, std::string& why);
    // A name other players see (an account's display name, a nickname in a room): NFKC-normalised and
    // trimmed, minChars to maxChars characters, and no control, invisible (zero-width, soft hyphen, variation
    // selectors...) or direction-changing characters. Answers the name to store and show.
    static std::optional<std::string> PlayerName(std::string_view typed, std::string& why, size_t minChars = 3,
                                                 size_t maxChars = 16);
    // The key two names are compared by: case-folded for every script and with look-alike characters
    // (Cyrillic "а" for Latin "a", "1" for "l") mapped to one form, so names that read alike are one name.
    static std::string PlayerNameKey(std::string_view name);
    // Display name: PlayerName with 3 to 16 characters.
    static std::optional<std::string> DisplayName(std::string_view typed, std::string& why);
    static std::string DisplayNameKey(std::string_view name) { return PlayerNameKey(name); }
    // Custom id: 16 to 128 printable ASCII characters.
    static bool CustomId(std::string_view typed, std::string& why);

    // "a***@example.org": first character, "***", "@", the domain.
    static std::string MaskAddress(std::string_view email);
    // Characters (code points) of valid UTF-8 text.
    static size_t CharacterCount(std::string_view utf8);
};

}  // namespace kelvo::server::accounts
