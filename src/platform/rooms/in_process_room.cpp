// The in-process client's room copy.
#include "platform/rooms/in_process_room.h"

#include "platform/rooms/in_process_rooms_client.h"

namespace kelvo::platform {

// Keeps one client's own copy of the room it sits in, filled from the joined message and then
// changed by the Apply, Add, Remove and Switch methods. The setters do not touch the copy
// themselves; they pass a request to the client. The master and local actor numbers must be set
// before players are added, because AddPlayer derives each player's flags from them.
InProcessRoom::InProcessRoom(InProcessRoomsClient& client, const RoomsMessage::JoinedRoom& joined)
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

bool InProcessRoom::SetCustomProperties(const RoomTable& properties) {
    return client_.SendRoomProperties(properties);
}

const RoomPlayer* InProcessRoom::GetPlayer(int actorNumber) const {
    const auto found = players_.find(actorNumber);
    return found != players_.end() ? &found->second : nullptr;
}

// Only one flag is passed; the other goes as nullopt, so a change of one does not also write this
// copy's value of the other.
bool InProcessRoom::SetIsOpen(bool open) { return client_.SendRoomFlags(open, std::nullopt); }

bool InProcessRoom::SetIsVisible(bool visible) { return client_.SendRoomFlags(std::nullopt, visible); }

void InProcessRoom::ApplyProperties(const RoomTable& write) { RoomsMessage::ApplyWrite(properties_, write); }

void InProcessRoom::ApplyFlags(bool isOpen, bool isVisible) {
    isOpen_ = isOpen;
    isVisible_ = isVisible;
}

void InProcessRoom::AddPlayer(RoomPlayer player) {
    player.IsLocal = player.ActorNumber == localActor_;
    player.IsMasterClient = player.ActorNumber == masterActor_;
    const int actor = player.ActorNumber;
    players_.insert_or_assign(actor, std::move(player));
}

void InProcessRoom::RemovePlayer(int actorNumber) { players_.erase(actorNumber); }

void InProcessRoom::SwitchMaster(int actorNumber) {
    masterActor_ = actorNumber;
    // Every member is rewritten, so the old master loses its flag: after a switch from actor 1 to
    // actor 2, only 2 has it.
    for (auto& [actor, player] : players_) player.IsMasterClient = actor == actorNumber;
}

// Returns null for an actor that is not a member. Otherwise the pointer leads into the map and
// holds until that player is removed.
RoomPlayer* InProcessRoom::ApplyPlayerChange(const RoomsMessage::PlayerChanged& change) {
    const auto found = players_.find(change.ActorNumber);
    if (found == players_.end()) return nullptr;
    if (change.NickName) found->second.NickName = *change.NickName;
    RoomsMessage::ApplyWrite(found->second.CustomProperties, change.Changed);
    return &found->second;
}

}  // namespace kelvo::platform
