// LinkPages: the small HTML pages behind the links in our mails (confirm an address, choose a new password).
// Our own markup, every inserted text escaped, no script; the headers that go with them are set by the
// HTTP layer.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::server::accounts {

class LinkPages {
public:
    static std::string Escape(std::string_view text);

    // A GET shows a button; only the POST it sends confirms, so a mail scanner fetching links confirms nothing.
    static std::string ConfirmForm(std::string_view token);
    static std::string Confirmed();
    static std::string ResetForm(std::string_view token, std::string_view problem = {});
    static std::string ResetDone();
    // The one page for unknown, used and expired links.
    static std::string InvalidLink();
};

}  // namespace kelvo::server::accounts
