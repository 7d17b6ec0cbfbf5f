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
    // E-mail: trimmed; 5 to 254 characters, one "@", a local part, a domain with a dot, no blanks or controls.
    static std::optional<std::string> Email(std::string_view typed, std::string& why);
    // The lookup key of a valid address: ASCII letters lowered.
    static std::string EmailKey(std::string_view email);
    // Password: 6 to 128 characters, never trimmed.
    static bool Password(std::string_view typed, std::string& why);
    // Display name: trimmed, 3 to 16 characters, no control characters.
    static std::optional<std::string> DisplayName(std::string_view typed, std::string& why);
    static std::string DisplayNameKey(std::string_view name);
    // Custom id: 16 to 128 printable ASCII characters.
    static bool CustomId(std::string_view typed, std::string& why);

    // "a***@example.org": first character, "***", "@", the domain.
    static std::string MaskAddress(std::string_view email);
    // Characters (code points) of valid UTF-8 text.
    static size_t CharacterCount(std::string_view utf8);
};

}  // namespace kelvo::server::accounts
