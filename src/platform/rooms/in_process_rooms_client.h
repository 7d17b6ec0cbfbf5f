// A rooms-service client that reaches a RoomsService in the same process: requests go to the service at
// once, and what the service answers waits in this client's queue until Service() delivers it as
// callbacks and room events, on the calling thread. Several of these on one service let a test run a
// master and three other clients of one table in one process on one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rooms/rooms_client_core.h"
#include "platform/rooms/rooms_service.h"

namespace kelvo::platform {

class InProcessRoomsClient final : public RoomsClientCore {
public:
    explicit InProcessRoomsClient(std::shared_ptr<RoomsService> service);
    // Ends the connection without a callback; the room's other members see this client leave.
    ~InProcessRoomsClient() override;

    // Stands for a lost network: the service drops this client with the cause (the others see it leave),
    // and the next servicing delivers what was queued, then the disconnect. For tests.
    void SimulateConnectionLoss(RoomsDisconnectCause cause);

protected:
    bool SendConnect(const RoomsConnectRequest& request) override;
    bool SendRequest(RoomsRequest::Body body) override;
    std::optional<RoomTable> SendPlayerProperties(const RoomTable& properties) override;
    std::vector<RoomsMessage> TakeArrived() override;
    bool HasConnection() const override { return peer_.has_value(); }
    void ConnectionEnded() override { peer_.reset(); }

private:
    std::shared_ptr<RoomsService> service_;
    std::optional<RoomsService::PeerId> peer_;
};

}  // namespace kelvo::platform
