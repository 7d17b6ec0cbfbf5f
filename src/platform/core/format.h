// The composite formatter behind every log line and text of the app: "{0}" positions with optional
// alignment ("{0,-8}") and format items ("{0:F2}", "{1:X2}", "{0:HH:mm:ss.fff}"), culture-invariant.
// Booleans read "True"/"False", absent values "", doubles in their shortest round-trip form.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/guid.h"
#include "platform/core/time.h"

namespace kelvo::platform {

class FormatArg;

namespace detail {
template <class T>
concept HasToStringMember = requires(const T& t) {
    { t.ToString() } -> std::convertible_to<std::string>;
};
template <class E>
concept EnumWithName = std::is_enum_v<E> && requires(E e) {
    { ToString(e) } -> std::convertible_to<std::string>;
};
}  // namespace detail

// One argument of a composite format, captured by value.
class FormatArg {
public:
    enum class Kind { Null, Bool, Signed, Unsigned, Double, Float, Char, String, Date, Id };

    FormatArg() = default;
    FormatArg(std::nullopt_t) {}
    FormatArg(bool v) : kind_(Kind::Bool), i_(v) {}
    FormatArg(char v) : kind_(Kind::Char), s_(1, v) {}
    FormatArg(char16_t v);
    FormatArg(int8_t v) : kind_(Kind::Signed), i_(v), bits_(8) {}
    FormatArg(int16_t v) : kind_(Kind::Signed), i_(v), bits_(16) {}
    FormatArg(int32_t v) : kind_(Kind::Signed), i_(v), bits_(32) {}
    FormatArg(long v) : kind_(Kind::Signed), i_(v), bits_(64) {}
    FormatArg(long long v) : kind_(Kind::Signed), i_(v), bits_(64) {}
    FormatArg(uint8_t v) : kind_(Kind::Unsigned), u_(v), bits_(8) {}
    FormatArg(uint16_t v) : kind_(Kind::Unsigned), u_(v), bits_(16) {}
    FormatArg(uint32_t v) : kind_(Kind::Unsigned), u_(v), bits_(32) {}
    FormatArg(unsigned long v) : kind_(Kind::Unsigned), u_(v), bits_(64) {}
    FormatArg(unsigned long long v) : kind_(Kind::Unsigned), u_(v), bits_(64) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(float v) : kind_(Kind::Float), d_(v) {}
    FormatArg(const char* v) : kind_(v ? Kind::String : Kind::Null), s_(v ? v : "") {}
    FormatArg(std::string v) : kind_(Kind::String), s_(std::move(v)) {}
    FormatArg(std::string_view v) : kind_(Kind::String), s_(v) {}
    FormatArg(const DateTime& v) : kind_(Kind::Date), date_(v) {}
    FormatArg(const Guid& v) : kind_(Kind::Id), guid_(v) {}
    template <class T>
    FormatArg(const std::optional<T>& v) {
        if (v) *this = FormatArg(*v);
    }
    // Enums print their name when a ToString(E) is visible, as the platform does; else their number.
    template <class E>
        requires std::is_enum_v<E>
    FormatArg(E e) {
        if constexpr (detail::EnumWithName<E>) {
            *this = FormatArg(std::string(ToString(e)));
        } else {
            *this = FormatArg(static_cast<long long>(e));
        }
    }
    template <class T>
        requires(detail::HasToStringMember<T> && !std::is_same_v<T, DateTime> && !std::is_same_v<T, Guid>)
    FormatArg(const T& v) : kind_(Kind::String), s_(v.ToString()) {}

    Kind GetKind() const { return kind_; }
    // The argument's text under a format item ("" for none).
    std::string Render(std::string_view item) const;

private:
    Kind kind_ = Kind::Null;
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double d_ = 0;
    int bits_ = 32;
    std::string s_;
    DateTime date_;
    Guid guid_;
};

// Raises FormatException on a malformed format ("{" without "}", an index past the arguments).
std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    return FormatList(format, {FormatArg(args)...});
}

// Single values, as the platform's ToString would write them.
std::string ToInvariantString(double v);  // shortest round-trip, "1E+15" style exponents
std::string ToInvariantString(float v);
inline std::string BoolText(bool v) { return v ? "True" : "False"; }

}  // namespace kelvo::platform
