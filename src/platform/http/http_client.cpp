// HTTP requests over cpp-httplib with OpenSSL.
#include "platform/http/http_client.h"

#include <httplib.h>

#include <chrono>

#include "platform/core/parse.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/http/http_address.h"

namespace kelvo::platform {

namespace {

// Carries out http requests and reports failures, like answers, as an HttpResponse. Send does the
// work on the calling thread; SendAsync and SendInBackground run it on the client's thread pool.
// The first hands the answer to the main-thread queue that was current at the call, the second
// calls back on the worker. Send only reads the shared options and makes its own connection, so
// calls can overlap.
HttpResponse Failure(HttpOutcome outcome, std::string text) {
    HttpResponse response;
    response.Outcome = outcome;
    response.ErrorText = std::move(text);
    return response;
}

// Ten ticks make a microsecond, and the library takes seconds and microseconds apart: 15,000,000
// ticks give {1, 500000}. Anything under a millisecond, zero and negative spans included, becomes
// 1000 microseconds.
std::pair<time_t, time_t> SecondsAndMicros(TimeSpan span) {
    int64_t micros = span.Ticks() / 10;
    if (micros < 1000) micros = 1000;
    return {static_cast<time_t>(micros / 1'000'000), static_cast<time_t>(micros % 1'000'000)};
}

HttpResponse FromError(httplib::Error error, bool ranOutOfTime) {
    switch (error) {
        case httplib::Error::ConnectionTimeout:
            return Failure(HttpOutcome::TimedOut, "The connection was not made in time");
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
            return Failure(HttpOutcome::TlsFailed, "The secure connection could not be made");
        case httplib::Error::SSLServerVerification:
            return Failure(HttpOutcome::TlsFailed, "The server's certificate was not accepted");
        case httplib::Error::Read:
            // A read error can mean a timeout or a closed connection, so elapsed time decides:
            // with a 30-second limit, a failure after 2 seconds counts as a closed connection.
            if (ranOutOfTime) return Failure(HttpOutcome::TimedOut, "The server did not answer in time");
            return Failure(HttpOutcome::ConnectionFailed, "The connection closed before the answer");
        case httplib::Error::Write:
            return Failure(HttpOutcome::ConnectionFailed, "The connection closed while sending");
        case httplib::Error::Connection:
            return Failure(HttpOutcome::ConnectionFailed, "The server could not be reached");
        default:
            return Failure(HttpOutcome::ConnectionFailed, "The request failed: " + httplib::to_string(error));
    }
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)),
      alive_(std::make_shared<int>(0)),
      threads_(std::make_unique<ThreadPool>(options_.Threads == 0 ? 1 : options_.Threads)) {}

HttpClient::~HttpClient() {
    // Expiring the token first makes answers still queued, or queued while the pool finishes, drop
    // out at delivery. The pool goes next, while the options its tasks read still exist.
    alive_.reset();
    threads_.reset();
}

HttpResponse HttpClient::Send(const HttpRequest& request) const {
    auto address = HttpAddress::Parse(request.Url);
    if (!address) return Failure(HttpOutcome::InvalidAddress, "The address is not a valid http or https address");
    if (!address->MaySend()) {
        return Failure(HttpOutcome::Refused, "Plain http is allowed only to this machine; use https");
    }

    httplib::Client client(address->Origin());
    if (address->Secure) {
        client.enable_server_certificate_verification(true);
        if (options_.CaFile) client.set_ca_cert_path(options_.CaFile->string());
    }
    auto [connectSeconds, connectMicros] = SecondsAndMicros(request.ConnectTimeout.value_or(options_.ConnectTimeout));
    TimeSpan readLimit = request.ReadTimeout.value_or(options_.ReadTimeout);
    auto [readSeconds, readMicros] = SecondsAndMicros(readLimit);
    client.set_connection_timeout(connectSeconds, connectMicros);
    client.set_read_timeout(readSeconds, readMicros);
    client.set_write_timeout(readSeconds, readMicros);
    client.set_keep_alive(false);
    // A request written in more than one send (headers, then the body) must not wait for the server's
    // delayed acknowledgement between them.
    client.set_tcp_nodelay(true);
    // A redirect comes back as the answer with its own status; following it would reach an address
    // that MaySend has not checked.
    client.set_follow_location(false);

    httplib::Headers headers;
    for (const auto& [name, value] : request.Headers) headers.emplace(name, value);

    auto started = std::chrono::steady_clock::now();
    httplib::Result result = request.Method == HttpMethod::Get
                                 ? client.Get(address->PathAndQuery.c_str(), headers)
                                 : client.Post(address->PathAndQuery.c_str(), headers, request.Body,
                                               request.ContentType.c_str());
    // Only a missing answer fails here; a 404 or 500 counts as Answered, so the caller must look
    // at Status.
    if (!result) {
        bool ranOutOfTime = std::chrono::steady_clock::now() - started >= readLimit.ToChrono();
        return FromError(result.error(), ranOutOfTime);
    }
    HttpResponse response;
    response.Outcome = HttpOutcome::Answered;
    response.Status = result->status;
    response.Body = std::move(result->body);
    // Names are stored in lower case and must be looked up that way; when a name repeats, the
    // value visited last stays.
    for (const auto& [name, value] : result->headers) response.Headers[ToLowerInvariant(name)] = value;
    return response;
}

void HttpClient::SendAsync(HttpRequest request, Callback onAnswer, std::weak_ptr<const void> lifetime) {
    // Taken on the calling thread, since another queue may be current by the time the worker
    // finishes. Only a pointer is kept, so the context must outlive the request.
    auto* context = &kelvo_ai::MainThreadDispatcher::Current();
    std::weak_ptr<const void> client = alive_;
    threads_->Run([this, client, context, request = std::move(request), onAnswer = std::move(onAnswer),
                   lifetime = std::move(lifetime)]() mutable {
        // The pool is joined before the client goes, so this is valid while the task runs.
        HttpResponse response = Send(request);
        // An empty token (none given) shares no owner with anything; an expired one still has its owner.
        const std::weak_ptr<const void> none;
        bool tokenGiven = lifetime.owner_before(none) || none.owner_before(lifetime);
        kelvo_ai::MainThreadDispatcher::Enqueue(
            *context, [client, lifetime = std::move(lifetime), tokenGiven, onAnswer = std::move(onAnswer),
                       response = std::move(response)]() mutable {
                // Checked at delivery rather than on the worker, so an owner that goes while the
                // answer waits in the queue is still noticed.
                if (client.expired()) return;
                // A token never given also reports expired; without tokenGiven every such answer
                // would be dropped.
                if (tokenGiven && lifetime.expired()) return;
                if (onAnswer) onAnswer(std::move(response));
            });
    });
}

// The callback runs on the worker thread with no lifetime check, so whatever it uses must be
// usable there and live until it returns.
void HttpClient::SendInBackground(HttpRequest request, Callback onAnswer) {
    // The pool is joined before the client goes, so this is valid while the task runs.
    threads_->Run([this, request = std::move(request), onAnswer = std::move(onAnswer)] {
        HttpResponse response = Send(request);
        if (onAnswer) onAnswer(std::move(response));
    });
}

}  // namespace kelvo::platform
