// Reading the app's settings file.
#include "presentation/settings/app_configuration.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/accounts/account_service_defaults.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/prefs/file_preference_store.h"

namespace kelvo_ui {

namespace {

using nlohmann::json;
using kelvo::platform::Format;
using kelvo::platform::Log;

// A string value, trimmed; absent when missing, blank or not a string (the latter with a warning).
std::optional<std::string> ReadText(const json& document, const char* key, const std::filesystem::path& file) {
    auto it = document.find(key);
    // A JSON null counts as a missing key and gives no warning.
    if (it == document.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        Log::Warning(Format("[Settings] Ignoring \"{0}\" in {1}: not a text", key, file.string()));
        return std::nullopt;
    }
    std::string value = kelvo::platform::Trim(it->get<std::string>());
    if (value.empty()) return std::nullopt;
    return value;
}

// Checked here so a wrong setting shows at start-up, not as every telemetry post failing.
std::optional<std::string> ReadApiBaseUrl(const json& document, const std::filesystem::path& file) {
    auto value = ReadText(document, "API_BASE_URL", file);
    if (!value) return std::nullopt;
    while (value->size() > 1 && value->back() == '/') value->pop_back();
    const bool endsWithApi = value->size() >= 4 && value->compare(value->size() - 4, 4, "/api") == 0;
    const bool https = value->rfind("https://", 0) == 0;
    bool loopbackHttp = false;
    if (value->rfind("http://", 0) == 0) {
        std::string host = value->substr(7, value->find_first_of(":/", 7) - 7);
        if (value->size() > 7 && (*value)[7] == '[') host = value->substr(8, value->find(']') - 8);
        loopbackHttp = host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
    }
    if (!endsWithApi || !(https || loopbackHttp)) {
        Log::Warning(Format("[Settings] Ignoring \"API_BASE_URL\" in {0}: an https address ending in /api is needed "
                            "(plain http only to this machine)",
                            file.string()));
        // A refused address counts as unset, also for UsesInProcessServices.
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Only the three ids get a built-in value; the addresses and the CA file start absent.
AppConfiguration::AppConfiguration()
    : RoomsApplicationId(kelvo::platform::accounts::DefaultRoomsApplicationId),
      TitleId(kelvo::platform::accounts::DefaultTitleId),
      RecoveryTemplateId(kelvo::platform::accounts::DefaultEmailTemplateId) {}

std::optional<std::filesystem::path> AppConfiguration::DefaultPath() {
    auto preferences = kelvo::platform::FilePreferenceStore::DefaultPath();
    if (!preferences) return std::nullopt;
    // The settings file lies in the same folder as the preferences file.
    return preferences->parent_path() / "settings.json";
}

AppConfiguration AppConfiguration::Load(const std::filesystem::path& file) {
    AppConfiguration configuration;
    std::error_code ec;
    // The error_code form does not throw. A path that cannot be examined is treated like a missing
    // file, without a warning.
    if (!std::filesystem::exists(file, ec)) return configuration;
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // The last argument turns parse exceptions off, so bad JSON, an empty file included, comes
    // back as a discarded value. The test below also refuses valid JSON that is not an object,
    // because ReadText looks keys up by name.
    json document = json::parse(content.str(), nullptr, false);
    if (!in || document.is_discarded() || !document.is_object()) {
        Log::Warning(Format("[Settings] {0} could not be read; using the built-in settings", file.string()));
        return configuration;
    }
    configuration.AccountServiceAddress = ReadText(document, "accountServiceAddress", file);
    configuration.API_BASE_URL = ReadApiBaseUrl(document, file);
    configuration.RoomsServiceAddress = ReadText(document, "roomsServiceAddress", file);
    configuration.WebsiteBaseAddress = ReadText(document, "websiteBaseAddress", file);
    // The ids are replaced only when a usable text was read; assigning the result directly, as for
    // the addresses above, would lose the constructor's default.
    if (auto v = ReadText(document, "roomsApplicationId", file)) configuration.RoomsApplicationId = *v;
    if (auto v = ReadText(document, "titleId", file)) configuration.TitleId = *v;
    if (auto v = ReadText(document, "recoveryTemplateId", file)) configuration.RecoveryTemplateId = *v;
    if (auto v = ReadText(document, "caFile", file)) configuration.CaFile = std::filesystem::path(*v);
    return configuration;
}

AppConfiguration AppConfiguration::LoadDefault() {
    // Without a settings path the built-in settings are used, with no warning.
    auto path = DefaultPath();
    return path ? Load(*path) : AppConfiguration();
}

}  // namespace kelvo_ui
