// RequestFramer: finds where one HTTP/1.1 request ends in the bytes a connection delivers, before any route
// sees it. It reads the head under line and size bounds, learns the body's bound from the path, and reads a
// fixed-length or chunked body only up to that bound, so an oversized or malformed request is refused while
// it arrives instead of after it was stored. A complete request comes out rewritten with a plain
// Content-Length (chunked bodies decoded, trailers dropped).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::server::http {

struct FramerLimits {
    // A request line or a header field line, with its line end; the routes' parser takes no longer ones.
    std::size_t MaxLineBytes = 8192;
    std::size_t MaxHeadBytes = 64 * 1024;
    std::size_t MaxFields = 100;
};

class RequestFramer {
public:
    enum class Outcome {
        NeedMore,  // everything given was taken in; more bytes are needed
        Complete,  // Request() holds the whole request
        Refused,   // Status() and Reason() say why; the connection cannot carry another request
    };
    // The largest body a request for this (percent-decoded) path may carry.
    using BodyBound = std::function<std::size_t(const std::string& path)>;

    RequestFramer(FramerLimits limits, BodyBound bound) : limits_(limits), bound_(std::move(bound)) {}

    // Takes in what it can of `input` and erases what it took (a complete request leaves the bytes after it).
    Outcome Feed(std::string& input);
    // Starts on the next request of the same connection.
    void Reset();

    // Whether any byte of the current request has come (an idle keep-alive connection has none).
    bool Started() const { return started_; }
    // The head is read and the client asked to be told before it sends the body.
    bool WantsContinue() const { return phase_ != Phase::Head && phase_ != Phase::Done && expectContinue_; }

    const std::string& Request() const { return request_; }
    int Status() const { return status_; }
    const std::string& Reason() const { return reason_; }
    const std::string& Method() const { return method_; }
    const std::string& Path() const { return path_; }
    const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }

    static std::string PercentDecode(std::string_view text);

private:
    enum class Phase { Head, FixedBody, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Done };

    Outcome ReadHead(std::string& input);
    Outcome Refuse(int status, std::string reason);
    void Finish();

    FramerLimits limits_;
    BodyBound bound_;
    Phase phase_ = Phase::Head;
    bool started_ = false;
    bool expectContinue_ = false;
    std::size_t bodyBound_ = 0;
    std::size_t remaining_ = 0;  // of the fixed body or of the current chunk
    std::size_t trailerBytes_ = 0;
    std::string head_;  // the request line and the fields the routes get, without the framing fields
    std::string body_;
    std::string request_;
    std::string method_;
    std::string path_;
    std::vector<std::pair<std::string, std::string>> fields_;
    int status_ = 0;
    std::string reason_;
};

}  // namespace kelvo::server::http
