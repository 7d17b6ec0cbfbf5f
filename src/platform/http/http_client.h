// HttpClient: the app's HTTP requests (JSON posts and gets) with connect and read time limits. A request
// runs blocking on the caller's thread (Send) or on the client's own few threads (SendAsync), whose answer
// goes back to the main thread through the main-thread queue, so blocking calls never hold the shared task
// pool. https checks the certificate and the host name against the system's store or a CA file; plain
// http goes only to loopback addresses, and anything else is refused before a byte is sent.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/thread_pool.h"
#include "platform/core/time.h"

namespace kelvo::platform {

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod Method = HttpMethod::Post;
    std::string Url;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::string ContentType = "application/json";
    // Overrides the client's limits for this request.
    std::optional<TimeSpan> ConnectTimeout;
    std::optional<TimeSpan> ReadTimeout;
};

enum class HttpOutcome {
    Answered,          // a status came back, whatever it is
    InvalidAddress,    // not an http or https address: nothing sent
    Refused,           // plain http to another machine: nothing sent
    ConnectionFailed,  // no connection, or it broke before the answer
    TimedOut,          // a time limit ran out
    TlsFailed,         // the certificate, its host name or the secure handshake failed
};

struct HttpResponse {
    HttpOutcome Outcome = HttpOutcome::ConnectionFailed;
    int Status = 0;  // 0 unless answered
    std::string Body;
    std::map<std::string, std::string> Headers;  // names in lower case
    // What went wrong, for logs: names no address.
    std::string ErrorText;

    bool Answered() const { return Outcome == HttpOutcome::Answered; }
    bool IsSuccessStatus() const { return Answered() && Status >= 200 && Status <= 299; }
};

struct HttpClientOptions {
    // Trusted roots for https in place of the system's store.
    std::optional<std::filesystem::path> CaFile;
    TimeSpan ConnectTimeout = TimeSpan::FromSeconds(10);
    TimeSpan ReadTimeout = TimeSpan::FromSeconds(20);
    unsigned Threads = 2;
};

class HttpClient {
public:
    using Callback = std::function<void(HttpResponse)>;

    explicit HttpClient(HttpClientOptions options = {});
    // Waits for the requests under way (each ends within its limits); answers not yet delivered are dropped.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& Options() const { return options_; }

    // Blocks the calling thread until the answer or a limit; needs nothing of any other thread.
    HttpResponse Send(const HttpRequest& request) const;

    // Sends on the client's threads and calls onAnswer on the main thread of the caller's queue, unless
    // lifetime has expired by then (a pending call holds only the token, so a caller that is gone is not
    // called). A refused request is answered the same way, also through the queue.
    void SendAsync(HttpRequest request, Callback onAnswer, std::weak_ptr<const void> lifetime = {});

    // Sends on the client's threads and calls onAnswer there, at once: for a caller that waits for the answer
    // itself under a limit of its own, on any thread, the main one included (which the queue of SendAsync
    // would need).
    void SendInBackground(HttpRequest request, Callback onAnswer);

private:
    HttpClientOptions options_;
    std::shared_ptr<const void> alive_;
    std::unique_ptr<ThreadPool> threads_;
};

}  // namespace kelvo::platform
