// The in-process client: requests straight to the service, answers delivered on servicing.
#include "platform/rooms/in_process_rooms_client.h"

#include <utility>

#include "platform/core/errors.h"
#include "platform/rooms/rooms_request_dispatch.h"

namespace kelvo::platform {

// Passes requests straight to the shared service under the peer id its Connect returned.
// SendConnect must come first, since SendRequest and SendPlayerProperties use that id without
// testing it; the other methods do nothing, or return an empty list, when there is none.
InProcessRoomsClient::InProcessRoomsClient(std::shared_ptr<RoomsService> service) : service_(std::move(service)) {
    if (!service_) throw ArgumentNullException("service");
}

InProcessRoomsClient::~InProcessRoomsClient() {
    if (peer_) service_->Release(*peer_);
}

void InProcessRoomsClient::SimulateConnectionLoss(RoomsDisconnectCause cause) {
    // The peer id is kept here, so TakeArrived can still fetch what the service holds for this
    // client.
    if (peer_) service_->Disconnect(*peer_, cause);
}

bool InProcessRoomsClient::SendConnect(const RoomsConnectRequest& request) {
    peer_ = service_->Connect(request);
    return true;
}

bool InProcessRoomsClient::SendRequest(RoomsRequest::Body body) {
    return ApplyRoomsRequest(*service_, *peer_, body).Accepted;
}

std::optional<RoomTable> InProcessRoomsClient::SendPlayerProperties(const RoomTable& properties) {
    return ApplyRoomsRequest(*service_, *peer_, RoomsRequest::SetPlayerProperties{properties}).AppliedPlayerProperties;
}

std::vector<RoomsMessage> InProcessRoomsClient::TakeArrived() {
    return peer_ ? service_->TakeMessages(*peer_) : std::vector<RoomsMessage>{};
}

}  // namespace kelvo::platform
