// Fuzzes a locale file's reader with arbitrary text. Text that is not JSON raises the JSON parse error, or
// its out-of-range error for a number beyond a double (the caller reports both as a loading error); any
// JSON reads as a locale or as none.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "presentation/localization/locale_data.h"
#include "fuzz/text_fuzz_target.h"

using kelvo_ui::LocaleData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = kelvo::fuzzing::InputText(data, size);
    try {
        const auto locale = LocaleData::Parse(text);
        if (!locale) return 0;
        const auto dictionary = locale->ToDictionary();
        if (dictionary.size() > locale->messages.size()) std::abort();
        for (const auto& [key, value] : dictionary) {
            if (key.empty()) std::abort();
        }
    } catch (const nlohmann::json::parse_error&) {
    } catch (const nlohmann::json::out_of_range&) {
        // A number beyond a double (1E400): the parser's other refusal, which the caller reports the same way.
    }
    return 0;
}
