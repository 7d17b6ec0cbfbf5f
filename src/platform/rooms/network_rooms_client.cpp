// The network client: a network thread with one WebSocket session at a time, an inbox that Service()
// empties, and the requests encoded on the caller's thread and written in call order.
#include "platform/rooms/network_rooms_client.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/rooms/asio_beast.h"
#include "platform/rooms/rooms_wire_codec.h"

namespace kelvo::platform {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// Carries the rooms client over one WebSocket session at a time, plain or TLS, run by a network
// thread that Link owns. The caller's thread checks and encodes requests and posts them; the
// network thread connects, writes the queue in order and decodes what it reads into the inbox,
// which TakeArrived empties. The mutex guards the inbox, the counters and the generation, while
// the session belongs to the network thread alone. Each connection takes a new generation number,
// so late messages of an earlier one are dropped, and the inbox gets a single Disconnected message
// per connection.
struct ServerAddress {
    bool Tls = false;
    std::string Host;
    std::string Port;
    std::string Target = "/";
};

std::optional<ServerAddress> ParseAddress(const std::string& text) {
    ServerAddress address;
    std::string rest;
    if (text.rfind("ws://", 0) == 0) {
        rest = text.substr(5);
    } else if (text.rfind("wss://", 0) == 0) {
        address.Tls = true;
        rest = text.substr(6);
    } else {
        return std::nullopt;
    }
    // The path is cut off first, so a colon inside it cannot be taken for the one before the port.
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        address.Target = rest.substr(slash);
        rest = rest.substr(0, slash);
    }
    std::size_t colon = std::string::npos;
    // An IPv6 host contains colons itself, so it comes in brackets, and only a colon right after
    // the closing one starts a port.
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string::npos) return std::nullopt;
        address.Host = rest.substr(1, close - 1);
        if (close + 1 < rest.size() && rest[close + 1] == ':') colon = close + 1;
    } else {
        colon = rest.rfind(':');
        // Without a colon this is substr(0, npos), which takes the whole of rest as the host.
        address.Host = rest.substr(0, colon);
    }
    address.Port = colon != std::string::npos ? rest.substr(colon + 1) : std::string(address.Tls ? "443" : "80");
    if (address.Host.empty() || address.Port.empty()) return std::nullopt;
    return address;
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace

// Shared by the caller's thread and the network thread: the io_context and its thread, the session of the
// current connection (network thread only), and the inbox with what goes with it (under the mutex).
struct NetworkRoomsClient::Link {
    // One connection attempt and its stream. Every pending operation's handler holds a shared
    // pointer to it, so it outlives its removal from Link until the last handler has run.
    struct Session : std::enable_shared_from_this<Session> {
        Session(Link& owner, uint64_t number) : link(owner), generation(number), resolver(owner.io) {}

        // Start creates either the plain or the TLS stream, so f runs on that one. The two have
        // different types, which is why callers pass a generic lambda.
        template <class F>
        void WithStream(F&& f) {
            if (plain) f(*plain);
            if (tls) f(*tls);
        }
        beast::tcp_stream& Lowest() { return plain ? beast::get_lowest_layer(*plain) : beast::get_lowest_layer(*tls); }

        Link& link;
        // Compared with currentGeneration under the mutex, to tell whether this session is still
        // the current connection.
        const uint64_t generation;
        tcp::resolver resolver;
        std::optional<ssl::context> tlsContext;
        std::unique_ptr<PlainWs> plain;
        std::unique_ptr<TlsWs> tls;
        ServerAddress address;
        beast::flat_buffer buffer;
        // The front element is the frame being written and must stay in place until its write
        // completes; appending to a deque does not move it.
        std::deque<std::string> outbound;
        bool writing = false;
        // Set once the WebSocket handshake is done; until then frames only gather in outbound.
        bool open = false;
        // Set by Cut. Closing the socket makes pending handlers run with an error, and this flag
        // tells them that this side ended the session and there is nothing to report.
        bool cut = false;
    };

    Link(const IClock& clockRef, RoomsLimits roomLimits) : clock(clockRef), limits(std::move(roomLimits)) {
        // Started in the body, when all members exist, including those declared after the thread.
        // The work guard keeps run() from returning while nothing is pending.
        thread = std::thread([this] { io.run(); });
    }

    void Shutdown() {
        // Cut is posted before the work guard goes, so run() still executes it; with the socket
        // closed the pending handlers finish, run() returns and the join can end. The thread must
        // be joined before Link is destroyed, since destroying a joinable std::thread terminates
        // the process.
        net::post(io, [this] { Cut(); });
        work.reset();
        if (thread.joinable()) thread.join();
    }

    // Caller's thread.
    void Open(const ServerAddress& address, std::string hello, const std::optional<std::filesystem::path>& caFile) {
        uint64_t generation = 0;
        {
            std::lock_guard lock(mutex);
            // From here on, whatever the previous session still reports carries an older number
            // and is ignored. Clearing ended lets this connection report its own end.
            generation = ++currentGeneration;
            ended = false;
            pingsSent = 0;
            pongsReceived = 0;
            knownMaster = 0;
            knownActor = 0;
        }
        // The silence is counted from the start of the attempt, so Service can time the sign-in
        // before any frame has arrived.
        lastHeardTicks = clock.UtcNow().Ticks();
        net::post(io, [this, address, hello = std::move(hello), caFile, generation]() mutable {
            Cut();
            session = std::make_shared<Session>(*this, generation);
            session->address = address;
            // Hello is the first frame in the queue, so requests posted while the connection is
            // being set up go out after it.
            session->outbound.push_back(std::move(hello));
            Start(session, caFile);
        });
    }

    void Post(std::string frame) {
        net::post(io, [this, frame = std::move(frame)]() mutable {
            // Without a live session the frame is dropped; the caller learns of the lost
            // connection from the Disconnected message.
            if (session && !session->cut) {
                session->outbound.push_back(std::move(frame));
                Write(session);
            }
        });
    }

    // Ends the connection at once; with a cause, the client hears that cause as its disconnect.
    void Abort(std::optional<RoomsDisconnectCause> cause) {
        // End runs on the calling thread, so the Disconnected message is in the inbox when Abort
        // returns, before the socket is closed. The generation is fetched by a call that releases
        // the mutex again, because End locks it too.
        if (cause) End(currentGenerationNow(), *cause);
        net::post(io, [this] { Cut(); });
    }

    uint64_t currentGenerationNow() {
        std::lock_guard lock(mutex);
        return currentGeneration;
    }

    // --- network thread -------------------------------------------------------------------------------

    void Start(const std::shared_ptr<Session>& s, const std::optional<std::filesystem::path>& caFile) {
        if (s->address.Tls) {
            s->tlsContext.emplace(ssl::context::tls_client);
            beast::error_code ec;
            s->tlsContext->set_verify_mode(ssl::verify_peer, ec);
            if (!ec) {
                if (caFile) {
                    s->tlsContext->load_verify_file(caFile->string(), ec);
                } else {
                    s->tlsContext->set_default_verify_paths(ec);
                }
            }
            if (ec) return Fail(s, "the certificate store cannot be read");
            s->tls = std::make_unique<TlsWs>(net::make_strand(io), *s->tlsContext);
            // The chain is checked by OpenSSL; the host name by this callback; there is no way to skip either.
            s->tls->next_layer().set_verify_callback(ssl::host_name_verification(s->address.Host));
            // Names the wanted host in the TLS greeting, so a server with several host names can
            // choose the matching certificate.
            if (!SSL_set_tlsext_host_name(s->tls->next_layer().native_handle(), s->address.Host.c_str())) {
                return Fail(s, "the server name cannot be set");
            }
        } else {
            s->plain = std::make_unique<PlainWs>(net::make_strand(io));
        }
        s->WithStream([&](auto& ws) {
            // A longer incoming message makes the read fail, which ends the connection instead of
            // growing the buffer further.
            ws.read_message_max(limits.MaxMessageBytes);
            ws.auto_fragment(false);
        });
        s->resolver.async_resolve(s->address.Host, s->address.Port,
                                  [this, s](beast::error_code ec, tcp::resolver::results_type results) {
                                      if (s->cut) return;
                                      if (ec) return Fail(s, "the server's name does not resolve");
                                      // Tries the resolved addresses one after another until one
                                      // accepts.
                                      s->Lowest().async_connect(results, [this, s](beast::error_code ec2, const tcp::endpoint&) {
                                          if (s->cut) return;
                                          if (ec2) return Fail(s, "no connection to the server");
                                          beast::error_code ignored;
                                          // Sends small frames at once instead of gathering them.
                                          // The connection works without this option, so a failure
                                          // to set it is ignored.
                                          s->Lowest().socket().set_option(tcp::no_delay(true), ignored);
                                          AfterConnect(s);
                                      });
                                  });
    }

    void AfterConnect(const std::shared_ptr<Session>& s) {
        if (s->tls) {
            s->tls->next_layer().async_handshake(ssl::stream_base::client, [this, s](beast::error_code ec) {
                if (s->cut) return;
                if (ec) return Fail(s, "the TLS handshake failed");
                Handshake(s);
            });
        } else {
            Handshake(s);
        }
    }

    void Handshake(const std::shared_ptr<Session>& s) {
        s->WithStream([&](auto& ws) {
            ws.text(true);
            ws.async_handshake(s->address.Host + ":" + s->address.Port, s->address.Target, [this, s](beast::error_code ec) {
                if (s->cut) return;
                if (ec) return Fail(s, "the WebSocket handshake failed");
                s->open = true;
                // Read and Write then run side by side: the stream allows one pending read and one
                // pending write at a time. This Write sends Hello and whatever was queued behind
                // it.
                Read(s);
                Write(s);
            });
        });
    }

    void Read(const std::shared_ptr<Session>& s) {
        s->WithStream([&](auto& ws) {
            ws.async_read(s->buffer, [this, s](beast::error_code ec, std::size_t) {
                if (s->cut) return;
                if (ec) {
                    // A regular WebSocket close is not logged, only a broken connection. If a
                    // Disconnected message came before it, ended is already set and the End below
                    // adds nothing.
                    if (ec != websocket::error::closed) {
                        Log::Info(Format("[RoomsClient] The connection broke: {0}", ec.message()));
                    }
                    // A close without the disconnect message first is the server's reason unknown.
                    End(s->generation, ec == websocket::error::closed ? RoomsDisconnectCause::DisconnectByServerReasonUnknown
                                                                     : RoomsDisconnectCause::Exception);
                    return Cut();
                }
                std::string frame = beast::buffers_to_string(s->buffer.data());
                // One async_read delivers one whole message, so the buffer is emptied before the
                // next read appends to it.
                s->buffer.consume(s->buffer.size());
                OnFrame(s, frame);
                // OnFrame cuts the session when it cannot decode a frame, so the flag is tested
                // again before the next read.
                if (!s->cut) Read(s);
            });
        });
    }

    void OnFrame(const std::shared_ptr<Session>& s, const std::string& text) {
        // Any frame counts as a sign of life, even one that cannot be decoded.
        lastHeardTicks = clock.UtcNow().Ticks();
        RoomsServerFrame frame;
        try {
            frame = RoomsWireCodec::DecodeFrame(text, limits);
        } catch (const RoomsWireError& error) {
            Log::Warning(Format("[RoomsClient] The server sent a message this client cannot read: {0}", error.what()));
            End(s->generation, RoomsDisconnectCause::Exception);
            return Cut();
        }
        // Answered on the network thread, so the server gets its Pong even while the caller is not
        // servicing. It needs no lock, as outbound belongs to this thread.
        if (std::holds_alternative<RoomsServerFrame::Ping>(frame.Content)) {
            s->outbound.push_back(RoomsWireCodec::EncodeRequest({RoomsRequest::Pong{}}));
            return Write(s);
        }
        std::lock_guard lock(mutex);
        if (s->generation != currentGeneration || ended) return;
        if (std::holds_alternative<RoomsServerFrame::Pong>(frame.Content)) {
            // Pongs are only counted and never reach the inbox; the notification wakes a waiting
            // Flush.
            ++pongsReceived;
            changed.notify_all();
            return;
        }
        RoomsMessage& message = std::get<RoomsMessage>(frame.Content);
        // Master and actor are noted when the message arrives, before Service delivers it, so
        // KnowsItIsMaster can be ahead of what the callbacks have told the game.
        if (const auto* joined = std::get_if<RoomsMessage::JoinedRoom>(&message.Content)) {
            knownMaster = joined->MasterActor;
            knownActor = joined->LocalActor;
        } else if (const auto* switched = std::get_if<RoomsMessage::MasterSwitched>(&message.Content)) {
            knownMaster = switched->ActorNumber;
        } else if (std::holds_alternative<RoomsMessage::LeftRoom>(message.Content)) {
            knownMaster = 0;
            knownActor = 0;
        } else if (std::holds_alternative<RoomsMessage::Disconnected>(message.Content)) {
            // The server's own cause is the last message: with ended set, the socket close that
            // follows cannot add a second one. Flush is woken because no further Pong will count.
            ended = true;
            changed.notify_all();
        }
        inbox.push_back(std::move(message));
    }

    void Write(const std::shared_ptr<Session>& s) {
        // Only one write may be pending on the stream, so a call during a write returns and leaves
        // its frame in the queue. The completion handler pops the front and calls Write again,
        // which keeps the queue moving in call order.
        if (!s->open || s->writing || s->cut || s->outbound.empty()) return;
        s->writing = true;
        s->WithStream([&](auto& ws) {
            ws.async_write(net::buffer(s->outbound.front()), [this, s](beast::error_code ec, std::size_t) {
                s->writing = false;
                if (s->cut) return;
                if (ec) {
                    Log::Info(Format("[RoomsClient] The connection broke while writing: {0}", ec.message()));
                    End(s->generation, RoomsDisconnectCause::Exception);
                    return Cut();
                }
                s->outbound.pop_front();
                Write(s);
            });
        });
    }

    void Fail(const std::shared_ptr<Session>& s, const char* reason) {
        Log::Warning(Format("[RoomsClient] Cannot connect to {0}:{1}: {2}", s->address.Host, s->address.Port, reason));
        End(s->generation, RoomsDisconnectCause::ExceptionOnConnect);
        Cut();
    }

    // Safe to repeat: without a session it does nothing. Closing the socket aborts the pending
    // reads and writes, whose handlers then find cut set.
    void Cut() {
        if (!session) return;
        session->cut = true;
        session->resolver.cancel();
        beast::error_code ignored;
        session->Lowest().socket().close(ignored);
        session.reset();
    }

    // Any thread: the last message of the connection, once.
    void End(uint64_t generation, RoomsDisconnectCause cause) {
        std::lock_guard lock(mutex);
        // The first cause wins. If a read and a write fail together, or a timeout meets a server's
        // disconnect, only the first gets into the inbox.
        if (generation != currentGeneration || ended) return;
        ended = true;
        inbox.push_back({RoomsMessage::Disconnected{cause}});
        changed.notify_all();
    }

    const IClock& clock;
    const RoomsLimits limits;
    net::io_context io;
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
    std::thread thread;
    // Touched only by work posted to io and by handlers running there, so it needs no lock.
    std::shared_ptr<Session> session;  // network thread only

    std::mutex mutex;
    std::condition_variable changed;
    uint64_t currentGeneration = 0;
    bool ended = true;
    std::deque<RoomsMessage> inbox;
    uint64_t pingsSent = 0;
    uint64_t pongsReceived = 0;
    int knownMaster = 0;
    int knownActor = 0;
    // Atomic because the network thread writes it for every frame while Service reads it without
    // the mutex.
    std::atomic<int64_t> lastHeardTicks{0};
};

namespace {
const IClock& ClockOf(const NetworkRoomsClientSettings& settings) {
    // Static, because Link keeps a reference to the clock for its whole life.
    static const SystemClock systemClock;
    return settings.Clock ? *settings.Clock : systemClock;
}
}  // namespace

// The link's initialiser reads settings_, not the moved-from parameter, so settings_ must be
// declared before link_.
NetworkRoomsClient::NetworkRoomsClient(NetworkRoomsClientSettings settings)
    : settings_(std::move(settings)), link_(std::make_shared<Link>(ClockOf(settings_), settings_.Limits)) {}

NetworkRoomsClient::~NetworkRoomsClient() { link_->Shutdown(); }

void NetworkRoomsClient::Service() {
    if (HasConnection()) {
        const IClock& clock = ClockOf(settings_);
        const DateTime now = clock.UtcNow();
        const DateTime lastHeard(link_->lastHeardTicks.load(), DateTimeKind::Utc);
        const TimeSpan half(settings_.Limits.IdleLimit.Ticks() / 2);
        // The sign-in has its own limit, ConnectLimit, counted from Open unless a frame has
        // arrived since. In other states the idle limit applies.
        if (State() == RoomsClientState::Authenticating && now - lastHeard >= settings_.Limits.ConnectLimit) {
            Log::Warning("[RoomsClient] No answer to the sign-in in time");
            link_->Abort(RoomsDisconnectCause::ExceptionOnConnect);
        } else if (State() != RoomsClientState::Authenticating && now - lastHeard >= settings_.Limits.IdleLimit) {
            Log::Warning("[RoomsClient] The server has been silent too long");
            link_->Abort(RoomsDisconnectCause::ClientTimeout);
        } else if (now - lastHeard >= half && now - lastPing_ >= half) {
            // With an idle limit of 30 s, a ping goes out after 15 s of silence, and at 30 s the
            // branch above gives up. Testing lastPing_ as well keeps a silent stretch from causing
            // a ping on every frame.
            lastPing_ = now;
            {
                std::lock_guard lock(link_->mutex);
                ++link_->pingsSent;
            }
            link_->Post(RoomsWireCodec::EncodeRequest({RoomsRequest::Ping{}}));
        }
    }
    // Comes after the checks, so a disconnect they caused is already in the inbox for this
    // servicing.
    RoomsClientCore::Service();
}

// Queues a ping behind all earlier requests and blocks until its Pong is counted. False means the
// time ran out; true also covers a missing or ended connection, so it does not prove that the
// server took the requests.
bool NetworkRoomsClient::Flush(std::chrono::milliseconds timeout) {
    if (!HasConnection()) return true;
    uint64_t target = 0;
    {
        std::lock_guard lock(link_->mutex);
        if (link_->ended) return true;
        // Counts the keep-alive pings too: with 3 sent and 2 answered, the target is 4, so the
        // outstanding Pong alone does not end the wait.
        target = ++link_->pingsSent;
    }
    link_->Post(RoomsWireCodec::EncodeRequest({RoomsRequest::Ping{}}));
    std::unique_lock lock(link_->mutex);
    // The condition is tested before waiting, so a Pong that arrived between the Post and this
    // lock is not missed.
    return link_->changed.wait_for(lock, timeout, [&] { return link_->ended || link_->pongsReceived >= target; });
}

void NetworkRoomsClient::SimulateConnectionLoss(RoomsDisconnectCause cause) {
    if (HasConnection()) link_->Abort(cause);
}

bool NetworkRoomsClient::SendRequest(RoomsRequest::Body body) {
    // Refuses at once what the server would turn down, since the caller needs its answer now and
    // no reply is awaited. True means only that the frame was queued.
    if (!ServerWouldTake(body)) return false;
    std::string frame;
    try {
        frame = RoomsWireCodec::EncodeRequest({std::move(body)});
    } catch (const RoomsWireError& error) {
        Log::Warning(Format("[RoomsClient] A request cannot be sent: {0}", error.what()));
        return false;
    }
    // The limit applies to the encoded frame, so it can be checked only after encoding.
    if (frame.size() > settings_.Limits.MaxMessageBytes) {
        Log::Warning(Format("[RoomsClient] A request of {0} bytes is over the limit", frame.size()));
        return false;
    }
    link_->Post(std::move(frame));
    ++requestsSent_;
    return true;
}

bool NetworkRoomsClient::KnowsItIsMaster() const {
    std::lock_guard lock(link_->mutex);
    // Outside a room both numbers are 0 and would compare equal, hence the test for a known actor.
    return link_->knownActor != 0 && link_->knownMaster == link_->knownActor;
}

bool NetworkRoomsClient::ServerWouldTake(const RoomsRequest::Body& body) {
    if (const auto* write = std::get_if<RoomsRequest::SetRoomProperties>(&body)) {
        return !write->Values.empty() && KnowsItIsMaster();
    }
    if (std::holds_alternative<RoomsRequest::SetRoomFlags>(body)) return KnowsItIsMaster();
    if (const auto* close = std::get_if<RoomsRequest::CloseConnection>(&body)) {
        // A master cannot close its own connection this way, and the target must be in the room as
        // delivered by the callbacks so far.
        if (!KnowsItIsMaster() || close->Actor == LocalActorInRoom()) return false;
        IJoinedRoom* room = CurrentRoom();
        return room && room->GetPlayer(close->Actor);
    }
    return true;
}

bool NetworkRoomsClient::SendConnect(const RoomsConnectRequest& request) {
    const auto address = ParseAddress(settings_.ServerAddress);
    if (!address) {
        Log::Error(Format("[RoomsClient] The rooms-server address '{0}' is not a ws:// or wss:// address",
                          settings_.ServerAddress));
        return false;
    }
    // The token travels on this connection: in clear only on this machine.
    if (!address->Tls && !IsLoopbackHost(address->Host)) {
        Log::Error(Format("[RoomsClient] Refused plain WebSocket to {0}: off this machine only wss:// is used", address->Host));
        return false;
    }
    std::string hello;
    try {
        // Encoded before any state changes, so a Hello that cannot be encoded leaves the client
        // unconnected.
        hello = RoomsWireCodec::EncodeRequest({RoomsRequest::Hello{request.ApplicationId, request.Auth, request.NickName}});
    } catch (const RoomsWireError&) {
        return false;
    }
    // Reset so that the first keep-alive ping is measured from this connection, not from one
    // before it.
    lastPing_ = ClockOf(settings_).UtcNow();
    connectionOpen_ = true;
    ++requestsSent_;
    // Returns before the connection exists; a later failure arrives as a Disconnected message in
    // the inbox.
    link_->Open(*address, std::move(hello), settings_.CaFile);
    return true;
}

std::optional<RoomTable> NetworkRoomsClient::SendPlayerProperties(const RoomTable& properties) {
    if (properties.empty() || !SignedIn()) return std::nullopt;
    // The write as the service will apply it: the account id property always carries the account.
    RoomTable applied = properties;
    // Only a key that is present is replaced; the account id is not added to a write that lacks
    // it.
    if (const auto account = applied.find(settings_.AccountIdProperty); account != applied.end()) {
        account->second = RoomValue(UserId());
    }
    if (!SendRequest(RoomsRequest::SetPlayerProperties{properties})) return std::nullopt;
    return applied;
}

std::vector<RoomsMessage> NetworkRoomsClient::TakeArrived() {
    // Held only while the messages are moved out, so the network thread can fill the inbox again
    // while the caller handles them.
    std::lock_guard lock(link_->mutex);
    std::vector<RoomsMessage> arrived(std::make_move_iterator(link_->inbox.begin()),
                                      std::make_move_iterator(link_->inbox.end()));
    link_->inbox.clear();
    return arrived;
}

bool NetworkRoomsClient::HasConnection() const { return connectionOpen_; }

void NetworkRoomsClient::ConnectionEnded() {
    connectionOpen_ = false;
    // No cause is passed, so no further Disconnected message is queued. The Cut is posted, and
    // since posted work runs in order, it comes before the session of a later Connect from this
    // thread.
    link_->Abort(std::nullopt);
}

}  // namespace kelvo::platform
