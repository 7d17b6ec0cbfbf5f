// The HTTP listener under hostile clients on 127.0.0.1: slow headers, chunked floods, malformed lengths,
// oversized headers and clients that stall a shutdown. Raw sockets, so the test controls every byte; every
// wait is bounded by a receive timeout or a counted poll.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "server/http/http_listener.h"

namespace kelvo::server::http {
namespace {

constexpr std::size_t TestBound = 1000;

// A connected client socket whose every read and write gives up after `seconds`.
class RawClient {
public:
    explicit RawClient(int port, int seconds = 10) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{seconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }
    bool Send(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Whether an answer (or the close) is there within `ms`.
    bool Readable(int ms) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // One answer: its head and a Content-Length body; empty on a timeout or a close with nothing. Bytes
    // past it (the next pipelined answer, read in the same receive) are kept for the next call.
    std::string ReadAnswer() {
        std::string& in = pending_;
        char buf[4096];
        while (true) {
            std::size_t headEnd = in.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::size_t at = in.find("Content-Length: ");
                std::size_t length = at != std::string::npos && at < headEnd ? std::stoul(in.substr(at + 16)) : 0;
                if (in.size() >= headEnd + 4 + length) {
                    std::string answer = in.substr(0, headEnd + 4 + length);
                    in.erase(0, answer.size());
                    return answer;
                }
            }
            ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
            if (n <= 0) return std::exchange(in, std::string());
            in.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Reads to the server's close; false on a timeout.
    bool ClosedByServer() {
        char buf[4096];
        while (true) {
            ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
            if (n == 0) return true;
            if (n < 0) return errno == ECONNRESET;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string pending_;
};

int StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return std::stoi(answer.substr(9, 3));
}

std::string BodyOf(const std::string& answer) {
    std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

class ListenerFixture {
public:
    explicit ListenerFixture(HttpListenerOptions options = Defaults()) : listener(options) {
        listener.AddPrefix("/t/", TestBound, [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("refused " + std::to_string(res.status) + " from " + req.remote_addr, "text/plain");
        });
        httplib::Server& server = listener.Server();
        server.Get("/ping",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
        server.Post("/t/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(32 * 1024 * 1024, 'x'), "text/plain");
        });
        listener.Start();
    }
    static HttpListenerOptions Defaults() {
        HttpListenerOptions options;
        options.Workers = 2;
        return options;
    }
    std::string Ask(const std::string& request) {
        RawClient client(listener.Port());
        EXPECT_TRUE(client.Connected());
        EXPECT_TRUE(client.Send(request));
        return client.ReadAnswer();
    }

    HttpListener listener;
};

const std::string Ping = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

TEST(HttpListenerAbuse, SlowHeaderClientsLeaveNormalRequestsServed) {
    // Deadlines long enough not to help: the slow clients must hold no worker at all.
    HttpListenerOptions options = ListenerFixture::Defaults();
    options.RequestTimeout = std::chrono::seconds(30);
    ListenerFixture f(options);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(std::make_unique<RawClient>(f.listener.Port()));
        ASSERT_TRUE(slow.back()->Connected());
        ASSERT_TRUE(slow.back()->Send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n"));
    }
    for (int i = 0; i < 5; ++i) {
        std::string answer = f.Ask(Ping);
        EXPECT_EQ(StatusOf(answer), 200) << answer;
        EXPECT_EQ(BodyOf(answer), "pong");
    }
}

TEST(HttpListenerAbuse, TrickledHeaderMeetsTheWholeRequestDeadline) {
    HttpListenerOptions options = ListenerFixture::Defaults();
    options.RequestTimeout = std::chrono::milliseconds(200);
    ListenerFixture f(options);
    platform::LogCapture log;
    RawClient client(f.listener.Port());
    ASSERT_TRUE(client.Send("GET /ping HTTP/1.1\r\n"));
    // One header line every 50 ms: each read is quick, the request never ends.
    int lines = 0;
    while (lines < 60 && !client.Readable(50) && client.Send("X-Trickle: " + std::to_string(lines) + "\r\n")) ++lines;
    ASSERT_LT(lines, 60) << "the server kept waiting for the trickled header";
    EXPECT_EQ(StatusOf(client.ReadAnswer()), 408);
    EXPECT_TRUE(client.ClosedByServer());
    EXPECT_TRUE(log.Contains("from 127.0.0.1: 408"));
}

TEST(HttpListenerAbuse, BodyOverTheBoundIsRefusedWhileItArrives) {
    ListenerFixture f;
    struct Case {
        const char* name;
        std::string head;
        std::string body;  // sent without the end of the body: the answer must come before it
    };
    std::string chunks;
    for (int i = 0; i < 4; ++i) chunks += "200\r\n" + std::string(512, 'a') + "\r\n";
    const Case cases[] = {
        {"small chunks past the bound", "Transfer-Encoding: chunked\r\n", chunks},
        {"one huge chunk announced", "Transfer-Encoding: chunked\r\n", "7fffffffffff\r\naaaa"},
        {"a Content-Length over the bound", "Content-Length: 500000000\r\n", "aaaa"},
        {"chunked in another case", "transfer-encoding: Chunked\r\n", chunks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(f.listener.Port());
        ASSERT_TRUE(client.Send("POST /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.head + "\r\n" + c.body));
        std::string answer = client.ReadAnswer();
        EXPECT_EQ(StatusOf(answer), 413) << answer;
        // The route's own refusal, with the client's address.
        EXPECT_EQ(BodyOf(answer), "refused 413 from 127.0.0.1");
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    }
}

TEST(HttpListenerAbuse, ChunkedFloodIsCutOffAtTheBound) {
    ListenerFixture f;
    RawClient client(f.listener.Port());
    ASSERT_TRUE(client.Send("POST /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // Keeps sending until the server answers: the answer must come before the flood reaches 4 MB.
    const std::string chunk = "1000\r\n" + std::string(4096, 'a') + "\r\n";
    int sent = 0;
    while (sent < 1024 && !client.Readable(0) && client.Send(chunk)) ++sent;
    ASSERT_TRUE(client.Readable(10000));
    EXPECT_EQ(StatusOf(client.ReadAnswer()), 413);
    EXPECT_LT(sent, 1024);
}

TEST(HttpListenerTest, BodiesWithinTheBoundReachTheRouteOnOneConnection) {
    ListenerFixture f;
    RawClient client(f.listener.Port());
    // Two requests at once (one chunked, one with a length), then a ping on the same connection.
    ASSERT_TRUE(
        client.Send("POST /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n"
                    "POST /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc"));
    std::string first = client.ReadAnswer();
    EXPECT_EQ(StatusOf(first), 200) << first;
    EXPECT_EQ(BodyOf(first), "hello world");
    EXPECT_EQ(BodyOf(client.ReadAnswer()), "abc");
    ASSERT_TRUE(client.Send(Ping));
    EXPECT_EQ(BodyOf(client.ReadAnswer()), "pong");
    // A body of exactly the bound is taken.
    std::string full = std::string(TestBound, 'b');
    std::string answer = f.Ask("POST /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n" + full);
    EXPECT_EQ(BodyOf(answer), full);
    // The client that waits to be told before sending its body is told.
    RawClient waiting(f.listener.Port());
    ASSERT_TRUE(
        waiting.Send("POST /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n"));
    ASSERT_TRUE(waiting.Readable(10000));
    char buf[64] = {};
    ssize_t n = ::recv(waiting.Fd(), buf, sizeof(buf) - 1, 0);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(waiting.Send("ok"));
    EXPECT_EQ(BodyOf(waiting.ReadAnswer()), "ok");
}

TEST(HttpListenerTest, MalformedFramingIsRefusedAtOnce) {
    ListenerFixture f;
    struct Case {
        std::string fields;
        int status;
    };
    const Case cases[] = {
        {"Content-Length: -1\r\n", 400},
        {"Content-Length: abc\r\n", 400},
        {"Content-Length: 1e3\r\n", 400},
        {"Content-Length: \r\n", 400},
        {"Content-Length: 99999999999999999999999\r\n", 400},
        {"Content-Length: 5\r\nContent-Length: 6\r\n", 400},
        {"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", 400},
        {"Transfer-Encoding: gzip\r\n", 501},
        {" folded: line\r\n", 400},
        {"Bad Name: x\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // No body follows: a refusal that waited for one would time out.
        std::string answer = f.Ask("POST /t/echo HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.fields + "\r\n");
        EXPECT_EQ(StatusOf(answer), c.status) << answer;
    }
}

TEST(HttpListenerTest, OversizedHeaderGets431AndTheLogNamesTheClient) {
    ListenerFixture f;
    platform::LogCapture log;
    std::string answer = f.Ask("GET /t/x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n");
    EXPECT_EQ(StatusOf(answer), 431) << answer;
    EXPECT_TRUE(log.Contains("[Http] Refused a request from 127.0.0.1: 431"))
        << ::testing::PrintToString(log.Messages());
    // A request line over the bound is a URI too long; a header just under it still passes.
    EXPECT_EQ(StatusOf(f.Ask("GET /ping?" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n")), 414);
    EXPECT_EQ(StatusOf(f.Ask("GET /ping HTTP/1.1\r\nX-Big: " + std::string(8000, 'a') + "\r\n\r\n")), 200);
}

TEST(HttpListenerTest, StopEndsWithinTheGraceWhateverClientsDo) {
    HttpListenerOptions options = ListenerFixture::Defaults();
    options.ShutdownGrace = std::chrono::milliseconds(200);
    auto f = std::make_unique<ListenerFixture>(options);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<RawClient>(f->listener.Port()));
        ASSERT_TRUE(slow.back()->Send("GET /ping HTTP/1.1\r\n"));
    }
    // A client that asks for a large answer and does not read it: its worker is stuck writing.
    RawClient stuck(f->listener.Port());
    ASSERT_TRUE(stuck.Send("GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(stuck.Readable(10000));
    auto stopped = std::async(std::launch::async, [&] { f->listener.Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    stopped.wait();
    for (auto& c : slow) EXPECT_TRUE(c->ClosedByServer());
}

}  // namespace
}  // namespace kelvo::server::http
