// ServerSettings: how kelvo-server is configured: command-line flags over an optional JSON file (--config,
// else kelvo/server.json in the user's configuration folder). An unknown key or a bad value stops the start
// with a message naming it; off loopback the server needs a TLS certificate and key (the account service's
// passwords and the rooms service's tokens travel on both listeners).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/embedded/embedded_services.h"

namespace kelvo::server {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServerSettings {
    static constexpr int DefaultPort = 8470;
    static constexpr int DefaultRoomsPort = 8471;

    std::string Address = "127.0.0.1";
    int Port = DefaultPort;
    int RoomsPort = DefaultRoomsPort;
    std::filesystem::path DataFolder;
    std::optional<std::filesystem::path> TlsCertificate;
    std::optional<std::filesystem::path> TlsKey;
    accounts::AccountSettings Accounts;
    // The rooms server's limits; "roomsIdleSeconds" and "roomsLimits" in the file.
    platform::RoomsLimits RoomsLimits;
    bool ShowHelp = false;

    // Flags (without the program name) over the configuration file. Throws SettingsError.
    static ServerSettings Load(const std::vector<std::string>& args);
    // Applies one JSON document's keys; throws SettingsError naming the first unknown key or bad value.
    void ApplyJson(const nlohmann::json& config);
    // Cross-checks once everything is applied (TLS off loopback, both TLS files).
    void Check() const;

    embedded::EmbeddedServicesOptions ToServicesOptions() const;

    static std::filesystem::path DefaultConfigFile();
    static bool IsLoopback(const std::string& address);
    static const char* Usage();
};

}  // namespace kelvo::server
