// HttpAddress: an absolute http or https address taken apart (scheme, host, port, path and query), and the
// rule that plain http may go only to this machine's loopback addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvo::platform {

struct HttpAddress {
    bool Secure = false;  // https
    std::string Host;     // without brackets for IPv6
    int Port = 0;
    std::string PathAndQuery = "/";

    // Absent for anything but "http(s)://host[:port][/path][?query]" with a host, a port in range, no user
    // part and no blanks or control characters.
    static std::optional<HttpAddress> Parse(std::string_view text);

    // "127.0.0.0/8", "::1" or "localhost".
    static bool IsLoopbackHost(std::string_view host);

    // https, or a loopback host.
    bool MaySend() const { return Secure || IsLoopbackHost(Host); }

    // "scheme://host:port", brackets around an IPv6 host.
    std::string Origin() const;
};

}  // namespace kelvo::platform
