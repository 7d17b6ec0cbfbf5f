// RoomsWireCodec: the rooms server's wire format. One JSON text per WebSocket message, compact UTF-8, an
// object with "op": the client's requests one way, one message per RoomsMessage body (and the liveness
// ping and pong) the other. Room values map one to one: none null, bool, int (a JSON integer within 32
// bits), text a string, array, bytes {"$b": base64}, table {"$t": {...}}; so empty text is not none, 1 is
// not true and bytes are not text. Decoding checks every bound of RoomsLimits and throws RoomsWireError.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rooms/room_value.h"
#include "platform/rooms/rooms_limits.h"
#include "platform/rooms/rooms_message.h"
#include "platform/rooms/rooms_request.h"

namespace kelvo::platform {

class RoomsWireError : public std::runtime_error {
public:
    // TooLarge closes with 1009, Malformed with 1008.
    enum class Kind { TooLarge, Malformed };
    RoomsWireError(Kind kind, const std::string& reason) : std::runtime_error(reason), kind_(kind) {}
    Kind GetKind() const { return kind_; }

private:
    Kind kind_;
};

// What the server sends: a message of the service, or a liveness frame.
struct RoomsServerFrame {
    struct Ping {};
    struct Pong {};
    std::variant<RoomsMessage, Ping, Pong> Content;
};

class RoomsWireCodec {
public:
    // The encoders throw RoomsWireError (Malformed) for a text that is not valid UTF-8.
    static std::string EncodeRequest(const RoomsRequest& request);
    static std::string EncodeMessage(const RoomsMessage& message);
    static std::string EncodeFrame(const RoomsServerFrame& frame);
    // The message as the server sends it: one frame, or a room list split room by room over as many
    // frames as keep each within maxBytes. A frame that cannot fit comes out larger; the caller checks.
    static std::vector<std::string> EncodeMessageFrames(const RoomsMessage& message, std::size_t maxBytes);
    static RoomsRequest DecodeRequest(std::string_view text, const RoomsLimits& limits);
    static RoomsServerFrame DecodeFrame(std::string_view text, const RoomsLimits& limits);

    // The op a request goes by on the wire ("hello", "raise_event", ...).
    static const char* OpOf(const RoomsRequest& request);
    // The size of the value's encoded form; invalid UTF-8 counts as replaced.
    static std::size_t EncodedSize(const RoomValue& value);
    static std::size_t EncodedSize(const RoomTable& table);
    // The size of `table` once `write` is applied to it (RoomsMessage::ApplyWrite), without a copy.
    static std::size_t EncodedSizeAfterWrite(const RoomTable& table, const RoomTable& write);

    static std::string Base64Encode(const RoomBytes& bytes);
    // False for anything but canonical padded base64.
    static bool Base64Decode(std::string_view text, RoomBytes& bytes);
};

}  // namespace kelvo::platform
