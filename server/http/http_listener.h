// HttpListener: the HTTP (or HTTPS) server that our stand-in services share on one port: it binds first (so
// port 0 gives a free port to report), services mount their routes, then it serves on its own thread until
// stopped. A path prefix can carry a body bound that refuses oversized POSTs before their body is read, and
// a writer for the refusals the library makes by itself (unknown paths, bodies over the ceiling).
#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvo::server::http {

struct HttpListenerOptions {
    std::string Address = "127.0.0.1";
    int Port = 0;  // 0: a free port
    // Both or neither: with them the listener serves HTTPS.
    std::optional<std::filesystem::path> TlsCertificate;
    std::optional<std::filesystem::path> TlsKey;
};

class HttpListener {
public:
    // Writes a refusal (status already set, body empty) into the response.
    using RefusalWriter = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Binds at once; throws std::runtime_error naming what failed.
    explicit HttpListener(const HttpListenerOptions& options);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Routes are mounted here before Start.
    httplib::Server& Server() { return *server_; }
    void AddPrefix(std::string prefix, size_t maxPostBody, RefusalWriter writer);

    void Start();
    void Stop();

    int Port() const { return port_; }
    bool IsTls() const { return tls_; }
    // "http://127.0.0.1:8470" (an IPv6 address in brackets).
    std::string BaseAddress() const;

    // Above every prefix's own bound: no request body may be larger.
    static constexpr size_t BodyCeiling = 1024 * 1024;

private:
    struct Prefix {
        std::string Path;
        size_t MaxPostBody;
        RefusalWriter Writer;
    };
    const Prefix* FindPrefix(const std::string& path) const;

    std::unique_ptr<httplib::Server> server_;
    std::string address_;
    int port_ = 0;
    bool tls_ = false;
    std::vector<Prefix> prefixes_;
    std::thread thread_;
    bool started_ = false;
};

}  // namespace kelvo::server::http
