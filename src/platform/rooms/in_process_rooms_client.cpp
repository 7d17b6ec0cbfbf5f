// The in-process client: requests straight to the service, answers delivered on servicing.
#include "platform/rooms/in_process_rooms_client.h"

#include <utility>

#include "platform/core/errors.h"

namespace kelvo::platform {

InProcessRoomsClient::InProcessRoomsClient(std::shared_ptr<RoomsService> service) : service_(std::move(service)) {
    if (!service_) throw ArgumentNullException("service");
}

InProcessRoomsClient::~InProcessRoomsClient() {
    if (peer_) service_->Release(*peer_);
}

void InProcessRoomsClient::SimulateConnectionLoss(RoomsDisconnectCause cause) {
    if (peer_) service_->Disconnect(*peer_, cause);
}

bool InProcessRoomsClient::SendConnect(const RoomsConnectRequest& request) {
    peer_ = service_->Connect(request);
    return true;
}

void InProcessRoomsClient::SendDisconnect() { service_->Disconnect(*peer_, RoomsDisconnectCause::DisconnectByClientLogic); }

bool InProcessRoomsClient::SendJoinLobby() { return service_->JoinLobby(*peer_); }

bool InProcessRoomsClient::SendLeaveLobby() { return service_->LeaveLobby(*peer_); }

bool InProcessRoomsClient::SendCreateRoom(const std::string& name, const RoomOptions& options) {
    return service_->CreateRoom(*peer_, name, options);
}

bool InProcessRoomsClient::SendJoinRoom(const std::string& name) { return service_->JoinRoom(*peer_, name); }

bool InProcessRoomsClient::SendJoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    return service_->JoinOrCreateRoom(*peer_, name, options);
}

bool InProcessRoomsClient::SendLeaveRoom() { return service_->LeaveRoom(*peer_); }

void InProcessRoomsClient::SendNickName(const std::string& nickName) { service_->SetNickName(*peer_, nickName); }

std::optional<RoomTable> InProcessRoomsClient::SendPlayerProperties(const RoomTable& properties) {
    return service_->SetPlayerProperties(*peer_, properties);
}

bool InProcessRoomsClient::SendRoomProperties(const RoomTable& properties) {
    return service_->SetRoomProperties(*peer_, properties);
}

bool InProcessRoomsClient::SendRoomFlags(std::optional<bool> isOpen, std::optional<bool> isVisible) {
    return service_->SetRoomFlags(*peer_, isOpen, isVisible);
}

bool InProcessRoomsClient::SendEvent(uint8_t code, const RoomValue& payload, const RaiseEventOptions& options,
                                     bool reliable) {
    return service_->RaiseEvent(*peer_, code, payload, options, reliable);
}

bool InProcessRoomsClient::SendCloseConnection(int actorNumber) { return service_->CloseConnection(*peer_, actorNumber); }

std::vector<RoomsMessage> InProcessRoomsClient::TakeArrived() {
    return peer_ ? service_->TakeMessages(*peer_) : std::vector<RoomsMessage>{};
}

}  // namespace kelvo::platform
