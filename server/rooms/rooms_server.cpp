// The rooms server: the listener, one connection object per WebSocket peer on its own strand with its own
// timer for the clock checks, and the registry of connections for the caps and the shutdown. The service
// wakes a signed-in connection through the waker it holds for the peer, with no lookup here.
#include "server/rooms/rooms_server.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/thread_pool.h"
#include "platform/rooms/asio_beast.h"
#include "platform/rooms/rooms_request_dispatch.h"
#include "platform/rooms/rooms_wire_codec.h"

namespace kelvo::server::rooms {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

using platform::DateTime;
using platform::Format;
using platform::Log;
using platform::RoomsDisconnectCause;
using platform::RoomsMessage;
using platform::RoomsRequest;
using platform::RoomsService;
using platform::RoomsWireCodec;
using platform::RoomsWireError;
using platform::TimeSpan;

namespace {

bool IsLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// What every connection shares with the server; it outlives every connection's work.
class ConnectionBase {
public:
    virtual ~ConnectionBase() = default;
    virtual void Wake() = 0;
    virtual void CheckTimers() = 0;
    virtual void Abort() = 0;
    // Closes with 1001, going away, as the server stops.
    virtual void GoAway() = 0;
};

// Lets one line through per interval and counts the rest, so that a fault that repeats fast (a full file
// table, a flood of refused sockets) cannot flood the log.
class LogThrottle {
public:
    explicit LogThrottle(TimeSpan interval) : interval_(interval) {}
    // Whether to write a line now; `skipped` tells how many were held back since the last one.
    bool Allow(DateTime now, std::size_t& skipped) {
        if (written_ && now - last_ < interval_) {
            ++held_;
            return false;
        }
        written_ = true;
        last_ = now;
        skipped = held_;
        held_ = 0;
        return true;
    }

private:
    TimeSpan interval_;
    bool written_ = false;
    DateTime last_;
    std::size_t held_ = 0;
};

// A completion kept for later, of any handler type.
class Parked {
public:
    virtual ~Parked() = default;
    virtual void Run(beast::error_code ec) = 0;
};

template <class Handler, class Executor>
class ParkedOf final : public Parked {
public:
    ParkedOf(Handler handler, Executor executor, std::size_t size)
        : handler_(std::move(handler)), executor_(std::move(executor)), size_(size) {}
    // Posted, never run inside the call that parked it.
    void Run(beast::error_code ec) override {
        const auto executor = net::get_associated_executor(handler_, executor_);
        net::post(executor, beast::bind_front_handler(std::move(handler_), ec, size_));
    }

private:
    Handler handler_;
    Executor executor_;
    std::size_t size_;
};

// Right under the WebSocket stream (and over TLS, when there is TLS): each write is copied into a buffer
// and answered at once, and one send at a time takes whatever has gathered meanwhile. So the frames queued
// while a send is under way go out in one write, in the order they were written, the stream's own control
// frames (pong, close) among them. The connection appends its text frames here itself, whole, without a
// WebSocket write each: the stream writes every frame of its own in one piece, so none is ever split by
// another. Past HoldBytes a write is answered only once the send under way has taken it, and the
// connection holds its frames back, so a peer that stops reading still fills the connection's own queue
// and meets its bounds. All of it runs on the connection's strand.
template <class Next>
class GatheringStream {
public:
    using executor_type = typename Next::executor_type;
    using next_layer_type = Next;
    static constexpr std::size_t HoldBytes = 64 * 1024;

    explicit GatheringStream(Next next) : next_(std::move(next)) {}

    executor_type get_executor() noexcept { return next_.get_executor(); }
    Next& next_layer() { return next_; }
    const Next& next_layer() const { return next_; }

    // A send under way holds the owner, and with it this stream.
    void SetOwner(std::weak_ptr<void> owner) { owner_ = std::move(owner); }
    // Called on the strand each time a send has taken what had gathered, so the owner can add more.
    void SetOnSent(std::function<void()> onSent) { onSent_ = std::move(onSent); }
    // Called on the strand each time the stream above needs more bytes than it holds.
    void SetOnReadWait(std::function<void()> onReadWait) { onReadWait_ = std::move(onReadWait); }

    // Whether the owner may append now: the buffer is under HoldBytes and the sending has not failed.
    bool HasRoom() const { return !failed_ && pending_.size() < HoldBytes; }
    bool Failed() const { return static_cast<bool>(failed_); }

    // Appends one unmasked, unfragmented WebSocket text frame with this payload; Send sends what has
    // gathered, so that frames appended together cost one write.
    void AppendText(std::string_view payload) {
        if (failed_) return;
        char header[10];
        std::size_t headerSize = 2;
        header[0] = static_cast<char>(0x81);  // FIN, text
        const uint64_t size = payload.size();
        if (size < 126) {
            header[1] = static_cast<char>(size);
        } else if (size <= 0xFFFF) {
            header[1] = 126;
            header[2] = static_cast<char>(size >> 8);
            header[3] = static_cast<char>(size);
            headerSize = 4;
        } else {
            header[1] = 127;
            for (int i = 0; i < 8; ++i) header[2 + i] = static_cast<char>(size >> (56 - 8 * i));
            headerSize = 10;
        }
        pending_.append(header, headerSize);
        pending_.append(payload);
    }

    void Send() { Flush(); }

    // The WebSocket stream reads a frame's worth at a time. When the socket holds more than that, one read
    // takes up to ReadAheadBytes of it here and serves the stream from memory; the buffer is let go once
    // served, so an idle connection holds none. Only when nothing is left here or in the socket does the
    // read wait, and the owner hears of it first.
    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return net::async_initiate<Token, void(beast::error_code, std::size_t)>(
            [this](auto handler, const Buffers& into) {
                if (readAt_ < readAhead_.size()) {
                    const std::size_t size = net::buffer_copy(
                        into, net::buffer(readAhead_.data() + readAt_, readAhead_.size() - readAt_));
                    readAt_ += size;
                    if (readAt_ == readAhead_.size()) ReleaseReadAhead();
                    const auto executor = net::get_associated_executor(handler, get_executor());
                    return net::post(executor, beast::bind_front_handler(std::move(handler), beast::error_code(), size));
                }
                beast::error_code ignored;
                const std::size_t waiting = beast::get_lowest_layer(next_).socket().available(ignored);
                if (waiting <= net::buffer_size(into)) {
                    if (onReadWait_) onReadWait_();
                    return next_.async_read_some(into, std::move(handler));
                }
                readAhead_.resize(ReadAheadBytes);
                readAt_ = 0;
                next_.async_read_some(net::buffer(readAhead_),
                                      [this, into, handler = std::move(handler)](beast::error_code ec,
                                                                                 std::size_t got) mutable {
                                          readAhead_.resize(got);
                                          const std::size_t size =
                                              net::buffer_copy(into, net::buffer(readAhead_.data(), got));
                                          readAt_ = size;
                                          if (readAt_ == readAhead_.size()) ReleaseReadAhead();
                                          const auto executor = net::get_associated_executor(handler, get_executor());
                                          net::dispatch(executor, beast::bind_front_handler(std::move(handler), ec, size));
                                      });
            },
            token, buffers);
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return net::async_initiate<Token, void(beast::error_code, std::size_t)>(
            [this](auto handler, const Buffers& data) {
                const std::size_t size = net::buffer_size(data);
                using Handler = decltype(handler);
                auto parked =
                    std::make_unique<ParkedOf<Handler, executor_type>>(std::move(handler), get_executor(), size);
                if (failed_) return parked->Run(failed_);
                const std::size_t start = pending_.size();
                pending_.resize(start + size);
                net::buffer_copy(net::buffer(pending_.data() + start, size), data);
                Flush();
                if (flushing_ && pending_.size() > HoldBytes) {
                    parkedWrite_ = std::move(parked);
                } else {
                    parked->Run({});
                }
            },
            token, buffers);
    }

    // Runs `then` once everything written so far is sent (or the sending failed).
    template <class Then>
    void AfterSent(Then then) {
        auto parked = std::make_unique<ParkedOf<Then, executor_type>>(std::move(then), get_executor(), 0);
        if (!flushing_ && pending_.empty()) return parked->Run(failed_);
        parkedDrain_ = std::move(parked);
    }

private:
    static constexpr std::size_t ReadAheadBytes = 16 * 1024;

    void ReleaseReadAhead() {
        std::string().swap(readAhead_);
        readAt_ = 0;
    }

    void Flush() {
        if (flushing_ || pending_.empty() || failed_) return;
        std::shared_ptr<void> owner = owner_.lock();
        if (!owner) return;
        flushing_ = true;
        inflight_.swap(pending_);
        pending_.clear();
        net::async_write(next_, net::buffer(inflight_), [this, owner](beast::error_code ec, std::size_t) {
            flushing_ = false;
            inflight_.clear();
            if (ec) {
                failed_ = ec;
                pending_.clear();
            }
            Flush();
            // A parked write is in this send now (or failed with it).
            if (parkedWrite_) std::exchange(parkedWrite_, nullptr)->Run(failed_);
            if (onSent_) onSent_();
            if (!flushing_ && parkedDrain_) std::exchange(parkedDrain_, nullptr)->Run(failed_);
        });
    }

    Next next_;
    std::weak_ptr<void> owner_;
    std::function<void()> onSent_;
    std::function<void()> onReadWait_;
    std::string readAhead_;
    std::size_t readAt_ = 0;
    std::string pending_;
    std::string inflight_;
    bool flushing_ = false;
    beast::error_code failed_;
    std::unique_ptr<Parked> parkedWrite_;
    std::unique_ptr<Parked> parkedDrain_;
};

// The WebSocket close's last step: what is gathered goes first, then the layer below tears down.
template <class Next, class Handler>
void async_teardown(beast::role_type role, GatheringStream<Next>& stream, Handler&& handler) {
    stream.AfterSent([role, &stream, handler = std::forward<Handler>(handler)](beast::error_code, std::size_t) mutable {
        using websocket::async_teardown;
        async_teardown(role, stream.next_layer(), std::move(handler));
    });
}

template <class Next>
void teardown(beast::role_type role, GatheringStream<Next>& stream, beast::error_code& ec) {
    using websocket::teardown;
    teardown(role, stream.next_layer(), ec);
}

// While a connection handles a request, the peers that request fills are gathered here rather than woken
// one by one, and woken once the connection waits for its socket again: a sender whose frames arrived
// together then wakes each receiver once for all of them, which takes them in one drain and one send.
thread_local std::vector<std::shared_ptr<ConnectionBase>>* deferredWakes = nullptr;

const TimeSpan LogInterval = TimeSpan::FromSeconds(10);
// After a failed accept the next waits, doubling from the first to the longest, until one succeeds.
const TimeSpan FirstAcceptBackoff = TimeSpan::FromMilliseconds(100);
const TimeSpan LongestAcceptBackoff = TimeSpan::FromSeconds(1);

}  // namespace

struct RoomsServer::Impl {
    Impl(RoomsServerOptions serverOptions, std::shared_ptr<RoomsService> roomsService)
        : options(std::move(serverOptions)),
          service(std::move(roomsService)),
          clock(options.Clock ? *options.Clock : systemClock),
          limits(service->Settings().Limits),
          acceptor(net::make_strand(io)),
          tick(io),
          verifiers(static_cast<unsigned>(std::max(1, options.VerifierThreads))) {}

    // Accept, or the test's fault first.
    void Accept();
    void AcceptNow();
    void OnAccepted(tcp::socket socket);
    // `at`: when the accept failed.
    void OnAcceptFailed(beast::error_code ec, DateTime at);
    // On the acceptor's strand: accepts again once a failed accept's wait is over.
    void CheckAccept();
    // Real time: retries a failed accept once its wait is over.
    void ScheduleTick();
    // Counts a new connection from the address, or refuses it (false) when it is over the caps.
    bool Take(const std::string& address);
    void Register(uint64_t id, const std::shared_ptr<ConnectionBase>& connection, const std::string& address);
    // A connection signs in: from the pending budget to the signed-in places; false when those are full.
    bool Place(uint64_t id);
    bool SignedInFull() const;
    void Unregister(uint64_t id);
    void NoteFrame(std::size_t size) {
        std::size_t seen = largestFrame.load();
        while (size > seen && !largestFrame.compare_exchange_weak(seen, size)) {
        }
    }

    RoomsServerOptions options;
    std::shared_ptr<RoomsService> service;
    platform::SystemClock systemClock;
    const platform::IClock& clock;
    const platform::RoomsLimits limits;
    std::optional<ssl::context> tls;
    // Cleared as the server stops: a late wake then posts nothing (the service may outlive the server).
    std::atomic<bool> waking{true};

    // One io_context per network thread, run by that thread alone: a connection's handlers stay on one
    // thread, and what one connection hands another on the same thread wakes no other thread.
    std::vector<std::unique_ptr<net::io_context>> ios = [count = std::max(1, options.Threads)] {
        std::vector<std::unique_ptr<net::io_context>> made;
        for (int i = 0; i < count; ++i) made.push_back(std::make_unique<net::io_context>(1));
        return made;
    }();
    std::vector<net::executor_work_guard<net::io_context::executor_type>> work = [this] {
        std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
        for (const auto& context : ios) guards.push_back(net::make_work_guard(*context));
        return guards;
    }();
    net::io_context& io = *ios.front();
    // The acceptor's strand only: picks the context a new connection runs on. Drawn, not in turn: clients
    // that connect in a pattern (each room's master first, say) would otherwise all land on one thread.
    platform::Random placement{0x6b656c766f};
    tcp::acceptor acceptor;
    net::steady_timer tick;
    std::vector<std::thread> threads;

    struct Entry {
        std::weak_ptr<ConnectionBase> connection;
        std::string address;
        bool placed = false;
    };
    struct AddressCount {
        std::size_t all = 0;
        std::size_t pending = 0;
    };

    mutable std::mutex mutex;
    std::condition_variable allGone;
    uint64_t nextConnection = 1;
    std::map<uint64_t, Entry> connections;
    std::map<std::string, AddressCount> perAddress;
    std::size_t pending = 0;
    std::size_t placed = 0;
    bool stopping = false;

    // The acceptor's strand only.
    bool acceptWaiting = false;
    DateTime acceptRetryAt;
    TimeSpan acceptBackoff;
    LogThrottle acceptFailures{LogInterval};
    LogThrottle acceptRefusals{LogInterval};
    std::atomic<std::size_t> largestFrame{0};

    // Declared last, so it is joined first: a late verdict then finds the io_context still there.
    platform::ThreadPool verifiers;
};

namespace {

using PlainStream = GatheringStream<beast::tcp_stream>;
// The frames gather before TLS, so that many go out in one record.
using TlsStream = GatheringStream<beast::ssl_stream<beast::tcp_stream>>;

// One WebSocket peer. Everything it does runs on its strand: reading one frame at a time and handling it
// before the next is read, writing its queue in order through one writer, and the clock checks.
template <class Stream>
class Connection final : public ConnectionBase, public std::enable_shared_from_this<Connection<Stream>> {
public:
    Connection(RoomsServer::Impl& server, uint64_t id, std::string address, Stream stream)
        : server_(server),
          service_(server.service),
          id_(id),
          address_(std::move(address)),
          ws_(std::move(stream)),
          timer_(ws_.get_executor()),
          acceptedAt_(server.clock.UtcNow()),
          lastHeard_(acceptedAt_),
          tokens_(server.limits.RequestBurst),
          lastRefill_(acceptedAt_) {}

    ~Connection() override {
        // A connection given up without finishing (the server stopped) still leaves its room.
        if (peer_) service_->Release(*peer_);
    }

    void Start() {
        ws_.next_layer().SetOwner(this->weak_from_this());
        // Runs inside a send's completion, which holds the connection.
        ws_.next_layer().SetOnSent([this] { OnSent(); });
        // Runs inside a read's initiation, which holds the connection.
        ws_.next_layer().SetOnReadWait([this] { WakeDeferred(); });
        net::dispatch(ws_.get_executor(), [self = this->shared_from_this()] {
            self->Handshake();
            self->ArmTimer();
        });
    }

    // Many requests may fill the queue before the strand takes it: one posted drain takes them all.
    void Wake() override {
        if (drainPosted_.exchange(true, std::memory_order_acq_rel)) return;
        net::post(ws_.get_executor(), [self = this->shared_from_this()] {
            // Cleared before the queue is taken, so a later fill posts again.
            self->drainPosted_.store(false, std::memory_order_release);
            self->Drain();
        });
    }

    void CheckTimers() override {
        net::post(ws_.get_executor(), [self = this->shared_from_this()] { self->CheckTimersHere(); });
    }

    void Abort() override {
        net::post(ws_.get_executor(), [self = this->shared_from_this()] { self->HardClose("the server stops"); });
    }

    void GoAway() override {
        net::post(ws_.get_executor(), [self = this->shared_from_this()] { self->GoAwayHere(); });
    }

private:
    enum class Stage { Handshaking, AwaitingHello, Verifying, SignedIn, Closing, Done };

    void GoAwayHere() {
        switch (stage_) {
            case Stage::Done: return;
            // No WebSocket yet to close.
            case Stage::Handshaking: return HardClose("the server stops");
            case Stage::Closing:
                // A close already sent is answered or cut off; one still to send goes now.
                if (!closeSent_) {
                    DropQueued();
                    closeCode_ = websocket::close_code::going_away;
                    Write();
                }
                return;
            default: break;
        }
        if (peer_) {
            service_->Release(*peer_);
            peer_.reset();
        }
        stage_ = Stage::Closing;
        DropQueued();
        closeAfterWrites_ = true;
        closeCode_ = websocket::close_code::going_away;
        SendClose(websocket::close_code::going_away);
    }

    void Handshake();
    void AcceptWebSocket() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
        ws_.read_message_max(server_.limits.MaxMessageBytes);
        ws_.auto_fragment(false);
        ws_.text(true);
        ws_.async_accept([self = this->shared_from_this()](beast::error_code ec) {
            if (self->stage_ == Stage::Done) return;
            if (ec) return self->HardClose("no WebSocket handshake");
            self->stage_ = Stage::AwaitingHello;
            // The hello limit passed while the handshake was finishing: refused as a WebSocket peer.
            if (self->handshakeOverdue_) return self->CloseWith(websocket::close_code::policy_error, "no hello in time");
            self->Read();
        });
    }

    void Read() {
        if (stage_ == Stage::Closing || stage_ == Stage::Done) return WakeDeferred();
        readIssued_ = true;
        ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    // Handles the request with the wakes it causes held back. They wait only while this peer's frames
    // already arrived are handled, and for a bounded number of requests; a request that does not read
    // again wakes them now.
    void HandleGathered(RoomsRequest request) {
        static constexpr int MostHeldRequests = 64;
        readIssued_ = false;
        deferredWakes = &deferredWakes_;
        Handle(std::move(request));
        deferredWakes = nullptr;
        if (!readIssued_ || ++heldRequests_ >= MostHeldRequests) WakeDeferred();
    }

    void WakeDeferred() {
        heldRequests_ = 0;
        if (deferredWakes_.empty()) return;
        std::vector<std::shared_ptr<ConnectionBase>> woken;
        woken.swap(deferredWakes_);
        if (!server_.waking.load(std::memory_order_relaxed)) return;
        for (const auto& connection : woken) connection->Wake();
    }

    void OnRead(beast::error_code ec) {
        if (stage_ == Stage::Done) return;
        if (ec) return OnReadError(ec);
        lastHeard_ = server_.clock.UtcNow();
        pingOutstanding_ = false;
        const bool text = ws_.got_text();
        std::string frame = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        if (stage_ == Stage::Closing) return Read();
        if (!text) return CloseWith(websocket::close_code::policy_error, "a binary frame");
        if (!TakeToken()) {
            if (peer_) {
                Log::Warning(Format("[RoomsServer] Peer {0} ({1}): over the request rate; disconnected", *peer_, address_));
                service_->Disconnect(*peer_, RoomsDisconnectCause::DisconnectByServerLogic);
                stage_ = Stage::Closing;
                return Drain();
            }
            return CloseWith(websocket::close_code::policy_error, "over the request rate");
        }
        RoomsRequest request;
        try {
            request = RoomsWireCodec::DecodeRequest(frame, server_.limits);
        } catch (const RoomsWireError& error) {
            const bool tooLarge = error.GetKind() == RoomsWireError::Kind::TooLarge;
            return CloseWith(tooLarge ? websocket::close_code::too_big : websocket::close_code::policy_error, error.what());
        }
        HandleGathered(std::move(request));
    }

    void OnReadError(beast::error_code ec) {
        if (ec == websocket::error::message_too_big) {
            Log::Warning(Format("[RoomsServer] {0}: closed with 1009, the message is too large", Who()));
        } else if (ec == websocket::error::bad_frame_payload) {
            Log::Warning(Format("[RoomsServer] {0}: closed with 1007, a text frame is not valid UTF-8", Who()));
        } else if (ec != websocket::error::closed && ec != net::error::operation_aborted && stage_ != Stage::Closing) {
            Log::Info(Format("[RoomsServer] {0}: the connection broke ({1})", Who(), ec.message()));
        }
        Finish();
    }

    bool TakeToken() {
        const DateTime now = server_.clock.UtcNow();
        const double elapsed = std::max(0.0, (now - lastRefill_).TotalSeconds());
        lastRefill_ = now;
        tokens_ = std::min(server_.limits.RequestBurst, tokens_ + elapsed * server_.limits.RequestsPerSecond);
        if (tokens_ < 1) return false;
        tokens_ -= 1;
        return true;
    }

    void Handle(RoomsRequest request) {
        const char* op = RoomsWireCodec::OpOf(request);
        if (auto* hello = std::get_if<RoomsRequest::Hello>(&request.Content)) {
            if (stage_ != Stage::AwaitingHello) return CloseWith(websocket::close_code::policy_error, "a second hello");
            return BeginSignIn(std::move(*hello));
        }
        if (stage_ != Stage::SignedIn) return CloseWith(websocket::close_code::policy_error, "a request before hello");
        bool accepted = true;
        if (std::holds_alternative<RoomsRequest::Ping>(request.Content)) {
            // Answered after everything queued so far, so a pong also tells the peer it has it all.
            Drain();
            Enqueue(RoomsWireCodec::EncodeFrame({platform::RoomsServerFrame::Pong{}}));
        } else {
            accepted = platform::ApplyRoomsRequest(*service_, *peer_, request.Content).Accepted;
        }
        if (!accepted) Refuse(op, platform::WrittenKeys(request.Content));
        Drain();
        Read();
    }

    void Refuse(const std::string& op, const std::vector<std::string>& keys) {
        // What the request caused before goes first; the current values are read after, so any later
        // write reaches the peer after the refusal and wins.
        Drain();
        RoomsMessage::RequestRefused refused{op, {}, std::nullopt, std::nullopt};
        if (op == "set_room_properties") {
            refused.Restored = service_->RoomValues(*peer_, keys).value_or(platform::RoomTable{});
        } else if (op == "set_player_properties") {
            refused.Restored = service_->PlayerValues(*peer_, keys).value_or(platform::RoomTable{});
        } else if (op == "set_room_flags") {
            if (const auto flags = service_->RoomFlags(*peer_)) {
                refused.IsOpen = flags->first;
                refused.IsVisible = flags->second;
            }
        }
        Log::Info(Format("[RoomsServer] Peer {0}: refused '{1}'", *peer_, op));
        Enqueue(RoomsWireCodec::EncodeMessage({std::move(refused)}));
    }

    void BeginSignIn(RoomsRequest::Hello hello) {
        platform::RoomsConnectRequest request{std::move(hello.ApplicationId), std::move(hello.Auth),
                                              std::move(hello.NickName)};
        if (service_->PreCheck(request)) return Admit(request, platform::RoomsAuthVerdict{});
        // Full already: refused before the verifier is asked.
        if (server_.SignedInFull()) return AdmitRefused(RoomsDisconnectCause::MaxCcuReached);
        stage_ = Stage::Verifying;
        verifyStarted_ = server_.clock.UtcNow();
        pendingRequest_ = std::move(request);
        const uint64_t attempt = ++verifyAttempt_;
        // The task holds the connection: nothing else does while no read or write is under way.
        server_.verifiers.Run([self = this->shared_from_this(), attempt, verifier = service_->Verifier(),
                               auth = *pendingRequest_->Auth] {
            platform::RoomsAuthVerdict verdict;
            try {
                verdict = verifier->Verify(auth);
            } catch (const std::exception&) {
                verdict = platform::RoomsAuthVerdict{platform::RoomsAuthOutcome::NoAnswer, {}};
            }
            net::post(self->ws_.get_executor(), [self, attempt, verdict] { self->OnVerified(attempt, verdict); });
        });
    }

    void OnVerified(uint64_t attempt, const platform::RoomsAuthVerdict& verdict) {
        if (stage_ != Stage::Verifying || attempt != verifyAttempt_) return;
        Admit(*pendingRequest_, verdict);
    }

    void AdmitRefused(RoomsDisconnectCause cause) {
        Log::Warning(Format("[RoomsServer] {0}: refused sign-in: {1}", Who(), cause));
        stage_ = Stage::Closing;
        Enqueue(RoomsWireCodec::EncodeMessage({RoomsMessage::Disconnected{cause}}));
        closeAfterWrites_ = true;
        Write();
    }

    void Admit(platform::RoomsConnectRequest request, const platform::RoomsAuthVerdict& verdict) {
        pendingRequest_.reset();
        if (verdict.Outcome == platform::RoomsAuthOutcome::Accepted && !server_.Place(id_)) {
            return AdmitRefused(RoomsDisconnectCause::MaxCcuReached);
        }
        peer_ = service_->Admit(request, verdict);
        // Runs on whichever thread made the request that filled the queue.
        service_->SetWaker(*peer_, [&server = server_, weak = this->weak_from_this()] {
            if (!server.waking.load(std::memory_order_relaxed)) return;
            if (auto self = weak.lock()) {
                if (deferredWakes) {
                    deferredWakes->push_back(std::move(self));
                } else {
                    self->Wake();
                }
            }
        });
        stage_ = Stage::SignedIn;
        lastHeard_ = server_.clock.UtcNow();
        Drain();
        Read();
    }

    // Takes the peer's queue into the send queue; after Disconnected only the close follows.
    void Drain() {
        if (!peer_ || stage_ == Stage::Done) return;
        for (const RoomsMessage& message : service_->TakeMessages(*peer_)) {
            if (closeAfterWrites_) break;
            for (const auto& frame : FramesOf(message)) {
                if (frame->size() > server_.limits.MaxMessageBytes) {
                    // The bounds above keep every real message within a frame; one that still is not is
                    // dropped with the peer rather than sent over the limit.
                    Log::Error(
                        Format("[RoomsServer] Peer {0}: a message of {1} bytes is over the limit; dropped the peer",
                               *peer_, frame->size()));
                    return HardClose("a message over the limit");
                }
                Enqueue(frame);
            }
            if (std::holds_alternative<RoomsMessage::Disconnected>(message.Content)) {
                closeAfterWrites_ = true;
                stage_ = Stage::Closing;
            }
        }
        Write();
    }

    // The message's frames: made once for all the copies of a shared message.
    std::vector<std::shared_ptr<const std::string>> FramesOf(const RoomsMessage& message) const {
        const auto encode = [&] {
            std::vector<std::shared_ptr<const std::string>> frames;
            for (std::string& frame : RoomsWireCodec::EncodeMessageFrames(message, server_.limits.MaxMessageBytes))
                frames.push_back(std::make_shared<const std::string>(std::move(frame)));
            return frames;
        };
        if (!message.Shared) return encode();
        std::call_once(message.Shared->Once, [&] { message.Shared->Frames = encode(); });
        return message.Shared->Frames;
    }

    void Enqueue(std::string frame) { Enqueue(std::make_shared<const std::string>(std::move(frame))); }

    void Enqueue(std::shared_ptr<const std::string> frame) {
        if (stage_ == Stage::Done) return;
        if (outbound_.size() >= server_.limits.MaxOutboundFrames ||
            outboundBytes_ + frame->size() > server_.limits.MaxOutboundBytes) {
            Log::Warning(Format("[RoomsServer] {0}: stopped reading; dropped", Who()));
            return HardClose("the outbound queue is full");
        }
        outboundBytes_ += frame->size();
        outbound_.push_back(std::move(frame));
        Write();
    }

    // Drops the frames not yet handed to the stream; those handed over are whole and go out as they are.
    void DropQueued() {
        outbound_.clear();
        outboundBytes_ = 0;
    }

    // Hands the queue to the stream, whole frames in order, while it has room; the rest waits for the
    // send under way. Once all is handed over, a close that waited for it follows.
    void Write() {
        if (closeSent_ || stage_ == Stage::Done) return;
        auto& gathering = ws_.next_layer();
        while (!outbound_.empty() && gathering.HasRoom()) {
            const std::string& frame = *outbound_.front();
            server_.NoteFrame(frame.size());
            gathering.AppendText(frame);
            outboundBytes_ -= frame.size();
            outbound_.pop_front();
        }
        gathering.Send();
        if (outbound_.empty() && closeAfterWrites_) SendClose(websocket::close_code::normal);
    }

    void OnSent() {
        if (stage_ == Stage::Done) return;
        if (ws_.next_layer().Failed()) return Finish();
        Write();
    }

    void CloseWith(websocket::close_code code, const std::string& reason) {
        Log::Warning(Format("[RoomsServer] {0}: closed with {1}, {2}", Who(), static_cast<int>(code), reason));
        // The peer leaves its room at once; what it was owed is dropped with it.
        if (peer_) {
            service_->Release(*peer_);
            peer_.reset();
        }
        stage_ = Stage::Closing;
        DropQueued();
        closeAfterWrites_ = true;
        closeCode_ = code;
        SendClose(code);
    }

    void SendClose(websocket::close_code code) {
        if (closeSent_) return;
        closeSent_ = true;
        stage_ = Stage::Closing;
        closingSince_ = server_.clock.UtcNow();
        if (closeCode_) code = *closeCode_;
        ws_.async_close(websocket::close_reason(code), [self = this->shared_from_this()](beast::error_code) { self->Finish(); });
    }

    // When the current stage's next limit falls due on the clock, or none.
    std::optional<DateTime> NextDeadline() const {
        const platform::RoomsLimits& limits = server_.limits;
        switch (stage_) {
            case Stage::Handshaking:
                // Once overdue, one more check cuts off a handshake that never ends.
                return acceptedAt_ + limits.HandshakeLimit +
                       (handshakeOverdue_ ? server_.options.TickInterval : TimeSpan());
            case Stage::AwaitingHello: return acceptedAt_ + limits.HelloLimit;
            case Stage::Verifying: return verifyStarted_ + limits.VerifyLimit;
            case Stage::SignedIn:
                return lastHeard_ + (pingOutstanding_ ? limits.IdleLimit : TimeSpan(limits.IdleLimit.Ticks() / 2));
            case Stage::Closing: return (closeSent_ ? closingSince_ : lastHeard_) + limits.IdleLimit;
            case Stage::Done: return std::nullopt;
        }
        return std::nullopt;
    }

    // Sets the connection's own timer to its next deadline, in real time. A deadline that moves later
    // (the peer was heard from) leaves the timer as it is: it checks then and sets itself again. So no
    // step of the server ever goes over every connection.
    void ArmTimer() {
        const std::optional<DateTime> deadline = NextDeadline();
        if (!deadline || (timerArmed_ && timerDeadline_ <= *deadline)) return;
        const TimeSpan wait = std::max(TimeSpan::FromMilliseconds(1), *deadline - server_.clock.UtcNow());
        timerArmed_ = true;
        timerDeadline_ = *deadline;
        timer_.expires_after(wait.ToChrono());
        timer_.async_wait([self = this->shared_from_this(), deadline = *deadline](beast::error_code ec) {
            // A timer set again meanwhile has its own wait under way.
            if (ec || !self->timerArmed_ || self->timerDeadline_ != deadline) return;
            self->timerArmed_ = false;
            self->CheckTimersHere();
        });
    }

    void CheckTimersHere() {
        CheckLimits();
        ArmTimer();
    }

    void CheckLimits() {
        if (stage_ == Stage::Done) return;
        const DateTime now = server_.clock.UtcNow();
        const platform::RoomsLimits& limits = server_.limits;
        switch (stage_) {
            case Stage::Handshaking:
                // Once overdue, the handshake's end refuses the peer; a handshake that never ends is cut
                // off at the next check.
                if (now - acceptedAt_ >= limits.HandshakeLimit) {
                    if (handshakeOverdue_) return HardClose("no handshake in time");
                    handshakeOverdue_ = true;
                }
                return;
            case Stage::AwaitingHello:
                if (now - acceptedAt_ >= limits.HelloLimit) return CloseWith(websocket::close_code::policy_error, "no hello in time");
                return;
            case Stage::Verifying:
                if (now - verifyStarted_ >= limits.VerifyLimit) {
                    Log::Warning(Format("[RoomsServer] {0}: the verifier did not answer in time", Who()));
                    Admit(*pendingRequest_, platform::RoomsAuthVerdict{platform::RoomsAuthOutcome::NoAnswer, {}});
                }
                return;
            case Stage::SignedIn:
                if (now - lastHeard_ >= limits.IdleLimit) {
                    Log::Warning(Format("[RoomsServer] Peer {0} ({1}): silent for {2} s; dropped", *peer_, address_,
                                        (now - lastHeard_).TotalSeconds()));
                    return HardClose("silent");
                }
                if (!pingOutstanding_ && now - lastHeard_ >= TimeSpan(limits.IdleLimit.Ticks() / 2)) {
                    pingOutstanding_ = true;
                    Enqueue(RoomsWireCodec::EncodeFrame({platform::RoomsServerFrame::Ping{}}));
                }
                return;
            case Stage::Closing:
                // A peer that never answers the close is cut off.
                if (closeSent_ && now - closingSince_ >= limits.IdleLimit) return HardClose("no close answer");
                if (!closeSent_ && now - lastHeard_ >= limits.IdleLimit) return HardClose("silent while closing");
                return;
            case Stage::Done: return;
        }
    }

    void HardClose(const char* reason) {
        if (stage_ == Stage::Done) return;
        Log::Info(Format("[RoomsServer] {0}: connection ended: {1}", Who(), reason));
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        Finish();
    }

    void Finish() {
        if (stage_ == Stage::Done) return;
        stage_ = Stage::Done;
        if (peer_) {
            // Switch, then leaving: the core does both, and forgets the peer with what it still held.
            service_->Release(*peer_);
            peer_.reset();
        }
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        // The timer's wait holds the connection.
        timerArmed_ = false;
        timer_.cancel();
        DropQueued();
        WakeDeferred();
        server_.Unregister(id_);
    }

    std::string Who() const {
        return peer_ ? Format("Peer {0} ({1})", *peer_, address_) : Format("Connection {0} ({1})", id_, address_);
    }

    RoomsServer::Impl& server_;
    std::shared_ptr<RoomsService> service_;
    const uint64_t id_;
    const std::string address_;
    websocket::stream<Stream> ws_;
    net::steady_timer timer_;
    bool timerArmed_ = false;
    DateTime timerDeadline_;
    beast::flat_buffer buffer_;
    Stage stage_ = Stage::Handshaking;
    std::optional<RoomsService::PeerId> peer_;
    std::optional<platform::RoomsConnectRequest> pendingRequest_;
    uint64_t verifyAttempt_ = 0;
    DateTime acceptedAt_;
    DateTime verifyStarted_;
    DateTime lastHeard_;
    DateTime closingSince_;
    bool pingOutstanding_ = false;
    bool handshakeOverdue_ = false;
    double tokens_;
    DateTime lastRefill_;
    std::deque<std::shared_ptr<const std::string>> outbound_;
    std::size_t outboundBytes_ = 0;
    std::atomic<bool> drainPosted_{false};
    std::vector<std::shared_ptr<ConnectionBase>> deferredWakes_;
    bool readIssued_ = false;
    int heldRequests_ = 0;
    bool closeAfterWrites_ = false;
    bool closeSent_ = false;
    std::optional<websocket::close_code> closeCode_;
};

template <>
void Connection<PlainStream>::Handshake() {
    AcceptWebSocket();
}

template <>
void Connection<TlsStream>::Handshake() {
    ws_.next_layer().next_layer().async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->HardClose("no TLS handshake");
        self->AcceptWebSocket();
    });
}

}  // namespace

void RoomsServer::Impl::Accept() {
    if (options.AcceptFault) {
        // As a failed accept's handler would, on the acceptor's strand.
        return net::post(acceptor.get_executor(), [this] {
            const DateTime at = clock.UtcNow();
            if (const int fault = options.AcceptFault()) {
                return OnAcceptFailed(beast::error_code(fault, boost::system::system_category()), at);
            }
            AcceptNow();
        });
    }
    AcceptNow();
}

void RoomsServer::Impl::AcceptNow() {
    net::io_context& context = *ios[static_cast<std::size_t>(placement.NextBelow(static_cast<int>(ios.size())))];
    acceptor.async_accept(net::make_strand(context), [this](beast::error_code ec, tcp::socket socket) {
        if (ec) return OnAcceptFailed(ec, clock.UtcNow());
        acceptBackoff = TimeSpan();
        OnAccepted(std::move(socket));
        Accept();
    });
}

void RoomsServer::Impl::OnAcceptFailed(beast::error_code ec, DateTime now) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    // A peer that gave up before its accept costs nothing; anything else (a full file table, no memory)
    // fails again at once, so the next accept waits instead of spinning.
    if (ec == net::error::connection_aborted) return net::post(acceptor.get_executor(), [this] { Accept(); });
    acceptBackoff =
        acceptBackoff.Ticks() == 0 ? FirstAcceptBackoff : std::min(LongestAcceptBackoff, acceptBackoff + acceptBackoff);
    acceptWaiting = true;
    acceptRetryAt = now + acceptBackoff;
    std::size_t skipped = 0;
    if (acceptFailures.Allow(now, skipped)) {
        Log::Warning(skipped == 0 ? Format("[RoomsServer] Accept failed: {0}", ec.message())
                                  : Format("[RoomsServer] Accept failed: {0} ({1} more since the last line)",
                                           ec.message(), skipped));
    }
}

void RoomsServer::Impl::CheckAccept() {
    if (!acceptWaiting || !acceptor.is_open() || clock.UtcNow() < acceptRetryAt) return;
    acceptWaiting = false;
    Accept();
}

void RoomsServer::Impl::OnAccepted(tcp::socket socket) {
    beast::error_code ignored;
    const auto remote = socket.remote_endpoint(ignored);
    const std::string address = ignored ? std::string("unknown") : remote.address().to_string();
    uint64_t id = 0;
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        id = nextConnection++;
    }
    if (!Take(address)) {
        // Closed before any handshake: a flood of sockets costs one accept each and no more.
        socket.close(ignored);
        std::size_t skipped = 0;
        if (acceptRefusals.Allow(clock.UtcNow(), skipped)) {
            Log::Warning(
                Format("[RoomsServer] Connection from {0} refused at accept: over the connection caps ({1} more "
                       "refused since the last line)",
                       address, skipped));
        }
        return;
    }
    if (tls) {
        auto made = std::make_shared<Connection<TlsStream>>(
            *this, id, address, TlsStream(beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls)));
        Register(id, made, address);
        made->Start();
    } else {
        auto made = std::make_shared<Connection<PlainStream>>(*this, id, address,
                                                              PlainStream(beast::tcp_stream(std::move(socket))));
        Register(id, made, address);
        made->Start();
    }
}

bool RoomsServer::Impl::Take(const std::string& address) {
    std::lock_guard lock(mutex);
    AddressCount& count = perAddress[address];
    if (count.all >= limits.MaxConnectionsPerAddress || count.pending >= limits.MaxPendingConnectionsPerAddress ||
        pending >= limits.MaxPendingConnections) {
        if (count.all == 0) perAddress.erase(address);
        return false;
    }
    ++count.all;
    ++count.pending;
    ++pending;
    return true;
}

bool RoomsServer::Impl::Place(uint64_t id) {
    std::lock_guard lock(mutex);
    const auto found = connections.find(id);
    if (found == connections.end() || placed >= limits.MaxConnections) return false;
    if (!found->second.placed) {
        found->second.placed = true;
        --perAddress[found->second.address].pending;
        --pending;
        ++placed;
    }
    return true;
}

bool RoomsServer::Impl::SignedInFull() const {
    std::lock_guard lock(mutex);
    return placed >= limits.MaxConnections;
}

void RoomsServer::Impl::ScheduleTick() {
    tick.expires_after(options.TickInterval.ToChrono());
    tick.async_wait([this](beast::error_code ec) {
        if (ec) return;
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
        }
        net::post(acceptor.get_executor(), [this] { CheckAccept(); });
        ScheduleTick();
    });
}

void RoomsServer::Impl::Register(uint64_t id, const std::shared_ptr<ConnectionBase>& connection, const std::string& address) {
    std::lock_guard lock(mutex);
    connections[id] = Entry{connection, address, false};
}

void RoomsServer::Impl::Unregister(uint64_t id) {
    std::lock_guard lock(mutex);
    const auto found = connections.find(id);
    if (found == connections.end()) return;
    const auto count = perAddress.find(found->second.address);
    if (found->second.placed) {
        --placed;
    } else {
        --pending;
        if (count != perAddress.end()) --count->second.pending;
    }
    if (count != perAddress.end() && --count->second.all == 0) perAddress.erase(count);
    connections.erase(found);
    if (connections.empty()) allGone.notify_all();
}

std::size_t RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = before;
    }
    Log::Info(Format("[RoomsServer] Open files: up to {0}", static_cast<unsigned long long>(limit.rlim_cur)));
    return static_cast<std::size_t>(limit.rlim_cur);
}

RoomsServer::RoomsServer(RoomsServerOptions options, platform::RoomsServiceSettings settings,
                         std::shared_ptr<platform::IRoomsAuthVerifier> verifier)
    : RoomsServer(std::move(options), std::make_shared<RoomsService>(std::move(settings), std::move(verifier))) {}

RoomsServer::RoomsServer(RoomsServerOptions options, std::shared_ptr<RoomsService> service) : service_(std::move(service)) {
    if (!service_) throw std::invalid_argument("the rooms server needs a service");
    if (options.TlsCertificate.has_value() != options.TlsKey.has_value()) {
        throw std::runtime_error("the rooms server needs both a TLS certificate and its key");
    }
    // The rooms token travels on the connection: off loopback only over TLS.
    if (!IsLoopback(options.Address) && !options.TlsCertificate) {
        throw std::runtime_error("the rooms server listens off loopback only with a TLS certificate and key");
    }
    impl_ = std::make_unique<Impl>(std::move(options), service_);
    Impl& impl = *impl_;
    if (impl.options.TlsCertificate) {
        impl.tls.emplace(ssl::context::tls_server);
        try {
            impl.tls->use_certificate_chain_file(impl.options.TlsCertificate->string());
            impl.tls->use_private_key_file(impl.options.TlsKey->string(), ssl::context::pem);
        } catch (const std::exception&) {
            throw std::runtime_error("the rooms server cannot read its TLS certificate or key");
        }
    }
    beast::error_code ec;
    const auto address = net::ip::make_address(impl.options.Address == "localhost" ? "127.0.0.1" : impl.options.Address, ec);
    if (ec) throw std::runtime_error("the rooms server's address is not an IP address: " + impl.options.Address);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl.options.Port));
    impl.acceptor.open(endpoint.protocol(), ec);
    if (!ec) impl.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) impl.acceptor.bind(endpoint, ec);
    if (!ec) impl.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error(Format("the rooms server cannot listen on {0}:{1}: {2}", impl.options.Address,
                                            impl.options.Port, ec.message()));
    port_ = impl.acceptor.local_endpoint().port();

    net::dispatch(impl.acceptor.get_executor(), [&impl] { impl.Accept(); });
    impl.ScheduleTick();
    for (const auto& context : impl.ios) impl.threads.emplace_back([&run = *context] { run.run(); });
    Log::Info(Format("[RoomsServer] Rooms server at {0}", Address()));
}

RoomsServer::~RoomsServer() { Stop(); }

void RoomsServer::Stop() {
    if (!impl_) return;
    Impl& impl = *impl_;
    std::vector<std::shared_ptr<ConnectionBase>> all;
    {
        std::lock_guard lock(impl.mutex);
        if (impl.stopping) return;
        impl.stopping = true;
        for (const auto& [id, entry] : impl.connections) {
            if (auto connection = entry.connection.lock()) all.push_back(std::move(connection));
        }
    }
    impl.waking = false;
    net::post(impl.acceptor.get_executor(), [&impl] {
        beast::error_code ignored;
        impl.acceptor.close(ignored);
    });
    net::post(impl.io, [&impl] { impl.tick.cancel(); });
    if (!all.empty()) Log::Info(Format("[RoomsServer] Stopping: closing {0} connections", all.size()));
    for (const auto& connection : all) connection->GoAway();
    all.clear();
    // Real time: the clock checks stopped with the tick, and a peer that never reads must not hold the
    // process.
    {
        std::unique_lock lock(impl.mutex);
        impl.allGone.wait_for(lock, impl.options.ShutdownLimit.ToChrono(),
                              [&impl] { return impl.connections.empty(); });
        for (const auto& [id, entry] : impl.connections) {
            if (auto connection = entry.connection.lock()) all.push_back(std::move(connection));
        }
    }
    if (!all.empty())
        Log::Warning(
            Format("[RoomsServer] Stopping: cut off {0} connections that did not answer the close", all.size()));
    for (const auto& connection : all) connection->Abort();
    all.clear();
    for (auto& guard : impl.work) guard.reset();
    for (std::thread& thread : impl.threads) thread.join();
    impl.threads.clear();
}

std::string RoomsServer::Address() const {
    return Format("{0}://{1}:{2}", impl_->tls ? "wss" : "ws", impl_->options.Address, port_);
}

void RoomsServer::CheckTimers() {
    std::vector<std::shared_ptr<ConnectionBase>> all;
    {
        std::lock_guard lock(impl_->mutex);
        for (const auto& [id, entry] : impl_->connections) {
            if (auto connection = entry.connection.lock()) all.push_back(std::move(connection));
        }
    }
    for (const auto& connection : all) connection->CheckTimers();
    Impl& impl = *impl_;
    net::post(impl.acceptor.get_executor(), [&impl] { impl.CheckAccept(); });
}

std::size_t RoomsServer::ConnectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections.size();
}

std::size_t RoomsServer::PendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pending;
}

std::size_t RoomsServer::LargestFrameSent() const { return impl_->largestFrame.load(); }

}  // namespace kelvo::server::rooms
