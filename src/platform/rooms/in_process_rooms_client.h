// A rooms-service client that reaches a RoomsService in the same process: requests go to the service at
// once, and what the service answers waits in this client's queue until Service() delivers it as
// callbacks and room events, on the calling thread. Several of these on one service let a test run a
// master and three other clients of one table in one process on one thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rooms/i_rooms_service_client.h"
#include "platform/rooms/in_process_room.h"
#include "platform/rooms/rooms_service.h"

namespace kelvo::platform {

class InProcessRoomsClient final : public IRoomsServiceClient {
public:
    explicit InProcessRoomsClient(std::shared_ptr<RoomsService> service);
    // Ends the connection without a callback; the room's other members see this client leave.
    ~InProcessRoomsClient() override;
    InProcessRoomsClient(const InProcessRoomsClient&) = delete;
    InProcessRoomsClient& operator=(const InProcessRoomsClient&) = delete;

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

    // Stands for a lost network: the service drops this client with the cause (the others see it leave),
    // and the next servicing delivers what was queued, then the disconnect. For tests.
    void SimulateConnectionLoss(RoomsDisconnectCause cause);

private:
    friend class InProcessRoom;
    struct EventHandlers;
    class EventSubscription;

    bool SendRoomProperties(const RoomTable& properties);
    bool SendRoomFlags(std::optional<bool> isOpen, std::optional<bool> isVisible);
    bool BeginJoin(const std::function<bool(RoomsService::PeerId)>& request);

    void Deliver(RoomsMessage& message);
    // Calls every registered target, skipping one that a previous call removed; a throwing target is
    // logged and the others still hear the call.
    void Notify(const std::function<void(IRoomsCallbacks&)>& call);
    void DispatchEvent(const RoomEvent& roomEvent);

    std::shared_ptr<RoomsService> service_;
    std::optional<RoomsService::PeerId> peer_;
    RoomsClientState state_ = RoomsClientState::Disconnected;
    // Where a failed create or join leaves the client.
    RoomsClientState stateBeforeJoin_ = RoomsClientState::ConnectedToMaster;
    bool signedIn_ = false;
    bool servicing_ = false;
    std::optional<RoomsAuthValues> auth_;
    std::string userId_;
    std::string nickName_;
    RoomTable localProperties_;
    std::unique_ptr<InProcessRoom> room_;
    std::vector<IRoomsCallbacks*> targets_;
    std::shared_ptr<EventHandlers> handlers_;
};

}  // namespace kelvo::platform
