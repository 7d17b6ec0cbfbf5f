// HttpListener: the HTTP (or HTTPS) server our stand-in services share on one port.
#include "server/http/http_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/core/log.h"

namespace kelvo::server::http {

namespace {

using Clock = std::chrono::steady_clock;

// Used for the status line that Refuse writes by hand. A prefix's writer may set a status outside
// this list, which then gets the default text.
const char* StatusText(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        default: return "Error";
    }
}

// Rounds up, so 2.4 ms becomes 3 and poll does not wake just before the deadline and spin. The cap
// keeps the value within an int; the loop checks the deadline again after a wake.
int MillisecondsUntil(Clock::time_point deadline, Clock::time_point now) {
    if (deadline <= now) return 0;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    return static_cast<int>(std::min<long long>(ms, 60'000));
}

}  // namespace

// The routes, as the library's server holds them; only its request processing is used, over our stream.
class HttpListener::Routes : public httplib::Server {
public:
    // Opens the library's protected request processing to Serve. The library sets closed when the
    // connection must not be used again.
    bool Process(httplib::Stream& stream, bool closeAfter, bool& closed) {
        return process_request(stream, closeAfter, closed, [](httplib::Request&) {});
    }
};

// One client's socket with its parsing state. It has a single owner at a time, moving from the
// loop to complete_, to a worker and back through returned_, so its fields need no lock.
struct HttpListener::Connection {
    Connection(FramerLimits limits, RequestFramer::BodyBound bound) : framer(limits, std::move(bound)) {}
    ~Connection() {
        if (ssl) {
            // A close notice may be sent only after a finished handshake. It goes out through the
            // socket, so the descriptor is closed last.
            if (handshaken) SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (fd >= 0) ::close(fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd = -1;
    SSL* ssl = nullptr;
    bool handshaken = false;
    bool wantsWrite = false;  // the TLS layer waits for the socket to take bytes
    bool readAgain = false;   // bytes may be waiting where poll does not see them
    std::string ip;
    int port = 0;
    std::string input;
    RequestFramer framer;
    // Covers the handshake and the request while reading, and is set anew for the linger after a
    // refusal and for the next request after an answer.
    Clock::time_point deadline;
    // Keeps the interim 100 answer to one per request; Serve clears it for the next.
    bool continued = false;
    bool lingering = false;  // refused: what still comes is read and dropped until the deadline
    std::size_t served = 0;
};

namespace {

// Writes all of it before the deadline; false when the client is gone or too slow.
bool WriteAll(int fd, SSL* ssl, const char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        // TLS may have to read before it can write on, so the event to wait for is chosen again in
        // each round.
        short wait = POLLOUT;
        if (ssl) {
            // SSL_get_error also looks at the thread's error queue, where an entry left by another
            // connection would be taken for a failure of this one.
            ERR_clear_error();
            // The length is an int, so large answers go out in pieces of at most 1 MiB.
            int n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
            if (n > 0) {
                data += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            int e = SSL_get_error(ssl, n);
            if (e == SSL_ERROR_WANT_READ) {
                wait = POLLIN;
            } else if (e != SSL_ERROR_WANT_WRITE) {
                return false;
            }
        } else {
            // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and end
            // the process.
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n > 0) {
                data += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        }
        auto now = Clock::now();
        // The deadline is looked at only once the socket is full. A caller passing the current
        // time therefore gets an attempt without waiting, as the loop thread needs.
        if (now >= deadline) return false;
        pollfd p{fd, wait, 0};
        int r = ::poll(&p, 1, MillisecondsUntil(deadline, now));
        if (r == 0) return false;
        // An interrupted poll or a hang-up just goes round again; the next write reports whether
        // the client is really gone.
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return false;
    }
    return true;
}

}  // namespace

// One complete request in, the answer out to the connection.
class HttpListener::ConnectionStream : public httplib::Stream {
public:
    // The deadline covers the whole answer, so a client that takes a few bytes at a time cannot
    // extend it with each write.
    ConnectionStream(Connection& c, const std::string& request, Clock::time_point deadline)
        : c_(c), request_(request), deadline_(deadline) {}

    bool is_readable() const override { return position_ < request_.size(); }
    bool is_writable() const override { return !failed_; }
    // Serves the request from memory, since the framer has collected it completely. At its end
    // this returns 0, the end of the stream, and never waits on the socket.
    ssize_t read(char* ptr, size_t size) override {
        size_t n = std::min(size, request_.size() - position_);
        std::copy_n(request_.data() + position_, n, ptr);
        position_ += n;
        return static_cast<ssize_t>(n);
    }
    // The first failure sticks: later writes fail at once, so nothing follows a broken answer, and
    // Serve learns from Failed that the connection is finished.
    ssize_t write(const char* ptr, size_t size) override {
        if (failed_ || !WriteAll(c_.fd, c_.ssl, ptr, size, deadline_)) {
            failed_ = true;
            return -1;
        }
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.ip;
        port = c_.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t length = sizeof(addr);
        char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
        if (::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0 &&
            ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host, sizeof(host), service, sizeof(service),
                          NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(service);
        }
    }
    socket_t socket() const override { return c_.fd; }
    bool Failed() const { return failed_; }

private:
    Connection& c_;
    // Refers to the framer's own text, so the framer may be reset only after the library is done
    // with this stream.
    const std::string& request_;
    size_t position_ = 0;
    Clock::time_point deadline_;
    bool failed_ = false;
};

// Binds and listens but starts no thread, so a bad certificate or a taken port reaches the caller
// as an exception. Clients that connect before Start wait in the kernel's queue.
HttpListener::HttpListener(const HttpListenerOptions& options)
    : options_(options), routes_(std::make_unique<Routes>()) {
    if (options.TlsCertificate.has_value() != options.TlsKey.has_value()) {
        throw std::runtime_error("a TLS certificate needs its key and a key its certificate");
    }
    // A constructor that throws gets no destructor call, so what was opened so far is released
    // here by hand.
    auto fail = [this](const std::string& why) {
        if (listen_fd_ >= 0) ::close(listen_fd_);
        if (wake_fd_ >= 0) ::close(wake_fd_);
        if (tls_context_) SSL_CTX_free(tls_context_);
        listen_fd_ = wake_fd_ = -1;
        tls_context_ = nullptr;
        throw std::runtime_error(why);
    };
    if (options.TlsCertificate) {
        tls_context_ = SSL_CTX_new(TLS_server_method());
        if (!tls_context_) fail("the TLS context could not be made");
        SSL_CTX_set_min_proto_version(tls_context_, TLS1_2_VERSION);
        SSL_CTX_set_options(tls_context_, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
        // Lets a write that had to wait be repeated from another address holding the same bytes,
        // which OpenSSL otherwise rejects as a bad retry.
        SSL_CTX_set_mode(tls_context_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        if (SSL_CTX_use_certificate_chain_file(tls_context_, options.TlsCertificate->c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_context_, options.TlsKey->c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(tls_context_) != 1) {
            ERR_clear_error();
            fail("the TLS certificate or key could not be loaded");
        }
        tls_ = true;
    }
    // The same ceiling that caps the framer's bounds, so the library does not turn away a body the
    // framer has let through.
    routes_->set_payload_max_length(BodyCeiling);
    // Gives errors without a body, such as an unmatched route, the form of the service that owns
    // the path. A body already set by a handler is left alone.
    routes_->set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (const Prefix* prefix = FindPrefix(req.path)) {
                prefix->Writer(req, res);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        }));

    // Nonblocking, so draining it in the loop cannot hang.
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) fail("could not make the listener's wake-up");
    const std::string cannot = "could not listen on " + options.Address + " port " + std::to_string(options.Port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (options.Port < 0 || options.Port > 65535 ||
        ::getaddrinfo(options.Address.c_str(), std::to_string(options.Port).c_str(), &hints, &found) != 0) {
        fail(cannot);
    }
    // A name may resolve to several addresses; the first that can be bound and listened on is
    // used.
    for (addrinfo* a = found; a && listen_fd_ < 0; a = a->ai_next) {
        // Nonblocking because a client can vanish between poll and accept, and a blocking accept
        // would then stall every connection.
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Allows a restart while connections of the previous run are still in TIME_WAIT.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            listen_fd_ = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (listen_fd_ < 0) fail(cannot);
    // Asks the kernel for the port actually bound, which differs from the option when that is 0.
    sockaddr_storage bound{};
    socklen_t length = sizeof(bound);
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (port_ <= 0) fail(cannot);
}

HttpListener::~HttpListener() {
    // The threads use these descriptors, so they must have ended before anything is closed.
    Stop();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    if (tls_context_) SSL_CTX_free(tls_context_);
}

httplib::Server& HttpListener::Server() { return *routes_; }

// The first registered match wins, so a narrower prefix has to be added before a wider one. The
// comparison is plain text: "/api/" matches "/api/x" but not "/api".
const HttpListener::Prefix* HttpListener::FindPrefix(const std::string& path) const {
    for (const auto& p : prefixes_) {
        if (path.compare(0, p.Path.size(), p.Path) == 0) return &p;
    }
    return nullptr;
}

void HttpListener::AddPrefix(std::string prefix, size_t maxPostBody, RefusalWriter writer) {
    // Not locked, and growth may move the entries FindPrefix points to, so prefixes belong before
    // Start.
    prefixes_.push_back(Prefix{std::move(prefix), maxPostBody, std::move(writer)});
}

void HttpListener::Start() {
    if (started_) return;
    started_ = true;
    {
        std::lock_guard lock(mutex_);
        // Cleared before the threads exist; they would otherwise see the old flag and leave at
        // once.
        stopping_ = false;
    }
    loop_ = std::thread([this] { RunLoop(); });
    for (int i = 0; i < std::max(1, options_.Workers); ++i) workers_.emplace_back([this] { RunWorker(); });
}

// Ends the loop first so that no new request can be queued, gives the workers the grace period,
// then cuts what is left. A second call returns at once.
void HttpListener::Stop() {
    if (!started_) return;
    started_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The loop may be asleep in poll for up to a minute and would not see the flag.
    Wake();
    loop_.join();
    {
        // Answers under way may finish within the grace; then their connections are cut, whatever the client.
        std::unique_lock lock(mutex_);
        // The workers go on taking queued requests during the grace, and Serve signals idle_ after
        // each.
        idle_.wait_until(lock, Clock::now() + options_.ShutdownGrace,
                         [this] { return complete_.empty() && serving_.empty(); });
        complete_.clear();
        returned_.clear();
        // Wakes a worker blocked on its client without closing the descriptor, which remains the
        // worker's to close.
        for (int fd : serving_) ::shutdown(fd, SHUT_RDWR);
    }
    work_ready_.notify_all();
    for (auto& w : workers_) w.join();
    workers_.clear();
}

void HttpListener::Wake() {
    uint64_t one = 1;
    // The result can be ignored: a write fails for a full counter, and then the loop is already
    // due to wake.
    [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof(one));
}

std::string HttpListener::BaseAddress() const {
    const std::string& address = options_.Address;
    std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
}

// Takes at most 64 clients a turn so that open connections get theirs; poll reports the rest
// again. False means the process or system is out of descriptors; an empty queue is a normal end.
bool HttpListener::Accept(std::vector<std::unique_ptr<Connection>>& open, std::size_t room) {
    for (std::size_t i = 0; i < std::min<std::size_t>(room, 64); ++i) {
        sockaddr_storage addr{};
        socklen_t length = sizeof(addr);
        int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return errno != EMFILE && errno != ENFILE;
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        // The framer asks for the bound once it knows the path, so an oversized body can be
        // refused before it is collected.
        auto c = std::make_unique<Connection>(limits_, [this](const std::string& path) {
            const Prefix* prefix = FindPrefix(path);
            return prefix ? std::min(prefix->MaxPostBody, BodyCeiling) : BodyCeiling;
        });
        c->fd = fd;
        char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host, sizeof(host), service, sizeof(service),
                          NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            c->ip = host;
            c->port = std::atoi(service);
        }
        if (tls_context_) {
            c->ssl = SSL_new(tls_context_);
            // Skipping the client destroys c, which closes the socket and frees its TLS state.
            if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) continue;
            SSL_set_accept_state(c->ssl);
        }
        c->deadline = Clock::now() + options_.RequestTimeout;
        open.push_back(std::move(c));
    }
    return true;
}

// The request is incomplete, so the library cannot process it. The answer is put together from
// what the framer has parsed and written directly on the loop thread.
void HttpListener::Refuse(Connection& c) {
    const RequestFramer& f = c.framer;
    httplib::Request req;
    req.method = f.Method();
    req.path = f.Path();
    req.remote_addr = c.ip;
    req.remote_port = c.port;
    for (const auto& [name, value] : f.Fields()) req.headers.emplace(name, value);
    httplib::Response res;
    res.status = f.Status();
    // The services' writers know the refusal of a body over their bound; the rest is the listener's own.
    const Prefix* prefix = f.Status() == 413 ? FindPrefix(f.Path()) : nullptr;
    if (prefix) {
        prefix->Writer(req, res);
    } else {
        platform::Log::Info(
            platform::Format("[Http] Refused a request from {0}: {1} {2}", c.ip, f.Status(), f.Reason()));
        res.set_content(f.Reason() + "\n", "text/plain");
    }
    std::string answer = "HTTP/1.1 " + std::to_string(res.status) + " " + StatusText(res.status) + "\r\n";
    for (const auto& [name, value] : res.headers) {
        // Both are written below with the values this answer needs; a second copy would contradict
        // them.
        if (name == "Content-Length" || name == "Connection") continue;
        answer += name + ": " + value + "\r\n";
    }
    answer += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n" + res.body;
    // Best effort, without waiting: the socket's buffer holds a short answer.
    if (!WriteAll(c.fd, c.ssl, answer.data(), answer.size(), Clock::now())) return;
    // The client may still be sending: reading on for a while lets it see the answer instead of a reset.
    if (c.ssl) {
        SSL_shutdown(c.ssl);
    } else {
        ::shutdown(c.fd, SHUT_WR);
    }
    // Also tells advance that the answer went out; without it the connection is closed at once.
    c.lingering = true;
    c.deadline = Clock::now() + options_.RefusalLinger;
}

namespace {
// What the loop does with a connection after its turn: poll it again, destroy it, or hand its
// complete request to a worker.
enum class Next { Keep, Close, Dispatch };
}

// One thread does all the waiting: it accepts, shakes hands, reads and frames, while workers get
// complete requests only. A slow sender thus occupies a slot in open but no worker.
void HttpListener::RunLoop() {
    std::vector<std::unique_ptr<Connection>> open;
    std::vector<pollfd> polled;
    std::size_t away = 0;  // connections the workers hold
    char buffer[16 * 1024];
    Clock::time_point acceptPausedUntil{};

    // Returns the bytes read, 0 when the socket has nothing now, and -1 when the connection is
    // over. The client's orderly end, for which recv returns 0, also becomes -1.
    auto readSome = [&](Connection& c) -> ssize_t {
        if (c.ssl) {
            ERR_clear_error();
            int n = SSL_read(c.ssl, buffer, sizeof(buffer));
            if (n > 0) return n;
            int e = SSL_get_error(c.ssl, n);
            c.wantsWrite = e == SSL_ERROR_WANT_WRITE;
            return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ? 0 : -1;
        }
        while (true) {
            ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), 0);
            if (n > 0) return n;
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
        }
    };

    auto advance = [&](Connection& c) -> Next {
        if (c.ssl && !c.handshaken) {
            ERR_clear_error();
            int r = SSL_do_handshake(c.ssl);
            if (r != 1) {
                int e = SSL_get_error(c.ssl, r);
                c.wantsWrite = e == SSL_ERROR_WANT_WRITE;
                return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ? Next::Keep : Next::Close;
            }
            c.handshaken = true;
        }
        // Bounded per turn so one fast sender cannot starve the others.
        for (int reads = 0; reads < 64; ++reads) {
            if (c.lingering) {
                c.input.clear();
            } else {
                // Fed before reading, so a following request that arrived together with the last
                // one is found without new bytes from the socket.
                switch (c.framer.Feed(c.input)) {
                    case RequestFramer::Outcome::Complete: return Next::Dispatch;
                    case RequestFramer::Outcome::Refused:
                        Refuse(c);
                        if (!c.lingering) return Next::Close;
                        // Leaves just the switch: reading goes on, and from here what arrives is
                        // dropped.
                        break;
                    case RequestFramer::Outcome::NeedMore:
                        if (c.framer.WantsContinue() && !c.continued) {
                            c.continued = true;
                            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                            // A client that announced Expect: 100-continue holds its body back
                            // until it sees this.
                            if (!WriteAll(c.fd, c.ssl, kContinue, sizeof(kContinue) - 1, Clock::now()))
                                return Next::Close;
                        }
                        break;
                }
            }
            ssize_t n = readSome(c);
            if (n < 0) return Next::Close;
            if (n == 0) return Next::Keep;
            c.input.append(buffer, static_cast<std::size_t>(n));
        }
        // The turn ended after 64 reads of up to 16 KiB, 1 MiB at most. TLS may hold decrypted
        // bytes that poll cannot see, so the next turn must come without waiting.
        c.readAgain = true;
        return Next::Keep;
    };

    auto expire = [&](Connection& c) {
        // An idle keep-alive connection just closes; a request that took too long is told so.
        if (c.lingering || !c.framer.Started() || (c.ssl && !c.handshaken)) return;
        platform::Log::Info(platform::Format("[Http] Refused a request from {0}: 408 the request took too long", c.ip));
        // The length is that of the text with its line feed, 26 bytes, and has to change with it.
        static const char kTimeout[] =
            "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain\r\nContent-Length: 26\r\nConnection: "
            "close\r\n\r\n"
            "the request took too long\n";
        WriteAll(c.fd, c.ssl, kTimeout, sizeof(kTimeout) - 1, Clock::now());
    };

    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            for (auto& r : returned_) {
                // The next request may already have been read along with the last, in which case
                // poll would report nothing.
                r->readAgain = true;
                open.push_back(std::move(r));
                --away;
            }
            returned_.clear();
            // Connections that workers closed are not handed back, just counted, and this frees
            // their places under the limit.
            away -= std::min(away, finished_);
            finished_ = 0;
        }
        auto now = Clock::now();
        bool accepting = open.size() + away < options_.MaxConnections && now >= acceptPausedUntil;
        int timeout = accepting || now >= acceptPausedUntil ? 60'000 : MillisecondsUntil(acceptPausedUntil, now);
        polled.clear();
        polled.push_back({wake_fd_, POLLIN, 0});
        // With no events asked for, the listener keeps its place in the array, and connection i
        // stays at index i + 2.
        polled.push_back({listen_fd_, static_cast<short>(accepting ? POLLIN : 0), 0});
        for (auto& c : open) {
            polled.push_back({c->fd, static_cast<short>(c->wantsWrite ? POLLOUT : POLLIN), 0});
            // The nearest deadline limits the sleep, and a pending readAgain removes it.
            timeout = c->readAgain ? 0 : std::min(timeout, MillisecondsUntil(c->deadline, now));
        }
        int r = ::poll(polled.data(), polled.size(), timeout);
        if (r < 0 && errno != EINTR) break;
        if (polled[0].revents) {
            uint64_t count = 0;
            // Resets the counter; left set, it would make each poll return at once.
            [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof(count));
        }
        now = Clock::now();
        for (std::size_t i = 0; i < open.size(); ++i) {
            Connection& c = *open[i];
            bool ready = c.readAgain || polled[i + 2].revents != 0;
            // Cleared before the turn because advance may set it again.
            c.readAgain = false;
            Next next = ready ? advance(c) : Next::Keep;
            // Checked even after bytes arrived, so sending a little at a time does not keep an
            // unfinished request alive. A request completed in this turn is still dispatched.
            if (next == Next::Keep && now >= c.deadline) {
                expire(c);
                next = Next::Close;
            }
            if (next == Next::Close) {
                // Leaves an empty slot until the pass is over; erasing here would shift the later
                // connections away from their poll entries.
                open[i].reset();
            } else if (next == Next::Dispatch) {
                {
                    std::lock_guard lock(mutex_);
                    complete_.push_back(std::move(open[i]));
                }
                ++away;
                work_ready_.notify_one();
            }
        }
        open.erase(std::remove(open.begin(), open.end(), nullptr), open.end());
        if (accepting && (polled[1].revents & POLLIN)) {
            // Out of descriptors: the kernel's queue keeps the rest until some close.
            if (!Accept(open, options_.MaxConnections - open.size() - away)) {
                // The waiting client keeps the listener readable, so without a pause the loop
                // would spin on a failing accept.
                acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
            }
        }
    }
    // Closes what is still being read or idle. Requests already in complete_ belong to the
    // workers, who may answer them within the grace.
    open.clear();
    ::close(listen_fd_);
    listen_fd_ = -1;
}

void HttpListener::RunWorker() {
    while (true) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock lock(mutex_);
            work_ready_.wait(lock, [this] { return stopping_ || !complete_.empty(); });
            // Reached with an empty queue only when stopping, so queued requests are served before
            // a worker leaves.
            if (complete_.empty()) return;
            c = std::move(complete_.front());
            complete_.pop_front();
            // Under the same lock as the removal, so Stop cannot find a request missing from both
            // complete_ and serving_.
            serving_.insert(c->fd);
        }
        Serve(std::move(c));
    }
}

void HttpListener::Serve(std::unique_ptr<Connection> c) {
    bool stopping = false;
    {
        std::lock_guard lock(mutex_);
        stopping = stopping_;
    }
    // Decided before the answer because the library announces the close in its headers. With a
    // limit of 100, the request that finds served at 99 is the last.
    const bool closeAfter = stopping || c->served + 1 >= options_.MaxRequestsPerConnection;
    bool closed = false;
    ConnectionStream stream(*c, c->framer.Request(), Clock::now() + options_.WriteTimeout);
    bool written = routes_->Process(stream, closeAfter, closed) && !stream.Failed();
    ++c->served;
    std::lock_guard lock(mutex_);
    // Removed before the descriptor is closed, so Stop cannot shut down a number that a new socket
    // has taken over.
    serving_.erase(c->fd);
    // stopping_ is read again because Stop may have begun during the answer; a connection returned
    // then would have no loop to take it.
    if (written && !closed && !closeAfter && !stopping_) {
        c->framer.Reset();
        c->continued = false;
        // The wait for the next request gets a full timeout of its own, however long the answer
        // took.
        c->deadline = Clock::now() + options_.RequestTimeout;
        returned_.push_back(std::move(c));
        Wake();
    } else {
        ++finished_;
        // Closed before the wake-up, so the descriptor is free when the loop next tries to accept.
        c.reset();
        Wake();
    }
    idle_.notify_all();
}

}  // namespace kelvo::server::http
