// The composite formatter.
#include "platform/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/errors.h"
#include "platform/core/parse.h"

namespace kelvo::platform {

namespace {

// Turns composite format strings such as "{0,5:F1}" into text. FormatList parses the string and
// calls Render on the argument each item names; Render chooses the layout by the argument's kind
// and the item text. For fixed, grouped, percent and custom layouts, integers and doubles alike
// become a Decimal, so that one routine, RoundDecimal, does the rounding. Shortest, exponent and
// hex texts are built without it. Malformed formats end in a FormatException, and no state is kept
// between calls.
[[noreturn]] void BadFormat() { throw FormatException("Input string was not in a correct format."); }

// A decimal number as its digit string and the position of the decimal point within it.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros except a single "0" integer part
    int pointPos = 0;    // digits[0, pointPos) is the integer part
};

// Exact (for practical purposes) digits of a double; enough extra digits that rounding to any precision we
// use is decided by the true binary value, not by an earlier rounding.
Decimal ExactDigits(double v, int decimals) {
    Decimal d;
    // signbit rather than v < 0, so that negative zero keeps its sign.
    d.negative = std::signbit(v);
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, decimals + 40);
    std::string s(buf, r.ptr);
    size_t dot = s.find('.');
    // The point is removed from the digits and kept as an index: 12.5 becomes "12500..." with
    // pointPos 2.
    d.digits = s.substr(0, dot) + (dot == std::string::npos ? "" : s.substr(dot + 1));
    d.pointPos = static_cast<int>(dot == std::string::npos ? s.size() : dot);
    return d;
}

Decimal IntegerDigits(bool negative, uint64_t magnitude) {
    Decimal d;
    d.negative = negative;
    d.digits = std::to_string(magnitude);
    // The point sits after the last digit; RoundDecimal supplies zeros when decimals are asked
    // for.
    d.pointPos = static_cast<int>(d.digits.size());
    return d;
}

// Rounds half away from zero to the given number of decimals; returns integer part and fraction.
void RoundDecimal(const Decimal& in, int decimals, std::string& intPart, std::string& fracPart) {
    // A working copy, padded with zeros below until one digit exists beyond those kept, because
    // that digit decides the rounding.
    std::string digits = in.digits;
    int point = in.pointPos;
    while (static_cast<int>(digits.size()) < point + decimals + 1) digits += '0';
    int keep = point + decimals;
    bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        // The carry runs left through the nines. Digits "9995" with the point at 1 and two
        // decimals keep "999", which turns to "000"; the carry leaves the front, so a 1 is
        // inserted and the point moves to 2, giving "10" and "00".
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        } else {
            ++digits[i];
        }
    }
    intPart = digits.substr(0, point);
    fracPart = digits.substr(point);
    // Times100 can leave zeros in front, such as "025" for 0.25; they are stripped here, but a
    // zero integer part stays as "0".
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

std::string Group(const std::string& intPart) {
    std::string out;
    int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits remains: "1234567" gets one before
        // the 2 and one before the 5, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += intPart[i];
    }
    return out;
}

std::string FixedText(const Decimal& d, int decimals, bool grouped) {
    std::string ip, fp;
    RoundDecimal(d, decimals, ip, fp);
    // The sign comes from the value before rounding, so -0.001 with two decimals gives "-0.00".
    // CustomNumber differs here and drops the minus.
    std::string out = d.negative ? "-" : "";
    out += grouped ? Group(ip) : ip;
    if (decimals > 0) out += "." + fp;
    return out;
}

Decimal Times100(Decimal d) {
    // Moves the point instead of multiplying, so no binary rounding error is added. The digits are
    // then padded to reach the point: 5 becomes "500".
    d.pointPos += 2;
    while (static_cast<int>(d.digits.size()) < d.pointPos) d.digits += '0';
    return d;
}

// Shortest round-trip text: plain notation unless the exponent is at least `sciAt` or below -5.
template <class F>
std::string ShortestText(F v, int sciAt) {
    // Handled first because the text to_chars writes for these has no exponent to parse.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    size_t e = s.find('e');
    // The exponent counts from the first digit: 1234.5 arrives as "1.2345e+03", giving digits
    // "12345" and exponent 3.
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string mant = s.substr(0, e);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    std::string out = negative ? "-" : "";
    if (exponent >= sciAt || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        int a = std::abs(exponent);
        // The exponent has at least two digits here, as in "1E-07", while Render's E layout pads
        // to three.
        if (a < 10) out += '0';
        out += std::to_string(a);
        return out;
    }
    // The three plain layouts, by example: 0.00012 has exponent -4, so three zeros precede "12";
    // 1500 has digits "15" and exponent 3, so two zeros follow; 1234.5 has more digits than its
    // integer part needs, so the point goes after the fourth.
    if (exponent < 0) {
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<int>(digits.size()) <= exponent + 1) {
        out += digits + std::string(static_cast<size_t>(exponent + 1 - static_cast<int>(digits.size())), '0');
    } else {
        out += digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
    }
    return out;
}

// Splits a standard numeric item ("F2", "X", "N0") into its letter and precision; false for a custom one.
bool StandardItem(std::string_view item, char& letter, int& precision) {
    // An empty item counts as G. A precision of -1 means none was written, and each layout then
    // applies its own default.
    if (item.empty()) {
        letter = 'G';
        precision = -1;
        return true;
    }
    char c = item[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    precision = -1;
    if (item.size() > 1) {
        int p = 0;
        for (size_t i = 1; i < item.size(); ++i) {
            // A letter followed by anything but digits is treated as a custom pattern, which
            // CustomNumber then rejects at the letter.
            if (item[i] < '0' || item[i] > '9') return false;
            p = p * 10 + (item[i] - '0');
            if (p > 999) BadFormat();
        }
        precision = p;
    }
    letter = c;
    return true;
}

// Custom numeric patterns made of '0', '#', ',' and '.', such as "0.00" or "#,##0".
std::string CustomNumber(const Decimal& d, std::string_view pattern) {
    // Splits at the first point; a second one lands in the fraction pattern and is rejected there.
    // In each part a '0' is a digit that must appear, a '#' one that may.
    size_t dot = pattern.find('.');
    std::string_view ipat = pattern.substr(0, dot);
    std::string_view fpat = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
    int minInt = 0;
    bool grouped = false;
    for (char c : ipat) {
        if (c == '0') ++minInt;
        else if (c == ',') grouped = true;
        else if (c != '#') BadFormat();
    }
    int minFrac = 0, maxFrac = 0;
    for (char c : fpat) {
        if (c == '0') ++minFrac, ++maxFrac;
        else if (c == '#') ++maxFrac;
        else BadFormat();
    }
    std::string ip, fp;
    // Rounds to the most decimals allowed, then trims zeros down to the least required: 2.5 with
    // "0.0#" gives "50", then "5", so "2.5".
    RoundDecimal(d, maxFrac, ip, fp);
    while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Without a '0' in the integer pattern a zero integer part vanishes, so 0.5 with "#.##" gives
    // ".5".
    if (ip == "0" && minInt == 0) ip.clear();
    while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
    // Tested on the rounded digits, so -0.001 with "0.00" gives "0.00" without a minus.
    bool zero = ip.find_first_not_of('0') == std::string::npos && fp.find_first_not_of('0') == std::string::npos;
    std::string out = d.negative && !zero ? "-" : "";
    out += grouped ? Group(ip) : ip;
    if (!fp.empty()) out += "." + fp;
    return out;
}

std::string NumberText(const Decimal& d, char letter, int precision, bool isInteger, std::string_view item) {
    switch (letter) {
        case 'F':
        case 'f': return FixedText(d, precision < 0 ? 2 : precision, false);
        case 'N':
        case 'n': return FixedText(d, precision < 0 ? 2 : precision, true);
        case 'P':
        // 0.256 becomes "25.60 %" with the default two decimals.
        case 'p': return FixedText(Times100(d), precision < 0 ? 2 : precision, true) + " %";
        case 'D':
        case 'd': {
            if (!isInteger) BadFormat();
            // The precision counts digits only, not the sign: -7 with D3 gives "-007".
            std::string ip = d.digits;
            while (precision > 0 && static_cast<int>(ip.size()) < precision) ip.insert(ip.begin(), '0');
            return (d.negative ? "-" : "") + ip;
        }
        // Custom patterns come here with letter '\0'. So do unsupported standard letters, whose
        // item then fails in CustomNumber with a FormatException.
        default: return CustomNumber(d, item);
    }
}

std::string HexText(uint64_t bits, bool upper, int precision) {
    static const char* lower = "0123456789abcdef";
    static const char* upperDigits = "0123456789ABCDEF";
    const char* set = upper ? upperDigits : lower;
    std::string s;
    // The body runs before the test so that zero still gives one digit, "0".
    do {
        s.insert(s.begin(), set[bits & 15]);
        bits >>= 4;
    } while (bits);
    while (precision > 0 && static_cast<int>(s.size()) < precision) s.insert(s.begin(), '0');
    return s;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    // The caller passes a single 16-bit unit, so three bytes are enough. U+00E9 takes two: C3 A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

FormatArg::FormatArg(char16_t v) : kind_(Kind::Char) { AppendUtf8(s_, v); }

std::string FormatArg::Render(std::string_view item) const {
    switch (kind_) {
        case Kind::Null: return "";
        case Kind::Bool: return i_ ? "True" : "False";
        case Kind::Char:
        case Kind::String: return s_;
        case Kind::Date: return date_.ToString(item);
        case Kind::Id: return guid_.ToString(item.empty() ? "D" : item);
        case Kind::Signed:
        case Kind::Unsigned: {
            char letter;
            int precision;
            bool standard = StandardItem(item, letter, precision);
            bool negative = kind_ == Kind::Signed && i_ < 0;
            // The magnitude is negated in unsigned arithmetic, because negating the smallest
            // 64-bit integer as a signed value would overflow.
            uint64_t magnitude = kind_ == Kind::Signed ? (negative ? 0 - static_cast<uint64_t>(i_) : static_cast<uint64_t>(i_)) : u_;
            if (standard && (letter == 'X' || letter == 'x')) {
                uint64_t bits = kind_ == Kind::Signed ? static_cast<uint64_t>(i_) : u_;
                // Cuts the sign extension down to bits_ bits: -1 with bits_ at 32 gives
                // "FFFFFFFF". The test keeps 64 out of the shift, where it would be undefined.
                if (bits_ < 64) bits &= (uint64_t{1} << bits_) - 1;
                return HexText(bits, letter == 'X', precision);
            }
            Decimal d = IntegerDigits(negative, magnitude);
            if (standard && (letter == 'G' || letter == 'g' || letter == 'R' || letter == 'r'))
                return (negative ? "-" : "") + d.digits;
            if (standard && (letter == 'E' || letter == 'e'))
                return FormatArg(static_cast<double>(kind_ == Kind::Signed ? static_cast<double>(i_) : static_cast<double>(u_))).Render(item);
            return NumberText(d, standard ? letter : '\0', precision, true, item);
        }
        case Kind::Double:
        case Kind::Float: {
            char letter;
            int precision;
            bool standard = StandardItem(item, letter, precision);
            // Checked before the layouts, so these values give their names even for X or D, which
            // throw for other doubles.
            if (std::isnan(d_) || std::isinf(d_)) return ShortestText(d_, 15);
            // A float is narrowed back first, so 0.1f prints as "0.1" and not with the extra
            // digits of its double value.
            if (standard && (letter == 'G' || letter == 'g' || letter == 'R' || letter == 'r'))
                return kind_ == Kind::Float ? ShortestText(static_cast<float>(d_), 7) : ShortestText(d_, 15);
            if (standard && (letter == 'X' || letter == 'x' || letter == 'D' || letter == 'd')) BadFormat();
            if (standard && (letter == 'E' || letter == 'e')) {
                int p = precision < 0 ? 6 : precision;
                char buf[128];
                auto r = std::to_chars(buf, buf + sizeof buf, d_, std::chars_format::scientific, p);
                std::string s(buf, r.ptr);
                size_t e = s.find('e');
                int exponent = std::atoi(s.c_str() + e + 1);
                // The exponent is rebuilt with at least three digits: 1234.5 with E2 gives
                // "1.23E+003".
                std::string exp = std::to_string(std::abs(exponent));
                while (exp.size() < 3) exp.insert(exp.begin(), '0');
                return s.substr(0, e) + (letter == 'E' ? "E" : "e") + (exponent < 0 ? "-" : "+") + exp;
            }
            int decimals = precision < 0 ? 2 : precision;
            if (!standard) decimals = 20;
            return NumberText(ExactDigits(d_, decimals + 2), standard ? letter : '\0', precision, false, item);
        }
    }
    return "";
}

std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args) {
    const FormatArg* argv = args.begin();
    const size_t argc = args.size();
    std::string out;
    out.reserve(format.size() + 16 * argc);
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char c = format[i];
        // Outside an item a closing brace must be doubled; a single one is an error.
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            BadFormat();
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        size_t index = 0;
        bool anyDigit = false;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
            index = index * 10 + static_cast<size_t>(format[i] - '0');
            anyDigit = true;
            // Stops a long digit run before it can overflow; the width below has a similar limit.
            if (index > 1'000'000) BadFormat();
            ++i;
        }
        if (!anyDigit) BadFormat();
        while (i < n && format[i] == ' ') ++i;
        int width = 0;
        bool leftAlign = false;
        if (i < n && format[i] == ',') {
            ++i;
            while (i < n && format[i] == ' ') ++i;
            if (i < n && format[i] == '-') {
                leftAlign = true;
                ++i;
            }
            bool any = false;
            while (i < n && format[i] >= '0' && format[i] <= '9') {
                width = width * 10 + (format[i] - '0');
                any = true;
                if (width > 100000) BadFormat();
                ++i;
            }
            if (!any) BadFormat();
            while (i < n && format[i] == ' ') ++i;
        }
        std::string item;
        if (i < n && format[i] == ':') {
            ++i;
            while (i < n && format[i] != '}') {
                // An item runs to the first closing brace and may hold no opening one, so braces
                // cannot be escaped inside it.
                if (format[i] == '{') BadFormat();
                item += format[i];
                ++i;
            }
        }
        if (i >= n || format[i] != '}') BadFormat();
        ++i;
        // Checked once the whole item has parsed, so a malformed item is reported before a bad
        // index.
        if (index >= argc) throw FormatException("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        std::string text = argv[index].Render(item);
        // The width is a minimum in bytes: 2.5 with "{0,5:F1}" gets two spaces in front, and
        // longer text is never cut.
        int pad = width - static_cast<int>(text.size());
        if (pad > 0 && !leftAlign) out.append(static_cast<size_t>(pad), ' ');
        out += text;
        if (pad > 0 && leftAlign) out.append(static_cast<size_t>(pad), ' ');
    }
    return out;
}

// The limits of 15 here and 7 below match Render's for an empty item, so both routes write a
// number alike. Ten million gives "10000000" as a double but "1E+07" as a float.
std::string ToInvariantString(double v) { return ShortestText(v, 15); }
std::string ToInvariantString(float v) { return ShortestText(v, 7); }

}  // namespace kelvo::platform
