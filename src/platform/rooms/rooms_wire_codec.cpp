// The JSON form of the rooms requests and messages, and the bounds checked while decoding them.
#include "platform/rooms/rooms_wire_codec.h"

#include <array>
#include <limits>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace kelvo::platform {

using nlohmann::json;

namespace {

// Depends on T, so the static_assert in MessageToJson fires only if its last branch is
// instantiated. A plain false could stop the build even when every message type has its own
// branch.
template <class>
[[maybe_unused]] inline constexpr bool kAlwaysFalse = false;

// The one exit for refused content. Being noreturn, it can end a function or a switch case that
// would otherwise have to return a value, as in CauseNamed and Reader::Value.
[[noreturn]] void Malformed(const std::string& reason) {
    throw RoomsWireError(RoomsWireError::Kind::Malformed, reason);
}

// Both encoding directions end here. nlohmann's dump throws on a string that is not valid UTF-8,
// and this turns that into a RoomsWireError, so callers of the Encode methods handle the same
// error type as callers of the Decode methods.
std::string Dump(const json& value) {
    try {
        return value.dump();
    } catch (const json::type_error&) {
        Malformed("a text is not valid UTF-8");
    }
}

// --- Values ---------------------------------------------------------------------------------------------

json ValueToJson(const RoomValue& value);

// Starts from json::object() so that an empty table is written as {}. A default json would be
// null, which Reader::Table refuses. None values stay in as null, so a key set to None survives
// the trip.
json TableToJson(const RoomTable& table) {
    json object = json::object();
    for (const auto& [key, item] : table) object[key] = ValueToJson(item);
    return object;
}

// Bytes and tables have no JSON type of their own here, so each is wrapped in an object with a
// single tag key, "$b" or "$t". Reader::Value undoes this, and ValueSize counts the same form
// without building it, so the three must change together.
json ValueToJson(const RoomValue& value) {
    switch (value.GetKind()) {
        case RoomValue::Kind::None: return nullptr;
        case RoomValue::Kind::Bool: return *value.AsBool();
        case RoomValue::Kind::Int: return *value.AsInt();
        case RoomValue::Kind::Text: return *value.AsText();
        case RoomValue::Kind::Bytes: return json{{"$b", RoomsWireCodec::Base64Encode(*value.AsBytes())}};
        case RoomValue::Kind::Array: {
            // An explicit array keeps an empty one as [] instead of null, which would decode as
            // None.
            json array = json::array();
            for (const RoomValue& item : *value.AsArray()) array.push_back(ValueToJson(item));
            return array;
        }
        // The wrapper also keeps a table's own keys from being taken for tags: a table whose one
        // key is "$b" is sent as {"$t":{"$b":...}}, and the keys under "$t" are read as plain
        // keys.
        case RoomValue::Kind::Table: return json{{"$t", TableToJson(*value.AsTable())}};
    }
    return nullptr;
}

// Typed access to a parsed document: each method returns a checked value or throws through
// Malformed, so the decoders need no error paths of their own. It holds only a reference to the
// limits, which must outlive it.
class Reader {
public:
    explicit Reader(const RoomsLimits& limits) : limits_(limits) {}

    const json& Field(const json& object, const char* name) const {
        const auto found = object.find(name);
        if (found == object.end()) Malformed(std::string("\"") + name + "\" is missing");
        return *found;
    }
    // Absent and null both give nullptr, which fits EncodeRequest writing "auth" as null when
    // there are no credentials. The pointer refers into the object and is good only as long as
    // that document is.
    const json* Optional(const json& object, const char* name) const {
        const auto found = object.find(name);
        return found == object.end() || found->is_null() ? nullptr : &*found;
    }
    std::string Text(const json& object, const char* name, std::size_t maxBytes) const {
        const json& field = Field(object, name);
        if (!field.is_string()) Malformed(std::string("\"") + name + "\" is not a text");
        // Taken by reference so the length is checked before anything is copied. The bound counts
        // UTF-8 bytes, not characters.
        const std::string& text = field.get_ref<const std::string&>();
        if (text.size() > maxBytes) Malformed(std::string("\"") + name + "\" is too long");
        return text;
    }
    bool Bool(const json& object, const char* name) const {
        const json& field = Field(object, name);
        if (!field.is_boolean()) Malformed(std::string("\"") + name + "\" is not a bool");
        return field.get<bool>();
    }
    // Takes the field itself, so it also serves array items and bare values that have no name to
    // look up. The name is used only in the error text. A number written with a fraction, such as
    // 1.0, is a float to the parser and is refused.
    int32_t Int(const json& field, const char* name) const {
        if (!field.is_number_integer()) Malformed(std::string("\"") + name + "\" is not an integer");
        // The parser stores non-negative integers as unsigned 64-bit, so they are compared as
        // such. Read as int64_t, 18446744073709551615 would turn into -1 and pass the check below.
        if (field.is_number_unsigned()) {
            if (field.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
                Malformed(std::string("\"") + name + "\" is beyond 32 bits");
            }
            return static_cast<int32_t>(field.get<uint64_t>());
        }
        const int64_t number = field.get<int64_t>();
        if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
            Malformed(std::string("\"") + name + "\" is beyond 32 bits");
        }
        return static_cast<int32_t>(number);
    }
    // Both bounds are inclusive. The 32-bit check comes first in the other overload, so low and
    // high are compared with a number that has not been truncated.
    int32_t Int(const json& object, const char* name, int32_t low, int32_t high) const {
        const int32_t number = Int(Field(object, name), name);
        if (number < low || number > high) Malformed(std::string("\"") + name + "\" is out of range");
        return number;
    }

    // The inverse of ValueToJson. depth counts the arrays and tables already around the item. An
    // array or table is refused once depth reaches MaxValueDepth: with a limit of 2, an array
    // within an array passes and a third level does not. This also bounds the recursion between
    // Value and Table.
    RoomValue Value(const json& item, int depth) const {
        switch (item.type()) {
            case json::value_t::null: return RoomValue();
            case json::value_t::boolean: return RoomValue(item.get<bool>());
            case json::value_t::number_integer:
            case json::value_t::number_unsigned: return RoomValue(Int(item, "value"));
            case json::value_t::string: return RoomValue(item.get<std::string>());
            case json::value_t::array: {
                if (depth >= limits_.MaxValueDepth) Malformed("a value is nested too deep");
                // Checked before reserve, so the memory set aside is bounded by the limit and not
                // by the sender's count.
                if (item.size() > limits_.MaxArrayItems) Malformed("an array is too long");
                RoomArray array;
                array.reserve(item.size());
                for (const json& each : item) array.push_back(Value(each, depth + 1));
                return RoomValue(std::move(array));
            }
            case json::value_t::object: {
                // The tag must be the only key. An object with "$b" and anything else beside it
                // falls through to the refusal below instead of having its other keys dropped
                // silently.
                if (item.size() == 1 && item.contains("$b")) {
                    const json& text = item["$b"];
                    RoomBytes bytes;
                    if (!text.is_string() || !RoomsWireCodec::Base64Decode(text.get_ref<const std::string&>(), bytes)) {
                        Malformed("bytes are not base64");
                    }
                    return RoomValue(std::move(bytes));
                }
                if (item.size() == 1 && item.contains("$t")) {
                    if (depth >= limits_.MaxValueDepth) Malformed("a value is nested too deep");
                    // The depth grows here and not in Table, which passes it on unchanged to its
                    // entries. A table held as a value therefore counts as one level, like an
                    // array.
                    return RoomValue(Table(item["$t"], depth + 1));
                }
                // A bare object is not accepted as a table, so a sender has to wrap it in "$t".
                Malformed("an object value is neither bytes nor a table");
            }
            // Floating-point numbers end up here, since RoomValue is only built from integers in
            // this switch.
            default: Malformed("a value has a type rooms do not carry");
        }
    }

    // Reads the entries of a plain JSON object, either the inside of a "$t" wrapper or a property
    // field of a message. The keys are bounded in number and in byte length before their values
    // are decoded.
    RoomTable Table(const json& object, int depth) const {
        if (!object.is_object()) Malformed("a table is not an object");
        if (object.size() > limits_.MaxTableEntries) Malformed("a table has too many keys");
        RoomTable table;
        for (const auto& [key, item] : object.items()) {
            if (key.size() > limits_.MaxKeyBytes) Malformed("a key is too long");
            // Keys are already unique at this point, because the JSON object holds one entry per
            // key; emplace has no duplicate to skip.
            table.emplace(key, Value(item, depth));
        }
        return table;
    }
    // For a named field, which carries its table without the "$t" wrapper. Starting at depth 0
    // means the outer table does not use up a level of MaxValueDepth.
    RoomTable Table(const json& object, const char* name) const {
        const json& field = Field(object, name);
        if (!field.is_object()) Malformed(std::string("\"") + name + "\" is not an object");
        return Table(field, 0);
    }

    // The item count and the length of each text have separate bounds. One item that is not a text
    // refuses the whole list, so no shortened list is returned. An empty list is accepted.
    std::vector<std::string> Texts(const json& object, const char* name, std::size_t maxItems, std::size_t maxBytes) const {
        const json& field = Field(object, name);
        if (!field.is_array() || field.size() > maxItems) Malformed(std::string("\"") + name + "\" is not a short list");
        std::vector<std::string> texts;
        for (const json& each : field) {
            if (!each.is_string() || each.get_ref<const std::string&>().size() > maxBytes) {
                Malformed(std::string("\"") + name + "\" holds something else than short texts");
            }
            texts.push_back(each.get<std::string>());
        }
        return texts;
    }

    // Actor numbers start at 1, so 0 and negative ones are refused. IsMasterClient and IsLocal are
    // not on the wire and are not set here; the "joined_room" branch of MessageFromJson works them
    // out.
    RoomPlayer Player(const json& object) const {
        if (!object.is_object()) Malformed("a player is not an object");
        RoomPlayer player;
        player.ActorNumber = Int(object, "actor", 1, std::numeric_limits<int32_t>::max());
        player.NickName = Text(object, "nickname", limits_.MaxNickNameBytes);
        player.UserId = Text(object, "user_id", limits_.MaxUserIdBytes);
        player.CustomProperties = Table(object, "properties");
        return player;
    }

    // Reads the nested "options" object that OptionsToJson writes; the field names in the two have
    // to match. All five fields are required, and "max_players" is held only to the 32-bit range.
    RoomOptions Options(const json& object) const {
        const json& field = Field(object, "options");
        if (!field.is_object()) Malformed("\"options\" is not an object");
        RoomOptions options;
        options.IsVisible = Bool(field, "visible");
        options.IsOpen = Bool(field, "open");
        options.MaxPlayers = Int(Field(field, "max_players"), "max_players");
        options.CustomRoomProperties = Table(field, "properties");
        options.CustomRoomPropertiesForLobby = Texts(field, "lobby_keys", limits_.MaxTableEntries, limits_.MaxKeyBytes);
        return options;
    }

    const RoomsLimits& limits_;
};

// The size is checked before parsing, so an oversized text costs no parse, and it is reported as
// TooLarge rather than Malformed. On return the document is an object with a textual "op", which
// the decoders rely on when they take "op" without checking again.
json Parse(std::string_view text, const RoomsLimits& limits) {
    if (text.size() > limits.MaxMessageBytes) throw RoomsWireError(RoomsWireError::Kind::TooLarge, "the message is too large");
    // The last argument turns exceptions off: a syntax error yields a discarded value, tested on
    // the next line, so no nlohmann exception type leaves the codec from here.
    json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) Malformed("not JSON");
    if (!document.is_object()) Malformed("not an object");
    if (!document.contains("op") || !document["op"].is_string()) Malformed("no \"op\"");
    return document;
}

// --- Names ------------------------------------------------------------------------------------------------

constexpr std::array kCauses = {
    RoomsDisconnectCause::None, RoomsDisconnectCause::DisconnectByClientLogic, RoomsDisconnectCause::DisconnectByServerLogic,
    RoomsDisconnectCause::DisconnectByServerReasonUnknown, RoomsDisconnectCause::ExceptionOnConnect,
    RoomsDisconnectCause::Exception, RoomsDisconnectCause::ServerTimeout, RoomsDisconnectCause::ClientTimeout,
    RoomsDisconnectCause::InvalidAuthentication, RoomsDisconnectCause::CustomAuthenticationFailed,
    RoomsDisconnectCause::AuthenticationTicketExpired, RoomsDisconnectCause::MaxCcuReached,
    RoomsDisconnectCause::InvalidRegion};

// Finds the cause by comparing with ToString, the same function that MessageToJson writes it with,
// so the names are kept in one place. A cause missing from kCauses can still be encoded but is
// refused here, so a new one must be added to that list too.
RoomsDisconnectCause CauseNamed(const std::string& name) {
    for (RoomsDisconnectCause cause : kCauses) {
        if (ToString(cause) == name) return cause;
    }
    Malformed("an unknown disconnect cause");
}

json OptionsToJson(const RoomOptions& options) {
    return json{{"visible", options.IsVisible},
                {"open", options.IsOpen},
                {"max_players", options.MaxPlayers},
                {"properties", TableToJson(options.CustomRoomProperties)},
                {"lobby_keys", options.CustomRoomPropertiesForLobby}};
}

// Leaves out IsMasterClient and IsLocal. The second depends on who receives the message, and the
// receiver derives both from the actor numbers in "joined_room".
json PlayerToJson(const RoomPlayer& player) {
    return json{{"actor", player.ActorNumber},
                {"nickname", player.NickName},
                {"user_id", player.UserId},
                {"properties", TableToJson(player.CustomProperties)}};
}

json RoomInfoToJson(const RoomInfo& room) {
    return json{{"name", room.Name},          {"open", room.IsOpen},
                {"visible", room.IsVisible},  {"removed", room.RemovedFromList},
                {"players", room.PlayerCount}, {"max_players", room.MaxPlayers},
                {"properties", TableToJson(room.CustomProperties)}};
}

// Picks the branch at compile time from the type held in the variant. Each branch writes an "op"
// and the fields that MessageFromJson reads under the same names; a change to one side needs the
// same change in the other.
json MessageToJson(const RoomsMessage& message) {
    return std::visit(
        [](const auto& body) -> json {
            using T = std::decay_t<decltype(body)>;
            using M = RoomsMessage;
            if constexpr (std::is_same_v<T, M::Connected>) {
                return {{"op", "connected"}, {"user_id", body.UserId}, {"properties", TableToJson(body.PlayerProperties)}};
            } else if constexpr (std::is_same_v<T, M::ConnectedToMaster>) {
                return {{"op", "connected_to_master"}};
            } else if constexpr (std::is_same_v<T, M::AuthenticationFailed>) {
                return {{"op", "authentication_failed"}, {"message", body.Message}};
            } else if constexpr (std::is_same_v<T, M::Disconnected>) {
                return {{"op", "disconnected"}, {"cause", ToString(body.Cause)}};
            } else if constexpr (std::is_same_v<T, M::JoinedLobby>) {
                return {{"op", "joined_lobby"}};
            } else if constexpr (std::is_same_v<T, M::LeftLobby>) {
                return {{"op", "left_lobby"}};
            } else if constexpr (std::is_same_v<T, M::RoomListUpdate>) {
                json rooms = json::array();
                for (const RoomInfo& room : body.Rooms) rooms.push_back(RoomInfoToJson(room));
                return {{"op", "room_list"}, {"rooms", std::move(rooms)}};
            } else if constexpr (std::is_same_v<T, M::CreatedRoom>) {
                return {{"op", "created_room"}};
            } else if constexpr (std::is_same_v<T, M::CreateRoomFailed>) {
                return {{"op", "create_room_failed"}, {"code", body.Code}, {"message", body.Message}};
            } else if constexpr (std::is_same_v<T, M::JoinedRoom>) {
                json players = json::array();
                for (const RoomPlayer& player : body.Players) players.push_back(PlayerToJson(player));
                return {{"op", "joined_room"},
                        {"name", body.Name},
                        {"open", body.IsOpen},
                        {"visible", body.IsVisible},
                        {"max_players", body.MaxPlayers},
                        {"master", body.MasterActor},
                        {"actor", body.LocalActor},
                        {"properties", TableToJson(body.Properties)},
                        {"lobby_keys", body.PropertiesListedInLobby},
                        {"players", std::move(players)}};
            } else if constexpr (std::is_same_v<T, M::JoinRoomFailed>) {
                return {{"op", "join_room_failed"}, {"code", body.Code}, {"message", body.Message}};
            } else if constexpr (std::is_same_v<T, M::LeftRoom>) {
                return {{"op", "left_room"}};
            } else if constexpr (std::is_same_v<T, M::PlayerEntered>) {
                return {{"op", "player_entered"}, {"player", PlayerToJson(body.Player)}};
            } else if constexpr (std::is_same_v<T, M::PlayerLeft>) {
                return {{"op", "player_left"}, {"actor", body.ActorNumber}};
            } else if constexpr (std::is_same_v<T, M::MasterSwitched>) {
                return {{"op", "master_switched"}, {"actor", body.ActorNumber}};
            } else if constexpr (std::is_same_v<T, M::RoomPropertiesChanged>) {
                return {{"op", "room_properties"}, {"changed", TableToJson(body.Changed)}};
            } else if constexpr (std::is_same_v<T, M::RoomFlagsChanged>) {
                return {{"op", "room_flags"}, {"open", body.IsOpen}, {"visible", body.IsVisible}};
            } else if constexpr (std::is_same_v<T, M::PlayerChanged>) {
                json out = {{"op", "player_changed"}, {"actor", body.ActorNumber}, {"changed", TableToJson(body.Changed)}};
                // The key is written only when there is a value. A null in its place would be
                // refused, because the decoder tests for the key's presence and then requires a
                // text.
                if (body.NickName) out["nickname"] = *body.NickName;
                return out;
            } else if constexpr (std::is_same_v<T, M::EventReceived>) {
                return {{"op", "event"},
                        {"code", body.Event.Code},
                        {"sender", body.Event.Sender},
                        {"payload", ValueToJson(body.Event.Payload)}};
            } else if constexpr (std::is_same_v<T, M::RequestRefused>) {
                // "request" holds the op of the refused request, as "op" is already taken by the
                // message's own kind. The two flags are added only if they are set, so the reader
                // can tell "not mentioned" from false.
                json out = {{"op", "refused"}, {"request", body.Op}, {"values", TableToJson(body.Restored)}};
                if (body.IsOpen) out["open"] = *body.IsOpen;
                if (body.IsVisible) out["visible"] = *body.IsVisible;
                return out;
            } else {
                // Adding an alternative to the message variant without a branch above stops the
                // build here. Nothing similar guards MessageFromJson, where a forgotten op shows
                // up only at run time as an unknown op.
                static_assert(kAlwaysFalse<T>, "every message needs its encoding");
            }
        },
        message.Content);
}

// The inverse of MessageToJson. It expects a document that came through Parse, with op being that
// document's "op". Keys it does not ask for are ignored; a missing or ill-typed one that it does
// ask for throws.
RoomsMessage MessageFromJson(const json& in, const std::string& op, const Reader& read, const RoomsLimits& limits) {
    using M = RoomsMessage;
    constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
    if (op == "connected") return {M::Connected{read.Text(in, "user_id", limits.MaxUserIdBytes), read.Table(in, "properties")}};
    if (op == "connected_to_master") return {M::ConnectedToMaster{}};
    if (op == "authentication_failed") return {M::AuthenticationFailed{read.Text(in, "message", limits.MaxMessageBytes)}};
    // The name is looked up in kCauses after the length check, so an unknown cause refuses the
    // message instead of becoming None.
    if (op == "disconnected") return {M::Disconnected{CauseNamed(read.Text(in, "cause", 64))}};
    if (op == "joined_lobby") return {M::JoinedLobby{}};
    if (op == "left_lobby") return {M::LeftLobby{}};
    if (op == "room_list") {
        const json& rooms = read.Field(in, "rooms");
        if (!rooms.is_array()) Malformed("\"rooms\" is not an array");
        M::RoomListUpdate update;
        for (const json& room : rooms) {
            if (!room.is_object()) Malformed("a room is not an object");
            // The values are given by position, so their order must follow RoomInfo's declaration.
            // The three flags are all bools and the two counts both integers; swapping neighbours
            // would compile and mix them up.
            update.Rooms.push_back(RoomInfo{read.Text(room, "name", limits.MaxRoomNameBytes), read.Bool(room, "open"),
                                            read.Bool(room, "visible"), read.Bool(room, "removed"),
                                            read.Int(room, "players", 0, kMaxInt), read.Int(room, "max_players", 0, kMaxInt),
                                            read.Table(room, "properties")});
        }
        return {std::move(update)};
    }
    if (op == "created_room") return {M::CreatedRoom{}};
    if (op == "create_room_failed") {
        return {M::CreateRoomFailed{read.Int(read.Field(in, "code"), "code"), read.Text(in, "message", limits.MaxMessageBytes)}};
    }
    if (op == "join_room_failed") {
        return {M::JoinRoomFailed{read.Int(read.Field(in, "code"), "code"), read.Text(in, "message", limits.MaxMessageBytes)}};
    }
    if (op == "joined_room") {
        M::JoinedRoom joined;
        joined.Name = read.Text(in, "name", limits.MaxRoomNameBytes);
        joined.IsOpen = read.Bool(in, "open");
        joined.IsVisible = read.Bool(in, "visible");
        joined.MaxPlayers = read.Int(in, "max_players", 0, kMaxInt);
        // The master and local actor numbers must be read before the player loop, which compares
        // each player with them.
        joined.MasterActor = read.Int(in, "master", 1, kMaxInt);
        joined.LocalActor = read.Int(in, "actor", 1, kMaxInt);
        joined.Properties = read.Table(in, "properties");
        joined.PropertiesListedInLobby = read.Texts(in, "lobby_keys", limits.MaxTableEntries, limits.MaxKeyBytes);
        const json& players = read.Field(in, "players");
        // There is no limit of its own for players; the one for table entries is used for their
        // number.
        if (!players.is_array() || players.size() > limits.MaxTableEntries) Malformed("\"players\" is not a short array");
        for (const json& player : players) {
            RoomPlayer member = read.Player(player);
            // Both flags are derived, not received. With "master" 1 and "actor" 3, player 1
            // becomes the master client, player 3 the local one, and the others neither. A
            // newcomer who creates the room gets both if the two numbers are equal.
            member.IsMasterClient = member.ActorNumber == joined.MasterActor;
            member.IsLocal = member.ActorNumber == joined.LocalActor;
            joined.Players.push_back(std::move(member));
        }
        return {std::move(joined)};
    }
    if (op == "left_room") return {M::LeftRoom{}};
    if (op == "player_entered") return {M::PlayerEntered{read.Player(read.Field(in, "player"))}};
    if (op == "player_left") return {M::PlayerLeft{read.Int(in, "actor", 1, kMaxInt)}};
    if (op == "master_switched") return {M::MasterSwitched{read.Int(in, "actor", 1, kMaxInt)}};
    if (op == "room_properties") return {M::RoomPropertiesChanged{read.Table(in, "changed")}};
    if (op == "room_flags") return {M::RoomFlagsChanged{read.Bool(in, "open"), read.Bool(in, "visible")}};
    if (op == "player_changed") {
        M::PlayerChanged changed{read.Int(in, "actor", 1, kMaxInt), std::nullopt, read.Table(in, "changed")};
        // Presence decides, not null: without the key the nickname stays unset, meaning no change,
        // while an explicit null reaches Text and is refused.
        if (in.contains("nickname")) changed.NickName = read.Text(in, "nickname", limits.MaxNickNameBytes);
        return {std::move(changed)};
    }
    if (op == "event") {
        // The range check has to come before the cast to uint8_t, which would otherwise fold 256
        // to 0 and deliver another event code.
        return {M::EventReceived{RoomEvent{static_cast<uint8_t>(read.Int(in, "code", 0, 255)),
                                           read.Value(read.Field(in, "payload"), 0), read.Int(in, "sender", 1, kMaxInt)}}};
    }
    if (op == "refused") {
        M::RequestRefused refused{read.Text(in, "request", 64), read.Table(in, "values"), std::nullopt, std::nullopt};
        // A missing flag stays nullopt, matching the encoder, which leaves it out when there is
        // nothing to restore.
        if (in.contains("open")) refused.IsOpen = read.Bool(in, "open");
        if (in.contains("visible")) refused.IsVisible = read.Bool(in, "visible");
        return {std::move(refused)};
    }
    Malformed("an unknown op");
}

}  // namespace

// The active alternative's index selects the name, so kOps must list the ops in the order of the
// alternatives of RoomsRequest::Body. The names must also equal those compared in DecodeRequest.
const char* RoomsWireCodec::OpOf(const RoomsRequest& request) {
    static constexpr const char* kOps[] = {"hello",
                                           "join_lobby",
                                           "leave_lobby",
                                           "create_room",
                                           "join_room",
                                           "join_or_create_room",
                                           "leave_room",
                                           "set_nickname",
                                           "set_player_properties",
                                           "set_room_properties",
                                           "set_room_flags",
                                           "raise_event",
                                           "close_connection",
                                           "disconnect",
                                           "ping",
                                           "pong"};
    // Catches an alternative added or removed without its name. It compares counts only: two
    // alternatives swapped in the variant would still compile and send each other's op.
    static_assert(std::size(kOps) == std::variant_size_v<RoomsRequest::Body>);
    return kOps[request.Content.index()];
}

// The visitor yields just the fields of the body, and the op is added once for all of them
// afterwards. Throws RoomsWireError if a text is not valid UTF-8.
std::string RoomsWireCodec::EncodeRequest(const RoomsRequest& request) {
    json out = std::visit(
        [](const auto& body) -> json {
            using T = std::decay_t<decltype(body)>;
            using R = RoomsRequest;
            if constexpr (std::is_same_v<T, R::Hello>) {
                // "auth" is always present and null without credentials; Reader::Optional reads
                // that null as no credentials.
                json hello = {{"app_id", body.ApplicationId}, {"nickname", body.NickName}, {"auth", nullptr}};
                if (body.Auth) hello["auth"] = json{{"username", body.Auth->Username}, {"token", body.Auth->Token}};
                return hello;
            } else if constexpr (std::is_same_v<T, R::CreateRoom> || std::is_same_v<T, R::JoinOrCreateRoom>) {
                return {{"name", body.Name}, {"options", OptionsToJson(body.Options)}};
            } else if constexpr (std::is_same_v<T, R::JoinRoom>) {
                return {{"name", body.Name}};
            } else if constexpr (std::is_same_v<T, R::SetNickName>) {
                return {{"nickname", body.NickName}};
            } else if constexpr (std::is_same_v<T, R::SetPlayerProperties> || std::is_same_v<T, R::SetRoomProperties>) {
                return {{"values", TableToJson(body.Values)}};
            } else if constexpr (std::is_same_v<T, R::SetRoomFlags>) {
                json flags = json::object();
                if (body.IsOpen) flags["open"] = *body.IsOpen;
                if (body.IsVisible) flags["visible"] = *body.IsVisible;
                return flags;
            } else if constexpr (std::is_same_v<T, R::RaiseEvent>) {
                json receivers;
                // Explicit target actors take precedence over the receiver group: the group is
                // sent only if the list is empty. The wire thus carries either an array of actors
                // or one group name, and the decoder tells them apart by JSON type.
                if (!body.Options.TargetActors.empty()) {
                    receivers = body.Options.TargetActors;
                } else {
                    switch (body.Options.Receivers) {
                        case ReceiverGroup::Others: receivers = "others"; break;
                        case ReceiverGroup::MasterClient: receivers = "master"; break;
                        case ReceiverGroup::All: receivers = "all"; break;
                    }
                }
                return {{"code", body.Code}, {"payload", ValueToJson(body.Payload)}, {"receivers", receivers},
                        {"reliable", body.Reliable}};
            } else if constexpr (std::is_same_v<T, R::CloseConnection>) {
                return {{"actor", body.Actor}};
            } else {
                // The remaining requests carry no fields. A new request that does have fields also
                // lands here until it gets a branch, and would be sent with its op alone.
                return json::object();
            }
        },
        request.Content);
    out["op"] = OpOf(request);
    return Dump(out);
}

// The inverse of EncodeRequest. Throws TooLarge for a text over MaxMessageBytes and Malformed for
// all other refusals; a request is returned only when every field it needs has been checked.
RoomsRequest RoomsWireCodec::DecodeRequest(std::string_view text, const RoomsLimits& limits) {
    const json in = Parse(text, limits);
    const Reader read(limits);
    // Refers into the document and needs no copy, as the document lives to the end of the
    // function. Parse has made sure that "op" exists and is a text.
    const std::string& op = in["op"].get_ref<const std::string&>();
    using R = RoomsRequest;
    if (op == "hello") {
        // Filled by position, application id, credentials, nickname, so the credentials start out
        // as nullopt and are set below if they were sent.
        R::Hello hello{read.Text(in, "app_id", limits.MaxApplicationIdBytes), std::nullopt,
                       read.Text(in, "nickname", limits.MaxNickNameBytes)};
        if (const json* auth = read.Optional(in, "auth")) {
            if (!auth->is_object()) Malformed("\"auth\" is not an object");
            hello.Auth = RoomsAuthValues{read.Text(*auth, "username", limits.MaxUserIdBytes),
                                         read.Text(*auth, "token", limits.MaxTokenBytes)};
        }
        return {std::move(hello)};
    }
    if (op == "join_lobby") return {R::JoinLobby{}};
    if (op == "leave_lobby") return {R::LeaveLobby{}};
    // The name is bounded here by the message size alone. One longer than MaxRoomNameBytes, the
    // bound for names in messages, still decodes.
    if (op == "create_room") return {R::CreateRoom{read.Text(in, "name", limits.MaxMessageBytes), read.Options(in)}};
    if (op == "join_room") return {R::JoinRoom{read.Text(in, "name", limits.MaxMessageBytes)}};
    if (op == "join_or_create_room") {
        return {R::JoinOrCreateRoom{read.Text(in, "name", limits.MaxMessageBytes), read.Options(in)}};
    }
    if (op == "leave_room") return {R::LeaveRoom{}};
    if (op == "set_nickname") return {R::SetNickName{read.Text(in, "nickname", limits.MaxNickNameBytes)}};
    if (op == "set_player_properties") return {R::SetPlayerProperties{read.Table(in, "values")}};
    if (op == "set_room_properties") return {R::SetRoomProperties{read.Table(in, "values")}};
    if (op == "set_room_flags") {
        R::SetRoomFlags flags;
        // Each flag may be left out, meaning that it is not to be changed. A request with neither
        // flag decodes as well, with both unset.
        if (in.contains("open")) flags.IsOpen = read.Bool(in, "open");
        if (in.contains("visible")) flags.IsVisible = read.Bool(in, "visible");
        return {flags};
    }
    if (op == "raise_event") {
        R::RaiseEvent raise;
        raise.Code = static_cast<uint8_t>(read.Int(in, "code", 0, 255));
        raise.Payload = read.Value(read.Field(in, "payload"), 0);
        raise.Reliable = read.Bool(in, "reliable");
        const json& receivers = read.Field(in, "receivers");
        if (receivers.is_string()) {
            const std::string& group = receivers.get_ref<const std::string&>();
            if (group == "others") {
                raise.Options = RaiseEventOptions::To(ReceiverGroup::Others);
            } else if (group == "master") {
                raise.Options = RaiseEventOptions::To(ReceiverGroup::MasterClient);
            } else if (group == "all") {
                raise.Options = RaiseEventOptions::To(ReceiverGroup::All);
            } else {
                Malformed("an unknown receiver group");
            }
        } else if (receivers.is_array()) {
            // An empty list is refused because EncodeRequest never writes one: with no targets it
            // sends a group name.
            if (receivers.empty() || receivers.size() > limits.MaxTargetActors) Malformed("the target list is empty or too long");
            std::vector<int> actors;
            for (const json& actor : receivers) actors.push_back(read.Int(actor, "receivers"));
            raise.Options = RaiseEventOptions::ToActors(std::move(actors));
        } else {
            Malformed("\"receivers\" is neither a group nor a list");
        }
        return {std::move(raise)};
    }
    if (op == "close_connection") return {R::CloseConnection{read.Int(read.Field(in, "actor"), "actor")}};
    if (op == "disconnect") return {R::Disconnect{}};
    if (op == "ping") return {R::Ping{}};
    if (op == "pong") return {R::Pong{}};
    Malformed("an unknown op");
}

std::string RoomsWireCodec::EncodeMessage(const RoomsMessage& message) { return Dump(MessageToJson(message)); }

// Splits only room lists; any other message comes back as a single frame whatever its size. A list
// with fewer than two rooms cannot be split either, so a frame may exceed maxBytes.
std::vector<std::string> RoomsWireCodec::EncodeMessageFrames(const RoomsMessage& message, std::size_t maxBytes) {
    const auto* list = std::get_if<RoomsMessage::RoomListUpdate>(&message.Content);
    std::string whole = EncodeMessage(message);
    if (!list || whole.size() <= maxBytes || list->Rooms.size() < 2) return {std::move(whole)};
    // Room by room into as few frames as fit; the lobby applies each update room by room, so the end is
    // the same as with one.
    const std::size_t overhead = EncodeMessage({RoomsMessage::RoomListUpdate{}}).size();
    std::vector<std::string> frames;
    json rooms = json::array();
    std::size_t size = overhead;
    // Closes the current frame. The array is moved out, so it must be made a fresh array and the
    // size reset before the next room is added. The check for empty keeps an empty frame from
    // being sent.
    const auto flush = [&] {
        if (rooms.empty()) return;
        frames.push_back(Dump(json{{"op", "room_list"}, {"rooms", std::move(rooms)}}));
        rooms = json::array();
        size = overhead;
    };
    for (const RoomInfo& room : list->Rooms) {
        json entry = RoomInfoToJson(room);
        // The extra byte stands for the comma between rooms. The first room has none, so the
        // running size is one too high and errs on the side of a smaller frame. With maxBytes 100,
        // an empty list of 29 bytes and rooms of 30, it goes 60, 91, 122: the third room opens a
        // new frame.
        const std::size_t entrySize = Dump(entry).size() + 1;
        // Flushes only if the frame already holds a room, so a room too large by itself still goes
        // out, alone in an oversized frame.
        if (!rooms.empty() && size + entrySize > maxBytes) flush();
        size += entrySize;
        rooms.push_back(std::move(entry));
    }
    // The loop flushes only when a further room does not fit, so the last frame is still open here
    // and would be lost without this.
    flush();
    return frames;
}

// Ping and pong have no fields, so they are fixed texts in the same compact form that dump
// produces.
std::string RoomsWireCodec::EncodeFrame(const RoomsServerFrame& frame) {
    if (const auto* message = std::get_if<RoomsMessage>(&frame.Content)) return EncodeMessage(*message);
    return std::holds_alternative<RoomsServerFrame::Ping>(frame.Content) ? R"({"op":"ping"})" : R"({"op":"pong"})";
}

// Ping and pong are handled before MessageFromJson, which does not know them and would refuse them
// as unknown ops.
RoomsServerFrame RoomsWireCodec::DecodeFrame(std::string_view text, const RoomsLimits& limits) {
    const json in = Parse(text, limits);
    const std::string& op = in["op"].get_ref<const std::string&>();
    if (op == "ping") return {RoomsServerFrame::Ping{}};
    if (op == "pong") return {RoomsServerFrame::Pong{}};
    return {MessageFromJson(in, op, Reader(limits), limits)};
}

namespace {
// The sizes below are those of the compact dump, counted without building the document: the service checks
// them under its lock on every property write.

std::size_t TextSize(const std::string& text) {
    // One pass that the compiler can widen: the bytes that are not copied as they are.
    std::size_t special = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        special += static_cast<std::size_t>((byte < 0x20) | (byte == '"') | (byte == '\\') | (byte >= 0x80));
    }
    // Nothing to escape, so the dump is the text and its two quotes. This spares most plain texts
    // the second pass.
    if (special == 0) return text.size() + 2;
    std::size_t size = 2;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Past ASCII the dump decides (invalid UTF-8 is replaced, its own way).
        if (byte >= 0x80) return json(text).dump(-1, ' ', false, json::error_handler_t::replace).size();
        switch (byte) {
            case '"': case '\\': case '\b': case '\t': case '\n': case '\f': case '\r': size += 2; break;
            default: size += byte < 0x20 ? 6 : 1;
        }
    }
    return size;
}

std::size_t IntSize(int32_t value) {
    // Counts the first digit and, for a negative number, the sign; the loop adds one for each
    // further digit. -15 starts at 2 and gets one more, 3.
    std::size_t size = value < 0 ? 2 : 1;
    // The negation is done in uint32_t because the lowest int32_t has no positive counterpart.
    // -2147483648 becomes 2147483648 unsigned, and the result is 11.
    for (uint32_t rest = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value); rest >= 10; rest /= 10) ++size;
    return size;
}

std::size_t ValueSize(const RoomValue& value);

// `{"key":value,...}`; with a write, the table as RoomsMessage::ApplyWrite would leave it.
std::size_t TableSize(const RoomTable& table, const RoomTable* write) {
    // The two braces. Commas are added at the end, when the number of entries is known.
    std::size_t size = 2;
    std::size_t entries = 0;
    const auto add = [&](const std::string& key, const RoomValue& value) {
        size += TextSize(key) + 1 + ValueSize(value);
        ++entries;
    };
    for (const auto& [key, value] : table) {
        // Keys that the write also names are skipped here and counted from the write below, so
        // none is counted twice.
        if (!write || !write->contains(key)) add(key, value);
    }
    if (write) {
        for (const auto& [key, value] : *write) {
            // None in a write means that the key is removed, so it adds nothing. Without a write,
            // a None in the table is counted as null, just as TableToJson writes it.
            if (!value.IsNone()) add(key, value);
        }
    }
    // One comma fewer than entries; the test avoids subtracting from zero. {"a":1} is 2 + (3 + 1 +
    // 1) + 0 = 7.
    return entries == 0 ? size : size + entries - 1;
}

// Must give the exact length of what ValueToJson and the compact dump produce for each kind. A
// change to either form has to be repeated here, or the size checks drift from the real messages.
std::size_t ValueSize(const RoomValue& value) {
    switch (value.GetKind()) {
        case RoomValue::Kind::None: return 4;
        case RoomValue::Kind::Bool: return *value.AsBool() ? 4 : 5;
        case RoomValue::Kind::Int: return IntSize(*value.AsInt());
        case RoomValue::Kind::Text: return TextSize(*value.AsText());
        // {"$b":"..."}
        case RoomValue::Kind::Bytes: return 9 + (value.AsBytes()->size() + 2) / 3 * 4;
        case RoomValue::Kind::Array: {
            const RoomArray& items = *value.AsArray();
            // Two brackets and n - 1 commas make n + 1 for n items; an empty array is the
            // exception with 2.
            std::size_t size = items.empty() ? 2 : items.size() + 1;
            for (const RoomValue& item : items) size += ValueSize(item);
            return size;
        }
        // {"$t":{...}}
        case RoomValue::Kind::Table: return 7 + TableSize(*value.AsTable(), nullptr);
    }
    return 4;
}
}  // namespace

std::size_t RoomsWireCodec::EncodedSize(const RoomValue& value) { return ValueSize(value); }

std::size_t RoomsWireCodec::EncodedSize(const RoomTable& table) { return TableSize(table, nullptr); }

// The size the table would have once the write is applied, found without copying or changing
// either table, so a write can be judged before it is made.
std::size_t RoomsWireCodec::EncodedSizeAfterWrite(const RoomTable& table, const RoomTable& write) {
    return TableSize(table, &write);
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of indexing kAlphabet. Returns -1 for anything else, including '=', which is how
// padding in the wrong place gets refused.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string RoomsWireCodec::Base64Encode(const RoomBytes& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Packs up to three bytes into 24 bits, with zeros for missing ones. The single byte 0xFF
        // gives 0xFF0000, whose first two sextets are 63 and 48, so the text is "/w==".
        const uint32_t chunk = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0u) |
                               (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0u);
        text += kAlphabet[(chunk >> 18) & 63];
        text += kAlphabet[(chunk >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
    }
    return text;
}

// Clears bytes first and returns false on bad input, in which case bytes may already hold the
// groups decoded so far. Empty text is valid and gives no bytes. Whitespace and missing padding
// are refused.
bool RoomsWireCodec::Base64Decode(std::string_view text, RoomBytes& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts only at the end of the last group. An '=' elsewhere goes to Sextet like
        // any other character and fails there.
        const int pad = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
        int sextets[4] = {0, 0, 0, 0};
        for (int j = 0; j < 4 - pad; ++j) {
            sextets[j] = Sextet(text[i + j]);
            if (sextets[j] < 0) return false;
        }
        const uint32_t chunk = (uint32_t(sextets[0]) << 18) | (uint32_t(sextets[1]) << 12) |
                               (uint32_t(sextets[2]) << 6) | uint32_t(sextets[3]);
        // Canonical only: the bits that padding drops must be zero, so each byte string has one text.
        if ((pad == 1 && (chunk & 0xFF) != 0) || (pad == 2 && (chunk & 0xFFFF) != 0)) return false;
        // A group yields 3 - pad bytes, taken from the top of the chunk down. "/w==" has pad 2 and
        // gives just 0xFF, while "/x==" leaves 0x1000 in the dropped bits and was refused above.
        bytes.push_back(static_cast<uint8_t>(chunk >> 16));
        if (pad < 2) bytes.push_back(static_cast<uint8_t>(chunk >> 8));
        if (pad < 1) bytes.push_back(static_cast<uint8_t>(chunk));
    }
    return true;
}

}  // namespace kelvo::platform
