// The web site's static pages, served at the root of the shared HTTP listener: the game's rules in French
// ("/pages/rules.html"), English ("/en/pages/rules.html") and Darija in Latin letters
// ("/da-latn/pages/rules.html"), where the app's Game Rules button opens them.
#pragma once

#include <string>
#include <vector>

#include "server/http/http_listener.h"

namespace kelvo::server::site {

struct SitePage {
    std::string Path;  // from the site's root, "/pages/rules.html"
    std::string Html;
};

class SitePages {
public:
    // Every page, built into the program from server/site/web.
    static const std::vector<SitePage>& All();
    // GET routes for every page, as UTF-8 HTML.
    static void Mount(http::HttpListener& listener);
};

}  // namespace kelvo::server::site
