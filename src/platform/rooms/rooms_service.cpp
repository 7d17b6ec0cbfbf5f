// The rooms, their members and the per-client queues.
#include "platform/rooms/rooms_service.h"

#include <algorithm>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/rooms/rooms_error_codes.h"
#include "platform/rooms/rooms_wire_codec.h"

namespace kelvo::platform {

namespace {

// Keeps rooms, their members and a message queue per peer in memory. A request takes a scope on
// the service mutex, checks where the peer is, changes the state and queues the messages that
// follow. Push notes the peers it fills in the calling thread's current request, and the scope
// wakes them once the mutex is released, so that they can collect through TakeMessages. Locks are
// taken in the order service mutex, room Traffic, peer QueueLock. A room exists only while it has
// members: CreateAndEnter makes it with its first, RemoveMember deletes it with its last.
void LogInfo(std::string_view message) { Log::Info(Format("[RoomsService] {0}", message)); }
void LogWarning(std::string_view message) { Log::Warning(Format("[RoomsService] {0}", message)); }

}  // namespace

RoomsService::RoomsService(RoomsServiceSettings settings, std::shared_ptr<IRoomsAuthVerifier> verifier)
    : settings_(std::move(settings)), verifier_(std::move(verifier)) {
    if (!verifier_) throw ArgumentNullException("verifier");
}

// Thread-local because requests under the shared lock run side by side, and each must record only
// the peers it filled itself. It is null outside a scope, so Push may be called only from inside
// one.
thread_local RoomsService::Request* RoomsService::currentRequest_ = nullptr;

template <class Lock>
class RoomsService::BasicScope {
public:
    // The count is atomic because shared scopes raise it at the same time. It is raised before
    // use, so the first request is number 1 and no request matches the 0 that a new peer's
    // FilledBy starts with.
    explicit BasicScope(RoomsService& service) : service_(service), lock_(service.mutex_) {
        request_.Id = ++service.requests_;
        currentRequest_ = &request_;
    }
    // The hook is copied while the lock is still held, because SetQueueHook may replace it
    // afterwards. Calls are made only after the unlock, so a hook or waker may call back into the
    // service, for example into TakeMessages, without deadlock. A peer's own waker takes
    // precedence over the hook.
    ~BasicScope() {
        currentRequest_ = nullptr;
        const QueueHook hook = request_.Peers.empty() ? QueueHook() : service_.hook_;
        lock_.unlock();
        for (const Filled& entry : request_.Peers) {
            if (entry.Wake) {
                (*entry.Wake)();
            } else if (hook) {
                hook(entry.Peer);
            }
        }
    }
    BasicScope(const BasicScope&) = delete;
    BasicScope& operator=(const BasicScope&) = delete;

private:
    RoomsService& service_;
    Lock lock_;
    Request request_;
};

void RoomsService::SetQueueHook(QueueHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

// An empty waker clears the stored one, and the peer falls back to the queue hook. The waker is
// held by shared pointer, so the copy that Push puts into a request stays valid even if Release
// forgets the peer before the scope calls it. An unknown id is ignored.
void RoomsService::SetWaker(PeerId id, Waker waker) {
    std::lock_guard lock(mutex_);
    const auto found = peers_.find(id);
    if (found != peers_.end()) found->second.Wake = waker ? std::make_shared<const Waker>(std::move(waker)) : nullptr;
}

std::optional<RoomsDisconnectCause> RoomsService::PreCheck(const RoomsConnectRequest& request) const {
    if (request.ApplicationId != settings_.ApplicationId) return RoomsDisconnectCause::InvalidAuthentication;
    if (!request.Auth || request.Auth->Username.empty() || request.Auth->Token.empty()) {
        return RoomsDisconnectCause::InvalidAuthentication;
    }
    return std::nullopt;
}

RoomsService::PeerId RoomsService::Connect(const RoomsConnectRequest& request) {
    // The verifier may be slow (a database, another service): it runs before the lock, never under it.
    RoomsAuthVerdict verdict{RoomsAuthOutcome::Rejected, {}};
    // A request that fails PreCheck never reaches the verifier, which also ensures that Auth holds
    // a value here. The initial Rejected verdict is not reported in that case, because Admit
    // repeats PreCheck before it looks at the verdict.
    if (!PreCheck(request)) verdict = verifier_->Verify(*request.Auth);
    return Admit(request, verdict);
}

// Adds a peer on every call, even for a refused sign-in, so that the caller has an id under which
// to collect the refusal. Such a peer is never Open, which makes every other request refuse it,
// and it is forgotten at the first TakeMessages.
RoomsService::PeerId RoomsService::Admit(const RoomsConnectRequest& request, const RoomsAuthVerdict& verdict) {
    // Other players see the nickname: the account's display name when it has one, else the asked one
    // under the verifier's rules (none when it breaks them). Asked before the lock, like Verify.
    std::string nickName = verdict.DisplayName;
    if (nickName.empty() && verdict.Outcome == RoomsAuthOutcome::Accepted && !request.NickName.empty() &&
        !PreCheck(request)) {
        // PreCheck has passed by this point, so Auth can be dereferenced. A refused nickname does
        // not refuse the sign-in: the peer is admitted with an empty one.
        nickName = verifier_->NickName(request.Auth->Username, request.NickName).value_or("");
        if (nickName.empty())
            LogWarning(Format("Account '{0}' asked for a nickname it may not use", request.Auth->Username));
    }
    Scope scope(*this);
    const PeerId id = nextPeer_++;
    Peer& peer = peers_[id];

    // Log lines name the account at most: the token stays out of every line and message.
    const auto refuse = [&](RoomsDisconnectCause cause, std::optional<std::string> failure) {
        LogWarning(Format("Refused sign-in of peer {0}: {1}", id, cause));
        // Push is used rather than Send, because Send drops whatever is meant for a peer that is
        // not Open.
        if (failure) Push(id, peer, RoomsMessage::AuthenticationFailed{*failure});
        Push(id, peer, RoomsMessage::Disconnected{cause});
        return id;
    };
    if (const auto cause = PreCheck(request)) return refuse(*cause, std::nullopt);
    switch (verdict.Outcome) {
        case RoomsAuthOutcome::Accepted: break;
        case RoomsAuthOutcome::Rejected: return refuse(RoomsDisconnectCause::CustomAuthenticationFailed, verdict.Message);
        case RoomsAuthOutcome::Expired: return refuse(RoomsDisconnectCause::AuthenticationTicketExpired, verdict.Message);
        case RoomsAuthOutcome::NoAnswer: return refuse(RoomsDisconnectCause::DisconnectByServerReasonUnknown, std::nullopt);
    }

    peer.Open = true;
    peer.UserId = request.Auth->Username;
    peer.NickName = std::move(nickName);
    // Set before Connected copies the properties, so the client's first view of them already holds
    // the account id. SetPlayerProperties then keeps later writes from changing it.
    peer.Properties.insert_or_assign(settings_.AccountIdProperty, RoomValue(peer.UserId));
    LogInfo(Format("Account '{0}' signed in as peer {1}", peer.UserId, id));
    Push(id, peer, RoomsMessage::Connected{peer.UserId, peer.Properties});
    Push(id, peer, RoomsMessage::ConnectedToMaster{});
    return id;
}

void RoomsService::Disconnect(PeerId peer, RoomsDisconnectCause cause) {
    Scope scope(*this);
    DisconnectLocked(peer, cause);
}

// For a connected peer the others still see it leave, since DisconnectLocked runs first; for a
// closed one that call does nothing. The id must be out of lobby_ before it leaves peers_, because
// NotifyLobby looks up each lobby id with at(), which throws on a missing one.
void RoomsService::Release(PeerId peer) {
    Scope scope(*this);
    DisconnectLocked(peer, RoomsDisconnectCause::DisconnectByClientLogic);
    lobby_.erase(peer);
    peers_.erase(peer);
}

// The usual case, an open peer, needs only the shared lock plus the queue's own lock, so
// collecting does not stop traffic in the rooms. Forgetting a closed peer changes peers_ and
// therefore needs the mutex alone. An unknown or already forgotten id gives an empty list.
std::vector<RoomsMessage> RoomsService::TakeMessages(PeerId id) {
    {
        std::shared_lock lock(mutex_);
        const auto found = peers_.find(id);
        if (found == peers_.end()) return {};
        // Open only turns false under the lock held alone; a closed peer is forgotten below.
        if (found->second.Open) {
            std::vector<RoomsMessage> messages;
            std::lock_guard queue(found->second.QueueLock);
            messages.swap(found->second.Queue);
            return messages;
        }
    }
    std::lock_guard lock(mutex_);
    // Looked up again because the shared lock was given up in between, and another TakeMessages or
    // Release may have erased the peer. QueueLock is not needed from here on: with the mutex held
    // alone, no request can be pushing.
    const auto found = peers_.find(id);
    if (found == peers_.end()) return {};
    std::vector<RoomsMessage> messages;
    messages.swap(found->second.Queue);
    if (!found->second.Open) peers_.erase(found);
    return messages;
}

bool RoomsService::JoinLobby(PeerId id) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || peer->CurrentRoom || peer->InLobby) return false;
    SetInLobby(id, *peer, true);
    Send(id, RoomsMessage::JoinedLobby{});
    // The full list, visible rooms only and in creation order, is sent even when it is empty. It
    // is built under the same exclusive lock that puts the peer into lobby_, so no room change
    // falls between this list and the single-room updates that NotifyLobby sends later.
    RoomsMessage::RoomListUpdate full;
    for (const auto& room : rooms_) {
        if (room->IsVisible) full.Rooms.push_back(InfoOf(*room, false));
    }
    Send(id, std::move(full));
    return true;
}

bool RoomsService::LeaveLobby(PeerId id) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || !peer->InLobby) return false;
    SetInLobby(id, *peer, false);
    Send(id, RoomsMessage::LeftLobby{});
    return true;
}

bool RoomsService::CreateRoom(PeerId id, const std::string& name, const RoomOptions& options) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || peer->CurrentRoom) return false;
    // The lookup and the creation happen under one exclusive lock, so two peers asking for the
    // same name cannot both create it. A taken name still returns true: the request was accepted,
    // and its failure is the queued outcome.
    if (FindRoom(name)) {
        Send(id, RoomsMessage::CreateRoomFailed{RoomsErrorCodes::NameTaken,
                                                Format("A room named '{0}' already exists.", name)});
        return true;
    }
    CreateAndEnter(id, *peer, name, options);
    return true;
}

bool RoomsService::JoinRoom(PeerId id, const std::string& name) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || peer->CurrentRoom) return false;
    Enter(id, *peer, name);
    return true;
}

bool RoomsService::JoinOrCreateRoom(PeerId id, const std::string& name, const RoomOptions& options) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || peer->CurrentRoom) return false;
    // A room that exists but is hidden, closed or full also goes to Enter and ends in
    // JoinRoomFailed; no second room is created under its name.
    if (FindRoom(name)) {
        Enter(id, *peer, name);
    } else {
        CreateAndEnter(id, *peer, name, options);
    }
    return true;
}

bool RoomsService::LeaveRoom(PeerId id) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || !peer->CurrentRoom) return false;
    // The member is removed first, so the leaver does not receive its own PlayerLeft. The room may
    // be deleted by this call and must not be used after it. The peer does not return to the lobby
    // by itself, since AddMember took it out; it has to ask for JoinLobby again.
    RemoveMember(id, *peer);
    Send(id, RoomsMessage::LeftRoom{});
    // Back on the master server, as after signing in.
    Send(id, RoomsMessage::ConnectedToMaster{});
    return true;
}

bool RoomsService::SetNickName(PeerId id, const std::string& asked) {
    std::string userId;
    {
        // Only the account id is copied out here, because the verifier must run without the lock.
        // A plain lock is enough, as nothing is queued. The Peer pointer must not be kept beyond
        // this block: the peer can be gone by the time the verifier answers, so it is looked up
        // again below.
        std::lock_guard lock(mutex_);
        const Peer* peer = ConnectedPeer(id);
        if (!peer) return false;
        userId = peer->UserId;
    }
    const std::optional<std::string> nickName = verifier_->NickName(userId, asked);
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || !nickName) return false;
    peer->NickName = *nickName;
    if (peer->CurrentRoom) {
        SendToMembers(*peer->CurrentRoom, RoomsMessage::PlayerChanged{peer->Actor, *nickName, {}});
    }
    return true;
}

std::optional<RoomTable> RoomsService::SetPlayerProperties(PeerId id, const RoomTable& properties) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || properties.empty()) return std::nullopt;
    // Works on a copy, in which the account id is put right before the size is measured, so the
    // limit is checked against exactly what would be stored. The same copy goes to the room's
    // members, the writer included, and back to the caller.
    RoomTable applied = properties;
    if (const auto account = applied.find(settings_.AccountIdProperty); account != applied.end()) {
        if (!(account->second == RoomValue(peer->UserId))) {
            LogWarning(Format("Peer {0} wrote '{1}'; kept the signed-in account id", id, settings_.AccountIdProperty));
        }
        account->second = RoomValue(peer->UserId);
    }
    if (RoomsWireCodec::EncodedSizeAfterWrite(peer->Properties, applied) > settings_.Limits.MaxPlayerPropertiesBytes) {
        LogWarning(Format("Refused a player property write of peer {0}: the properties would be too large", id));
        return std::nullopt;
    }
    RoomsMessage::ApplyWrite(peer->Properties, applied);
    if (peer->CurrentRoom) SendToMembers(*peer->CurrentRoom, RoomsMessage::PlayerChanged{peer->Actor, std::nullopt, applied});
    return applied;
}

bool RoomsService::SetRoomProperties(PeerId id, const RoomTable& properties) {
    // The shared lock is enough to keep the peer and its room in place, since joining, leaving and
    // disconnecting need the mutex alone. Traffic then puts this write in order with the room's
    // events and other writes. It is declared after the scope and so is released before any peer
    // is woken.
    SharedScope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || !peer->CurrentRoom || properties.empty()) return false;
    Room& room = *peer->CurrentRoom;
    std::lock_guard traffic(room.Traffic);
    if (room.MasterActor != peer->Actor) {
        LogWarning(Format("Refused a room property write from actor {0} in '{1}': not the master client",
                          peer->Actor, room.Name));
        return false;
    }
    if (RoomsWireCodec::EncodedSizeAfterWrite(room.Properties, properties) > settings_.Limits.MaxRoomPropertiesBytes) {
        LogWarning(Format("Refused a room property write from actor {0} in '{1}': the properties would be too large",
                          peer->Actor, room.Name));
        return false;
    }
    RoomsMessage::ApplyWrite(room.Properties, properties);
    SendToMembers(room, RoomsMessage::RoomPropertiesChanged{properties});
    // The lobby hears of a write only when it touches a key the room lists there. With LobbyKeys
    // holding "map", a write of "score" reaches the members alone, while a write of "map" and
    // "score" also sends one room update to the lobby.
    const bool listedKey = std::any_of(properties.begin(), properties.end(), [&](const auto& entry) {
        return std::find(room.LobbyKeys.begin(), room.LobbyKeys.end(), entry.first) != room.LobbyKeys.end();
    });
    if (listedKey && room.IsVisible) NotifyLobby(room, false);
    return true;
}

bool RoomsService::SetRoomFlags(PeerId id, std::optional<bool> isOpen, std::optional<bool> isVisible) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || !peer->CurrentRoom) return false;
    Room& room = *peer->CurrentRoom;
    if (room.MasterActor != peer->Actor) {
        LogWarning(Format("Refused a change of the flags of '{0}' from actor {1}: not the master client", room.Name,
                          peer->Actor));
        return false;
    }
    // Kept from before the change, because the lobby must be told when either state is visible.
    // Visible to hidden sends a removal, hidden to visible sends the room's entry, and hidden to
    // hidden sends nothing.
    const bool wasVisible = room.IsVisible;
    if (isOpen) room.IsOpen = *isOpen;
    if (isVisible) room.IsVisible = *isVisible;
    SendToMembers(room, RoomsMessage::RoomFlagsChanged{room.IsOpen, room.IsVisible});
    // A hidden room leaves the lobby's list as if it were gone, and comes back when shown again.
    if (wasVisible || room.IsVisible) NotifyLobby(room, !room.IsVisible);
    return true;
}

bool RoomsService::RaiseEvent(PeerId id, uint8_t code, const RoomValue& payload, const RaiseEventOptions& options,
                              bool /*reliable*/) {
    SharedScope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || !peer->CurrentRoom) return false;
    Room& room = *peer->CurrentRoom;
    std::lock_guard traffic(room.Traffic);
    const RoomsMessage::EventReceived message{RoomEvent{code, payload, peer->Actor}};
    const auto shared = std::make_shared<RoomsSharedFrames>();
    // Looping over the members rather than the targets means a repeated target gets the event once
    // and an unknown one is skipped. With actors 1, 2 and 3, master 1 and sender 2, Others reaches
    // 1 and 3, All reaches all three, and MasterClient reaches 1. Targets {3, 3, 9} reach 3 once,
    // whatever Receivers says; a sender that names itself is served too.
    for (const Member& member : room.Members) {
        bool receives = false;
        if (!options.TargetActors.empty()) {
            receives = std::find(options.TargetActors.begin(), options.TargetActors.end(), member.Actor) !=
                       options.TargetActors.end();
        } else {
            switch (options.Receivers) {
                case ReceiverGroup::Others: receives = member.Actor != peer->Actor; break;
                case ReceiverGroup::All: receives = true; break;
                case ReceiverGroup::MasterClient: receives = member.Actor == room.MasterActor; break;
            }
        }
        if (receives) Send(member.Peer, message, shared);
    }
    return true;
}

bool RoomsService::CloseConnection(PeerId id, int actorNumber) {
    Scope scope(*this);
    Peer* peer = ConnectedPeer(id);
    if (!peer || !peer->CurrentRoom) return false;
    const Room& room = *peer->CurrentRoom;
    if (room.MasterActor != peer->Actor) {
        LogWarning(Format("Refused to close the connection of actor {0} in '{1}' for actor {2}: not the master client",
                          actorNumber, room.Name, peer->Actor));
        return false;
    }
    const auto target = std::find_if(room.Members.begin(), room.Members.end(),
                                     [&](const Member& member) { return member.Actor == actorNumber; });
    if (target == room.Members.end() || actorNumber == peer->Actor) return false;
    LogInfo(Format("Master actor {0} closed the connection of actor {1} in '{2}'", peer->Actor, actorNumber,
                   room.Name));
    // The target's id is passed by value, so it outlives the member entry that RemoveMember
    // erases. The room itself survives, because the master is still in it.
    DisconnectLocked(target->Peer, RoomsDisconnectCause::DisconnectByServerLogic);
    return true;
}

bool RoomsService::HasRoom(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return roomsByName_.count(name) != 0;
}

std::size_t RoomsService::RoomCount() const {
    std::lock_guard lock(mutex_);
    return rooms_.size();
}

std::size_t RoomsService::ConnectedCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(peers_.begin(), peers_.end(), [](const auto& entry) { return entry.second.Open; }));
}

namespace {
// Each key asked for gets an entry, with a default RoomValue when the source lacks it, so the
// caller can tell a key that is absent from one it did not ask about.
RoomTable ValuesOf(const RoomTable& source, const std::vector<std::string>& keys) {
    RoomTable values;
    for (const std::string& key : keys) {
        const auto found = source.find(key);
        values.insert_or_assign(key, found != source.end() ? found->second : RoomValue());
    }
    return values;
}
}  // namespace

std::optional<RoomTable> RoomsService::RoomValues(PeerId id, const std::vector<std::string>& keys) const {
    // This takes the mutex alone, which keeps out the property writers that hold it shared, so the
    // room's Traffic lock is not needed for a consistent read.
    std::lock_guard lock(mutex_);
    const Peer* peer = ConnectedPeer(id);
    if (!peer || !peer->CurrentRoom) return std::nullopt;
    return ValuesOf(peer->CurrentRoom->Properties, keys);
}

std::optional<RoomTable> RoomsService::PlayerValues(PeerId id, const std::vector<std::string>& keys) const {
    std::lock_guard lock(mutex_);
    const Peer* peer = ConnectedPeer(id);
    if (!peer) return std::nullopt;
    return ValuesOf(peer->Properties, keys);
}

std::optional<std::pair<bool, bool>> RoomsService::RoomFlags(PeerId id) const {
    std::lock_guard lock(mutex_);
    const Peer* peer = ConnectedPeer(id);
    if (!peer || !peer->CurrentRoom) return std::nullopt;
    return std::make_pair(peer->CurrentRoom->IsOpen, peer->CurrentRoom->IsVisible);
}

// The pointer is good only while the caller holds the service mutex. Adding or erasing other peers
// does not move it, because std::map keeps its entries in place.
RoomsService::Peer* RoomsService::ConnectedPeer(PeerId id) {
    const auto found = peers_.find(id);
    return found != peers_.end() && found->second.Open ? &found->second : nullptr;
}

const RoomsService::Peer* RoomsService::ConnectedPeer(PeerId id) const {
    const auto found = peers_.find(id);
    return found != peers_.end() && found->second.Open ? &found->second : nullptr;
}

RoomsService::Room* RoomsService::FindRoom(const std::string& name) {
    const auto found = roomsByName_.find(name);
    return found != roomsByName_.end() ? found->second : nullptr;
}

void RoomsService::Send(PeerId id, RoomsMessage::Body body, std::shared_ptr<RoomsSharedFrames> shared) {
    const auto found = peers_.find(id);
    if (found != peers_.end() && found->second.Open) Push(id, found->second, std::move(body), std::move(shared));
}

// Does not check Open, which lets the refusal of a sign-in and the final Disconnected through;
// Send is the checked way in. FilledBy limits a request to one wake per peer: a sign-in numbered 7
// pushes Connected and ConnectedToMaster, but only the first push adds the peer to the request.
void RoomsService::Push(PeerId id, Peer& peer, RoomsMessage::Body body, std::shared_ptr<RoomsSharedFrames> shared) {
    Request& request = *currentRequest_;
    std::lock_guard queue(peer.QueueLock);
    peer.Queue.push_back({std::move(body), std::move(shared)});
    if (peer.FilledBy != request.Id) {
        peer.FilledBy = request.Id;
        request.Peers.push_back({id, peer.Wake});
    }
}

std::optional<std::string> RoomsService::NameProblem(const std::string& name) const {
    if (name.empty()) return std::string("A room needs a name.");
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        // A plain char may be signed, and then a UTF-8 byte such as 0xC3 would be -61, fall below
        // 0x20 and be taken for a control character. The length limit counts bytes, not letters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (name.size() > settings_.Limits.MaxRoomNameBytes || control) {
        return Format("A room name holds 1 to {0} bytes and no control characters.", settings_.Limits.MaxRoomNameBytes);
    }
    return std::nullopt;
}

void RoomsService::SendToMembers(const Room& room, const RoomsMessage::Body& body) {
    const auto shared = std::make_shared<RoomsSharedFrames>();
    for (const Member& member : room.Members) Send(member.Peer, body, shared);
}

RoomPlayer RoomsService::PlayerOf(const Room& room, const Member& member) const {
    // at() relies on each member having an entry in peers_, which holds because a peer is taken
    // out of its room before it is erased.
    const Peer& peer = peers_.at(member.Peer);
    return RoomPlayer{member.Actor, peer.NickName, peer.UserId, peer.Properties, member.Actor == room.MasterActor,
                      false};
}

RoomInfo RoomsService::InfoOf(const Room& room, bool removed) const {
    RoomInfo info{room.Name, room.IsOpen, room.IsVisible, removed, static_cast<int>(room.Members.size()),
                  room.MaxPlayers, {}};
    // A removal carries no custom properties. For a room that stays listed, a lobby key the room
    // does not currently hold is left out rather than sent empty.
    if (!removed) {
        for (const std::string& key : room.LobbyKeys) {
            if (const auto found = room.Properties.find(key); found != room.Properties.end()) {
                info.CustomProperties.insert_or_assign(key, found->second);
            }
        }
    }
    return info;
}

void RoomsService::NotifyLobby(const Room& room, bool removed) {
    const RoomsMessage::RoomListUpdate update{{InfoOf(room, removed)}};
    const auto shared = std::make_shared<RoomsSharedFrames>();
    // Safe to run under the shared lock as well, as SetRoomProperties does: lobby_ and peers_
    // change only with the mutex held alone, and Push locks each queue itself.
    for (const PeerId id : lobby_) {
        Peer& peer = peers_.at(id);
        if (peer.Open) Push(id, peer, update, shared);
    }
}

// Every check comes before the room is made, so a refusal leaves nothing to undo. The caller must
// have made sure that the name is free; that is not checked again here.
void RoomsService::CreateAndEnter(PeerId id, Peer& peer, const std::string& name, const RoomOptions& options) {
    if (const auto problem = NameProblem(name)) {
        Send(id, RoomsMessage::CreateRoomFailed{RoomsErrorCodes::InvalidRequest, *problem});
        return;
    }
    if (rooms_.size() >= settings_.Limits.MaxRooms) {
        LogWarning(Format("Refused a new room for account '{0}': the server holds {1} rooms", peer.UserId, rooms_.size()));
        Send(id, RoomsMessage::CreateRoomFailed{RoomsErrorCodes::InvalidRequest,
                                                "The server holds as many rooms as it can; try again later."});
        return;
    }
    if (RoomsWireCodec::EncodedSize(options.CustomRoomProperties) > settings_.Limits.MaxRoomPropertiesBytes) {
        Send(id, RoomsMessage::CreateRoomFailed{RoomsErrorCodes::InvalidRequest, "The room's properties are too large."});
        return;
    }
    if (options.MaxPlayers < 1 || options.MaxPlayers > RoomOptions::MaxPlayersLimit) {
        Send(id, RoomsMessage::CreateRoomFailed{
                     RoomsErrorCodes::InvalidRequest,
                     Format("Rooms hold 1 to {0} players, not {1}.", RoomOptions::MaxPlayersLimit, options.MaxPlayers)});
        return;
    }
    auto room = std::make_unique<Room>();
    room->Name = name;
    room->IsOpen = options.IsOpen;
    room->IsVisible = options.IsVisible;
    room->MaxPlayers = options.MaxPlayers;
    RoomsMessage::ApplyWrite(room->Properties, options.CustomRoomProperties);
    room->LobbyKeys = options.CustomRoomPropertiesForLobby;
    Room& created = *room;
    // The list owns the room, while roomsByName_ and each member's CurrentRoom hold plain pointers
    // to it. They stay valid as the list grows, because only the unique_ptr moves, not the Room.
    rooms_.push_back(std::move(room));
    roomsByName_.emplace(created.Name, &created);
    LogInfo(Format("Account '{0}' created room '{1}'", peer.UserId, name));
    Send(id, RoomsMessage::CreatedRoom{});
    AddMember(created, id, peer);
}

// The order of the checks decides the answer: a room both hidden and full is reported as missing,
// and one both closed and full as closed. With MaxPlayers 4, a room of 3 takes one more and a room
// of 4 refuses.
void RoomsService::Enter(PeerId id, Peer& peer, const std::string& name) {
    Room* room = FindRoom(name);
    if (NameProblem(name)) {
        Send(id, RoomsMessage::JoinRoomFailed{RoomsErrorCodes::RoomNotFound, "No room goes by such a name."});
        return;
    }
    // A hidden room answers as a missing one, so that hiding it hides that it exists.
    if (!room || !room->IsVisible) {
        Send(id, RoomsMessage::JoinRoomFailed{RoomsErrorCodes::RoomNotFound,
                                              Format("Room '{0}' does not exist.", name)});
        return;
    }
    if (!room->IsOpen) {
        Send(id, RoomsMessage::JoinRoomFailed{RoomsErrorCodes::RoomClosed, Format("Room '{0}' is closed.", name)});
        return;
    }
    if (static_cast<int>(room->Members.size()) >= room->MaxPlayers) {
        Send(id, RoomsMessage::JoinRoomFailed{RoomsErrorCodes::RoomFull, Format("Room '{0}' is full.", name)});
        return;
    }
    AddMember(*room, id, peer);
}

void RoomsService::AddMember(Room& room, PeerId id, Peer& peer) {
    // Numbers are not reused within a room: if actors 1 to 3 joined and 2 left, the next to join
    // is 4. That lets clients tell a newcomer from someone who left.
    const Member member{room.NextActor++, id};
    if (room.Members.empty()) room.MasterActor = member.Actor;
    room.Members.push_back(member);  // actor numbers only grow, so the list stays sorted
    peer.CurrentRoom = &room;
    peer.Actor = member.Actor;
    // Leaving the lobby before NotifyLobby below keeps the newcomer from getting a list update
    // about the very room it has just entered.
    SetInLobby(id, peer, false);
    LogInfo(Format("Account '{0}' joined '{1}' as actor {2}", peer.UserId, room.Name, member.Actor));

    RoomsMessage::JoinedRoom joined{room.Name,       room.IsOpen,     room.IsVisible, room.MaxPlayers,
                                    room.MasterActor, member.Actor,   room.Properties, room.LobbyKeys,
                                    {}};
    for (const Member& each : room.Members) {
        RoomPlayer player = PlayerOf(room, each);
        // PlayerOf describes a player the same way for everyone, so the joiner's own entry is
        // marked here. PlayerEntered goes to the others without the mark.
        player.IsLocal = each.Actor == member.Actor;
        joined.Players.push_back(std::move(player));
    }
    Send(id, std::move(joined));
    const RoomsMessage::PlayerEntered entered{PlayerOf(room, member)};
    for (const Member& each : room.Members) {
        if (each.Actor != member.Actor) Send(each.Peer, entered);
    }
    if (room.IsVisible) NotifyLobby(room, false);
}

// The peer must be in a room. The actor number is copied first, since it is cleared on the peer
// but still needed for the messages. The member is erased before anything is sent, so the messages
// reach only those who stay.
void RoomsService::RemoveMember(PeerId id, Peer& peer) {
    Room& room = *peer.CurrentRoom;
    const int actor = peer.Actor;
    peer.CurrentRoom = nullptr;
    peer.Actor = 0;
    std::erase_if(room.Members, [&](const Member& member) { return member.Peer == id; });
    LogInfo(Format("Account '{0}' (actor {1}) left '{2}'", peer.UserId, actor, room.Name));

    if (room.Members.empty()) {
        LogInfo(Format("Room '{0}' is empty and was deleted", room.Name));
        // The lobby is told while the room still exists, because InfoOf reads it. Erasing from
        // rooms_ comes last, as it destroys the room that the reference points to.
        if (room.IsVisible) NotifyLobby(room, true);
        roomsByName_.erase(room.Name);
        std::erase_if(rooms_, [&](const auto& each) { return each.get() == &room; });
        return;
    }
    // The switch reaches everyone before the leaving, and before anything the new master sends.
    if (room.MasterActor == actor) {
        // The list is sorted by actor number, so the longest-standing member takes over: when
        // master 1 leaves actors 1, 2 and 3, actor 2 becomes master.
        room.MasterActor = room.Members.front().Actor;
        LogInfo(Format("Actor {0} is now the master client of '{1}'", room.MasterActor, room.Name));
        SendToMembers(room, RoomsMessage::MasterSwitched{room.MasterActor});
    }
    SendToMembers(room, RoomsMessage::PlayerLeft{actor});
    if (room.IsVisible) NotifyLobby(room, false);
}

// Does nothing for a peer that is already closed, so a repeated call queues no second
// Disconnected. The peer leaves its room and the lobby before Disconnected is pushed, and Open
// turns false right after, so nothing can follow that message in its queue.
void RoomsService::DisconnectLocked(PeerId id, RoomsDisconnectCause cause) {
    Peer* peer = ConnectedPeer(id);
    if (!peer) return;
    if (peer->CurrentRoom) RemoveMember(id, *peer);
    SetInLobby(id, *peer, false);
    Push(id, *peer, RoomsMessage::Disconnected{cause});
    peer->Open = false;
    LogInfo(Format("Peer {0} disconnected: {1}", id, cause));
}

// InLobby and lobby_ say the same thing twice and must change together, so changes to either
// belong here. Calling it for a peer already in the wanted state is harmless, since the set
// ignores the repeat.
void RoomsService::SetInLobby(PeerId id, Peer& peer, bool inLobby) {
    peer.InLobby = inLobby;
    if (inLobby) {
        lobby_.insert(id);
    } else {
        lobby_.erase(id);
    }
}

}  // namespace kelvo::platform
