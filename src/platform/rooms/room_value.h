// One value of the rooms service's serializable types: what room properties hold and what a room event
// carries. Nothing, a bool, a 32-bit integer, a text, a byte sequence, an array of values or a key-value
// table with text keys. Values are immutable; copies share their nested arrays and tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kelvo::platform {

class RoomValue;
using RoomBytes = std::vector<uint8_t>;
using RoomArray = std::vector<RoomValue>;
using RoomTable = std::map<std::string, RoomValue, std::less<>>;

class RoomValue {
public:
    enum class Kind { None, Bool, Int, Text, Bytes, Array, Table };

    RoomValue() = default;
    RoomValue(bool value) : value_(value) {}
    RoomValue(int32_t value) : value_(value) {}
    RoomValue(const char* value) : value_(std::string(value ? value : "")) {}
    RoomValue(std::string value) : value_(std::move(value)) {}
    RoomValue(RoomBytes value) : value_(std::move(value)) {}
    RoomValue(RoomArray value);
    RoomValue(RoomTable value);

    Kind GetKind() const { return static_cast<Kind>(value_.index()); }
    bool IsNone() const { return GetKind() == Kind::None; }

    // Each gives the value when it is of that kind, else null.
    const bool* AsBool() const { return std::get_if<bool>(&value_); }
    const int32_t* AsInt() const { return std::get_if<int32_t>(&value_); }
    const std::string* AsText() const { return std::get_if<std::string>(&value_); }
    const RoomBytes* AsBytes() const { return std::get_if<RoomBytes>(&value_); }
    const RoomArray* AsArray() const;
    const RoomTable* AsTable() const;

    // The text form used in log lines: texts as they are, numbers in decimal, bools "True"/"False", byte
    // sequences "byte[n]", arrays "[a, b]", tables "{key=value, ...}" in key order, nothing "null".
    std::string ToString() const;

    bool operator==(const RoomValue& other) const;

private:
    std::variant<std::monostate, bool, int32_t, std::string, RoomBytes, std::shared_ptr<const RoomArray>,
                 std::shared_ptr<const RoomTable>>
        value_;
};

}  // namespace kelvo::platform
