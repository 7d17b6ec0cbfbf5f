// What the game asks of the hosted real-time rooms service's client: whether it sits in a room, the room
// and its properties, the local player, raising events to other clients, hearing theirs, and closing a
// player's connection. Every call and callback happens on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/disposable.h"
#include "platform/rooms/room_event.h"
#include "platform/rooms/room_player.h"
#include "platform/rooms/room_value.h"

namespace kelvo::platform {

enum class ReceiverGroup { Others, MasterClient, All };

// Who receives a raised event: a receiver group, or, when TargetActors is not empty, exactly those actors.
struct RaiseEventOptions {
    ReceiverGroup Receivers = ReceiverGroup::Others;
    std::vector<int> TargetActors;

    static RaiseEventOptions To(ReceiverGroup group) { return RaiseEventOptions{group, {}}; }
    static RaiseEventOptions ToActors(std::vector<int> actors) {
        return RaiseEventOptions{ReceiverGroup::Others, std::move(actors)};
    }
};

// The local player as the room knows it.
struct RoomLocalPlayer {
    int ActorNumber = 0;
    bool IsMasterClient = false;
};

// The room the client currently sits in: its name, properties and members, and its master client.
class IRoom {
public:
    virtual ~IRoom() = default;
    virtual const std::string& Name() const = 0;
    virtual const RoomTable& CustomProperties() const = 0;
    // Sets every given property in one update, with no expected-value condition.
    virtual bool SetCustomProperties(const RoomTable& properties) = 0;
    // The master client as this client knows it from the callbacks delivered so far.
    virtual int MasterClientId() const = 0;
    // By actor number.
    virtual const std::map<int, RoomPlayer>& Players() const = 0;
    // Null when no such member is in the room.
    virtual const RoomPlayer* GetPlayer(int actorNumber) const = 0;
};

class IRoomsClient {
public:
    using EventHandler = std::function<void(const RoomEvent&)>;

    virtual ~IRoomsClient() = default;

    virtual bool InRoom() const = 0;
    // None outside a room.
    virtual IRoom* CurrentRoom() = 0;
    // None before the client has signed in to the service.
    virtual std::optional<RoomLocalPlayer> LocalPlayer() const = 0;
    // False when the event could not be handed to the service (outside a room, for instance).
    virtual bool RaiseEvent(uint8_t code, const RoomValue& payload, const RaiseEventOptions& options,
                            bool reliable) = 0;
    // The handler hears every event the client receives; disposing the handle detaches it.
    virtual std::unique_ptr<IDisposable> SubscribeEvents(EventHandler handler) = 0;
    // Master client only; false when the actor is not in the room.
    virtual bool CloseConnection(int actorNumber) = 0;
};

}  // namespace kelvo::platform
