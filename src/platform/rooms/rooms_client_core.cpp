// The client's state machine and the delivery of the service's messages.
#include "platform/rooms/rooms_client_core.h"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/rooms/rooms_error_codes.h"

namespace kelvo::platform {

// Tracks where the client stands with the rooms service and turns arrived messages into callbacks.
// Requests go through the transport's SendConnect, SendRequest and SendPlayerProperties, and move
// state_ only once the transport has taken them, save for Disconnect, which moves on regardless.
// Answers come back through Service, which hands each message to Deliver; that updates state_,
// room_ and localProperties_ first and then calls the targets or event handlers, so a callback
// sees the new state and may issue the next request. Property and flag writes show locally at once
// and are put back by DeliverRefusal if the service turns them down.
struct RoomsClientCore::EventHandlers {
    // Only counts up, so an id is not handed out twice and a second Dispose cannot remove somebody
    // else's handler.
    int NextId = 1;
    std::vector<std::pair<int, EventHandler>> Entries;
};

// Ends one event subscription by its id. It holds the handler list weakly, so Dispose does nothing
// once the client and its list are gone, and a subscription may outlive the client. Dropping the
// object without Dispose leaves the handler in place.
class RoomsClientCore::EventSubscription final : public IDisposable {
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
// Depends on the template parameter, so the static_assert in Deliver fires only when a message
// type reaches the last branch; a plain false could be rejected even when no type does.
template <class>
[[maybe_unused]] inline constexpr bool kAlwaysFalse = false;
}

RoomsClientCore::RoomsClientCore() : handlers_(std::make_shared<EventHandlers>()) {}

RoomsClientCore::~RoomsClientCore() = default;

// 0 stands for being in no room, which includes the time while a join or a leave is under way.
int RoomsClientCore::LocalActorInRoom() const { return InRoom() ? room_->LocalActor() : 0; }

// Both tests are needed: after LeaveRoom the room object lives on until LeftRoom is delivered, but
// state_ is Leaving and the room no longer counts as current.
bool RoomsClientCore::InRoom() const { return state_ == RoomsClientState::Joined && room_; }

IJoinedRoom* RoomsClientCore::CurrentRoom() { return InRoom() ? room_.get() : nullptr; }

// Empty until Connected was delivered and again after the disconnect. Signed in but outside a
// room, it gives actor 0 and not master.
std::optional<RoomLocalPlayer> RoomsClientCore::LocalPlayer() const {
    if (!signedIn_) return std::nullopt;
    if (!InRoom()) return RoomLocalPlayer{0, false};
    return RoomLocalPlayer{room_->LocalActor(), room_->MasterClientId() == room_->LocalActor()};
}

bool RoomsClientCore::RaiseEvent(uint8_t code, const RoomValue& payload, const RaiseEventOptions& options,
                                      bool reliable) {
    return InRoom() && SendRequest(RoomsRequest::RaiseEvent{code, payload, options, reliable});
}

// Handlers run in the order they subscribed. The caller keeps the returned object and calls
// Dispose on it to stop receiving events.
std::unique_ptr<IDisposable> RoomsClientCore::SubscribeEvents(EventHandler handler) {
    const int id = handlers_->NextId++;
    handlers_->Entries.emplace_back(id, std::move(handler));
    return std::make_unique<EventSubscription>(handlers_, id);
}

bool RoomsClientCore::CloseConnection(int actorNumber) {
    return InRoom() && SendRequest(RoomsRequest::CloseConnection{actorNumber});
}

// True from ConnectedToMaster on, also during the steps in between such as Joining or Leaving. It
// is still false inside OnConnected, because that message leaves state_ at Authenticating.
bool RoomsClientCore::IsConnected() const {
    return state_ != RoomsClientState::Disconnected && state_ != RoomsClientState::Authenticating &&
           state_ != RoomsClientState::Disconnecting;
}

// Narrower than IsConnected: true only in the three resting states, not while a lobby join, a room
// join or a leave awaits its answer.
bool RoomsClientCore::IsConnectedAndReady() const {
    return state_ == RoomsClientState::ConnectedToMaster || state_ == RoomsClientState::JoinedLobby ||
           state_ == RoomsClientState::Joined;
}

bool RoomsClientCore::Connect(const std::string& applicationId) {
    if (state_ != RoomsClientState::Disconnected) return false;
    // The nickname and authentication values go along as they are now, so they have to be set
    // before Connect. If the transport declines, state_ stays Disconnected and Connect can be
    // tried again.
    if (!SendConnect(RoomsConnectRequest{applicationId, auth_, nickName_})) return false;
    state_ = RoomsClientState::Authenticating;
    return true;
}

// Only starts the disconnect. state_ becomes Disconnected, and OnDisconnected runs, when a later
// Service delivers the Disconnected message; what is delivered before it is dropped by Deliver. A
// second call in the meantime returns false.
bool RoomsClientCore::Disconnect() {
    if (!HasConnection() || state_ == RoomsClientState::Disconnected || state_ == RoomsClientState::Disconnecting) {
        return false;
    }
    SendRequest(RoomsRequest::Disconnect{});
    state_ = RoomsClientState::Disconnecting;
    return true;
}

void RoomsClientCore::SetNickName(const std::string& nickName) {
    nickName_ = nickName;
    // While signing in too: the service has the connection already.
    if (HasConnection() && state_ != RoomsClientState::Disconnecting) SendRequest(RoomsRequest::SetNickName{nickName});
}

bool RoomsClientCore::SetLocalPlayerProperties(const RoomTable& properties) {
    if (!IsConnected()) return false;
    const std::optional<RoomTable> applied = SendPlayerProperties(properties);
    if (!applied) return false;
    // Stores the table the transport returned, not the argument, so the local copy follows what
    // was really applied. An empty optional means nothing was sent and the copy stays as it was.
    RoomsMessage::ApplyWrite(localProperties_, *applied);
    return true;
}

bool RoomsClientCore::JoinLobby() {
    if (state_ != RoomsClientState::ConnectedToMaster || !SendRequest(RoomsRequest::JoinLobby{})) return false;
    state_ = RoomsClientState::JoiningLobby;
    return true;
}

bool RoomsClientCore::LeaveLobby() {
    if (state_ != RoomsClientState::JoinedLobby || !SendRequest(RoomsRequest::LeaveLobby{})) return false;
    // Moves back at once without waiting for LeftLobby, so a room or lobby join may follow
    // directly.
    state_ = RoomsClientState::ConnectedToMaster;
    return true;
}

// Shared path of the three ways into a room. The request runs only from ConnectedToMaster or
// JoinedLobby, so two joins cannot overlap. The starting state is kept in stateBeforeJoin_ so that
// a failure can return to it: a join begun in JoinedLobby that fails ends in JoinedLobby again.
bool RoomsClientCore::BeginJoin(const std::function<bool()>& request) {
    if (state_ != RoomsClientState::ConnectedToMaster && state_ != RoomsClientState::JoinedLobby) return false;
    if (!request()) return false;
    stateBeforeJoin_ = state_;
    state_ = RoomsClientState::Joining;
    return true;
}

bool RoomsClientCore::CreateRoom(const std::string& name, const RoomOptions& options) {
    return BeginJoin([&] { return SendRequest(RoomsRequest::CreateRoom{name, options}); });
}

bool RoomsClientCore::JoinRoom(const std::string& name) {
    return BeginJoin([&] { return SendRequest(RoomsRequest::JoinRoom{name}); });
}

bool RoomsClientCore::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    return BeginJoin([&] { return SendRequest(RoomsRequest::JoinOrCreateRoom{name, options}); });
}

bool RoomsClientCore::LeaveRoom() {
    if (!InRoom() || !SendRequest(RoomsRequest::LeaveRoom{})) return false;
    // room_ is kept until LeftRoom arrives, but InRoom is false from here on, so further room
    // requests and writes are turned away.
    state_ = RoomsClientState::Leaving;
    return true;
}

// Null and repeated targets are ignored, so a target is called once per message, in the order
// added. The client keeps the bare pointer without owning it; a target must be removed before it
// is destroyed.
void RoomsClientCore::AddCallbackTarget(IRoomsCallbacks* target) {
    if (target && std::find(targets_.begin(), targets_.end(), target) == targets_.end()) targets_.push_back(target);
}

void RoomsClientCore::RemoveCallbackTarget(IRoomsCallbacks* target) { std::erase(targets_, target); }

void RoomsClientCore::Service() {
    // A callback that services the client again would deliver out of order; the outer call goes on.
    if (servicing_) return;
    servicing_ = true;
    // Takes one batch. Messages that arrive while its callbacks run are not part of it and wait
    // for a later Service call.
    std::vector<RoomsMessage> messages = TakeArrived();
    for (RoomsMessage& message : messages) Deliver(message);
    servicing_ = false;
}

bool RoomsClientCore::WriteRoomProperties(const RoomTable& properties) {
    if (!InRoom() || !SendRequest(RoomsRequest::SetRoomProperties{properties})) return false;
    // The writer reads its own write at once; the echo that follows brings the same values.
    room_->ApplyProperties(properties);
    return true;
}

bool RoomsClientCore::WriteRoomFlags(std::optional<bool> isOpen, std::optional<bool> isVisible) {
    if (!InRoom() || !SendRequest(RoomsRequest::SetRoomFlags{isOpen, isVisible})) return false;
    // An unset flag keeps the room's present value: closing an open, visible room with isOpen
    // false and isVisible unset applies (false, true).
    room_->ApplyFlags(isOpen.value_or(room_->IsOpen()), isVisible.value_or(room_->IsVisible()));
    return true;
}

void RoomsClientCore::Deliver(RoomsMessage& message) {
    // After this client's own disconnect request only the disconnect itself is reported.
    if (state_ == RoomsClientState::Disconnecting &&
        !std::holds_alternative<RoomsMessage::Disconnected>(message.Content)) {
        return;
    }
    std::visit(
        [this](auto& body) {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, RoomsMessage::Connected>) {
                // Leaves state_ at Authenticating; ConnectedToMaster moves it on. The service's
                // properties replace the local table whole, including what a former connection
                // left there.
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
                ConnectionEnded();
                // Everything is reset before the callbacks, so a target may call Connect again
                // from OnDisconnected. userId_ and localProperties_ keep their last values until
                // the next Connected.
                room_.reset();
                signedIn_ = false;
                state_ = RoomsClientState::Disconnected;
                Notify([&](IRoomsCallbacks& target) { target.OnDisconnected(body.Cause); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::JoinedLobby>) {
                state_ = RoomsClientState::JoinedLobby;
                Notify([](IRoomsCallbacks& target) { target.OnJoinedLobby(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::LeftLobby>) {
                // state_ is left alone: LeaveLobby already changed it, and the client may have
                // started something else since.
                Notify([](IRoomsCallbacks& target) { target.OnLeftLobby(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::RoomListUpdate>) {
                Notify([&](IRoomsCallbacks& target) { target.OnRoomListUpdate(body.Rooms); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::CreatedRoom>) {
                // state_ is still Joining here, so CurrentRoom gives null inside OnCreatedRoom;
                // the room is there from OnJoinedRoom on.
                Notify([](IRoomsCallbacks& target) { target.OnCreatedRoom(); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::CreateRoomFailed>) {
                state_ = stateBeforeJoin_;
                Notify([&](IRoomsCallbacks& target) { target.OnCreateRoomFailed(body.Code, body.Message); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::JoinRoomFailed>) {
                state_ = stateBeforeJoin_;
                Notify([&](IRoomsCallbacks& target) { target.OnJoinRoomFailed(body.Code, body.Message); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::JoinedRoom>) {
                // The room is built before state_ turns to Joined and the targets run, so
                // CurrentRoom works inside OnJoinedRoom.
                room_ = std::make_unique<RoomsClientRoom>(*this, body);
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
                // Copied before RemovePlayer, since the pointer refers to the room's own entry;
                // the targets still get the leaver's last known data.
                const RoomPlayer player = *known;
                room_->RemovePlayer(body.ActorNumber);
                Notify([&](IRoomsCallbacks& target) { target.OnPlayerLeftRoom(player); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::MasterSwitched>) {
                if (!room_) return;
                room_->SwitchMaster(body.ActorNumber);
                const RoomPlayer* known = room_->GetPlayer(body.ActorNumber);
                // If the room does not know the new master, the targets get a bare player with
                // just the actor number and the master mark.
                const RoomPlayer master = known ? *known : RoomPlayer{body.ActorNumber, {}, {}, {}, true, false};
                Notify([&](IRoomsCallbacks& target) { target.OnMasterClientSwitched(master); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::RoomPropertiesChanged>) {
                if (!room_) return;
                room_->ApplyProperties(body.Changed);
                Notify([&](IRoomsCallbacks& target) { target.OnRoomPropertiesUpdate(body.Changed); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::RoomFlagsChanged>) {
                // Flag changes have no callback; they are seen by reading the room.
                if (room_) room_->ApplyFlags(body.IsOpen, body.IsVisible);
            } else if constexpr (std::is_same_v<T, RoomsMessage::PlayerChanged>) {
                RoomPlayer* changed = room_ ? room_->ApplyPlayerChange(body) : nullptr;
                if (!changed) return;
                // localProperties_ lives on outside the room, so a change to the own player has to
                // be written to both places.
                if (changed->IsLocal) RoomsMessage::ApplyWrite(localProperties_, body.Changed);
                const RoomPlayer player = *changed;
                Notify([&](IRoomsCallbacks& target) { target.OnPlayerPropertiesUpdate(player, body.Changed); });
            } else if constexpr (std::is_same_v<T, RoomsMessage::EventReceived>) {
                DispatchEvent(body.Event);
            } else if constexpr (std::is_same_v<T, RoomsMessage::RequestRefused>) {
                DeliverRefusal(body);
            } else {
                static_assert(kAlwaysFalse<T>, "every message needs its delivery");
            }
        },
        message.Content);
}

void RoomsClientCore::DeliverRefusal(const RoomsMessage::RequestRefused& refused) {
    const std::string& op = refused.Op;
    Log::Warning(Format("[RoomsClient] The service refused '{0}'", op));
    if (op == "set_room_properties") {
        // The client showed its write at once; the room's values come back in its place.
        if (room_) room_->ApplyProperties(refused.Restored);
    } else if (op == "set_player_properties") {
        RoomsMessage::ApplyWrite(localProperties_, refused.Restored);
        // The own player's properties are held twice, in localProperties_ and in the room's player
        // entry, and both must go back. No update callback runs for this.
        if (room_) room_->ApplyPlayerChange(RoomsMessage::PlayerChanged{room_->LocalActor(), std::nullopt, refused.Restored});
    } else if (op == "set_room_flags") {
        if (room_) {
            room_->ApplyFlags(refused.IsOpen.value_or(room_->IsOpen()), refused.IsVisible.value_or(room_->IsVisible()));
        }
    } else if (op == "create_room" || op == "join_room" || op == "join_or_create_room") {
        // Without this test, a refusal delivered when no join is pending would throw state_ back
        // to an outdated stateBeforeJoin_.
        if (state_ != RoomsClientState::Joining) return;
        state_ = stateBeforeJoin_;
        const std::string message = "The rooms server refused the request.";
        if (op == "create_room") {
            Notify([&](IRoomsCallbacks& target) { target.OnCreateRoomFailed(RoomsErrorCodes::InvalidRequest, message); });
        } else {
            Notify([&](IRoomsCallbacks& target) { target.OnJoinRoomFailed(RoomsErrorCodes::InvalidRequest, message); });
        }
    } else if (op == "join_lobby") {
        // JoinLobby starts only from ConnectedToMaster, so that is the state to return to.
        if (state_ == RoomsClientState::JoiningLobby) state_ = RoomsClientState::ConnectedToMaster;
    }
}

void RoomsClientCore::Notify(const std::function<void(IRoomsCallbacks&)>& call) {
    // Walks a copy because a callback may add or remove targets. With A and B registered, if A
    // removes B, the lookup below skips B, whose pointer may no longer be valid; a target that A
    // adds is first called for the next notification.
    const std::vector<IRoomsCallbacks*> targets = targets_;
    for (IRoomsCallbacks* target : targets) {
        if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) continue;
        // One target's exception is logged and the rest are still called. It also keeps the
        // exception from leaving Service, which would skip the reset of servicing_ and block later
        // calls.
        try {
            call(*target);
        } catch (const std::exception& error) {
            Log::Error(Format("[RoomsClient] A callback failed: {0}", error.what()));
        }
    }
}

void RoomsClientCore::DispatchEvent(const RoomEvent& roomEvent) {
    // Walks ids rather than entries, because a handler may subscribe or dispose and so move the
    // vector's elements. With ids 1 and 2, if handler 1 disposes 2 and subscribes 3, then 2 is
    // skipped and 3 gets its first event next time.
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
            // Payload and error text can be long, so both are capped before they go into the log
            // line.
            Log::Error(Format("[RoomsClient] An event handler failed on {0}: {1}", CapForLog(roomEvent.ToString()),
                              CapForLog(error.what())));
        }
    }
}

}  // namespace kelvo::platform
