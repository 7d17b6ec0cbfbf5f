// Opens a web page in the desktop's browser: only http and https addresses with a host, handed as one
// argument to the desktop's opener (xdg-open) started without a shell, so nothing in the address is
// ever read as a command. Tests replace the launcher to see what would open.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelvo::platform::services {

class WebOpener {
public:
    // Gets an address already checked; answers whether the opener could be started.
    using Launcher = std::function<bool(const std::string& url)>;

    // An http or https address with a host, in printable ASCII without spaces (anything else the
    // address needs is percent-encoded by whoever built it).
    static bool IsAllowed(std::string_view url);
    // Refused addresses are logged and not opened. Never blocks on the browser.
    static bool Open(std::string_view url);

    static void SetLauncher(Launcher launcher);  // none: the desktop's opener
    static bool LaunchDesktopOpener(const std::string& url);
    static void Reset();
};

}  // namespace kelvo::platform::services
