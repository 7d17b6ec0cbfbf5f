// Taking http addresses apart.
#include "platform/http/http_address.h"

#include "platform/core/parse.h"

namespace kelvo::platform {

namespace {

// Splits an http or https address into scheme, host, port and path, refusing what does not fit,
// and decides whether a host is this machine. Parse cuts at the scheme, then at the end of the
// authority, then at the port, so each later step sees only its own piece. It stores an IPv6 host
// without brackets, the form IsLoopbackHost compares with, and Origin puts them back.
bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A dotted-decimal IPv4 address whose first number is 127.
bool IsLoopbackIpv4(std::string_view host) {
    auto parts = Split(host, '.', true);
    if (parts.size() != 4) return false;
    for (const auto& part : parts) {
        if (!IsDigits(part) || part.size() > 3) return false;
        int32_t value = 0;
        if (!TryParseInt32(part, value) || value > 255) return false;
    }
    return parts[0] == "127";
}

}  // namespace

std::optional<HttpAddress> HttpAddress::Parse(std::string_view text) {
    for (char c : text) {
        // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as
        // control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    }
    HttpAddress address;
    auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    std::string scheme = ToLowerInvariant(text.substr(0, schemeEnd));
    if (scheme == "https") {
        address.Secure = true;
    } else if (scheme != "http") {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    auto authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    if (authorityEnd != std::string_view::npos) {
        std::string_view tail = rest.substr(authorityEnd);
        auto fragment = tail.find('#');
        if (fragment != std::string_view::npos) tail = tail.substr(0, fragment);
        // The path gets a leading slash when the address has none: "?a=1" becomes "/?a=1", and
        // "#top", cut to nothing, becomes "/".
        address.PathAndQuery = tail.empty() || tail[0] != '/' ? "/" + std::string(tail) : std::string(tail);
    }
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view portText;
    if (authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        address.Host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            portText = after.substr(1);
            if (portText.empty()) return std::nullopt;
        }
    } else {
        // An unbracketed IPv6 host does not get through: "::1" leaves the host empty, and
        // "fe80::1" leaves ":1" as the port text.
        auto colon = authority.find(':');
        address.Host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return std::nullopt;
        }
        if (address.Host.empty()) return std::nullopt;
    }
    if (!portText.empty()) {
        int32_t port = 0;
        // IsDigits refuses signs such as "+80", whatever the number parser accepts.
        if (!IsDigits(portText) || !TryParseInt32(portText, port) || port < 1 || port > 65535) return std::nullopt;
        address.Port = port;
    } else {
        address.Port = address.Secure ? 443 : 80;
    }
    return address;
}

bool HttpAddress::IsLoopbackHost(std::string_view host) {
    if (EqualsIgnoreCase(host, "localhost")) return true;
    if (host == "::1" || EqualsIgnoreCase(host, "0:0:0:0:0:0:0:1")) return true;
    return IsLoopbackIpv4(host);
}

std::string HttpAddress::Origin() const {
    std::string host = Host.find(':') != std::string::npos ? "[" + Host + "]" : Host;
    return std::string(Secure ? "https" : "http") + "://" + host + ":" + std::to_string(Port);
}

}  // namespace kelvo::platform
