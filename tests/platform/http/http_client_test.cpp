// The HTTP client against servers of the test's own on 127.0.0.1: answers blocking and through the
// main-thread queue, the loopback rule, time limits, refused connections, and https with certificate and
// host-name checks.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/http/http_address.h"
#include "platform/http/http_client.h"
#include "support/main_thread_pump.h"
#include "support/self_signed_certificate.h"
#include "support/temp_folder.h"

namespace kelvo::platform {
namespace {

using testing_support::MainThreadPump;

// Parses each row's text and compares the parts with the row. Rows with valid false end at the
// has_value check, so their host, port and path are fillers that are not compared.
TEST(HttpAddressTest, TakesAddressesApartAndAllowsPlainHttpOnlyToLoopback) {
    struct Case {
        const char* text;
        bool valid;
        bool maySend;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/account/v1/X", true, true, "127.0.0.1", 8080, "/account/v1/X"},
        {"http://127.10.0.3", true, true, "127.10.0.3", 80, "/"},
        {"HTTP://localhost:1?q=1#frag", true, true, "localhost", 1, "/?q=1"},
        {"http://[::1]:9000/a", true, true, "::1", 9000, "/a"},
        {"https://accounts.example/account/", true, true, "accounts.example", 443, "/account/"},
        {"http://accounts.example/account/", true, false, "accounts.example", 80, "/"},
        {"http://10.0.0.1/", true, false, "10.0.0.1", 80, "/"},
        {"http://127.0.0.1.example/", true, false, "127.0.0.1.example", 80, "/"},
        {"http://1270.0.0.1/", true, false, "1270.0.0.1", 80, "/"},
        {"ftp://127.0.0.1/", false, false, "", 0, ""},
        {"http://user@127.0.0.1/", false, false, "", 0, ""},
        {"http://127.0.0.1:0/", false, false, "", 0, ""},
        {"http://127.0.0.1:65536/", false, false, "", 0, ""},
        {"http://127.0.0.1:/", false, false, "", 0, ""},
        {"http:// 127.0.0.1/", false, false, "", 0, ""},
        {"127.0.0.1:80", false, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto address = HttpAddress::Parse(c.text);
        ASSERT_EQ(address.has_value(), c.valid);
        if (!address) continue;
        EXPECT_EQ(address->MaySend(), c.maySend);
        EXPECT_EQ(address->Host, c.host);
        EXPECT_EQ(address->Port, c.port);
        // Rows that may not be sent to carry "/" even where their text has a longer path, such as
        // /account/, so the path is compared only for sendable addresses.
        if (c.maySend) {
            EXPECT_EQ(address->PathAndQuery, c.path);
        }
    }
}

// A server of the test's own on 127.0.0.1 and a free port, served on a thread until the fixture ends.
class TestServer {
public:
    // Takes ownership through the base class, so the TLS test can pass an SSLServer to the same
    // wrapper.
    explicit TestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {}
    // Register handlers before this call, since the loop then runs on another thread. It returns
    // void because the ASSERT macros need that; a failed one leaves only this method, not the
    // calling test.
    void Start() {
        // Binding happens on the calling thread, so the port is known and Url() is usable as soon
        // as Start() returns.
        port_ = server_->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // listen_after_bind() blocks until stop(), hence the thread.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Connections queue on the bound socket already; stop() needs the loop to be running, so wait for it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_TRUE(server_->is_running());
    }
    // stop() has to come first, because the join waits for the listening loop to return. The
    // thread is not joinable if Start() never got as far as making it.
    ~TestServer() {
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    httplib::Server& Server() { return *server_; }
    // Gives a usable address only after Start(); before that the port is still 0. The scheme has
    // to match the kind of server that was passed in.
    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sends back the body and content type it received, and the X-Ticket header under another
        // name, so a test can tell from the answer what really went over the wire.
        server.Server().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("X-Seen-Ticket", request.get_header_value("X-Ticket"));
            response.set_content(request.body, request.get_header_value("Content-Type").c_str());
        });
        server.Server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("{}", "application/json");
        });
        // Holds the request open until TearDown(). The predicate covers both a spurious wake-up
        // and a release that was set before the wait began.
        server.Server().Post("/hang", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return release; });
            response.set_content("late", "text/plain");
        });
        server.Start();
    }
    // Runs before the members are destroyed, so a handler still waiting in /hang can finish.
    // Without it, the server's destructor would wait for that handler while joining.
    void TearDown() override {
        {
            // The flag changes under the mutex so that the change cannot fall between the
            // handler's check of the predicate and its going to sleep, which would lose the
            // notification.
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }

    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // Declared last, so destroyed first: its thread is joined while the mutex, condition variable
    // and flag used by /hang still exist.
    TestServer server;
};

TEST_F(HttpClientTest, PostsJsonAndReadsTheAnswerBlockingAndOnTheMainThread) {
    HttpClient client;
    // Neither the method nor a content type is set, so the checks below also pin the defaults: the
    // request reaches a handler registered for POST, and the echoed type is application/json.
    HttpRequest request;
    request.Url = server.Url("/echo");
    request.Body = R"({"a":1})";
    request.Headers.emplace_back("X-Ticket", "t1");
    HttpResponse blocking = client.Send(request);
    ASSERT_TRUE(blocking.Answered()) << blocking.ErrorText;
    EXPECT_EQ(blocking.Status, 200);
    EXPECT_EQ(blocking.Body, R"({"a":1})");
    EXPECT_EQ(blocking.Headers["content-type"], "application/json");
    // The server sends X-Seen-Ticket; the answer's headers are looked up by lower-case names.
    EXPECT_EQ(blocking.Headers["x-seen-ticket"], "t1");

    MainThreadPump pump;
    std::optional<HttpResponse> answer;
    std::thread::id answeredOn;
    // The callback writes to locals by reference and without a lock. That works because it runs
    // inside WaitAndDrain() on this thread, which the thread id recorded here confirms.
    client.SendAsync(request, [&](HttpResponse r) {
        answer = std::move(r);
        answeredOn = std::this_thread::get_id();
    });
    // One pass need not bring the answer, so several are allowed, but a bounded number: a lost
    // answer then fails the assertion below instead of looping on.
    for (int i = 0; i < 10 && !answer; ++i) pump.WaitAndDrain();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Body, R"({"a":1})");
    EXPECT_EQ(answeredOn, std::this_thread::get_id());

    HttpRequest get;
    get.Method = HttpMethod::Get;
    get.Url = server.Url("/missing");
    HttpResponse missing = client.Send(get);
    // An error status is still an answer: Answered() tells whether the server replied,
    // IsSuccessStatus() what it replied.
    EXPECT_TRUE(missing.Answered());
    EXPECT_EQ(missing.Status, 404);
    EXPECT_FALSE(missing.IsSuccessStatus());
}

TEST_F(HttpClientTest, AnAnswerForACallerThatIsGoneIsDropped) {
    HttpClient client;
    MainThreadPump pump;
    HttpRequest request;
    request.Url = server.Url("/echo");
    bool called = false;
    // The number is never read; the shared pointer only stands for a caller that is alive.
    auto lifetime = std::make_shared<int>(0);
    client.SendAsync(request, [&](HttpResponse) { called = true; }, lifetime);
    // Callbacks are delivered while the pump drains on this thread, so the caller is gone before
    // delivery even if the server has already answered.
    lifetime.reset();
    ASSERT_TRUE(pump.WaitAndDrain());
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, RefusesPlainHttpToAnotherMachineAndBadAddressesWithoutSending) {
    HttpClient client;
    HttpRequest request;
    // Both addresses parse but are not loopback, so the outcome is Refused, unlike the file
    // address below, which is InvalidAddress. The error text must not repeat the numeric host.
    for (const char* url : {"http://192.0.2.1:9/account/v1/LoginWithEmailAddress", "http://accounts.example/"}) {
        request.Url = url;
        HttpResponse response = client.Send(request);
        EXPECT_EQ(response.Outcome, HttpOutcome::Refused) << url;
        EXPECT_EQ(response.ErrorText.find("192.0.2.1"), std::string::npos);
    }
    request.Url = "file:///etc/passwd";
    EXPECT_EQ(client.Send(request).Outcome, HttpOutcome::InvalidAddress);
}

TEST_F(HttpClientTest, TimeLimitsEndAHungRequestAndAClosedPortFailsToConnect) {
    HttpClientOptions options;
    // Only the read limit is shortened: /hang accepts the connection and then stays silent, so it
    // is the wait for the answer that must run out.
    options.ReadTimeout = TimeSpan::FromMilliseconds(200);
    HttpClient client(options);
    HttpRequest request;
    request.Url = server.Url("/hang");
    HttpResponse hung = client.Send(request);
    EXPECT_EQ(hung.Outcome, HttpOutcome::TimedOut) << hung.ErrorText;

    // A port that was free a moment ago and has nobody listening.
    int closedPort = 0;
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, which asks the system to choose a free one;
        // getsockname() then tells which. listen() is never called, so a connection to the port is
        // refused once the socket is closed.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        closedPort = ntohs(address.sin_port);
        ::close(fd);
    }
    request.Url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    HttpResponse refused = client.Send(request);
    EXPECT_EQ(refused.Outcome, HttpOutcome::ConnectionFailed) << refused.ErrorText;
}

// Three outcomes tell the two checks apart: an unknown certificate fails, a trusted one with the
// right name passes, and a trusted one with another name fails.
TEST(HttpClientTlsTest, HttpsChecksTheCertificateAndTheHostName) {
    testing_support::TempFolder folder;
    auto cert = folder.Path() / "cert.pem";
    auto key = folder.Path() / "key.pem";
    // The client connects to a numeric address, so the certificate has to name it as an IP entry,
    // not as a DNS name.
    testing_support::WriteSelfSignedCertificate(cert, key, "127.0.0.1", "IP:127.0.0.1");
    auto otherCert = folder.Path() / "other.pem";
    auto otherKey = folder.Path() / "other-key.pem";
    testing_support::WriteSelfSignedCertificate(otherCert, otherKey, "other.example", "DNS:other.example");

    // The server loads both files when it is constructed, so they must be written before this is
    // called.
    auto serve = [](const std::filesystem::path& c, const std::filesystem::path& k) {
        auto server = std::make_unique<httplib::SSLServer>(c.c_str(), k.c_str());
        server->Post("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("{}", "application/json"); });
        return server;
    };
    TestServer good(serve(cert, key));
    good.Start();
    TestServer misnamed(serve(otherCert, otherKey));
    misnamed.Start();

    HttpRequest request;
    request.Url = good.Url("/ok", "https");
    // The system's store does not know our certificate.
    EXPECT_EQ(HttpClient().Send(request).Outcome, HttpOutcome::TlsFailed);

    HttpClientOptions trusting;
    // A self-signed certificate is its own issuer, so the file the server presents also serves as
    // the authority to trust.
    trusting.CaFile = cert;
    HttpResponse ok = HttpClient(trusting).Send(request);
    EXPECT_TRUE(ok.IsSuccessStatus()) << ok.ErrorText;

    // Trusted, but issued for another name.
    HttpClientOptions trustingOther;
    // Trusting this certificate removes the first reason to fail, so a TlsFailed here can only
    // come from the name check.
    trustingOther.CaFile = otherCert;
    request.Url = misnamed.Url("/ok", "https");
    EXPECT_EQ(HttpClient(trustingOther).Send(request).Outcome, HttpOutcome::TlsFailed);
}

}  // namespace
}  // namespace kelvo::platform
