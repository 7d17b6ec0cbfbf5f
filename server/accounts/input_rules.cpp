// InputRules: the service's own checks of client input and the masking of addresses.
#include "server/accounts/input_rules.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>

#include "platform/core/format.h"
#include "platform/core/parse.h"

namespace kelvo::server::accounts {

namespace {

// Decodes one code point; false for invalid UTF-8 (the JSON reader has already refused it, this is a guard).
bool NextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
    // The cast keeps bytes from 0x80 up positive where char is signed. The lead byte's high bits
    // give the number of continuation bytes: 0xC3 0xA9 has 0xC3 >> 5 == 6, so one follows, and
    // 0x03 << 6 | 0x29 gives 0xE9.
    auto c = static_cast<uint8_t>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Refuses a stray continuation byte and a sequence cut off by the end of the text, before the
    // loop would read past it.
    if (extra < 0 || i + extra >= s.size()) return false;
    cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        auto n = static_cast<uint8_t>(s[i + k]);
        if ((n & 0xc0) != 0x80) return false;
        cp = (cp << 6) | (n & 0x3f);
    }
    // Moves i only after a whole code point, so loops over text need no increment of their own but
    // must stop at false, or they would repeat the same byte for ever.
    i += extra + 1;
    return true;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f); }

// Unicode blanks beyond ASCII that would make an address look like another.
bool IsBlank(uint32_t cp) {
    return cp == ' ' || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200b) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000 || cp == 0xfeff;
}

// Markup in an address would be markup in every page or mail that shows it.
bool IsMarkup(uint32_t cp) { return cp == '<' || cp == '>'; }

// ICU is called twice, first without a buffer to learn the length and then to fill one of that
// size. Normalize and Skeleton work the same way.
std::optional<std::u16string> ToUtf16(std::string_view s) {
    UErrorCode e = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &e);
    // The measuring call reports a buffer overflow for any text that is not empty, so that one
    // error is expected; others, such as malformed UTF-8, end here.
    if (e != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(e)) return std::nullopt;
    std::u16string out(static_cast<size_t>(length), u'\0');
    // ICU functions return at once when handed a failed status, so the overflow must be cleared
    // before the second call.
    e = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()), &e);
    if (U_FAILURE(e)) return std::nullopt;
    return out;
}

// A failed conversion answers an empty string, not an error. PlayerName then refuses it through
// its minimum length.
std::string ToUtf8(const std::u16string& s) {
    UErrorCode e = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &e);
    std::string out(static_cast<size_t>(length), '\0');
    e = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()), &e);
    return U_SUCCESS(e) ? out : std::string();
}

// The result goes into a buffer of its own because ICU does not normalise in place.
std::optional<std::u16string> Normalize(const UNormalizer2* form, const std::u16string& s) {
    UErrorCode e = U_ZERO_ERROR;
    int32_t length = unorm2_normalize(form, s.data(), static_cast<int32_t>(s.size()), nullptr, 0, &e);
    if (e != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(e)) return std::nullopt;
    std::u16string out(static_cast<size_t>(length), u'\0');
    e = U_ZERO_ERROR;
    unorm2_normalize(form, s.data(), static_cast<int32_t>(s.size()), out.data(), length, &e);
    if (U_FAILURE(e)) return std::nullopt;
    return out;
}

// Characters that show nothing or change how the rest shows: controls, format characters (zero-width
// spaces and joiners, direction marks, embeddings, overrides and isolates), other default-ignorables
// (soft hyphen, variation selectors, fillers) and line or paragraph separators.
bool IsHiddenOrControl(UChar32 c) {
    // The category alone is not enough: a variation selector such as U+FE0F counts as a nonspacing
    // mark and a Hangul filler as a letter, so the default-ignorable property has to catch them.
    int8_t type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
           type == U_PARAGRAPH_SEPARATOR || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL);
}

// One checker for the process: ICU allows concurrent skeletons on a checker nobody reconfigures.
const USpoofChecker* SpoofChecker() {
    // A function-local static is initialised once even when threads race for it. A failed open is
    // remembered as null, and the checker is never closed because it serves until the process
    // ends.
    static const USpoofChecker* checker = [] {
        UErrorCode e = U_ZERO_ERROR;
        USpoofChecker* c = uspoof_open(&e);
        return U_SUCCESS(e) ? c : nullptr;
    }();
    return checker;
}

// A skeleton is only good for comparing with another skeleton. It may read quite unlike the name,
// so it belongs in keys and not on screen.
std::optional<std::u16string> Skeleton(const std::u16string& s) {
    const USpoofChecker* checker = SpoofChecker();
    if (!checker) return std::nullopt;
    UErrorCode e = U_ZERO_ERROR;
    int32_t length = uspoof_getSkeleton(checker, 0, s.data(), static_cast<int32_t>(s.size()), nullptr, 0, &e);
    if (e != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(e)) return std::nullopt;
    std::u16string out(static_cast<size_t>(length), u'\0');
    e = U_ZERO_ERROR;
    uspoof_getSkeleton(checker, 0, s.data(), static_cast<int32_t>(s.size()), out.data(), length, &e);
    if (U_FAILURE(e)) return std::nullopt;
    return out;
}

}  // namespace

// Malformed text gives the largest size_t, which callers test for by name. Code points are
// counted, not bytes or visible signs: a precomposed é is one, an e with a combining accent is
// two.
size_t InputRules::CharacterCount(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        if (!NextCodePoint(utf8, i, cp)) return static_cast<size_t>(-1);
        ++n;
    }
    return n;
}

std::optional<std::string> InputRules::Email(std::string_view typed, std::string& why) {
    std::string email = platform::Trim(typed);
    size_t count = CharacterCount(email);
    if (count == static_cast<size_t>(-1) || count < 5 || count > 254) {
        why = "The email address must have 5 to 254 characters.";
        return std::nullopt;
    }
    size_t at = std::string::npos;
    for (size_t i = 0; i < email.size();) {
        size_t start = i;
        uint32_t cp = 0;
        if (!NextCodePoint(email, i, cp) || IsControl(cp) || IsBlank(cp) || IsMarkup(cp)) {
            why = "The email address must not contain blanks, markup or control characters.";
            return std::nullopt;
        }
        if (cp == '@') {
            if (at != std::string::npos) {
                why = "The email address must contain exactly one @.";
                return std::nullopt;
            }
            at = start;
        }
    }
    if (at == std::string::npos) {
        why = "The email address must contain exactly one @.";
        return std::nullopt;
    }
    std::string_view local(email.data(), at);
    std::string_view domain(email.data() + at + 1, email.size() - at - 1);
    size_t dot = domain.find('.');
    if (local.empty() || dot == std::string_view::npos || dot == 0 || domain.back() == '.' ||
        domain.find("..") != std::string_view::npos) {
        why = "The email address is not valid.";
        return std::nullopt;
    }
    // The address keeps the letter case it was typed in; lookups go through EmailKey.
    return email;
}

std::string InputRules::EmailKey(std::string_view email) { return platform::ToLowerInvariant(email); }

bool InputRules::Password(std::string_view typed, std::string& why) {
    size_t count = CharacterCount(typed);
    // Blanks count like any other character. LinkPages::ResetForm repeats these bounds in its
    // input fields, so change both together.
    if (count == static_cast<size_t>(-1) || count < 6 || count > 128) {
        why = "The password must have 6 to 128 characters.";
        return false;
    }
    return true;
}

std::optional<std::string> InputRules::PlayerName(std::string_view typed, std::string& why, size_t minChars,
                                                  size_t maxChars) {
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&e);
    auto wide = U_SUCCESS(e) ? ToUtf16(typed) : std::nullopt;
    // Normalising comes before the checks so that they see what will be stored. It can change the
    // length: an "fi" ligature followed by "n" is two characters as typed and three afterwards.
    if (wide) wide = Normalize(nfkc, *wide);
    if (!wide) {
        why = "The name must be text in UTF-8.";
        return std::nullopt;
    }
    // U16_NEXT reads a surrogate pair as one character and advances i itself, hence no increment
    // in the loop head.
    for (int32_t i = 0; i < static_cast<int32_t>(wide->size());) {
        UChar32 c = 0;
        U16_NEXT(wide->data(), i, static_cast<int32_t>(wide->size()), c);
        if (IsHiddenOrControl(c)) {
            why = "The name must not contain control, invisible or direction characters.";
            return std::nullopt;
        }
    }
    // Trimming follows the check for hidden characters, so a name ending in a line break is
    // refused, while one ending in a plain space is shortened.
    std::string name = platform::Trim(ToUtf8(*wide));
    size_t count = CharacterCount(name);
    if (count == static_cast<size_t>(-1) || count < minChars || count > maxChars) {
        why = platform::Format("The name must have {0} to {1} characters.", minChars, maxChars);
        return std::nullopt;
    }
    return name;
}

// The bounds are passed explicitly, so a change to PlayerName's defaults leaves account names
// alone.
std::optional<std::string> InputRules::DisplayName(std::string_view typed, std::string& why) {
    return PlayerName(typed, why, 3, 16);
}

std::string InputRules::PlayerNameKey(std::string_view name) {
    // NFKC with case folding, the look-alike skeleton, and the folding again over the skeleton's output.
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* fold = unorm2_getNFKCCasefoldInstance(&e);
    auto wide = U_SUCCESS(e) ? ToUtf16(name) : std::nullopt;
    if (wide) wide = Normalize(fold, *wide);
    if (wide) wide = Skeleton(*wide);
    // The skeleton can bring capitals back. "B0b" folds to "b0b", its zero becomes a capital O,
    // and only this second folding makes it "bob", the key of "Bob".
    if (wide) wide = Normalize(fold, *wide);
    // Only a name that is not valid text gets here without a key: it is compared as it was before.
    return wide ? ToUtf8(*wide) : platform::ToLowerInvariant(name);
}

bool InputRules::CustomId(std::string_view typed, std::string& why) {
    // Bytes are counted here, which equals characters for an id that passes, since the loop below
    // refuses everything outside ASCII.
    if (typed.size() < 16 || typed.size() > 128) {
        why = "The custom id must have 16 to 128 characters.";
        return false;
    }
    for (char c : typed) {
        // A byte from 0x80 up is refused whether char is signed (negative, so below 0x21) or
        // unsigned (above 0x7e). The space, 0x20, is refused too.
        if (c < 0x21 || c > 0x7e) {
            why = "The custom id must contain printable ASCII characters only.";
            return false;
        }
    }
    return true;
}

std::string InputRules::MaskAddress(std::string_view email) {
    size_t at = email.rfind('@');
    if (email.empty() || at == std::string_view::npos || at == 0) return "***";
    size_t first = 1;
    // Keep a whole first character of a multi-byte local part.
    while (first < at && (static_cast<uint8_t>(email[first]) & 0xc0) == 0x80) ++first;
    return std::string(email.substr(0, first)) + "***@" + std::string(email.substr(at + 1));
}

}  // namespace kelvo::server::accounts
