// HttpListener: the HTTP (or HTTPS) server our stand-in services share on one port.
#include "server/http/http_listener.h"

#include <chrono>
#include <stdexcept>

namespace kelvo::server::http {

HttpListener::HttpListener(const HttpListenerOptions& options) : address_(options.Address) {
    if (options.TlsCertificate.has_value() != options.TlsKey.has_value()) {
        throw std::runtime_error("a TLS certificate needs its key and a key its certificate");
    }
    if (options.TlsCertificate) {
        auto ssl = std::make_unique<httplib::SSLServer>(options.TlsCertificate->c_str(), options.TlsKey->c_str());
        if (!ssl->is_valid()) throw std::runtime_error("the TLS certificate or key could not be loaded");
        server_ = std::move(ssl);
        tls_ = true;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    server_->set_payload_max_length(BodyCeiling);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    server_->set_keep_alive_max_count(100);

    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST") return httplib::Server::HandlerResponse::Unhandled;
        const Prefix* prefix = FindPrefix(req.path);
        if (!prefix || !req.has_header("Content-Length")) return httplib::Server::HandlerResponse::Unhandled;
        // Read by hand: a length that is not a plain number is left to the library, a huge one is over.
        const std::string length = req.get_header_value("Content-Length");
        unsigned long long value = 0;
        for (char c : length) {
            if (c < '0' || c > '9') return httplib::Server::HandlerResponse::Unhandled;
            value = value > BodyCeiling * 16 ? value : value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value <= prefix->MaxPostBody) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 413;
        // The body was not read: the connection cannot carry another request.
        res.set_header("Connection", "close");
        prefix->Writer(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (const Prefix* prefix = FindPrefix(req.path)) {
            prefix->Writer(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }));

    if (options.Port == 0) {
        port_ = server_->bind_to_any_port(options.Address.c_str());
    } else if (server_->bind_to_port(options.Address.c_str(), options.Port)) {
        port_ = options.Port;
    } else {
        port_ = -1;
    }
    if (port_ <= 0) throw std::runtime_error("could not listen on " + options.Address + " port " + std::to_string(options.Port));
}

HttpListener::~HttpListener() { Stop(); }

const HttpListener::Prefix* HttpListener::FindPrefix(const std::string& path) const {
    for (const auto& p : prefixes_) {
        if (path.compare(0, p.Path.size(), p.Path) == 0) return &p;
    }
    return nullptr;
}

void HttpListener::AddPrefix(std::string prefix, size_t maxPostBody, RefusalWriter writer) {
    prefixes_.push_back(Prefix{std::move(prefix), maxPostBody, std::move(writer)});
}

void HttpListener::Start() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the accept loop runs would be lost, so wait (bounded) until it does.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

void HttpListener::Stop() {
    if (!started_) return;
    started_ = false;
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpListener::BaseAddress() const {
    std::string host = address_.find(':') != std::string::npos ? "[" + address_ + "]" : address_;
    return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
}

}  // namespace kelvo::server::http
