// HttpListener: the HTTP (or HTTPS) server that our stand-in services share on one port: it binds first (so
// port 0 gives a free port to report), services mount their routes, then it serves until stopped. A path
// prefix carries a body bound and a writer for the refusals made before a route runs (unknown paths, bodies
// over the bound).
//
// One thread reads every connection without blocking until its request is whole (head and body, under one
// deadline for the whole request); only then does a worker run the routes and write the answer. So a slow
// client holds a connection slot, never a worker, and the body bound stops the reading whatever the
// transfer coding.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/http/request_framer.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace kelvo::server::http {

struct HttpListenerOptions {
    std::string Address = "127.0.0.1";
    int Port = 0;  // 0: a free port
    // Both or neither: with them the listener serves HTTPS.
    std::optional<std::filesystem::path> TlsCertificate;
    std::optional<std::filesystem::path> TlsKey;

    // The whole of one request (TLS handshake, head and body), from when the connection is ready for it;
    // an idle keep-alive connection is closed after it too.
    std::chrono::milliseconds RequestTimeout{10'000};
    // Writing one answer.
    std::chrono::milliseconds WriteTimeout{10'000};
    // What Stop leaves the answers in progress before it cuts their connections.
    std::chrono::milliseconds ShutdownGrace{2'000};
    // After a refusal, how long the rest of the request is read and dropped so the client sees the answer.
    std::chrono::milliseconds RefusalLinger{1'000};
    int Workers = 8;
    // Open connections; more wait in the kernel's queue until one closes.
    std::size_t MaxConnections = 512;
    std::size_t MaxRequestsPerConnection = 100;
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
    httplib::Server& Server();
    void AddPrefix(std::string prefix, size_t maxPostBody, RefusalWriter writer);

    void Start();
    // Returns within about ShutdownGrace plus the time routes already running take, whatever clients do.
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
    struct Connection;
    class Routes;
    class ConnectionStream;

    const Prefix* FindPrefix(const std::string& path) const;
    void RunLoop();
    void RunWorker();
    // Takes up to `room` waiting connections; false when out of descriptors.
    bool Accept(std::vector<std::unique_ptr<Connection>>& open, std::size_t room);
    // Answers the request the framer refused and lingers on the connection.
    void Refuse(Connection& c);
    void Serve(std::unique_ptr<Connection> c);
    void Wake();

    HttpListenerOptions options_;
    std::unique_ptr<Routes> routes_;
    SSL_CTX* tls_context_ = nullptr;
    int listen_fd_ = -1;
    int wake_fd_ = -1;
    int port_ = 0;
    bool tls_ = false;
    std::vector<Prefix> prefixes_;
    FramerLimits limits_;

    std::thread loop_;
    std::vector<std::thread> workers_;
    bool started_ = false;

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable idle_;
    bool stopping_ = false;
    std::deque<std::unique_ptr<Connection>> complete_;   // requests waiting for a worker
    std::vector<std::unique_ptr<Connection>> returned_;  // kept alive after an answer, back to the loop
    std::set<int> serving_;                              // sockets a worker is answering on
    std::size_t finished_ = 0;                           // connections the workers closed, for the loop's count
};

}  // namespace kelvo::server::http
