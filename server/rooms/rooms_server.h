// RoomsServer: our rooms service served over WebSocket. It listens on one address (loopback unless TLS
// files are given), signs each connection in with its "hello" through the verifier (run on a pool of its
// own, bounded in time), then hands every request to the RoomsService core one at a time in arrival
// order, and writes each peer's queue back in order through one writer per connection. Every time limit
// reads the injected clock: each connection's own timer checks its limits when the next one falls due, and
// a test steps the clock and calls CheckTimers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/time.h"
#include "platform/rooms/i_rooms_auth_verifier.h"
#include "platform/rooms/rooms_service.h"

namespace kelvo::server::rooms {

struct RoomsServerOptions {
    std::string Address = "127.0.0.1";
    // 0 picks a free port; Port() tells which.
    int Port = 0;
    std::optional<std::filesystem::path> TlsCertificate;
    std::optional<std::filesystem::path> TlsKey;
    // None: the system clock.
    const platform::IClock* Clock = nullptr;
    // Network threads, and threads that run the verifier.
    int Threads = 2;
    int VerifierThreads = 2;
    // How often real time retries a failed accept, and how long after an overdue handshake its
    // connection is cut off.
    platform::TimeSpan TickInterval = platform::TimeSpan::FromMilliseconds(500);
    // How long Stop waits, in real time, for the peers to answer the close (1001, going away) before it
    // cuts the rest off.
    platform::TimeSpan ShutdownLimit = platform::TimeSpan::FromSeconds(2);
    // For tests: asked before each accept; an errno other than 0 fails that accept as the system would
    // (too many open files, say).
    std::function<int()> AcceptFault;
};

// Raises this process's soft limit of open files to its hard limit, since every connection holds one, and
// logs the figure; gives the soft limit as it stands after.
std::size_t RaiseOpenFileLimit();

class RoomsServer {
public:
    // Binds and serves the given service at once (its settings carry the application id and the limits);
    // throws std::exception naming what failed (a non-loopback address without TLS, unreadable TLS files,
    // a taken port).
    RoomsServer(RoomsServerOptions options, std::shared_ptr<platform::RoomsService> service);
    RoomsServer(RoomsServerOptions options, platform::RoomsServiceSettings settings,
                std::shared_ptr<platform::IRoomsAuthVerifier> verifier);
    ~RoomsServer();
    RoomsServer(const RoomsServer&) = delete;
    RoomsServer& operator=(const RoomsServer&) = delete;

    // Stops accepting, closes every WebSocket with 1001 (going away) and waits for the answers within the
    // shutdown limit; then cuts off whatever is left.
    void Stop();

    int Port() const { return port_; }
    // "ws://127.0.0.1:PORT" (wss with TLS).
    std::string Address() const;
    platform::RoomsService& Service() { return *service_; }
    const std::shared_ptr<platform::RoomsService>& SharedService() const { return service_; }

    // Checks every connection's limits against the clock now (hello, verifier, idle, pings).
    void CheckTimers();
    // Open connections, signed in or not.
    std::size_t ConnectionCount() const;
    // Open connections not signed in yet.
    std::size_t PendingCount() const;
    // The largest frame written so far, for measurements.
    std::size_t LargestFrameSent() const;

    struct Impl;

private:
    std::shared_ptr<platform::RoomsService> service_;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace kelvo::server::rooms
