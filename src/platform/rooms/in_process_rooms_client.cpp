// The in-process client: requests straight to the service, answers delivered on servicing.
#include "platform/rooms/in_process_rooms_client.h"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/log.h"

namespace kelvo::platform {

struct InProcessRoomsClient::EventHandlers {
    int NextId = 1;
    std::vector<std::pair<int, EventHandler>> Entries;
};

class InProcessRoomsClient::EventSubscription final : public IDisposable {
public:
    EventSubscription(std::weak_ptr<EventHandlers> handlers, int id) : handlers_(std::move(handlers)), id_(id) {}
    void Dispose() override {
        if (const auto handlers = handlers_.lock()) {
            std::erase_if(handlers->Entries, [&](const auto& entry) { return entry.first == id_; });
        }
    }

private:
    std::weak_ptr<EventHandlers> handlers_;
    int id_;
};

namespace {
template <class>
inline constexpr bool kAlwaysFalse = false;
}

InProcessRoomsClient::InProcessRoomsClient(std::shared_ptr<RoomsService> service)
    : service_(std::move(service)), handlers_(std::make_shared<EventHandlers>()) {
    if (!service_) throw ArgumentNullException("service");
}

InProcessRoomsClient::~InProcessRoomsClient() {
    if (peer_) service_->Release(*peer_);
}

bool InProcessRoomsClient::InRoom() const { return state_ == RoomsClientState::Joined && room_; }

IJoinedRoom* InProcessRoomsClient::CurrentRoom() { return InRoom() ? room_.get() : nullptr; }

std::optional<RoomLocalPlayer> InProcessRoomsClient::LocalPlayer() const {
    if (!signedIn_) return std::nullopt;
    if (!InRoom()) return RoomLocalPlayer{0, false};
    return RoomLocalPlayer{room_->LocalActor(), room_->MasterClientId() == room_->LocalActor()};
}

bool InProcessRoomsClient::RaiseEvent(uint8_t code, const RoomValue& payload, const RaiseEventOptions& options,
                                      bool reliable) {
    return InRoom() && service_->RaiseEvent(*peer_, code, payload, options, reliable);
}

std::unique_ptr<IDisposable> InProcessRoomsClient::SubscribeEvents(EventHandler handler) {
    const int id = handlers_->NextId++;
    handlers_->Entries.emplace_back(id, std::move(handler));
    return std::make_unique<EventSubscription>(handlers_, id);
}

bool InProcessRoomsClient::CloseConnection(int actorNumber) {
    return InRoom() && service_->CloseConnection(*peer_, actorNumber);
}

bool InProcessRoomsClient::IsConnected() const {
    return state_ != RoomsClientState::Disconnected && state_ != RoomsClientState::Authenticating &&
           state_ != RoomsClientState::Disconnecting;
}

bool InProcessRoomsClient::IsConnectedAndReady() const {
    return state_ == RoomsClientState::ConnectedToMaster || state_ == RoomsClientState::JoinedLobby ||
           state_ == RoomsClientState::Joined;
}

bool InProcessRoomsClient::Connect(const std::string& applicationId) {
    if (state_ != RoomsClientState::Disconnected) return false;
    peer_ = service_->Connect(RoomsConnectRequest{applicationId, auth_, nickName_});
    state_ = RoomsClientState::Authenticating;
    return true;
}

bool InProcessRoomsClient::Disconnect() {
    if (!peer_ || state_ == RoomsClientState::Disconnected || state_ == RoomsClientState::Disconnecting) return false;
    service_->Disconnect(*peer_, RoomsDisconnectCause::DisconnectByClientLogic);
    state_ = RoomsClientState::Disconnecting;
    return true;
}

void InProcessRoomsClient::SetNickName(const std::string& nickName) {
    nickName_ = nickName;
    // While signing in too: the service has the connection already.
    if (peer_ && state_ != RoomsClientState::Disconnecting) service_->SetNickName(*peer_, nickName);
}

bool InProcessRoomsClient::SetLocalPlayerProperties(const RoomTable& properties) {
    if (!IsConnected()) return false;
    const std::optional<RoomTable> applied = service_->SetPlayerProperties(*peer_, properties);
    if (!applied) return false;
    RoomsMessage::ApplyWrite(localProperties_, *applied);
    return true;
}

bool InProcessRoomsClient::JoinLobby() {
    if (state_ != RoomsClientState::ConnectedToMaster || !service_->JoinLobby(*peer_)) return false;
    state_ = RoomsClientState::JoiningLobby;
    return true;
}

bool InProcessRoomsClient::LeaveLobby() {
    if (state_ != RoomsClientState::JoinedLobby || !service_->LeaveLobby(*peer_)) return false;
    state_ = RoomsClientState::ConnectedToMaster;
    return true;
}

bool InProcessRoomsClient::BeginJoin(const std::function<bool(RoomsService::PeerId)>& request) {
    if (state_ != RoomsClientState::ConnectedToMaster && state_ != RoomsClientState::JoinedLobby) return false;
    if (!request(*peer_)) return false;
    stateBeforeJoin_ = state_;
    state_ = RoomsClientState::Joining;
    return true;
}

bool InProcessRoomsClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    return BeginJoin([&](RoomsService::PeerId peer) { return service_->CreateRoom(peer, name, options); });
}

bool InProcessRoomsClient::JoinRoom(const std::string& name) {
    return BeginJoin([&](RoomsService::PeerId peer) { return service_->JoinRoom(peer, name); });
}

bool InProcessRoomsClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    return BeginJoin([&](RoomsService::PeerId peer) { return service_->JoinOrCreateRoom(peer, name, options); });
}

bool InProcessRoomsClient::LeaveRoom() {
    if (!InRoom() || !service_->LeaveRoom(*peer_)) return false;
    state_ = RoomsClientState::Leaving;
    return true;
}

void InProcessRoomsClient::AddCallbackTarget(IRoomsCallbacks* target) {
    if (target && std::find(targets_.begin(), targets_.end(), target) == targets_.end()) targets_.push_back(target);
}

void InProcessRoomsClient::RemoveCallbackTarget(IRoomsCallbacks* target) { std::erase(targets_, target); }

void InProcessRoomsClient::Service() {
    // A callback that services the client again would deliver out of order; the outer call goes on.
    if (servicing_ || !peer_) return;
    servicing_ = true;
    std::vector<RoomsMessage> messages = service_->TakeMessages(*peer_);
    for (RoomsMessage& message : messages) Deliver(message);
    servicing_ = false;
}

void InProcessRoomsClient::SimulateConnectionLoss(RoomsDisconnectCause cause) {
    if (peer_) service_->Disconnect(*peer_, cause);
}

bool InProcessRoomsClient::SendRoomProperties(const RoomTable& properties) {
    if (!InRoom() || !service_->SetRoomProperties(*peer_, properties)) return false;
    // The writer reads its own write at once; the echo that follows brings the same values.
    room_->ApplyProperties(properties);
    return true;
}

bool InProcessRoomsClient::SendRoomFlags(std::optional<bool> isOpen, std::optional<bool> isVisible) {
    if (!InRoom() || !service_->SetRoomFlags(*peer_, isOpen, isVisible)) return false;
    room_->ApplyFlags(isOpen.value_or(room_->IsOpen()), isVisible.value_or(room_->IsVisible()));
    return true;
}

void InProcessRoomsClient::Deliver(RoomsMessage& message) {
    // After this client's own disconnect request only the disconnect itself is reported.
    if (state_ == RoomsClientState::Disconnecting &&
        !std::holds_alternative<RoomsMessage::Disconnected>(message.Content)) {
        return;
    }
    std::visit(
        [this](auto& body) {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, RoomsMessage::Connected>) {
                signedIn_ = true;
                userId_ = body.UserId;
                localProperties_ = body.PlayerProperties;
                Notify([](IRoomsCallbacks& target) { target.OnConnected(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::ConnectedToMaster>) {
                // After a leave the client is already back on the master server, and may have moved on
                // to the lobby from the left-room callback.
                if (state_ == RoomsClientState::Authenticating) state_ = RoomsClientState::ConnectedToMaster;
                Notify([](IRoomsCallbacks& target) { target.OnConnectedToMaster(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::AuthenticationFailed>) {
                Notify([&](IRoomsCallbacks& target) { target.OnCustomAuthenticationFailed(body.Message); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::Disconnected>) {
                // The service forgot the connection when it handed over this last message.
                peer_.reset();
                room_.reset();
                signedIn_ = false;
                state_ = RoomsClientState::Disconnected;
                Notify([&](IRoomsCallbacks& target) { target.OnDisconnected(body.Cause); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::JoinedLobby>) {
                state_ = RoomsClientState::JoinedLobby;
                Notify([](IRoomsCallbacks& target) { target.OnJoinedLobby(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::LeftLobby>) {
                Notify([](IRoomsCallbacks& target) { target.OnLeftLobby(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::RoomListUpdate>) {
                Notify([&](IRoomsCallbacks& target) { target.OnRoomListUpdate(body.Rooms); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::CreatedRoom>) {
                Notify([](IRoomsCallbacks& target) { target.OnCreatedRoom(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::CreateRoomFailed>) {
                state_ = stateBeforeJoin_;
                Notify([&](IRoomsCallbacks& target) { target.OnCreateRoomFailed(body.Code, body.Message); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::JoinRoomFailed>) {
                state_ = stateBeforeJoin_;
                Notify([&](IRoomsCallbacks& target) { target.OnJoinRoomFailed(body.Code, body.Message); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::JoinedRoom>) {
                room_ = std::make_unique<InProcessRoom>(*this, body);
                state_ = RoomsClientState::Joined;
                Notify([](IRoomsCallbacks& target) { target.OnJoinedRoom(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::LeftRoom>) {
                room_.reset();
                state_ = RoomsClientState::ConnectedToMaster;
                Notify([](IRoomsCallbacks& target) { target.OnLeftRoom(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::PlayerEntered>) {
                if (!room_) return;
                room_->AddPlayer(body.Player);
                const RoomPlayer player = *room_->GetPlayer(body.Player.ActorNumber);
                Notify([&](IRoomsCallbacks& target) { target.OnPlayerEnteredRoom(player); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::PlayerLeft>) {
                const RoomPlayer* known = room_ ? room_->GetPlayer(body.ActorNumber) : nullptr;
                if (!known) return;
                const RoomPlayer player = *known;
                room_->RemovePlayer(body.ActorNumber);
                Notify([&](IRoomsCallbacks& target) { target.OnPlayerLeftRoom(player); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::MasterSwitched>) {
                if (!room_) return;
                room_->SwitchMaster(body.ActorNumber);
                const RoomPlayer* known = room_->GetPlayer(body.ActorNumber);
                const RoomPlayer master = known ? *known : RoomPlayer{body.ActorNumber, {}, {}, {}, true, false};
                Notify([&](IRoomsCallbacks& target) { target.OnMasterClientSwitched(master); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::RoomPropertiesChanged>) {
                if (!room_) return;
                room_->ApplyProperties(body.Changed);
                Notify([&](IRoomsCallbacks& target) { target.OnRoomPropertiesUpdate(body.Changed); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::RoomFlagsChanged>) {
                if (room_) room_->ApplyFlags(body.IsOpen, body.IsVisible);
            } else if constexpr (std::is_same_v<T, RoomsMessage::PlayerChanged>) {
                RoomPlayer* changed = room_ ? room_->ApplyPlayerChange(body) : nullptr;
                if (!changed) return;
                if (changed->IsLocal) RoomsMessage::ApplyWrite(localProperties_, body.Changed);
                const RoomPlayer player = *changed;
                Notify([&](IRoomsCallbacks& target) { target.OnPlayerPropertiesUpdate(player, body.Changed); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::EventReceived>) {
                DispatchEvent(body.Event);
            } else {
                static_assert(kAlwaysFalse<T>, "every message needs its delivery");
            }
        },
        message.Content);
}

void InProcessRoomsClient::Notify(const std::function<void(IRoomsCallbacks&)>& call) {
    const std::vector<IRoomsCallbacks*> targets = targets_;
    for (IRoomsCallbacks* target : targets) {
        if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) continue;
        try {
            call(*target);
        } catch (const std::exception& error) {
            Log::Error(Format("[RoomsClient] A callback failed: {0}", error.what()));
        }
    }
}

void InProcessRoomsClient::DispatchEvent(const RoomEvent& roomEvent) {
    std::vector<int> ids;
    for (const auto& entry : handlers_->Entries) ids.push_back(entry.first);
    for (int id : ids) {
        const auto found = std::find_if(handlers_->Entries.begin(), handlers_->Entries.end(),
                                        [&](const auto& entry) { return entry.first == id; });
        if (found == handlers_->Entries.end()) continue;
        // A copy, so that a handler that disposes its own subscription keeps running.
        const EventHandler handler = found->second;
        try {
            handler(roomEvent);
        } catch (const std::exception& error) {
            Log::Error(Format("[RoomsClient] An event handler failed on {0}: {1}", roomEvent.ToString(), error.what()));
        }
    }
}

}  // namespace kelvo::platform
