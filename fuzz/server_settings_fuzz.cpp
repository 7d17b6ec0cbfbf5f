// Fuzzes kelvo-server's settings file with arbitrary text, read as the server reads its --config file:
// text that is not JSON is refused, and any JSON document is applied and cross-checked, ending in settings
// or in a SettingsError that names the key.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/server_settings.h"
#include "fuzz/text_fuzz_target.h"

using kelvo::server::ServerSettings;
using kelvo::server::SettingsError;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = kelvo::fuzzing::InputText(data, size);
    nlohmann::json config;
    try {
        config = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        return 0;  // the server refuses it as "not valid JSON"
    }
    try {
        ServerSettings settings;
        settings.ApplyJson(config);
        settings.Check();
        const auto options = settings.ToServicesOptions();
        if (options.Port < 0 || options.Port > 65535 || options.RoomsPort < 0 || options.RoomsPort > 65535) {
            std::abort();
        }
        if (options.Address.empty()) std::abort();
    } catch (const SettingsError&) {
    }
    return 0;
}
