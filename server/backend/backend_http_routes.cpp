// BackendHttpRoutes: the telemetry backend's HTTP routes.
#include "server/backend/backend_http_routes.h"

namespace kelvo::server::backend {

namespace {

// Connects HTTP requests under the backend's paths to the service and writes its answers back.
// Mount registers two kinds of handler: prefix handlers, which turn an early refusal into the
// service's JSON, and one general handler, which copies the request into a BackendRequest. Both
// end in Apply, so refusals and normal answers carry the same headers. The handlers keep a
// reference to the service, which must outlive the listener's use of them.
void Apply(const BackendAnswer& answer, httplib::Response& res) {
    res.status = answer.Status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (answer.RetryAfterSeconds) res.set_header("Retry-After", std::to_string(*answer.RetryAfterSeconds));
    res.set_content(answer.Body, "application/json");
}

}  // namespace

void BackendHttpRoutes::Mount(http::HttpListener& listener, BackendService& service) {
    // The longer paths first: the listener takes the first prefix that matches.
    listener.AddPrefix("/api/app-logs/", BackendService::MaxBody, [&service](const httplib::Request& req, httplib::Response& res) {
        Apply(service.Refuse(res.status, req.path), res);
    });
    listener.AddPrefix("/api/app-logs", BackendService::MaxAppLogsBody,
                       [&service](const httplib::Request& req, httplib::Response& res) {
                           Apply(service.Refuse(res.status, req.path), res);
                       });
    listener.AddPrefix(BackendService::Prefix, BackendService::MaxBody, [&service](const httplib::Request& req, httplib::Response& res) {
        Apply(service.Refuse(res.status, req.path), res);
    });
    auto handler = [&service](const httplib::Request& req, httplib::Response& res) {
        BackendRequest request;
        request.Method = req.method;
        request.Path = req.path;
        request.ContentType = req.get_header_value("Content-Type");
        request.Client = req.remote_addr;
        // Keeps a missing header distinct from an empty one; the service answers 401 to both where
        // a ticket is needed.
        if (req.has_header(BackendService::SessionTicketHeader)) {
            request.Ticket = req.get_header_value(BackendService::SessionTicketHeader);
        }
        request.Body = req.body;
        Apply(service.Handle(request), res);
    };
    httplib::Server& server = listener.Server();
    const char* pattern = R"(/api/.*)";
    // httplib sends HEAD requests to the Get handlers too, with the method still reading HEAD.
    server.Get(pattern, handler);
    server.Post(pattern, handler);
    server.Put(pattern, handler);
    server.Patch(pattern, handler);
    server.Delete(pattern, handler);
    server.Options(pattern, handler);
}

}  // namespace kelvo::server::backend
