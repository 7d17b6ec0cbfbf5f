// Nested values and the text form of room values.
#include "platform/rooms/room_value.h"

#include "platform/core/format.h"

namespace kelvo::platform {

// Keeps nested arrays and tables behind shared pointers to constant containers, and reads, prints
// and compares values by their kind. The kind is the variant's index cast to Kind, so both lists
// must keep the same order; the switches below dereference the As... results without a null test
// on that ground. Printing and comparing recurse through nested values.
RoomValue::RoomValue(RoomArray value) : value_(std::make_shared<const RoomArray>(std::move(value))) {}

RoomValue::RoomValue(RoomTable value) : value_(std::make_shared<const RoomTable>(std::move(value))) {}

// The pointer stays valid while some copy of this value still holds the array; the caller does not
// own it.
const RoomArray* RoomValue::AsArray() const {
    const auto* held = std::get_if<std::shared_ptr<const RoomArray>>(&value_);
    return held ? held->get() : nullptr;
}

const RoomTable* RoomValue::AsTable() const {
    const auto* held = std::get_if<std::shared_ptr<const RoomTable>>(&value_);
    return held ? held->get() : nullptr;
}

std::string RoomValue::ToString() const {
    switch (GetKind()) {
        case Kind::None: return "null";
        case Kind::Bool: return BoolText(*AsBool());
        case Kind::Int: return std::to_string(*AsInt());
        case Kind::Text: return *AsText();
        // Only the length is printed, so 3 bytes give "byte[3]" whatever they hold.
        case Kind::Bytes: return Format("byte[{0}]", AsBytes()->size());
        case Kind::Array: {
            std::string text = "[";
            bool first = true;
            for (const RoomValue& item : *AsArray()) {
                if (!first) text += ", ";
                first = false;
                text += item.ToString();
            }
            return text + "]";
        }
        case Kind::Table: {
            std::string text = "{";
            bool first = true;
            for (const auto& [key, item] : *AsTable()) {
                if (!first) text += ", ";
                first = false;
                text += key + "=" + item.ToString();
            }
            return text + "}";
        }
    }
    return {};
}

bool RoomValue::operator==(const RoomValue& other) const {
    // No conversion between kinds: Int 1 and Bool true differ. Past this test the other value's
    // accessor cannot give null.
    if (GetKind() != other.GetKind()) return false;
    switch (GetKind()) {
        case Kind::None: return true;
        case Kind::Bool: return *AsBool() == *other.AsBool();
        case Kind::Int: return *AsInt() == *other.AsInt();
        case Kind::Text: return *AsText() == *other.AsText();
        case Kind::Bytes: return *AsBytes() == *other.AsBytes();
        // Compares the contents, not the shared pointers, so two arrays built apart with equal
        // items are equal.
        case Kind::Array: return *AsArray() == *other.AsArray();
        case Kind::Table: return *AsTable() == *other.AsTable();
    }
    return false;
}

}  // namespace kelvo::platform
