// AccountHttpRoutes: the account service's HTTP routes.
#include "server/accounts/account_http_routes.h"

namespace kelvo::server::accounts {

namespace {

// Connects HTTP paths to the account service: a route takes the parameters out of the request, the
// service returns an answer, and this function copies it into the response. Going through one
// function gives API replies, pages and refusals the same basic headers.
void Apply(const AccountAnswer& answer, httplib::Response& res) {
    res.status = answer.Status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (answer.RetryAfterSeconds) res.set_header("Retry-After", std::to_string(*answer.RetryAfterSeconds));
    // A prefix test, so "text/html; charset=utf-8" counts too. The page headers stop it loading
    // resources, being framed, or passing on its address, which can carry a token.
    if (answer.ContentType.rfind("text/html", 0) == 0) {
        res.set_header("Content-Security-Policy", "default-src 'none'");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
    }
    res.set_content(answer.Body, answer.ContentType.c_str());
}

// A missing header gives nullopt, an empty one an empty string.
std::optional<std::string> Ticket(const httplib::Request& req) {
    if (!req.has_header(AccountService::SessionTicketHeader)) return std::nullopt;
    return req.get_header_value(AccountService::SessionTicketHeader);
}

}  // namespace

// The handlers keep a reference to the service, so it must outlive the listener.
void AccountHttpRoutes::Mount(http::HttpListener& listener, AccountService& service) {
    listener.AddPrefix("/account/", AccountService::MaxBodyBytes, [&service](const httplib::Request& req, httplib::Response& res) {
        // A status of 413 already set means the body was over the limit; otherwise the path is
        // reported as not found.
        AccountErrorCode code = res.status == 413 ? AccountErrorCode::RequestTooLarge : AccountErrorCode::NotFound;
        bool api = req.path.rfind(ApiPrefix, 0) == 0;
        Apply(service.Refuse(AccountError(code), api ? "an unknown route" : "a page", req.remote_addr), res);
    });
    httplib::Server& server = listener.Server();
    // "/account/v1/Login" passes "Login" on as the request's name.
    server.Post(R"(/account/v1/(.*))", [&service](const httplib::Request& req, httplib::Response& res) {
        Apply(service.HandleRequest(req.matches[1].str(), req.remote_addr, Ticket(req), req.body), res);
    });
    server.Get("/account/verify", [&service](const httplib::Request& req, httplib::Response& res) {
        Apply(service.VerifyPage(req.get_param_value("token")), res);
    });
    server.Post("/account/verify", [&service](const httplib::Request& req, httplib::Response& res) {
        Apply(service.ConfirmAddress(req.get_param_value("token")), res);
    });
    server.Get("/account/reset", [&service](const httplib::Request& req, httplib::Response& res) {
        Apply(service.ResetPage(req.get_param_value("token")), res);
    });
    // httplib reads form fields as parameters too; a missing one arrives as an empty string.
    server.Post("/account/reset", [&service](const httplib::Request& req, httplib::Response& res) {
        Apply(service.ApplyReset(req.get_param_value("token"), req.get_param_value("password"),
                                 req.get_param_value("confirm")),
              res);
    });
}

}  // namespace kelvo::server::accounts
