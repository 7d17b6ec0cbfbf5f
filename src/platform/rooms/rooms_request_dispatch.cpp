// A request body turned into the service's calls.
#include "platform/rooms/rooms_request_dispatch.h"

#include <type_traits>
#include <variant>

#include "platform/rooms/rooms_disconnect_cause.h"

namespace kelvo::platform {

// Takes the request held in the body, makes the matching call on the service for the given peer
// and records the answer in the outcome. The branch is chosen by the request's type at compile
// time, one instance of the lambda for each alternative. WrittenKeys reads the same kind of body
// without touching the service and lists the keys that a property write names.
RoomsRequestOutcome ApplyRoomsRequest(RoomsService& service, RoomsService::PeerId peer, const RoomsRequest::Body& body) {
    RoomsRequestOutcome outcome;
    std::visit(
        [&](const auto& request) {
            using T = std::decay_t<decltype(request)>;
            using R = RoomsRequest;
            // The branches must stay "if constexpr": the ones not taken are discarded, which lets
            // a branch read request.Name although other request types have no such field.
            if constexpr (std::is_same_v<T, R::JoinLobby>) {
                outcome.Accepted = service.JoinLobby(peer);
            } else if constexpr (std::is_same_v<T, R::LeaveLobby>) {
                outcome.Accepted = service.LeaveLobby(peer);
            } else if constexpr (std::is_same_v<T, R::CreateRoom>) {
                outcome.Accepted = service.CreateRoom(peer, request.Name, request.Options);
            } else if constexpr (std::is_same_v<T, R::JoinRoom>) {
                outcome.Accepted = service.JoinRoom(peer, request.Name);
            } else if constexpr (std::is_same_v<T, R::JoinOrCreateRoom>) {
                outcome.Accepted = service.JoinOrCreateRoom(peer, request.Name, request.Options);
            } else if constexpr (std::is_same_v<T, R::LeaveRoom>) {
                outcome.Accepted = service.LeaveRoom(peer);
            } else if constexpr (std::is_same_v<T, R::SetNickName>) {
                outcome.Accepted = service.SetNickName(peer, request.NickName);
            } else if constexpr (std::is_same_v<T, R::SetPlayerProperties>) {
                // This call answers with the write as applied instead of a bool, so the table is
                // kept for the caller and acceptance is read from its presence. An empty table
                // still counts as accepted; only an absent one is a refusal.
                outcome.AppliedPlayerProperties = service.SetPlayerProperties(peer, request.Values);
                outcome.Accepted = outcome.AppliedPlayerProperties.has_value();
            } else if constexpr (std::is_same_v<T, R::SetRoomProperties>) {
                outcome.Accepted = service.SetRoomProperties(peer, request.Values);
            } else if constexpr (std::is_same_v<T, R::SetRoomFlags>) {
                outcome.Accepted = service.SetRoomFlags(peer, request.IsOpen, request.IsVisible);
            } else if constexpr (std::is_same_v<T, R::RaiseEvent>) {
                outcome.Accepted = service.RaiseEvent(peer, request.Code, request.Payload, request.Options, request.Reliable);
            } else if constexpr (std::is_same_v<T, R::CloseConnection>) {
                outcome.Accepted = service.CloseConnection(peer, request.Actor);
            } else if constexpr (std::is_same_v<T, R::Disconnect>) {
                // No answer is taken from this call, so Accepted keeps the value the outcome
                // started with, as it does for the three types below.
                service.Disconnect(peer, RoomsDisconnectCause::DisconnectByClientLogic);
            } else {
                // Hello, ping and pong make no service call. A new alternative in the body that
                // has no branch above stops the build here instead of being silently dropped.
                static_assert(std::is_same_v<T, R::Hello> || std::is_same_v<T, R::Ping> || std::is_same_v<T, R::Pong>);
            }
        },
        body);
    return outcome;
}

std::vector<std::string> WrittenKeys(const RoomsRequest::Body& body) {
    const RoomTable* values = nullptr;
    // A body holds one alternative at a time, so at most one of these two tests sets the pointer,
    // and the table is read in place, not copied.
    if (const auto* player = std::get_if<RoomsRequest::SetPlayerProperties>(&body)) values = &player->Values;
    if (const auto* room = std::get_if<RoomsRequest::SetRoomProperties>(&body)) values = &room->Values;
    std::vector<std::string> keys;
    if (values) {
        // Keys with a none value are listed too: a write that sets "a" and removes "b" gives both.
        for (const auto& entry : *values) keys.push_back(entry.first);
    }
    // Empty for a property write without entries and for every other kind of request alike.
    return keys;
}

}  // namespace kelvo::platform
