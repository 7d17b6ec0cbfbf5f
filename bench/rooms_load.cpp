// rooms_load: the rooms server under many real WebSocket clients, beside a bare Boost.Beast broadcast of
// the same frames, in one run. N rooms of four clients each; each room's master raises an event to the
// other three, either paced (one a second, the masters spread over the second) or in bursts (every master
// sends a batch at once, the next batch once all of them have arrived). Each candidate server runs in a
// child process of its own, so that its CPU time and memory are its own; the clients run here, bound to
// several 127.x source addresses so that the per-address caps hold. Reported per run: the delay from a
// master's send to a member's receipt (p50, p99, p99.9, max, in ms), delivered messages per second, the
// server's share of one core and its resident memory.
//
//   rooms_load [--rooms N] [--burst] [--batch B] [--seconds S] [--warmup S] [--repeat R]
//              [--candidates kelvo,bare] [--server-threads T] [--client-threads T]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/rooms/asio_beast.h"
#include "platform/rooms/rooms_wire_codec.h"
#include "server/rooms/rooms_server.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace kelvo::platform;
using Clock = std::chrono::steady_clock;

// Settings for a whole invocation, filled in by main. `batch` matters in burst mode alone.
// `clientThreads` is used twice in a run: it is the number of threads that drive the clients'
// io_context and also the number of short-lived threads that sign the clients in.
struct Config {
    int rooms = 100;
    bool burst = false;
    int batch = 50;
    double seconds = 10;
    double warmup = 3;
    int repeat = 1;
    std::vector<std::string> candidates = {"kelvo", "bare"};
    int serverThreads = 2;
    int clientThreads = 4;
};

// Clients per source address: under the rooms server's per-address cap of 64.
constexpr int kClientsPerAddress = 60;
constexpr const char* kApplicationId = "kelvo-load";

// Failure is tolerated: the process then keeps the limit it had, and main prints the limit in
// force. Both ends of a connection need a descriptor, one in this process and one in the child, so
// 100 rooms take 400 sockets on either side.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    // Root may raise the hard limit too; anyone may raise the soft one to the hard one.
    rlimit wanted{200'000, 200'000};
    if (setrlimit(RLIMIT_NOFILE, &wanted) == 0) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

rlim_t FileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

// Maps a client's number to its loopback source address, 60 clients to each. Client 125 gives
// index 2 and a last octet of 3. Client 15,000 gives index 250, which moves the third octet on to
// 1 and starts the last again at 1, so the last octet stays within 1 to 250.
std::string SourceAddress(int client) {
    const int index = client / kClientsPerAddress;
    return "127.1." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
}

// The steady clock does not jump when the wall clock is adjusted. Its readings have meaning only
// as differences, which is enough here because the same process stamps both the send and the
// receipt.
int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The send time travels as text "ts:<nanoseconds>;" in the frame, for both candidates.
int64_t SentAt(std::string_view text) {
    // The marker is searched for rather than expected at the start, because the payload sits
    // inside an encoded event. Parsing stops at the semicolon, so "ts:1500;" gives 1500. Text
    // without the marker, or without a number after it, gives -1, which OnFrame takes to mean "not
    // an event".
    const auto at = text.find("ts:");
    if (at == std::string_view::npos) return -1;
    int64_t value = -1;
    const char* begin = text.data() + at + 3;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

// ---- The bare broadcast: accept, take the room name, forward every later frame to the room's others. ----

class BareServer {
public:
    explicit BareServer(int threads) : acceptor_(io_), threads_(threads) {
        // Port 0 lets the system pick a free port, which Port() reads back. The constructor
        // already listens, so a client that connects before Run() starts accepting waits in the
        // backlog instead of being refused.
        const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(net::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(net::socket_base::max_listen_connections);
    }
    int Port() const { return acceptor_.local_endpoint().port(); }
    // Accept() comes before the threads start, because io_context::run() returns at once when it
    // has nothing to do. Blocks until Stop() is called from another thread.
    void Run() {
        Accept();
        std::vector<std::thread> pool;
        for (int i = 0; i < threads_; ++i) pool.emplace_back([this] { io_.run(); });
        for (std::thread& thread : pool) thread.join();
    }
    void Stop() { io_.stop(); }

private:
    // One connection of the bare server. Its handlers run on the strand its socket was accepted
    // with, so the buffer, the room name and the outbound queue need no lock. Pending handlers
    // hold a shared_ptr to the peer, and so does the room list once it has joined.
    class Peer : public std::enable_shared_from_this<Peer> {
    public:
        Peer(BareServer& server, tcp::socket socket) : server_(server), ws_(std::move(socket)) {}
        void Start() {
            // Without no_delay, small frames could be held back to be merged with later ones, and
            // that wait would show up in the measured delays.
            beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
            ws_.text(true);
            ws_.auto_fragment(false);
            ws_.async_accept([self = shared_from_this()](beast::error_code ec) {
                if (!ec) self->Read();
            });
        }
        void Send(std::shared_ptr<const std::string> frame) {
            // Called from other peers' strands, so the push is posted to this peer's own strand.
            // The receivers share one immutable string, and forwarding a frame to three members
            // copies pointers, not text.
            net::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)] {
                self->outbound_.push_back(frame);
                self->Write();
            });
        }

    private:
        void Read() {
            ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return;
                auto text = std::make_shared<const std::string>(beast::buffers_to_string(self->buffer_.data()));
                // async_read appends to the buffer, so without this the next message would be read
                // with the previous one still in front of it.
                self->buffer_.consume(self->buffer_.size());
                // The first message names the room. Joining comes before the "joined" reply, so a
                // client that has seen the reply is already in the list that Members() returns.
                if (self->room_.empty()) {
                    self->room_ = *text;
                    self->server_.Join(self->room_, self);
                    self->Send(std::make_shared<const std::string>("joined"));
                } else {
                    for (const auto& other : self->server_.Members(self->room_)) {
                        if (other.get() != self.get()) other->Send(text);
                    }
                }
                // The next read starts only after this message has been queued to the others,
                // which keeps one sender's frames in order and allows one read at a time on the
                // stream.
                self->Read();
            });
        }
        void Write() {
            // A Beast stream allows one outstanding async_write. Later frames wait in the queue,
            // and the completion handler sends the next. The front entry is popped only on
            // completion, because the write reads from its memory until then.
            if (writing_ || outbound_.empty()) return;
            writing_ = true;
            ws_.async_write(net::buffer(*outbound_.front()),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                self->writing_ = false;
                                if (ec) return;
                                self->outbound_.pop_front();
                                self->Write();
                            });
        }

        BareServer& server_;
        websocket::stream<beast::tcp_stream> ws_;
        beast::flat_buffer buffer_;
        std::string room_;
        std::deque<std::shared_ptr<const std::string>> outbound_;
        bool writing_ = false;
    };

    void Accept() {
        // A strand for every accepted socket lets several threads run the io_context while one
        // peer's handlers never overlap. The accept is re-armed after an error too, so one failed
        // connection does not end accepting.
        acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
            if (!ec) std::make_shared<Peer>(*this, std::move(socket))->Start();
            Accept();
        });
    }
    void Join(const std::string& room, const std::shared_ptr<Peer>& peer) {
        std::lock_guard lock(mutex_);
        rooms_[room].push_back(peer);
    }
    // Returns a copy, so the lock is released before the caller goes through the members and posts
    // to them.
    std::vector<std::shared_ptr<Peer>> Members(const std::string& room) {
        std::lock_guard lock(mutex_);
        return rooms_[room];
    }

    // Declared first and so destroyed last: the acceptor and the sockets of the peers in `rooms_`
    // refer to this context.
    net::io_context io_;
    tcp::acceptor acceptor_;
    int threads_;
    std::mutex mutex_;
    std::map<std::string, std::vector<std::shared_ptr<Peer>>> rooms_;
};

// Accepts whatever account and token a client makes up, so the load needs no registered accounts.
class AnyoneVerifier final : public IRoomsAuthVerifier {
public:
    RoomsAuthVerdict Verify(const RoomsAuthValues&) override { return {RoomsAuthOutcome::Accepted, {}}; }
};

// Runs the candidate in a child process, which tells its port and serves until the stop pipe closes.
struct Child {
    pid_t pid = -1;
    int stopFd = -1;
    int port = 0;
};

// Two pipes link the processes: the child writes its port to one, and the parent ends the child by
// closing the other. Any candidate name but "bare" starts the rooms server.
Child StartServer(const std::string& candidate, const Config& config) {
    int portPipe[2];
    int stopPipe[2];
    if (pipe(portPipe) != 0 || pipe(stopPipe) != 0) throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("no fork");
    if (child == 0) {
        close(portPipe[0]);
        // The child must drop its own copy of the write end. While it held one, the parent's close
        // would not bring end-of-file, and the read that waits for the stop would block forever.
        close(stopPipe[1]);
        RaiseFileLimit();
        Log::SetEcho(false);
        char ignored = 0;
        if (candidate == "bare") {
            BareServer server(config.serverThreads);
            const int serverPort = server.Port();
            if (write(portPipe[1], &serverPort, sizeof(serverPort)) != sizeof(serverPort)) _exit(2);
            // Run() occupies the child's main thread, so a second thread waits on the stop pipe.
            // The read returns 0 once the parent has closed its end, and Stop() then makes Run()
            // return.
            std::thread stopper([&] {
                while (read(stopPipe[0], &ignored, 1) > 0) {
                }
                server.Stop();
            });
            server.Run();
            stopper.join();
        } else {
            RoomsServiceSettings settings{kApplicationId, "PlayFabId", {}};
            // Room for the load; the per-address and pending caps stay as they are.
            settings.Limits.MaxConnections = 1'000'000;
            settings.Limits.MaxRooms = 1'000'000;
            settings.Limits.RequestBurst = 1e9;
            settings.Limits.RequestsPerSecond = 1e9;
            kelvo::server::rooms::RoomsServerOptions options;
            options.Threads = config.serverThreads;
            kelvo::server::rooms::RoomsServer server(options, settings, std::make_shared<AnyoneVerifier>());
            const int serverPort = server.Port();
            if (write(portPipe[1], &serverPort, sizeof(serverPort)) != sizeof(serverPort)) _exit(2);
            while (read(stopPipe[0], &ignored, 1) > 0) {
            }
            server.Stop();
        }
        // _exit skips the exit handlers and the flushing of stdio. Text the parent had buffered at
        // the fork was copied into the child and would otherwise be printed a second time.
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies before it reports a port
    // makes the read below return 0 bytes instead of blocking.
    close(portPipe[1]);
    close(stopPipe[0]);
    Child made{child, stopPipe[1], 0};
    if (read(portPipe[0], &made.port, sizeof(made.port)) != sizeof(made.port))
        throw std::runtime_error("the server did not start");
    close(portPipe[0]);
    return made;
}

// ---- The clients. ----

struct Recorder {
    std::mutex mutex;
    std::vector<double> delaysMs;
    std::atomic<long long> delivered{0};
    std::atomic<bool> recording{false};
};

// One simulated player. Setup() uses blocking calls on a setup thread; from StartReading() on, the
// stream and the queue are touched only on the client's strand, so Setup() must have finished
// first.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
public:
    LoadClient(net::io_context& io, Recorder& recorder, bool bare)
        : ws_(net::make_strand(io)), recorder_(recorder), bare_(bare) {}

    // Blocking: connects from `source`, signs in and joins the room (the first to join creates it).
    void Setup(int port, const std::string& source, int index, const std::string& room) {
        tcp::socket& socket = beast::get_lowest_layer(ws_).socket();
        socket.open(tcp::v4());
        // Binding before connecting fixes the source address, which needs the explicit open above.
        // Port 0 leaves the port to the system.
        socket.bind(tcp::endpoint(net::ip::make_address(source), 0));
        socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        socket.set_option(tcp::no_delay(true));
        ws_.handshake("127.0.0.1", "/");
        ws_.text(true);
        ws_.auto_fragment(false);
        if (bare_) {
            // The bare server takes the first message as the room name, so no sign-in goes before
            // it.
            ws_.write(net::buffer(room));
            ReadUntil("joined");
            return;
        }
        const std::string account = "load-" + std::to_string(index);
        WriteNow(RoomsRequest{
            RoomsRequest::Hello{kApplicationId, RoomsAuthValues::Custom(account, "t-" + account), account}});
        ReadUntil("\"op\":\"connected_to_master\"");
        WriteNow(RoomsRequest{RoomsRequest::JoinOrCreateRoom{room, RoomOptions{}}});
        ReadUntil("\"op\":\"joined_room\"");
    }

    void StartReading() {
        net::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->Read(); });
    }

    // Sends `count` events at once, each stamped as it is made.
    void SendEvents(int count) {
        // The stamp is taken when a frame is queued, not when it is written. In a batch of 50 the
        // last frame's delay therefore includes its wait behind the 49 before it.
        net::post(ws_.get_executor(), [self = shared_from_this(), count] {
            for (int i = 0; i < count; ++i) self->outbound_.push_back(EventFrame());
            self->Flush();
        });
    }

    // Cuts the connection without a WebSocket closing handshake. The pending read then fails,
    // Read() is not re-armed, and the client's last handler lets go of it, which allows io.run()
    // to return.
    void Close() {
        net::post(ws_.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    }

private:
    // Some 200 bytes, the size of a played card's event.
    static std::string EventFrame() {
        const std::string payload = "ts:" + std::to_string(NowNanos()) + ";" + std::string(160, 'e');
        return RoomsWireCodec::EncodeRequest(
            {RoomsRequest::RaiseEvent{19, RoomValue(payload), RaiseEventOptions::To(ReceiverGroup::Others), true}});
    }

    // The encoded string is a temporary that lives until the end of the statement. That suffices
    // because this write blocks; the asynchronous path keeps its strings in `outbound_` instead.
    void WriteNow(const RoomsRequest& request) { ws_.write(net::buffer(RoomsWireCodec::EncodeRequest(request))); }

    // Frames without the marker are read and dropped. The marker is matched as literal JSON text,
    // so it depends on how the server spaces and quotes its output.
    void ReadUntil(const std::string& marker) {
        for (;;) {
            beast::flat_buffer buffer;
            ws_.read(buffer);
            if (beast::buffers_to_string(buffer.data()).find(marker) != std::string::npos) return;
        }
    }

    void Read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->OnFrame(beast::buffers_to_string(self->buffer_.data()));
            self->buffer_.consume(self->buffer_.size());
            self->Read();
        });
    }

    void OnFrame(const std::string& text) {
        // Taken before the text is searched, so that the client's own parsing is not counted as
        // delay.
        const int64_t arrived = NowNanos();
        const int64_t sent = SentAt(text);
        if (sent < 0) {
            // Members that only listen are pinged after half the idle limit, and must answer.
            if (text.find("\"op\":\"ping\"") != std::string::npos) {
                outbound_.push_back(RoomsWireCodec::EncodeRequest({RoomsRequest::Pong{}}));
                Flush();
            }
            return;
        }
        recorder_.delivered.fetch_add(1, std::memory_order_relaxed);
        // Whether a delay is kept depends on when the frame arrives, not when it was sent. During
        // warm-up this returns before taking the lock. Nanoseconds become milliseconds below:
        // 2,500,000 gives 2.5.
        if (!recorder_.recording.load(std::memory_order_relaxed)) return;
        std::lock_guard lock(recorder_.mutex);
        recorder_.delaysMs.push_back(static_cast<double>(arrived - sent) / 1e6);
    }

    // Must run on the strand. One write is in flight at a time, and its handler starts the next,
    // so calling this again while a write is pending does nothing.
    void Flush() {
        if (writing_ || outbound_.empty()) return;
        writing_ = true;
        ws_.async_write(net::buffer(outbound_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            if (ec) return;
            self->outbound_.pop_front();
            self->Flush();
        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    Recorder& recorder_;
    bool bare_;
    beast::flat_buffer buffer_;
    // Appending to a deque does not move its elements, so the front string stays put while an
    // asynchronous write is still reading it.
    std::deque<std::string> outbound_;
    bool writing_ = false;
};

// ---- Measuring the child. ----

double CpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself contain spaces or brackets, so fields
    // are counted from the last closing one. The first field after it is the state, which puts
    // user and system ticks at 11 and 12. With 100 ticks a second, 150 and 50 give 2 seconds.
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    if (fields.size() < 13) return 0;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

double RssMegabytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        // The figure is in kB, and stod skips the leading blanks and stops at the unit: 20480 kB
        // gives 20.
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Reorders `values` but does not fully sort them. The position is rounded down and nothing is
// interpolated: for 1,000 samples, 0.99 × 999 = 989.01 picks index 989. An empty vector gives 0.
double Percentile(std::vector<double>& values, double fraction) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

struct Result {
    double p50 = 0, p99 = 0, p999 = 0, max = 0, rate = 0, cpu = 0, rss = 0;
    std::size_t samples = 0;
    // Cleared only in burst mode, when a batch has not fully arrived in time.
    bool complete = true;
};

// Measures one candidate from start to end: starts the server, signs every client in, drives the
// load, takes the figures while the child is still alive, then shuts both sides down. Throws if
// the server does not start or a client cannot sign in.
Result RunOnce(const std::string& candidate, const Config& config) {
    const bool bare = candidate == "bare";
    // Forks before this run starts any thread. A forked child has only the thread that called
    // fork, so a lock held by another thread at that moment would stay locked in it.
    const Child child = StartServer(candidate, config);
    Recorder recorder;
    net::io_context io;
    // Keeps io.run() from returning while no client has anything pending yet.
    auto work = net::make_work_guard(io);
    const int clients = config.rooms * 4;
    // Sized in advance, so the setup threads can each fill their own slots without a lock. A slot
    // stays null if its client did not get through Setup().
    std::vector<std::shared_ptr<LoadClient>> all(static_cast<std::size_t>(clients));
    // Each client reads from the moment it is in its room: one that sat silent through a long setup would
    // miss the server's pings and be dropped as idle.
    std::vector<std::thread> threads;
    for (int i = 0; i < config.clientThreads; ++i) threads.emplace_back([&io] { io.run(); });
    {
        std::vector<std::thread> setup;
        std::atomic<bool> failed{false};
        for (int t = 0; t < config.clientThreads; ++t) {
            setup.emplace_back([&, t] {
                try {
                    // Rooms are dealt out by stride: with 4 threads, thread 1 takes rooms 1, 5, 9
                    // and so on. One thread seats a whole room in order, so seat 0 joins first and
                    // creates it. Its index is room × 4, which the sending loops below rely on.
                    for (int room = t; room < config.rooms; room += config.clientThreads) {
                        for (int seat = 0; seat < 4; ++seat) {
                            const int index = room * 4 + seat;
                            auto client = std::make_shared<LoadClient>(io, recorder, bare);
                            client->Setup(child.port, SourceAddress(index), index, "room-" + std::to_string(room));
                            client->StartReading();
                            all[static_cast<std::size_t>(index)] = std::move(client);
                        }
                    }
                } catch (const std::exception& error) {
                    if (!failed.exchange(true)) std::fprintf(stderr, "setup failed: %s\n", error.what());
                }
            });
        }
        for (std::thread& thread : setup) thread.join();
        if (failed) {
            // The clients must be closed and the work guard released before the join, or io.run()
            // would never return and the join would hang.
            for (const auto& client : all) {
                if (client) client->Close();
            }
            work.reset();
            for (std::thread& thread : threads) thread.join();
            close(child.stopFd);
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
            throw std::runtime_error("the clients could not all sign in");
        }
    }
    Result result;
    const auto start = Clock::now();
    const auto measureFrom =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(config.warmup));
    const auto measureTo =
        measureFrom + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(config.seconds));
    double cpuFrom = 0;
    long long deliveredFrom = 0;
    bool measuring = false;
    // Opens the measuring window once. The CPU time and the delivery count have been running since
    // the start, so their values here are subtracted later. In burst mode this is called between
    // batches, when all earlier events have arrived.
    const auto checkWindow = [&](Clock::time_point now) {
        if (!measuring && now >= measureFrom) {
            measuring = true;
            cpuFrom = CpuSeconds(child.pid);
            deliveredFrom = recorder.delivered.load();
            recorder.recording = true;
        }
    };
    if (config.burst) {
        long long expected = 0;
        while (Clock::now() < measureTo) {
            checkWindow(Clock::now());
            // A running total over all batches, to match `delivered`, which is not reset. 100
            // rooms with batches of 50 add 100 × 3 × 50 = 15,000.
            expected += static_cast<long long>(config.rooms) * 3 * config.batch;
            for (int room = 0; room < config.rooms; ++room)
                all[static_cast<std::size_t>(room * 4)]->SendEvents(config.batch);
            // A lost message would leave the total short for good, so the wait is bounded and the
            // run is marked incomplete.
            const auto giveUp = Clock::now() + std::chrono::seconds(30);
            while (recorder.delivered.load() < expected && Clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            if (recorder.delivered.load() < expected) {
                result.complete = false;
                break;
            }
        }
    } else {
        // Master m sends at m/N of every second.
        for (long long tick = 0;; ++tick) {
            // With 100 rooms, tick 250 is second 2, room 50, and so is due 2.5 seconds after the
            // start. Deadlines are worked out from the start rather than from the previous send,
            // so oversleeping does not add up.
            const long long second = tick / config.rooms;
            const int room = static_cast<int>(tick % config.rooms);
            const auto at = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                        static_cast<double>(second) + static_cast<double>(room) / config.rooms));
            if (at >= measureTo) break;
            std::this_thread::sleep_until(at);
            checkWindow(at);
            all[static_cast<std::size_t>(room * 4)]->SendEvents(1);
        }
        // What is under way still arrives and counts.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The real length of the window, not the configured one: a last batch may end after
    // `measureTo`, and the paced mode waits a little for stragglers. CPU share and rate are
    // divided by the same span.
    const double elapsed = std::chrono::duration<double>(Clock::now() - measureFrom).count();
    recorder.recording = false;
    // In percent of one core, so a server busy on two threads can reach 200. 5 CPU seconds over 10
    // seconds give 50.
    result.cpu = 100.0 * (CpuSeconds(child.pid) - cpuFrom) / elapsed;
    result.rss = RssMegabytes(child.pid);
    result.rate = static_cast<double>(recorder.delivered.load() - deliveredFrom) / elapsed;
    {
        // The client threads are still running, and one may have passed the `recording` check just
        // before it was cleared, so the lock is still needed.
        std::lock_guard lock(recorder.mutex);
        result.samples = recorder.delaysMs.size();
        result.p50 = Percentile(recorder.delaysMs, 0.5);
        result.p99 = Percentile(recorder.delaysMs, 0.99);
        result.p999 = Percentile(recorder.delaysMs, 0.999);
        result.max =
            recorder.delaysMs.empty() ? 0 : *std::max_element(recorder.delaysMs.begin(), recorder.delaysMs.end());
    }
    for (const auto& client : all) client->Close();
    work.reset();
    for (std::thread& thread : threads) thread.join();
    all.clear();
    // The child sees end-of-file, stops its server and exits. Waiting for it means that the next
    // candidate does not share the machine with it.
    close(child.stopFd);
    waitpid(child.pid, nullptr, 0);
    return result;
}

void Print(const std::string& label, const Result& result) {
    std::printf(
        "%-6s p50 %.3f  p99 %.3f  p99.9 %.3f  max %.3f ms  %.0f msgs/s  cpu %.0f%%  rss %.0f MB  (%zu samples%s)\n",
        label.c_str(), result.p50, result.p99, result.p999, result.max, result.rate, result.cpu, result.rss,
        result.samples, result.complete ? "" : ", MESSAGES MISSING");
    // Shows each result as it comes, even when the output goes to a file or a pipe.
    std::fflush(stdout);
}

// Takes a copy because Percentile reorders its input. For an even number of runs it gives the
// lower of the two middle values: with 4 runs, index 1.
double Median(std::vector<double> values) { return Percentile(values, 0.5); }

}  // namespace

int main(int argc, char** argv) {
    Config config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances `i` itself, so the loop does not take the value for an option.
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--rooms")
            config.rooms = std::stoi(next());
        else if (arg == "--burst")
            config.burst = true;
        else if (arg == "--batch")
            config.batch = std::stoi(next());
        else if (arg == "--seconds")
            config.seconds = std::stod(next());
        else if (arg == "--warmup")
            config.warmup = std::stod(next());
        else if (arg == "--repeat")
            config.repeat = std::stoi(next());
        else if (arg == "--server-threads")
            config.serverThreads = std::stoi(next());
        else if (arg == "--client-threads")
            config.clientThreads = std::stoi(next());
        else if (arg == "--candidates") {
            // The given list replaces the default instead of adding to it.
            config.candidates.clear();
            std::stringstream list(next());
            for (std::string name; std::getline(list, name, ',');) config.candidates.push_back(name);
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    // Done before any server is forked, because a child inherits the limit.
    RaiseFileLimit();
    Log::SetEcho(false);
    std::printf("%d rooms, %d connections, %s, %d server threads; open files %llu; load %s\n", config.rooms,
                config.rooms * 4, config.burst ? ("burst of " + std::to_string(config.batch)).c_str() : "paced 1/s",
                config.serverThreads, static_cast<unsigned long long>(FileLimit()), LoadAverage().c_str());
    std::map<std::string, std::vector<Result>> results;
    for (int run = 0; run < config.repeat; ++run) {
        // The candidates take turns within each run, so a slow change in the machine's load falls
        // on all of them rather than on one.
        for (const std::string& candidate : config.candidates) {
            try {
                const Result result = RunOnce(candidate, config);
                Print(candidate, result);
                results[candidate].push_back(result);
            } catch (const std::exception& error) {
                // A failed run is reported and left out of the medians; the remaining runs go on.
                std::printf("%-6s failed: %s\n", candidate.c_str(), error.what());
            }
        }
    }
    std::printf("medians of %d runs (load now %s):\n", config.repeat, LoadAverage().c_str());
    for (const std::string& candidate : config.candidates) {
        const auto& runs = results[candidate];
        if (runs.empty()) continue;
        // Each figure's median is found separately, so one printed line may combine values from
        // different runs. The sample counts are added up instead.
        const auto pick = [&](double Result::*field) {
            std::vector<double> values;
            for (const Result& result : runs) values.push_back(result.*field);
            return Median(values);
        };
        Result median;
        median.p50 = pick(&Result::p50);
        median.p99 = pick(&Result::p99);
        median.p999 = pick(&Result::p999);
        median.max = pick(&Result::max);
        median.rate = pick(&Result::rate);
        median.cpu = pick(&Result::cpu);
        median.rss = pick(&Result::rss);
        for (const Result& result : runs) median.samples += result.samples;
        Print(candidate, median);
    }
    return 0;
}
