// NetworkRoomsClient: a rooms-service client that reaches our rooms server over WebSocket ("ws://" on
// loopback only, "wss://" with the server's certificate chain and host name checked against the system
// store or a given CA file). Its own network thread connects, writes the requests in call order and
// decodes what arrives; it never calls game code: callbacks come only from Service() on the caller's
// thread, in arrival order. Service() also keeps the time limits on the injected clock: the answer to
// "hello", pings after half the idle limit, and a server silent for the whole limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/time.h"
#include "platform/rooms/rooms_client_core.h"
#include "platform/rooms/rooms_limits.h"
#include "platform/rooms/rooms_request.h"

namespace kelvo::platform {

struct NetworkRoomsClientSettings {
    // "ws://127.0.0.1:8471" or "wss://rooms.example.org:8471".
    std::string ServerAddress;
    // None: the system's certificate store.
    std::optional<std::filesystem::path> CaFile;
    // None: the system clock.
    const IClock* Clock = nullptr;
    RoomsLimits Limits;
    // The player property the server keeps on the account id.
    std::string AccountIdProperty = "PlayFabId";
};

class NetworkRoomsClient final : public RoomsClientCore {
public:
    explicit NetworkRoomsClient(NetworkRoomsClientSettings settings);
    // Closes the connection without a callback; the server lets the room's members see the leave.
    ~NetworkRoomsClient() override;

    void Service() override;

    // Waits until everything the server queued to this client before a ping of now has arrived (not yet
    // delivered), or the connection ended, or the wait ran out. For tests: it bounds waits, it never sleeps.
    bool Flush(std::chrono::milliseconds timeout);
    // Requests handed to the network so far (the sign-in included, liveness pings not), so that a test
    // waits for the network only when something went out.
    uint64_t RequestsSent() const { return requestsSent_; }
    // Stands for a lost network: the socket is cut without a close, and the next servicing delivers what
    // had arrived, then the disconnect with the cause. For tests.
    void SimulateConnectionLoss(RoomsDisconnectCause cause);

    struct Link;

protected:
    bool SendConnect(const RoomsConnectRequest& request) override;
    bool SendRequest(RoomsRequest::Body body) override;
    std::optional<RoomTable> SendPlayerProperties(const RoomTable& properties) override;
    std::vector<RoomsMessage> TakeArrived() override;
    bool HasConnection() const override;
    void ConnectionEnded() override;

private:
    // False for a request this client already knows the server would refuse, so none goes out.
    bool ServerWouldTake(const RoomsRequest::Body& body);
    // Master of its room as far as this client has heard, delivered or not.
    bool KnowsItIsMaster() const;

    NetworkRoomsClientSettings settings_;
    std::shared_ptr<Link> link_;
    // From a Connect until its disconnect was delivered.
    bool connectionOpen_ = false;
    DateTime lastPing_;
    uint64_t requestsSent_ = 0;
};

}  // namespace kelvo::platform
