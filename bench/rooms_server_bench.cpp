// Throughput and delay of the rooms server: one server on 127.0.0.1 and R rooms of four clients. In each
// iteration every master sends what ten played cards send (the "GameData" state write and, to the others,
// two gameplay-event envelopes as room event 19 and the bot data as room event 6), and the iteration ends
// when every member has received all of it. Burst: the ten cards go at once, as fast as the masters can
// write; paced: each card waits until the one before has reached everyone. Reported: delivered messages
// per second, and the median and 99th-percentile delay from a master's send to a member's receipt of
// event 19, in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/rooms/asio_beast.h"
#include "platform/rooms/rooms_wire_codec.h"
#include "platform/rooms/test_rooms_auth_verifier.h"
#include "server/rooms/rooms_server.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace kelvo::platform;
using Clock = std::chrono::steady_clock;

constexpr int kCardsPerIteration = 10;
// The clients' threads: with as many as the server's four, the clients were what bounded the burst.
constexpr int kClientThreads = 8;
// Per card: the state write to all four, and three events to the three others.
constexpr int kMessagesPerCardPerRoom = 4 + 3 * 3;

// What the clients have received. The count is atomic and the waiting thread is woken only when it reaches
// the figure it waits for, so that the clients' bookkeeping stays out of the way of what is measured.
struct Totals {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<long long> delivered{0};
    std::atomic<long long> awaited{0};

    void Count() {
        if (delivered.fetch_add(1, std::memory_order_acq_rel) + 1 == awaited.load(std::memory_order_acquire)) {
            std::lock_guard lock(mutex);
            changed.notify_all();
        }
    }
    bool WaitFor(long long count) {
        std::unique_lock lock(mutex);
        awaited.store(count, std::memory_order_release);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return delivered.load() >= count; });
    }
};

// One client on the shared io_context: set up with blocking calls, then reading and writing on its strand.
class BenchClient : public std::enable_shared_from_this<BenchClient> {
public:
    BenchClient(net::io_context& io, Totals& totals) : ws_(net::make_strand(io)), totals_(totals) {}

    void SignInAndJoin(int port, const std::string& account, const std::string& room) {
        beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
        ws_.handshake("127.0.0.1", "/");
        ws_.text(true);
        Write(RoomsRequest{RoomsRequest::Hello{"kelvo-bench", RoomsAuthValues::Custom(account, "token-" + account), account}});
        ReadUntil("connected_to_master");
        RoomOptions options;
        options.CustomRoomProperties = {{"GameData", RoomValue("")}, {"EmptySeats", RoomValue(4)}};
        Write(RoomsRequest{RoomsRequest::JoinOrCreateRoom{room, options}});
        ReadUntil("joined_room");
    }

    void StartReading() {
        net::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->Read(); });
    }

    void Send(std::string frame) {
        net::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
            self->outbound_.push_back(std::move(frame));
            self->Flush();
        });
    }

    const std::vector<double>& DelaysMicros() const { return delaysMicros_; }

    void Close() {
        net::post(ws_.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    }

private:
    void Write(const RoomsRequest& request) { ws_.write(net::buffer(RoomsWireCodec::EncodeRequest(request))); }

    void ReadUntil(const std::string& op) {
        for (;;) {
            beast::flat_buffer buffer;
            ws_.read(buffer);
            if (beast::buffers_to_string(buffer.data()).find("\"op\":\"" + op + "\"") != std::string::npos) return;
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
        const auto arrived = Clock::now();
        RoomsServerFrame frame = RoomsWireCodec::DecodeFrame(text, limits_);
        const auto* message = std::get_if<RoomsMessage>(&frame.Content);
        if (!message) return;
        double delay = -1;
        if (const auto* event = std::get_if<RoomsMessage::EventReceived>(&message->Content)) {
            const RoomBytes* bytes = event->Event.Payload.AsBytes();
            if (event->Event.Code == 19 && bytes && bytes->size() >= sizeof(int64_t)) {
                int64_t sent = 0;
                std::memcpy(&sent, bytes->data(), sizeof(sent));
                delay = std::chrono::duration<double, std::micro>(arrived.time_since_epoch() - Clock::duration(sent)).count();
            }
        } else if (!std::holds_alternative<RoomsMessage::RoomPropertiesChanged>(message->Content)) {
            return;
        }
        // Each client keeps its own delays (read once the clients are closed).
        if (delay >= 0) delaysMicros_.push_back(delay);
        totals_.Count();
    }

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
    Totals& totals_;
    RoomsLimits limits_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbound_;
    bool writing_ = false;
    std::vector<double> delaysMicros_;
};

// What the master sends for one played card; event 19 carries the send time in its first bytes.
std::vector<std::string> CardFrames(const std::string& state, const std::string& botData) {
    RoomBytes envelope(64, 0x5A);
    const int64_t now = Clock::now().time_since_epoch().count();
    std::memcpy(envelope.data(), &now, sizeof(now));
    return {
        RoomsWireCodec::EncodeRequest(
            {RoomsRequest::SetRoomProperties{{{"GameData", RoomValue(state)}, {"EmptySeats", RoomValue(0)}, {"OccupiedSeats", RoomValue(4)}}}}),
        RoomsWireCodec::EncodeRequest({RoomsRequest::RaiseEvent{19, RoomValue(envelope), RaiseEventOptions::To(ReceiverGroup::Others), true}}),
        RoomsWireCodec::EncodeRequest({RoomsRequest::RaiseEvent{19, RoomValue(envelope), RaiseEventOptions::To(ReceiverGroup::Others), true}}),
        RoomsWireCodec::EncodeRequest({RoomsRequest::RaiseEvent{6, RoomValue(botData), RaiseEventOptions::To(ReceiverGroup::Others), true}}),
    };
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

void BM_RoomsServerPlayedCards(benchmark::State& state) {
    Log::SetEcho(false);
    const int rooms = static_cast<int>(state.range(0));
    const bool paced = state.range(1) != 0;
    auto verifier = std::make_shared<TestRoomsAuthVerifier>();
    RoomsServiceSettings settings{"kelvo-bench", "PlayFabId", {}};
    // Generous for the benchmark: it measures the server, not its guards.
    settings.Limits.RequestBurst = 1e9;
    settings.Limits.RequestsPerSecond = 1e9;
    settings.Limits.MaxConnectionsPerAddress = 100'000;
    settings.Limits.MaxConnections = 100'000;
    kelvo::server::rooms::RoomsServerOptions options;
    options.Threads = 4;
    kelvo::server::rooms::RoomsServer server(options, settings, verifier);

    Totals totals;
    net::io_context io;
    auto work = net::make_work_guard(io);
    std::vector<std::shared_ptr<BenchClient>> masters;
    std::vector<std::shared_ptr<BenchClient>> all;
    for (int room = 0; room < rooms; ++room) {
        for (int seat = 0; seat < 4; ++seat) {
            const std::string account = Format("acct-{0}-{1}", room, seat);
            verifier->Allow(account, "token-" + account);
            auto client = std::make_shared<BenchClient>(io, totals);
            client->SignInAndJoin(server.Port(), account, Format("Room {0}", room));
            if (seat == 0) masters.push_back(client);
            all.push_back(client);
        }
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < kClientThreads; ++i) threads.emplace_back([&io] { io.run(); });
    for (const auto& client : all) client->StartReading();

    const std::string gameData(900, 'g');
    const std::string botData(300, 'b');
    const long long perIteration = static_cast<long long>(rooms) * kCardsPerIteration * kMessagesPerCardPerRoom;
    long long expected = 0;
    const auto arrived = [&](long long count) { return totals.WaitFor(count); };
    for (auto _ : state) {
        const long long before = expected;
        expected += perIteration;
        for (int card = 0; card < kCardsPerIteration; ++card) {
            // One encoding per card for every master: encoding it again for each would make this thread,
            // not the server, what the masters wait for.
            const std::vector<std::string> frames = CardFrames(gameData, botData);
            for (const auto& master : masters) {
                for (const std::string& frame : frames) master->Send(frame);
            }
            if (paced && !arrived(before + static_cast<long long>(rooms) * (card + 1) * kMessagesPerCardPerRoom)) break;
        }
        if (!arrived(expected)) {
            state.SkipWithError("messages went missing");
            break;
        }
    }
    state.counters["msgs_per_s"] = benchmark::Counter(static_cast<double>(expected), benchmark::Counter::kIsRate);
    for (const auto& client : all) client->Close();
    work.reset();
    for (std::thread& thread : threads) thread.join();
    std::vector<double> delays;
    for (const auto& client : all) delays.insert(delays.end(), client->DelaysMicros().begin(), client->DelaysMicros().end());
    state.counters["p50_us"] = Percentile(delays, 0.5);
    state.counters["p99_us"] = Percentile(delays, 0.99);
    server.Stop();
}

}  // namespace

BENCHMARK(BM_RoomsServerPlayedCards)
    ->ArgNames({"rooms", "paced"})
    ->ArgsProduct({{1, 10, 100}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
