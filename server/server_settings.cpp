// ServerSettings: kelvo-server's flags over its JSON configuration file.
#include "server/server_settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/core/parse.h"

namespace kelvo::server {

using nlohmann::json;

namespace {

// Builds the error for one key, with nested keys given as a dotted path such as
// "limits.signInsPerClient.count". Because it is [[noreturn]], callers can use a value straight
// after its check, and HashCost can end on a call to it without returning anything.
[[noreturn]] void Bad(const std::string& key, const std::string& why) {
    throw SettingsError("setting \"" + key + "\": " + why);
}

std::string Text(const json& v, const std::string& key) {
    if (!v.is_string()) Bad(key, "must be a text");
    return v.get<std::string>();
}

// Accepts JSON integers only, so 8470.0 and "8470" are both refused. 0 passes and means that a
// free port is chosen.
int PortValue(const json& v, const std::string& key) {
    if (!v.is_number_integer()) Bad(key, "must be a whole number from 0 to 65535");
    // Read in 64 bits before the range test: 4294967297 is seen as too large, where a 32-bit read
    // would have made it 1. An unsigned number beyond int64_t turns negative here and is caught by
    // n < 0.
    auto n = v.get<int64_t>();
    if (n < 0 || n > 65535) Bad(key, "must be a whole number from 0 to 65535");
    return static_cast<int>(n);
}

// An empty text passes, since no character fails, so both callers test the length as well.
bool IsHex(const std::string& s) {
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Takes the bare form only, 36 characters with the hyphens: five groups of 8, 4, 4, 4 and 12
// digits in either case. Braces around the text make the first and last groups too long and are
// refused.
bool IsGuidText(const std::string& s) {
    static const int groups[] = {8, 4, 4, 4, 12};
    auto parts = platform::Split(s, '-');
    // The count is tested before the loop because the loop reads parts[0] to parts[4] without
    // looking at the size.
    if (parts.size() != 5) return false;
    for (int i = 0; i < 5; ++i) {
        if (static_cast<int>(parts[i].size()) != groups[i] || !IsHex(parts[i])) return false;
    }
    return true;
}

// Maps the three names, matched exactly and in lower case, to a cost. "moderate" takes libsodium's
// own operation and memory limits.
accounts::PasswordCost HashCost(const std::string& name, const std::string& key) {
    if (name == "interactive") return accounts::PasswordCost::Interactive();
    if (name == "moderate") return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
    if (name == "minimum") return accounts::PasswordCost::Minimum();
    Bad(key, "must be \"interactive\", \"moderate\" or \"minimum\"");
}

// Changes only the limits that are named. An entry that is absent, or a field left out of an
// entry, keeps the value it had before the call.
void ApplyLimits(const json& v, accounts::AccountLimits& limits) {
    if (!v.is_object()) Bad("limits", "must be an object");
    std::map<std::string, accounts::RateLimit*> known = {
        {"failedSignInsPerAddress", &limits.FailedSignInsPerAddress},
        {"failedSignInsPerClient", &limits.FailedSignInsPerClient},
        {"signInsPerClient", &limits.SignInsPerClient},
        {"registrationsPerClient", &limits.RegistrationsPerClient},
        {"mailsPerAddress", &limits.MailsPerAddress},
        {"mailsPerAddressDaily", &limits.MailsPerAddressDaily},
        {"mailsPerClient", &limits.MailsPerClient},
    };
    for (const auto& [name, value] : v.items()) {
        std::string key = "limits." + name;
        auto it = known.find(name);
        if (it == known.end()) Bad(key, "unknown key");
        if (!value.is_object()) Bad(key, "must be an object with \"count\" and \"seconds\"");
        // Worked on as a copy that starts from the present limit, so {"count": 5} changes the
        // count and keeps the seconds. The copy is written back only after both fields and their
        // combination have passed.
        accounts::RateLimit limit = *it->second;
        for (const auto& [field, n] : value.items()) {
            if (field != "count" && field != "seconds") Bad(key + "." + field, "unknown key");
            // The ceiling of 1000000000 also keeps the cast of the count to int below free of
            // overflow.
            if (!n.is_number_integer() || n.get<int64_t>() < 0 || n.get<int64_t>() > 1'000'000'000) {
                Bad(key + "." + field, "must be a whole number from 0 to 1000000000");
            }
            if (field == "count") limit.Count = static_cast<int>(n.get<int64_t>());
            if (field == "seconds") limit.Seconds = n.get<int64_t>();
        }
        // Tested after the loop because it needs both fields in their final state, whichever of
        // them the file gave. A count of 0 may go with 0 seconds; a count of 3 with 0 seconds is
        // refused.
        if (limit.Count > 0 && limit.Seconds <= 0) Bad(key + ".seconds", "must be above 0");
        *it->second = limit;
    }
}

// Both bounds are allowed values. The type is tested first, so the get calls only run on a number.
int64_t WholeNumber(const json& v, const std::string& key, int64_t low, int64_t high) {
    if (!v.is_number_integer() || v.get<int64_t>() < low || v.get<int64_t>() > high) {
        Bad(key, "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return v.get<int64_t>();
}

// Works like ApplyLimits: keys that are absent leave their limit as it was. The lowest accepted
// value is 1 throughout, so 0 cannot be used to switch a limit off. The idle limit is part of the
// same struct but has its own top-level key, "roomsIdleSeconds".
void ApplyRoomsLimits(const json& v, platform::RoomsLimits& limits) {
    if (!v.is_object()) Bad("roomsLimits", "must be an object");
    std::map<std::string, std::size_t*> sizes = {
        {"maxMessageBytes", &limits.MaxMessageBytes},
        {"maxRooms", &limits.MaxRooms},
        {"maxRoomNameBytes", &limits.MaxRoomNameBytes},
        {"maxRoomPropertiesBytes", &limits.MaxRoomPropertiesBytes},
        {"maxPlayerPropertiesBytes", &limits.MaxPlayerPropertiesBytes},
        {"maxOutboundFrames", &limits.MaxOutboundFrames},
        {"maxOutboundBytes", &limits.MaxOutboundBytes},
        {"maxConnections", &limits.MaxConnections},
        {"maxConnectionsPerAddress", &limits.MaxConnectionsPerAddress},
        {"maxPendingConnections", &limits.MaxPendingConnections},
        {"maxPendingConnectionsPerAddress", &limits.MaxPendingConnectionsPerAddress},
    };
    for (const auto& [name, value] : v.items()) {
        const std::string key = "roomsLimits." + name;
        // The size limits share one range and are written through the pointer found in the table.
        // The two request rates are doubles with a lower ceiling, so they are handled by name.
        if (const auto found = sizes.find(name); found != sizes.end()) {
            *found->second = static_cast<std::size_t>(WholeNumber(value, key, 1, 1'000'000'000));
        } else if (name == "requestBurst") {
            limits.RequestBurst = static_cast<double>(WholeNumber(value, key, 1, 1'000'000));
        } else if (name == "requestsPerSecond") {
            limits.RequestsPerSecond = static_cast<double>(WholeNumber(value, key, 1, 1'000'000));
        } else {
            Bad(key, "unknown key");
        }
    }
}

// Looks at XDG_CONFIG_HOME first, then at .config under HOME. Gives nothing when neither variable
// is usable.
std::optional<std::filesystem::path> ConfigFolder() {
    // The XDG base directory rules allow absolute paths only, so a relative or empty value is
    // passed over and HOME is tried.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

}  // namespace

// An empty path means that there is no configuration folder; Load tests for that before it looks
// for the file.
std::filesystem::path ServerSettings::DefaultConfigFile() {
    auto folder = ConfigFolder();
    return folder ? *folder / "kelvo" / "server.json" : std::filesystem::path();
}

// Check relies on this answer to decide whether TLS is required. A host name other than
// "localhost" gives false, without any lookup.
bool ServerSettings::IsLoopback(const std::string& address) {
    // Parsed, not compared as text: "127.example.invalid" is a host name that may be anywhere.
    if (address == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

const char* ServerSettings::Usage() {
    return "kelvo-server [--config FILE] [--address ADDR] [--port N] [--rooms-port N] [--data DIR]\n"
           "             [--public-base-address URL] [--tls-cert FILE --tls-key FILE]\n"
           "             [--hash-cost interactive|moderate|minimum] [--confirm-at-once true|false]\n"
           "The file may also set roomsApplicationId, roomsIdleSeconds and roomsLimits.\n"
           "Ports 0 choose free ones; the addresses are printed. Stops on SIGINT or SIGTERM.\n";
}

// Load runs this twice, for the file and then for the flags, so keys that are absent must leave
// their members alone. A throw leaves the keys handled before it applied; Load lets the exception
// through, and its half-filled settings go with it.
void ServerSettings::ApplyJson(const json& config) {
    if (!config.is_object()) throw SettingsError("the configuration must be a JSON object");
    // nlohmann::json keeps object keys sorted, so they are handled in alphabetical order and not
    // in the order of the file. With several bad keys, the message names the first of them in that
    // order.
    for (const auto& [key, v] : config.items()) {
        if (key == "address") {
            Address = Text(v, key);
            if (Address.empty()) Bad(key, "must not be empty");
        } else if (key == "port") {
            Port = PortValue(v, key);
        } else if (key == "roomsPort") {
            RoomsPort = PortValue(v, key);
        } else if (key == "dataFolder") {
            DataFolder = Text(v, key);
            if (DataFolder.empty()) Bad(key, "must not be empty");
        } else if (key == "publicBaseAddress") {
            std::string base = Text(v, key);
            // Only the scheme is tested, in lower case; the rest of the address is taken as given.
            if (!platform::StartsWith(base, "http://") && !platform::StartsWith(base, "https://")) {
                Bad(key, "must start with http:// or https://");
            }
            Accounts.PublicBaseAddress = base;
        } else if (key == "tlsCertificate") {
            TlsCertificate = Text(v, key);
        } else if (key == "tlsKey") {
            TlsKey = Text(v, key);
        } else if (key == "titleData") {
            if (!v.is_object()) Bad(key, "must be an object of texts");
            // Collected apart and then assigned whole, so a "titleData" object replaces the
            // earlier texts and does not merge with them.
            std::map<std::string, std::string> data;
            for (const auto& [name, text] : v.items()) {
                if (!text.is_string()) Bad(key + "." + name, "must be a text");
                data[name] = text.get<std::string>();
            }
            Accounts.TitleData = data;
        } else if (key == "roomsApplicationId") {
            std::string id = Text(v, key);
            if (!IsGuidText(id)) Bad(key, "must be a GUID text (8-4-4-4-12 hexadecimal digits)");
            Accounts.RoomsApplicationId = id;
        } else if (key == "titleId") {
            std::string id = Text(v, key);
            if (id.empty()) Bad(key, "must not be empty");
            Accounts.TitleId = id;
        } else if (key == "emailTemplateId") {
            std::string id = Text(v, key);
            if (id.size() != 16 || !IsHex(id)) Bad(key, "must be 16 hexadecimal digits");
            Accounts.EmailTemplateId = id;
        } else if (key == "limits") {
            ApplyLimits(v, Accounts.Limits);
        } else if (key == "roomsIdleSeconds") {
            // From 2 seconds to one hour, in whole seconds.
            RoomsLimits.IdleLimit = platform::TimeSpan::FromSeconds(static_cast<double>(WholeNumber(v, key, 2, 3600)));
        } else if (key == "roomsLimits") {
            ApplyRoomsLimits(v, RoomsLimits);
        } else if (key == "hashCost") {
            Accounts.HashCost = HashCost(Text(v, key), key);
        } else if (key == "confirmAtOnce") {
            if (!v.is_boolean()) Bad(key, "must be true or false");
            Accounts.ConfirmAtOnce = v.get<bool>();
        } else {
            Bad(key, "unknown key");
        }
    }
}

// Runs after both the file and the flags are in, because a pair may be split between them: the
// certificate from the file and the key from a flag are fine together.
void ServerSettings::Check() const {
    if (TlsCertificate.has_value() != TlsKey.has_value()) {
        throw SettingsError(TlsCertificate ? "setting \"tlsKey\": needed with \"tlsCertificate\""
                                           : "setting \"tlsCertificate\": needed with \"tlsKey\"");
    }
    // Passwords and tickets never cross a network in clear.
    if (!IsLoopback(Address) && !TlsCertificate) {
        throw SettingsError("setting \"address\": off loopback the server needs \"tlsCertificate\" and \"tlsKey\"");
    }
}

// Collects the flags, applies the file, then applies the flags on top, fills in the data folder
// and checks the whole. With "port": 9000 in the file and --port 9100 among the flags, the port
// ends as 9100.
ServerSettings ServerSettings::Load(const std::vector<std::string>& args) {
    // Flags first into a JSON object, so they take the same checks as the file's keys.
    static const std::map<std::string, std::string> flagKeys = {
        {"--address", "address"},         {"--port", "port"},
        {"--rooms-port", "roomsPort"},    {"--data", "dataFolder"},
        {"--public-base-address", "publicBaseAddress"},
        {"--tls-cert", "tlsCertificate"}, {"--tls-key", "tlsKey"},
        {"--hash-cost", "hashCost"},      {"--confirm-at-once", "confirmAtOnce"},
    };
    ServerSettings settings;
    json flags = json::object();
    std::optional<std::filesystem::path> configFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Returns at once, before the file is read or anything is checked, so help works even when
        // the configuration is broken. A bad flag standing before it still throws first.
        if (flag == "--help" || flag == "-h") {
            settings.ShowHelp = true;
            return settings;
        }
        if (i + 1 >= args.size()) throw SettingsError("flag " + flag + ": a value is missing");
        // The next argument is taken as the value whatever it looks like, even if it begins with
        // two hyphens. A flag given twice keeps its last value.
        const std::string& value = args[++i];
        if (flag == "--config") {
            configFile = value;
            continue;
        }
        auto it = flagKeys.find(flag);
        if (it == flagKeys.end()) throw SettingsError("flag " + flag + ": unknown flag");
        if (it->second == "port" || it->second == "roomsPort") {
            int32_t n = 0;
            // Only the parsing is done here; the range is left to PortValue. "--port abc"
            // therefore fails with the flag's name, and "--port 70000" later with the name of the
            // setting.
            if (!platform::TryParseInt32(value, n)) throw SettingsError("flag " + flag + ": must be a whole number from 0 to 65535");
            flags[it->second] = n;
        } else if (it->second == "confirmAtOnce") {
            if (value != "true" && value != "false") throw SettingsError("flag " + flag + ": must be true or false");
            // Stored as a JSON boolean, since ApplyJson refuses the text "true" for this key.
            flags[it->second] = value == "true";
        } else {
            flags[it->second] = value;
        }
    }
    std::filesystem::path file = configFile ? *configFile : DefaultConfigFile();
    // A file named by --config is opened without asking whether it exists, so a wrong path stops
    // the start. The default file is optional and is skipped when it is absent.
    if (configFile || (!file.empty() && std::filesystem::exists(file))) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw SettingsError("configuration file " + file.string() + ": cannot be read");
        json config;
        try {
            config = json::parse(in);
        } catch (const json::exception&) {
            throw SettingsError("configuration file " + file.string() + ": not valid JSON");
        }
        settings.ApplyJson(config);
    }
    // Has to come after the file, since the later call overwrites the earlier one.
    settings.ApplyJson(flags);
    // Empty can only mean unset here, because ApplyJson refuses an empty "dataFolder".
    if (settings.DataFolder.empty()) settings.DataFolder = embedded::UserDataFolder("kelvo/server");
    settings.Check();
    return settings;
}

// Hands on everything but ShowHelp, which is left to the caller of Load.
embedded::EmbeddedServicesOptions ServerSettings::ToServicesOptions() const {
    embedded::EmbeddedServicesOptions options;
    options.Address = Address;
    options.Port = Port;
    options.TlsCertificate = TlsCertificate;
    options.TlsKey = TlsKey;
    options.DataFolder = DataFolder;
    options.Accounts = Accounts;
    options.RoomsPort = RoomsPort;
    options.RoomsLimits = RoomsLimits;
    return options;
}

}  // namespace kelvo::server
