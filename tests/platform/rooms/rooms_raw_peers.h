// Bare WebSocket ends for the transport tests: RawPeer is a client that writes exactly the frames a test
// gives it (malformed ones included) and reads what comes back; RawServer accepts one client on 127.0.0.1
// and behaves as a test tells it (answers the sign-in, then stays silent, closes or cuts the connection).
// Every wait is bounded in time; nothing sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rooms/asio_beast.h"

namespace kelvo::platform::testing {

namespace rawnet {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
}  // namespace rawnet

class RawPeer {
public:
    explicit RawPeer(int port) : ws_(io_) {
        using namespace rawnet;
        beast::error_code ec;
        ws_.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
        if (!ec) ws_.handshake("127.0.0.1", "/", ec);
        open_ = !ec;
    }
    ~RawPeer() {
        rawnet::beast::error_code ignored;
        ws_.next_layer().close(ignored);
    }

    bool IsOpen() const { return open_; }

    void SendText(const std::string& text) { Send(text, false); }
    // A WebSocket ping, which the server's WebSocket layer answers by itself.
    void SendPing() {
        rawnet::beast::error_code ignored;
        ws_.ping({}, ignored);
    }
    void SendBinary(const std::string& data) { Send(data, true); }

    // The next frame, or none when the connection closed (CloseCode then tells how) or the wait ran out.
    std::optional<std::string> Read(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        using namespace rawnet;
        std::optional<std::string> frame;
        bool done = false;
        buffer_.consume(buffer_.size());
        ws_.async_read(buffer_, [&](beast::error_code ec, std::size_t) {
            done = true;
            if (ec) {
                open_ = false;
                if (ec == websocket::error::closed) closeCode_ = ws_.reason().code;
                return;
            }
            frame = beast::buffers_to_string(buffer_.data());
        });
        io_.restart();
        io_.run_for(limit);
        if (!done) {
            beast::error_code ignored;
            ws_.next_layer().cancel(ignored);
            io_.restart();
            io_.run_for(std::chrono::seconds(1));
        }
        return frame;
    }

    // Reads until the server closes; the close code, or none when the wait ran out or no close came.
    std::optional<int> ReadUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (open_ && std::chrono::steady_clock::now() < deadline) {
            Read(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        }
        return closeCode_;
    }

    // Reads until a frame containing the text arrives; false when the connection ended first.
    bool ReadUntil(const std::string& part) {
        for (int frames = 0; frames < 100 && open_; ++frames) {
            const auto frame = Read();
            if (frame && frame->find(part) != std::string::npos) return true;
        }
        return false;
    }

private:
    void Send(const std::string& data, bool binary) {
        rawnet::beast::error_code ec;
        ws_.binary(binary);
        ws_.write(rawnet::net::buffer(data), ec);
        ws_.binary(false);
    }

    rawnet::net::io_context io_;
    rawnet::websocket::stream<rawnet::tcp::socket> ws_;
    rawnet::beast::flat_buffer buffer_;
    bool open_ = false;
    std::optional<int> closeCode_;
};

class RawServer {
public:
    enum class AfterSignIn { Silent, Close, Cut };
    enum class Behaviour { RefuseHandshake, AnswerSignIn };

    RawServer(Behaviour behaviour, AfterSignIn after) : behaviour_(behaviour), after_(after) {
        using namespace rawnet;
        acceptor_.open(tcp::v4());
        acceptor_.bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        Release();
        rawnet::beast::error_code ignored;
        acceptor_.close(ignored);
        if (thread_.joinable()) thread_.join();
    }

    std::string Address() const { return "ws://127.0.0.1:" + std::to_string(port_); }
    // Lets the silent server's thread end.
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }

private:
    void Serve() {
        using namespace rawnet;
        beast::error_code ec;
        tcp::socket socket(io_);
        acceptor_.accept(socket, ec);
        if (ec) return;
        if (behaviour_ == Behaviour::RefuseHandshake) {
            socket.close(ec);
            return;
        }
        websocket::stream<tcp::socket> ws(std::move(socket));
        ws.accept(ec);
        beast::flat_buffer buffer;
        if (!ec) ws.read(buffer, ec);  // the hello
        if (ec) return;
        for (const char* frame : {R"({"op":"connected","user_id":"acct-1","properties":{"PlayFabId":"acct-1"}})",
                                  R"({"op":"connected_to_master"})"}) {
            ws.write(net::buffer(std::string(frame)), ec);
        }
        switch (after_) {
            case AfterSignIn::Silent:
            {
                // Holds the connection open and answers nothing until the test is done with it.
                std::unique_lock lock(mutex_);
                released_.wait_for(lock, std::chrono::seconds(60), [this] { return release_; });
                break;
            }
            case AfterSignIn::Close: ws.close(websocket::close_code::normal, ec); break;
            case AfterSignIn::Cut: ws.next_layer().close(ec); break;
        }
    }

    Behaviour behaviour_;
    AfterSignIn after_;
    rawnet::net::io_context io_;
    rawnet::tcp::acceptor acceptor_{io_};
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::thread thread_;
};

}  // namespace kelvo::platform::testing
