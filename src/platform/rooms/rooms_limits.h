// RoomsLimits: every bound of the rooms service in one place: what the service keeps (rooms, names, the
// size of a room's and a player's properties), what one message may carry (its size, nesting, arrays,
// tables, keys, nicknames, target lists), and what a network connection may do (its rate, its outbound
// queue, the connection caps and the time limits). The service, the wire codec, the server and the network
// client read the same values, so a value one of them accepts fits the others.
#pragma once

#include <cstddef>

#include "platform/core/time.h"

namespace kelvo::platform {

struct RoomsLimits {
    // One WebSocket message, either way.
    std::size_t MaxMessageBytes = 64 * 1024;
    // Nesting of arrays and tables inside one value (a flat value is depth 0).
    int MaxValueDepth = 8;
    std::size_t MaxArrayItems = 1024;
    std::size_t MaxTableEntries = 256;
    std::size_t MaxKeyBytes = 64;
    std::size_t MaxNickNameBytes = 64;
    std::size_t MaxTargetActors = 16;
    std::size_t MaxApplicationIdBytes = 128;
    std::size_t MaxUserIdBytes = 128;
    std::size_t MaxTokenBytes = 1024;

    std::size_t MaxRooms = 1000;
    std::size_t MaxRoomNameBytes = 128;
    // Encoded sizes of a room's properties and of one player's properties, so that a joined-room message
    // with four players stays well under one message.
    std::size_t MaxRoomPropertiesBytes = 16 * 1024;
    std::size_t MaxPlayerPropertiesBytes = 4 * 1024;

    // Requests per connection: a token bucket that holds a burst and refills at a steady rate.
    double RequestBurst = 400;
    double RequestsPerSecond = 200;
    // Frames and bytes waiting to be written to one connection; a member that stops reading is dropped
    // past either. The bytes bound what a slow reader costs: a few of them once held frames by the
    // thousand, most of a gigabyte.
    std::size_t MaxOutboundFrames = 4096;
    std::size_t MaxOutboundBytes = 4 * 1024 * 1024;
    // Signed-in connections.
    std::size_t MaxConnections = 2000;
    // Connections from one address, signed in or not; past it a new one is closed at accept.
    std::size_t MaxConnectionsPerAddress = 64;
    // Connections not yet signed in (the WebSocket handshake, the hello, the verifier) have a budget of
    // their own, in all and per address, so that sockets that never sign in cannot take the places of
    // those that do. Past it a new one is closed at accept.
    std::size_t MaxPendingConnections = 256;
    std::size_t MaxPendingConnectionsPerAddress = 8;

    // A peer silent for this long is dropped; each side pings after half of it.
    TimeSpan IdleLimit = TimeSpan::FromSeconds(20);
    // The server's wait for the WebSocket handshake (TLS included), from the accept.
    TimeSpan HandshakeLimit = TimeSpan::FromSeconds(3);
    // The server's wait for "hello", from the accept.
    TimeSpan HelloLimit = TimeSpan::FromSeconds(5);
    // The server's wait for the verifier's answer.
    TimeSpan VerifyLimit = TimeSpan::FromSeconds(5);
    // The client's wait for the answer to its "hello"; longer than the lobby's own time-out, so the lobby
    // reports first.
    TimeSpan ConnectLimit = TimeSpan::FromSeconds(20);
};

}  // namespace kelvo::platform
