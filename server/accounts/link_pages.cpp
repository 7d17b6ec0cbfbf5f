// LinkPages: the HTML pages behind the links in our mails.
#include "server/accounts/link_pages.h"

namespace kelvo::server::accounts {

namespace {
// The title is escaped here but the body goes in as it is, because it holds markup. Callers must
// therefore escape every outside text they put into a body.
std::string Page(std::string_view title, std::string_view body) {
    // The no-referrer line keeps this page's own address, which may carry a link's token, out of
    // the Referer header of later requests.
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<meta name=\"referrer\" content=\"no-referrer\"><title>";
    html += LinkPages::Escape(title);
    html += "</title></head><body><h1>";
    html += LinkPages::Escape(title);
    html += "</h1>\n";
    html += body;
    html += "\n</body></html>\n";
    return html;
}
}  // namespace

// Both kinds of quote are covered, so the result fits inside a quoted attribute as well as between
// tags. Escape a text exactly once: a second pass would turn the ampersands of the first into
// visible text.
std::string LinkPages::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The token is not checked here; it only travels through the hidden field back to the server with
// the POST.
std::string LinkPages::ConfirmForm(std::string_view token) {
    return Page("Confirm your email address",
                "<p>Press the button to confirm this email address for your Kelvo account.</p>\n"
                "<form method=\"post\" action=\"/account/verify\">"
                "<input type=\"hidden\" name=\"token\" value=\"" + Escape(token) + "\">"
                "<button type=\"submit\">Confirm</button></form>");
}

std::string LinkPages::Confirmed() {
    return Page("Email address confirmed", "<p>Your email address is confirmed. You can sign in to Kelvo now.</p>");
}

// With a problem text the same form is shown again, token included, so the user can retry without
// opening the mail again. An empty problem leaves the paragraph out.
std::string LinkPages::ResetForm(std::string_view token, std::string_view problem) {
    std::string body;
    if (!problem.empty()) body += "<p><strong>" + Escape(problem) + "</strong></p>\n";
    // The length limits here only help the user in the browser. The page has no script to compare
    // the two fields, so that falls to the handler of the POST.
    body += "<form method=\"post\" action=\"/account/reset\">"
            "<input type=\"hidden\" name=\"token\" value=\"" + Escape(token) + "\">"
            "<p><label>New password <input type=\"password\" name=\"password\" autocomplete=\"new-password\" "
            "minlength=\"6\" maxlength=\"128\" required></label></p>"
            "<p><label>New password again <input type=\"password\" name=\"confirm\" autocomplete=\"new-password\" "
            "minlength=\"6\" maxlength=\"128\" required></label></p>"
            "<button type=\"submit\">Change password</button></form>";
    return Page("Choose a new password", body);
}

std::string LinkPages::ResetDone() {
    return Page("Password changed", "<p>Your password is changed. Sign in to Kelvo with the new one.</p>");
}

// Takes no reason as an argument, so the answer cannot tell a visitor whether a token ever
// existed.
std::string LinkPages::InvalidLink() {
    return Page("Link not valid",
                "<p>This link is not valid: it may have been used already or have expired. "
                "Ask Kelvo for a new mail.</p>");
}

}  // namespace kelvo::server::accounts
