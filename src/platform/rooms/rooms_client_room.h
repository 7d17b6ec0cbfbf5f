// RoomsClientRoom: a client's copy of the room it sits in, kept up to date from the messages the client
// has delivered so far; its setters go through the client to the service, whatever the transport.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/rooms/i_joined_room.h"
#include "platform/rooms/rooms_message.h"

namespace kelvo::platform {

class RoomsClientCore;

class RoomsClientRoom final : public IJoinedRoom {
public:
    RoomsClientRoom(RoomsClientCore& client, const RoomsMessage::JoinedRoom& joined);

    const RoomTable& CustomProperties() const override { return properties_; }
    bool SetCustomProperties(const RoomTable& properties) override;

    const std::string& Name() const override { return name_; }
    bool IsOpen() const override { return isOpen_; }
    bool IsVisible() const override { return isVisible_; }
    int MaxPlayers() const override { return maxPlayers_; }
    int PlayerCount() const override { return static_cast<int>(players_.size()); }
    int MasterClientId() const override { return masterActor_; }
    const std::map<int, RoomPlayer>& Players() const override { return players_; }
    const RoomPlayer* GetPlayer(int actorNumber) const override;
    const std::vector<std::string>& PropertiesListedInLobby() const override { return lobbyKeys_; }
    bool SetIsOpen(bool open) override;
    bool SetIsVisible(bool visible) override;

    int LocalActor() const { return localActor_; }

private:
    friend class RoomsClientCore;

    void ApplyProperties(const RoomTable& write);
    void ApplyFlags(bool isOpen, bool isVisible);
    void AddPlayer(RoomPlayer player);
    void RemovePlayer(int actorNumber);
    void SwitchMaster(int actorNumber);
    // Null when the member is unknown.
    RoomPlayer* ApplyPlayerChange(const RoomsMessage::PlayerChanged& change);

    RoomsClientCore& client_;
    std::string name_;
    bool isOpen_;
    bool isVisible_;
    int maxPlayers_;
    int masterActor_;
    int localActor_;
    RoomTable properties_;
    std::vector<std::string> lobbyKeys_;
    std::map<int, RoomPlayer> players_;
};

}  // namespace kelvo::platform
