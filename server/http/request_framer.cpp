// RequestFramer: the request's bounds, checked while its bytes arrive.
#include "server/http/request_framer.h"

#include <algorithm>
#include <optional>

namespace kelvo::server::http {

namespace {

// Maps only the 26 ASCII capitals and ignores the locale, so field names compare the same on every
// host and other bytes pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The empty check matters because all_of is true for an empty range; without it a field line such
// as ": x" would pass with no name.
bool IsToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A plain decimal number that fits; anything else ("-1", "1e3", "", "0x10") is no length.
bool ParseLength(std::string_view s, std::size_t& value) {
    // Eighteen digits are at most 999,999,999,999,999,999, which fits a 64-bit size_t, so the loop
    // below needs no overflow check. Leading zeros count towards the limit.
    if (s.empty() || s.size() > 18) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else; callers must test for the
// negative value before using it in arithmetic.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Finds the next line in input from `from`; its length without the line end in `length`, with it in `taken`.
bool NextLine(const std::string& input, std::size_t from, std::size_t& length, std::size_t& taken) {
    std::size_t end = input.find('\n', from);
    if (end == std::string::npos) return false;
    taken = end + 1 - from;
    length = end - from;
    // Accepts both CRLF and a bare LF. For "ab\r\n" from 0, taken is 4 and length is 2. The length
    // test keeps the look back from reading a byte before `from`.
    if (length > 0 && input[end - 1] == '\r') --length;
    return true;
}

}  // namespace

// Decodes in one pass, so "%2F" gives 2 * 16 + 15 = 47, a slash, while "%2541" gives "%41" and is
// not decoded again. A percent sign without two hex digits after it is kept as it stands.
std::string RequestFramer::PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Makes the framer ready for the next request on the same connection. The caller's input buffer is
// not touched, so bytes of a following request that have already arrived are still there for the
// next Feed.
void RequestFramer::Reset() {
    phase_ = Phase::Head;
    started_ = false;
    expectContinue_ = false;
    bodyBound_ = remaining_ = trailerBytes_ = 0;
    head_.clear();
    body_.clear();
    request_.clear();
    method_.clear();
    path_.clear();
    fields_.clear();
    status_ = 0;
    reason_.clear();
}

// Ends the request: the phase becomes Done, and Feed keeps answering Refused until Reset. method_
// and path_ are kept, but they are still empty when the refusal came before the request line was
// accepted.
RequestFramer::Outcome RequestFramer::Refuse(int status, std::string reason) {
    status_ = status;
    reason_ = std::move(reason);
    phase_ = Phase::Done;
    body_.clear();
    return Outcome::Refused;
}

void RequestFramer::Finish() {
    // Rebuilds the request with one plain framing. ReadHead left Content-Length, Transfer-Encoding
    // and Expect out of head_, so a chunked body comes out here with a Content-Length counted from
    // the bytes really received.
    request_ = head_;
    // These methods get a Content-Length even when the body is empty, as "Content-Length: 0"; a
    // GET without a body gets none.
    if (!body_.empty() || method_ == "POST" || method_ == "PUT" || method_ == "PATCH") {
        request_ += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
    }
    request_ += "\r\n";
    request_ += body_;
    body_.clear();
    phase_ = Phase::Done;
}

// Parses nothing until the empty line that ends the head is in the buffer. Until then it returns
// NeedMore, leaves the input in place and scans it again from the start on the next call.
RequestFramer::Outcome RequestFramer::ReadHead(std::string& input) {
    // Empty lines before a request are allowed (some clients end a body with an extra line end).
    if (!started_) {
        std::size_t skip = 0;
        while (skip < input.size() && (input[skip] == '\r' || input[skip] == '\n')) ++skip;
        input.erase(0, skip);
        if (input.empty()) return Outcome::NeedMore;
        // From here the input starts with a byte that is neither CR nor LF, so the first line
        // can't be empty and lines.front() below is valid.
        started_ = true;
    }
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (true) {
        std::size_t length = 0, taken = 0;
        if (!NextLine(input, pos, length, taken)) {
            // The unfinished line is measured too; otherwise a client that never sends a line end
            // could make the buffer grow without limit. The same bounds are repeated below for
            // lines that arrive whole.
            if (input.size() - pos > limits_.MaxLineBytes) {
                return lines.empty() ? Refuse(414, "the request line is too long")
                                     : Refuse(431, "a header field is too long");
            }
            if (input.size() > limits_.MaxHeadBytes) return Refuse(431, "the header is too large");
            return Outcome::NeedMore;
        }
        if (taken > limits_.MaxLineBytes) {
            return lines.empty() ? Refuse(414, "the request line is too long")
                                 : Refuse(431, "a header field is too long");
        }
        if (pos + taken > limits_.MaxHeadBytes) return Refuse(431, "the header is too large");
        std::string_view line(input.data() + pos, length);
        pos += taken;
        if (line.empty()) break;
        lines.push_back(line);
        // The extra one is the request line, which sits in the same vector as the fields.
        if (lines.size() > limits_.MaxFields + 1) return Refuse(431, "too many header fields");
    }

    // The request line: METHOD SP target SP HTTP/1.x
    std::string_view requestLine = lines.front();
    std::size_t firstSpace = requestLine.find(' ');
    std::size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace) return Refuse(400, "a malformed request line");
    std::string_view method = requestLine.substr(0, firstSpace);
    std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    std::string_view version = requestLine.substr(lastSpace + 1);
    // With the first and last space cut off, a space left in the target means there were more than
    // two: "GET  / HTTP/1.1" gives the target " /" and is refused.
    if (!IsToken(method) || target.empty() || target.find(' ') != std::string_view::npos ||
        (version != "HTTP/1.1" && version != "HTTP/1.0")) {
        return Refuse(400, "a malformed request line");
    }
    method_ = method;
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" gives "/a?b". head_ keeps the target as it was sent.
    path_ = PercentDecode(target.substr(0, target.find('?')));
    head_.assign(requestLine);
    head_ += "\r\n";

    std::optional<std::size_t> length;
    bool chunked = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        std::size_t colon = line.find(':');
        // A folded line or a name with space before its colon reads differently to different parsers.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
            return Refuse(400, "a malformed header field");
        std::string_view name = line.substr(0, colon);
        std::string_view value = Trim(line.substr(colon + 1));
        if (SameText(name, "Content-Length")) {
            std::size_t n = 0;
            // A repeated Content-Length is accepted only if it has the same value; two different
            // ones would leave the end of the body open to interpretation.
            if (!ParseLength(value, n) || (length && *length != n)) return Refuse(400, "a malformed Content-Length");
            length = n;
            continue;
        }
        if (SameText(name, "Transfer-Encoding")) {
            // A second Transfer-Encoding field is refused even if it says chunked again, and so is
            // a list such as "gzip, chunked".
            if (chunked || !SameText(value, "chunked")) return Refuse(501, "a transfer coding other than chunked");
            chunked = true;
            continue;
        }
        // Answered here, once the head is read: the routes only see the body once it is whole.
        if (SameText(name, "Expect") && SameText(value, "100-continue")) {
            expectContinue_ = true;
            continue;
        }
        fields_.emplace_back(std::string(name), std::string(value));
        head_.append(line);
        head_ += "\r\n";
    }
    if (chunked && length) return Refuse(400, "both Content-Length and Transfer-Encoding");
    // The erase must wait until here: the views in `lines` point into input and would dangle. What
    // stays in input is the start of the body or the next request.
    input.erase(0, pos);

    bodyBound_ = bound_(path_);
    if (chunked) {
        phase_ = Phase::ChunkSize;
    } else if (length && *length > 0) {
        // Checked before the reserve below, so an announced length can't make the framer allocate
        // more than the bound.
        if (*length > bodyBound_) return Refuse(413, "the body is over the bound");
        remaining_ = *length;
        body_.reserve(*length);
        phase_ = Phase::FixedBody;
    } else {
        // With no body to wait for, there is nothing for the client to be told to continue with.
        expectContinue_ = false;
        Finish();
        return Outcome::Complete;
    }
    return Outcome::NeedMore;
}

// Runs the phases over whatever has arrived until one needs more bytes or the request ends.
// Consumed bytes are erased from input, so the caller appends new data to the same buffer; bytes
// after a complete request stay there.
RequestFramer::Outcome RequestFramer::Feed(std::string& input) {
    while (true) {
        switch (phase_) {
            case Phase::Done: return status_ ? Outcome::Refused : Outcome::Complete;
            case Phase::Head: {
                Outcome o = ReadHead(input);
                // NeedMore with a changed phase means the head is done and a body follows, so the
                // loop goes on with the bytes already in the buffer.
                if (o != Outcome::NeedMore || phase_ == Phase::Head) return o;
                break;
            }
            case Phase::FixedBody:
            case Phase::ChunkData: {
                std::size_t take = std::min(remaining_, input.size());
                body_.append(input, 0, take);
                input.erase(0, take);
                remaining_ -= take;
                if (remaining_ > 0) return Outcome::NeedMore;
                if (phase_ == Phase::FixedBody) {
                    Finish();
                    return Outcome::Complete;
                }
                phase_ = Phase::ChunkDataEnd;
                break;
            }
            case Phase::ChunkDataEnd: {
                std::size_t length = 0, taken = 0;
                if (!NextLine(input, 0, length, taken)) {
                    if (input.size() > 2) return Refuse(400, "a malformed chunk");
                    return Outcome::NeedMore;
                }
                // Only a line end may follow the chunk's data; anything before it means the
                // announced size was wrong.
                if (length != 0) return Refuse(400, "a malformed chunk");
                input.erase(0, taken);
                phase_ = Phase::ChunkSize;
                break;
            }
            case Phase::ChunkSize: {
                std::size_t length = 0, taken = 0;
                if (!NextLine(input, 0, length, taken)) {
                    if (input.size() > limits_.MaxLineBytes) return Refuse(400, "a malformed chunk");
                    return Outcome::NeedMore;
                }
                if (taken > limits_.MaxLineBytes) return Refuse(400, "a malformed chunk");
                std::string_view line(input.data(), length);
                // Drops chunk extensions: "1a;x=y" becomes "1a", and the loop below gives 1 * 16 +
                // 10 = 26.
                line = line.substr(0, line.find(';'));
                line = Trim(line);
                // Fifteen hex digits are 60 bits, so the size can't overflow a 64-bit size_t.
                if (line.empty() || line.size() > 15) return Refuse(400, "a malformed chunk");
                std::size_t size = 0;
                for (char c : line) {
                    if (HexDigit(c) < 0) return Refuse(400, "a malformed chunk");
                    size = size * 16 + static_cast<std::size_t>(HexDigit(c));
                }
                // Refused before the chunk is read: the bound holds whatever the client announces.
                if (size > bodyBound_ - body_.size()) return Refuse(413, "the body is over the bound");
                input.erase(0, taken);
                if (size == 0) {
                    phase_ = Phase::Trailer;
                } else {
                    remaining_ = size;
                    phase_ = Phase::ChunkData;
                }
                break;
            }
            case Phase::Trailer: {
                std::size_t length = 0, taken = 0;
                if (!NextLine(input, 0, length, taken)) {
                    // Bytes of an unfinished line are compared but not added to the total, as they
                    // are counted when the line is complete.
                    if (trailerBytes_ + input.size() > limits_.MaxHeadBytes)
                        return Refuse(431, "the trailer is too large");
                    return Outcome::NeedMore;
                }
                trailerBytes_ += taken;
                if (trailerBytes_ > limits_.MaxHeadBytes) return Refuse(431, "the trailer is too large");
                // Trailer fields are dropped unread and never reach fields_ or the rebuilt
                // request; only the empty line matters.
                input.erase(0, taken);
                if (length == 0) {
                    Finish();
                    return Outcome::Complete;
                }
                break;
            }
        }
    }
}

}  // namespace kelvo::server::http
