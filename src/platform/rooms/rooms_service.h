// The rooms service itself: signed-in clients, the lobby, rooms with their members, properties and master
// client, and one queue of messages per client. It knows nothing of how a client reaches it: the
// in-process client calls it directly, and a network server can put the same calls behind a socket and
// forward each client's queue. Every request takes effect at once, in the order the service receives
// them, and what it causes is queued to every client concerned at that moment; so everything one sender
// sends reaches each receiver in the order it was sent, and all receivers see a room's changes in the
// same order. Thread-safe, and nothing is called back under a lock: the verifier runs before a sign-in takes
// the lock, and the queue hook after a request has released it. Requests that change who is where (sign-in,
// lobby, joining, leaving, ...) hold the service's lock alone; a room's events and property writes share it
// and take their room's own lock instead, so that rooms run side by side while each room's traffic keeps
// one order; each client's queue has a lock of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/writer_first_shared_mutex.h"
#include "platform/rooms/i_rooms_auth_verifier.h"
#include "platform/rooms/i_rooms_client.h"
#include "platform/rooms/room_options.h"
#include "platform/rooms/room_value.h"
#include "platform/rooms/rooms_auth_values.h"
#include "platform/rooms/rooms_disconnect_cause.h"
#include "platform/rooms/rooms_limits.h"
#include "platform/rooms/rooms_message.h"

namespace kelvo::platform {

struct RoomsServiceSettings {
    // A client must connect with exactly this id.
    std::string ApplicationId;
    // The player property that always carries the signed-in account id, whatever the client writes.
    std::string AccountIdProperty = "PlayFabId";
    // Of these the service keeps to the number of rooms, the room names and the size of the properties.
    RoomsLimits Limits;
};

struct RoomsConnectRequest {
    std::string ApplicationId;
    std::optional<RoomsAuthValues> Auth;
    std::string NickName;
};

class RoomsService {
public:
    using PeerId = uint64_t;
    // Called after a request, outside the lock, once for every peer whose queue the request filled.
    using QueueHook = std::function<void(PeerId)>;

    RoomsService(RoomsServiceSettings settings, std::shared_ptr<IRoomsAuthVerifier> verifier);
    RoomsService(const RoomsService&) = delete;
    RoomsService& operator=(const RoomsService&) = delete;

    // Set once, before the first request: a network server wakes the peer's connection from it, which
    // then takes the queue on its own strand.
    void SetQueueHook(QueueHook hook);
    // Called in place of the hook for this one peer, the same way (outside the lock, once per request
    // that filled its queue): a server wakes the connection through it without looking the peer up.
    // Forgotten with the peer.
    using Waker = std::function<void()>;
    void SetWaker(PeerId peer, Waker waker);

    // Always gives a new peer. Its queue starts with Connected and ConnectedToMaster, or, when the sign-in
    // is refused, with the refusal and Disconnected. Runs the verifier before taking the lock.
    PeerId Connect(const RoomsConnectRequest& request);
    // The refusal that needs no verifier (wrong application id, missing or empty values), or none.
    std::optional<RoomsDisconnectCause> PreCheck(const RoomsConnectRequest& request) const;
    // Connect with the verifier's answer already at hand (a server runs it off its network threads, and
    // admits with NoAnswer when the answer is late).
    PeerId Admit(const RoomsConnectRequest& request, const RoomsAuthVerdict& verdict);
    // Ends a connection: the peer leaves its room (the others see it go), gets Disconnected with the cause
    // after everything already queued to it, and is forgotten once it has collected its queue.
    void Disconnect(PeerId peer, RoomsDisconnectCause cause);
    // Disconnects the peer if it is still connected and forgets it at once, queue and all.
    void Release(PeerId peer);
    // Hands over and empties the peer's queue, oldest first.
    std::vector<RoomsMessage> TakeMessages(PeerId peer);

    // Each request below is refused (false, nothing queued) when the peer is not connected or not where
    // the request needs it to be; the outcome of an accepted one is queued.
    bool JoinLobby(PeerId peer);
    bool LeaveLobby(PeerId peer);
    // Outside a room only. A failure (CreateRoomFailed, JoinRoomFailed) leaves the peer where it was.
    bool CreateRoom(PeerId peer, const std::string& name, const RoomOptions& options);
    bool JoinRoom(PeerId peer, const std::string& name);
    // Joins the room when it exists (the options and properties are then ignored), else creates it.
    bool JoinOrCreateRoom(PeerId peer, const std::string& name, const RoomOptions& options);
    bool LeaveRoom(PeerId peer);

    // Refused when the verifier refuses the name (the account service's name rules, another's name).
    bool SetNickName(PeerId peer, const std::string& nickName);
    // The peer's own properties only. Gives the write as the service applied it (the account id property
    // forced to the account id), or none when refused.
    std::optional<RoomTable> SetPlayerProperties(PeerId peer, const RoomTable& properties);
    // Master client only.
    bool SetRoomProperties(PeerId peer, const RoomTable& properties);
    // Master client only; an absent flag stays as it is.
    bool SetRoomFlags(PeerId peer, std::optional<bool> isOpen, std::optional<bool> isVisible);
    // Every delivery is reliable here: the flag is accepted and has no effect.
    bool RaiseEvent(PeerId peer, uint8_t code, const RoomValue& payload, const RaiseEventOptions& options,
                    bool reliable);
    // Master client only, for another member of its room.
    bool CloseConnection(PeerId peer, int actorNumber);

    // The current values of the given keys of the peer's room (none for a key it does not hold), for a
    // client whose write was refused; none outside a room.
    std::optional<RoomTable> RoomValues(PeerId peer, const std::vector<std::string>& keys) const;
    // The same for the peer's own player properties.
    std::optional<RoomTable> PlayerValues(PeerId peer, const std::vector<std::string>& keys) const;
    // The open and visible flags of the peer's room.
    std::optional<std::pair<bool, bool>> RoomFlags(PeerId peer) const;

    // For diagnostics and tests.
    bool HasRoom(const std::string& name) const;
    std::size_t RoomCount() const;
    // Signed-in peers.
    std::size_t ConnectedCount() const;
    const RoomsServiceSettings& Settings() const { return settings_; }
    // For a server that runs the verifier itself, off its network threads.
    const std::shared_ptr<IRoomsAuthVerifier>& Verifier() const { return verifier_; }

private:
    struct Member {
        int Actor = 0;
        PeerId Peer = 0;
    };
    struct Room {
        std::string Name;
        bool IsOpen = true;
        bool IsVisible = true;
        int MaxPlayers = RoomOptions::MaxPlayersLimit;
        int NextActor = 1;
        int MasterActor = 0;
        RoomTable Properties;
        std::vector<std::string> LobbyKeys;
        std::vector<Member> Members;  // by ascending actor number
        // Held by the room's events and property writes, which run under the shared service lock.
        std::mutex Traffic;
    };
    struct Peer {
        bool Open = false;
        std::string UserId;
        std::string NickName;
        RoomTable Properties;
        bool InLobby = false;
        Room* CurrentRoom = nullptr;
        int Actor = 0;
        std::shared_ptr<const Waker> Wake;
        // Queue and FilledBy, which requests holding the shared lock write.
        std::mutex QueueLock;
        std::vector<RoomsMessage> Queue;
        // The request that last filled the queue, so that each request wakes a peer once.
        uint64_t FilledBy = 0;
    };
    struct Filled {
        PeerId Peer = 0;
        std::shared_ptr<const Waker> Wake;
    };
    // The request under way on this thread: its number and the peers it filled, in order of first fill.
    struct Request {
        uint64_t Id = 0;
        std::vector<Filled> Peers;
    };

    // Holds the lock (alone, or shared) for one request and calls the hook for the peers it filled once
    // released.
    template <class Lock>
    class BasicScope;
    using Scope = BasicScope<std::unique_lock<WriterFirstSharedMutex>>;
    using SharedScope = BasicScope<std::shared_lock<WriterFirstSharedMutex>>;

    Peer* ConnectedPeer(PeerId id);
    const Peer* ConnectedPeer(PeerId id) const;
    // `shared`: the copies of one message to several peers share it.
    void Push(PeerId id, Peer& peer, RoomsMessage::Body body, std::shared_ptr<RoomsSharedFrames> shared = nullptr);
    // The refusal of a name (empty, too long, control characters), or none.
    std::optional<std::string> NameProblem(const std::string& name) const;
    Room* FindRoom(const std::string& name);
    void Send(PeerId id, RoomsMessage::Body body, std::shared_ptr<RoomsSharedFrames> shared = nullptr);
    void SendToMembers(const Room& room, const RoomsMessage::Body& body);
    RoomPlayer PlayerOf(const Room& room, const Member& member) const;
    RoomInfo InfoOf(const Room& room, bool removed) const;
    void NotifyLobby(const Room& room, bool removed);
    // The caller has checked that the peer is outside a room.
    void CreateAndEnter(PeerId id, Peer& peer, const std::string& name, const RoomOptions& options);
    void Enter(PeerId id, Peer& peer, const std::string& name);
    void AddMember(Room& room, PeerId id, Peer& peer);
    void RemoveMember(PeerId id, Peer& peer);
    void DisconnectLocked(PeerId id, RoomsDisconnectCause cause);
    void SetInLobby(PeerId id, Peer& peer, bool inLobby);

    RoomsServiceSettings settings_;
    std::shared_ptr<IRoomsAuthVerifier> verifier_;
    // Writer first: sign-ins, joins and leaves are not held off by a room's steady traffic.
    mutable WriterFirstSharedMutex mutex_;
    QueueHook hook_;
    // Counts the requests, each scope a new one.
    std::atomic<uint64_t> requests_{0};
    // The request the calling thread is inside (scopes do not nest; a request runs on one thread).
    static thread_local Request* currentRequest_;
    PeerId nextPeer_ = 1;
    std::map<PeerId, Peer> peers_;
    // The peers in the lobby, in the order of peers_, so that a room's change costs its listeners only.
    std::set<PeerId> lobby_;
    std::vector<std::unique_ptr<Room>> rooms_;  // in creation order, which is the lobby's order
    std::unordered_map<std::string, Room*> roomsByName_;
};

}  // namespace kelvo::platform
