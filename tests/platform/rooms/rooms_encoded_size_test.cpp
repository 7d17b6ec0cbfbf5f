// The encoded size the service checks its property bounds against is counted without building the
// document; it must be the compact dump's size to the byte, or a write at the bound would be refused or let
// through wrongly.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/rooms/rooms_message.h"
#include "platform/rooms/rooms_wire_codec.h"

namespace kelvo::platform {
namespace {

using nlohmann::json;

// The wire's shapes, written out apart from the codec: bytes as {"$b": base64}, tables as {"$t": {...}}.
json Reference(const RoomValue& value);
json ReferenceTable(const RoomTable& table) {
    json object = json::object();
    for (const auto& [key, item] : table) object[key] = Reference(item);
    return object;
}
json Reference(const RoomValue& value) {
    switch (value.GetKind()) {
        case RoomValue::Kind::None: return nullptr;
        case RoomValue::Kind::Bool: return *value.AsBool();
        case RoomValue::Kind::Int: return *value.AsInt();
        case RoomValue::Kind::Text: return *value.AsText();
        case RoomValue::Kind::Bytes: return json{{"$b", RoomsWireCodec::Base64Encode(*value.AsBytes())}};
        case RoomValue::Kind::Array: {
            json array = json::array();
            for (const RoomValue& item : *value.AsArray()) array.push_back(Reference(item));
            return array;
        }
        case RoomValue::Kind::Table: return json{{"$t", ReferenceTable(*value.AsTable())}};
    }
    return nullptr;
}
std::size_t DumpedSize(const json& document) { return document.dump(-1, ' ', false, json::error_handler_t::replace).size(); }

TEST(RoomsEncodedSize, IsTheCompactDumpsSizeForEveryKindOfValue) {
    const std::vector<RoomValue> values = {
        RoomValue(),
        RoomValue(true),
        RoomValue(false),
        RoomValue(0),
        RoomValue(9),
        RoomValue(10),
        RoomValue(-1),
        RoomValue(-10),
        RoomValue(INT_MAX),
        RoomValue(INT_MIN),
        RoomValue(std::string()),
        RoomValue(std::string(900, 'g')),
        RoomValue(std::string("quote \" backslash \\ slash / tab \t newline \n cr \r ff \f bs \b")),
        RoomValue(std::string("\x01\x1f\x7f", 3)),
        RoomValue(std::string("\0nul", 4)),
        RoomValue(std::string("caf\xc3\xa9 \xf0\x9f\x83\x8f")),      // é and a card, valid UTF-8
        RoomValue(std::string("bad \xff byte, cut \xe2\x82")),        // invalid UTF-8, replaced
        RoomValue(std::string("lone \xed\xa0\x80 surrogate \"")),    // invalid, with an escape after it
        RoomValue(RoomBytes{}),
        RoomValue(RoomBytes{1}),
        RoomValue(RoomBytes{1, 2}),
        RoomValue(RoomBytes{1, 2, 3}),
        RoomValue(RoomBytes(64, 0x5A)),
        RoomValue(RoomArray{}),
        RoomValue(RoomArray{RoomValue(1)}),
        RoomValue(RoomArray{RoomValue(1), RoomValue(std::string("a\"b")), RoomValue(RoomArray{}), RoomValue()}),
        RoomValue(RoomTable{}),
        RoomValue(RoomTable{{"k\n\xc3\xa9", RoomValue(RoomTable{{"", RoomValue(RoomBytes{7})}})}, {"z", RoomValue(false)}}),
    };
    RoomTable all;
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(RoomsWireCodec::EncodedSize(values[i]), DumpedSize(Reference(values[i]))) << "value " << i;
        all["key " + std::to_string(i)] = values[i];
    }
    EXPECT_EQ(RoomsWireCodec::EncodedSize(all), DumpedSize(ReferenceTable(all)));
    EXPECT_EQ(RoomsWireCodec::EncodedSize(RoomTable{}), 2u);
}

TEST(RoomsEncodedSize, AfterAWriteIsTheSizeOfTheWrittenTable) {
    const RoomTable table = {{"GameData", RoomValue(std::string(900, 'g'))}, {"EmptySeats", RoomValue(4)},
                             {"Name", RoomValue(std::string("T\xc3\xa9"))}};
    const std::vector<RoomTable> writes = {
        {},
        {{"GameData", RoomValue(std::string(10, 'h'))}},                    // overwritten
        {{"OccupiedSeats", RoomValue(4)}, {"EmptySeats", RoomValue(0)}},  // added and overwritten
        {{"Name", RoomValue()}},                                            // erased
        {{"Missing", RoomValue()}},                                         // erasing nothing
        {{"GameData", RoomValue()}, {"EmptySeats", RoomValue()}, {"Name", RoomValue()}},  // erased whole
        {{"GameData", RoomValue()}, {"A", RoomValue(RoomBytes{1, 2})}},
    };
    for (std::size_t i = 0; i < writes.size(); ++i) {
        RoomTable written = table;
        RoomsMessage::ApplyWrite(written, writes[i]);
        EXPECT_EQ(RoomsWireCodec::EncodedSizeAfterWrite(table, writes[i]), DumpedSize(ReferenceTable(written))) << "write " << i;
    }
}

}  // namespace
}  // namespace kelvo::platform
