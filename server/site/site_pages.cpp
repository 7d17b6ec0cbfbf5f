// Serving the site's pages.
#include "server/site/site_pages.h"

namespace kelvo::server::site {

namespace {

// The route patterns are regular expressions: a page's dots are meant as written.
std::string ExactPattern(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        if (c == '.') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

void SitePages::Mount(http::HttpListener& listener) {
    for (const SitePage& page : All()) {
        listener.Server().Get(ExactPattern(page.Path), [&page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page.Html, "text/html; charset=utf-8");
        });
    }
}

}  // namespace kelvo::server::site
