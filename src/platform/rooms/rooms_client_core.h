// RoomsClientCore: the part of a rooms-service client that does not depend on how it reaches the service:
// its state machine, its copy of the room, the callback targets and event subscribers, and the delivery of
// the service's messages on servicing. A transport (in-process, network) derives from it and supplies the
// calls on the service and the messages that arrived, so every transport runs the same code on the same
// RoomsMessage values. The core checks the client's own state before it asks the transport; the transport
// answers false only where it knows the service would refuse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rooms/i_rooms_service_client.h"
#include "platform/rooms/room_options.h"
#include "platform/rooms/rooms_client_room.h"
#include "platform/rooms/rooms_message.h"
#include "platform/rooms/rooms_request.h"
#include "platform/rooms/rooms_service.h"

namespace kelvo::platform {

class RoomsClientCore : public IRoomsServiceClient {
public:
    RoomsClientCore();
    ~RoomsClientCore() override;
    RoomsClientCore(const RoomsClientCore&) = delete;
    RoomsClientCore& operator=(const RoomsClientCore&) = delete;

    // IRoomsClient
    bool InRoom() const override;
    IJoinedRoom* CurrentRoom() override;
    std::optional<RoomLocalPlayer> LocalPlayer() const override;
    bool RaiseEvent(uint8_t code, const RoomValue& payload, const RaiseEventOptions& options, bool reliable) override;
    std::unique_ptr<IDisposable> SubscribeEvents(EventHandler handler) override;
    bool CloseConnection(int actorNumber) override;

    // IRoomsServiceClient
    RoomsClientState State() const override { return state_; }
    bool IsConnected() const override;
    bool IsConnectedAndReady() const override;
    bool InLobby() const override { return state_ == RoomsClientState::JoinedLobby; }
    void SetAuthValues(std::optional<RoomsAuthValues> values) override { auth_ = std::move(values); }
    bool Connect(const std::string& applicationId) override;
    bool Disconnect() override;
    const std::string& UserId() const override { return userId_; }
    const std::string& NickName() const override { return nickName_; }
    void SetNickName(const std::string& nickName) override;
    const RoomTable& LocalPlayerProperties() const override { return localProperties_; }
    bool SetLocalPlayerProperties(const RoomTable& properties) override;
    bool JoinLobby() override;
    bool LeaveLobby() override;
    bool CreateRoom(const std::string& name, const RoomOptions& options) override;
    bool JoinRoom(const std::string& name) override;
    bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options) override;
    bool LeaveRoom() override;
    void AddCallbackTarget(IRoomsCallbacks* target) override;
    void RemoveCallbackTarget(IRoomsCallbacks* target) override;
    void Service() override;

protected:
    // The transport's side. Each Send gives false when the service will not take the request; the core
    // has already checked the client's state.
    virtual bool SendConnect(const RoomsConnectRequest& request) = 0;
    // A request of the service's (not the sign-in, nor the ping and pong), false when the service will not
    // take it.
    virtual bool SendRequest(RoomsRequest::Body body) = 0;
    // The write as the service applies it, or none when refused.
    virtual std::optional<RoomTable> SendPlayerProperties(const RoomTable& properties) = 0;
    // Everything that reached the client since the last call, oldest first.
    virtual std::vector<RoomsMessage> TakeArrived() = 0;
    // A connection exists (from Connect until its Disconnected message was delivered).
    virtual bool HasConnection() const = 0;
    // Called once the Disconnected message was delivered: the connection is gone.
    virtual void ConnectionEnded() = 0;

    bool SignedIn() const { return signedIn_; }
    // The local actor in the room copy, or 0.
    int LocalActorInRoom() const;

private:
    friend class RoomsClientRoom;
    struct EventHandlers;
    class EventSubscription;

    bool WriteRoomProperties(const RoomTable& properties);
    bool WriteRoomFlags(std::optional<bool> isOpen, std::optional<bool> isVisible);
    bool BeginJoin(const std::function<bool()>& request);

    void Deliver(RoomsMessage& message);
    void DeliverRefusal(const RoomsMessage::RequestRefused& refused);
    // Calls every registered target, skipping one that a previous call removed; a throwing target is
    // logged and the others still hear the call.
    void Notify(const std::function<void(IRoomsCallbacks&)>& call);
    void DispatchEvent(const RoomEvent& roomEvent);

    RoomsClientState state_ = RoomsClientState::Disconnected;
    // Where a failed create or join leaves the client.
    RoomsClientState stateBeforeJoin_ = RoomsClientState::ConnectedToMaster;
    bool signedIn_ = false;
    bool servicing_ = false;
    std::optional<RoomsAuthValues> auth_;
    std::string userId_;
    std::string nickName_;
    RoomTable localProperties_;
    std::unique_ptr<RoomsClientRoom> room_;
    std::vector<IRoomsCallbacks*> targets_;
    std::shared_ptr<EventHandlers> handlers_;
};

}  // namespace kelvo::platform
