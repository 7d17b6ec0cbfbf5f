// The encoded size the service checks its property bounds against is counted without building the
// document; it must be the size the wire carries to the byte, or a write at the bound would be refused or
// let through wrongly.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/rooms/rooms_message.h"
#include "platform/rooms/rooms_request.h"
#include "platform/rooms/rooms_wire_codec.h"

namespace kelvo::platform {
namespace {

using nlohmann::json;

// A table's size as the wire carries it: the frame of a property write of the table, less that of an
// empty write, plus the empty table's "{}".
std::size_t WireSize(const RoomTable& table) {
    return RoomsWireCodec::EncodeRequest({RoomsRequest::SetRoomProperties{table}}).size() -
           RoomsWireCodec::EncodeRequest({RoomsRequest::SetRoomProperties{{}}}).size() + 2;
}
// A value's: the table that holds it under one key, less the same table holding none ("null").
std::size_t WireSize(const RoomValue& value) {
    return WireSize(RoomTable{{"k", value}}) - WireSize(RoomTable{{"k", RoomValue()}}) + 4;
}
// Invalid UTF-8 is refused on the wire; the bound counts it as the dump would replace it.
std::size_t ReplacedSize(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace).size();
}

TEST(RoomsEncodedSize, IsTheSizeTheWireCarriesForEveryKindOfValue) {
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
        EXPECT_EQ(RoomsWireCodec::EncodedSize(values[i]), WireSize(values[i])) << "value " << i;
        all["key " + std::to_string(i)] = values[i];
    }
    EXPECT_EQ(RoomsWireCodec::EncodedSize(all), WireSize(all));
    EXPECT_EQ(RoomsWireCodec::EncodedSize(RoomTable{}), 2u);

    for (const std::string& bad : {std::string("bad \xff byte, cut \xe2\x82"), std::string("lone \xed\xa0\x80 surrogate \"")}) {
        EXPECT_EQ(RoomsWireCodec::EncodedSize(RoomValue(bad)), ReplacedSize(bad));
        // As a key too: {"<key>":1}.
        EXPECT_EQ(RoomsWireCodec::EncodedSize(RoomTable{{bad, RoomValue(1)}}), ReplacedSize(bad) + 4);
    }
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
        EXPECT_EQ(RoomsWireCodec::EncodedSizeAfterWrite(table, writes[i]), WireSize(written)) << "write " << i;
    }
}

}  // namespace
}  // namespace kelvo::platform
