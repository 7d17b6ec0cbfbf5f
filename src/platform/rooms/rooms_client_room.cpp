// The client's room copy.
#include "platform/rooms/rooms_client_room.h"

#include "platform/rooms/rooms_client_core.h"

namespace kelvo::platform {

// Fills the copy from the joined-room message, after which the private methods, open to the core
// as a friend, bring it up to date. The public setters change nothing here: they pass the write to
// the core and return its answer. Each player's local and master marks are derived from the two
// actor numbers stored before the constructor's body adds the players. The room holds a reference
// to the core, which must outlive it.
RoomsClientRoom::RoomsClientRoom(RoomsClientCore& client, const RoomsMessage::JoinedRoom& joined)
    : client_(client),
      name_(joined.Name),
      isOpen_(joined.IsOpen),
      isVisible_(joined.IsVisible),
      maxPlayers_(joined.MaxPlayers),
      masterActor_(joined.MasterActor),
      localActor_(joined.LocalActor),
      properties_(joined.Properties),
      lobbyKeys_(joined.PropertiesListedInLobby) {
    for (const RoomPlayer& player : joined.Players) AddPlayer(player);
}

bool RoomsClientRoom::SetCustomProperties(const RoomTable& properties) {
    return client_.WriteRoomProperties(properties);
}

const RoomPlayer* RoomsClientRoom::GetPlayer(int actorNumber) const {
    const auto found = players_.find(actorNumber);
    // The pointer leads into the map's own entry: adding or removing other players leaves it
    // valid, removing this one does not.
    return found != players_.end() ? &found->second : nullptr;
}

// The empty optional stands for the flag that this write does not name.
bool RoomsClientRoom::SetIsOpen(bool open) { return client_.WriteRoomFlags(open, std::nullopt); }

bool RoomsClientRoom::SetIsVisible(bool visible) { return client_.WriteRoomFlags(std::nullopt, visible); }

void RoomsClientRoom::ApplyProperties(const RoomTable& write) { RoomsMessage::ApplyWrite(properties_, write); }

void RoomsClientRoom::ApplyFlags(bool isOpen, bool isVisible) {
    isOpen_ = isOpen;
    isVisible_ = isVisible;
}

void RoomsClientRoom::AddPlayer(RoomPlayer player) {
    // Both marks are worked out again here, whatever the incoming player carried.
    player.IsLocal = player.ActorNumber == localActor_;
    player.IsMasterClient = player.ActorNumber == masterActor_;
    const int actor = player.ActorNumber;
    // An actor number already present has its entry replaced, so the player count does not grow.
    players_.insert_or_assign(actor, std::move(player));
}

void RoomsClientRoom::RemovePlayer(int actorNumber) { players_.erase(actorNumber); }

void RoomsClientRoom::SwitchMaster(int actorNumber) {
    // Stored even when no such player is in the map, so that a later AddPlayer with this number
    // still gets the master mark.
    masterActor_ = actorNumber;
    for (auto& [actor, player] : players_) player.IsMasterClient = actor == actorNumber;
}

RoomPlayer* RoomsClientRoom::ApplyPlayerChange(const RoomsMessage::PlayerChanged& change) {
    const auto found = players_.find(change.ActorNumber);
    if (found == players_.end()) return nullptr;
    // An absent nickname keeps the old one; a present but empty one overwrites it.
    if (change.NickName) found->second.NickName = *change.NickName;
    RoomsMessage::ApplyWrite(found->second.CustomProperties, change.Changed);
    return &found->second;
}

}  // namespace kelvo::platform
