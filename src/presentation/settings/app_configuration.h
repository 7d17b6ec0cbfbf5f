// AppConfiguration: the app's settings file, kelvo/settings.json in the user's configuration folder: the
// addresses of the account, backend and rooms services, the web site's base address, the rooms application
// id, the title id, the recovery-mail template id and a CA file for https. Every value has a built-in
// default (the ids are those our in-process service starts with); with no service address set, the app
// starts the in-process services and uses them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelvo_ui {

struct AppConfiguration {
    std::optional<std::string> AccountServiceAddress;  // where the account routes start, ".../account/"
    // The telemetry backend's base address, ending in "/api" ("https://host/api"; plain http only to a
    // loopback host). A value that breaks this is logged and left unset.
    std::optional<std::string> API_BASE_URL;
    std::optional<std::string> RoomsServiceAddress;
    // None: the web site of the services in use; ours serve it at their root (KelvoServices::WebsiteAddress).
    std::optional<std::string> WebsiteBaseAddress;
    std::string RoomsApplicationId;
    std::string TitleId;
    std::string RecoveryTemplateId;
    // Trusted roots for https in place of the system's store.
    std::optional<std::filesystem::path> CaFile;

    AppConfiguration();

    // No service address is set.
    bool UsesInProcessServices() const { return !AccountServiceAddress && !API_BASE_URL && !RoomsServiceAddress; }

    // "<configuration folder>/kelvo/settings.json"; absent without a home folder.
    static std::optional<std::filesystem::path> DefaultPath();
    // The defaults where the file is missing; a damaged file or value is logged and its default kept.
    static AppConfiguration Load(const std::filesystem::path& file);
    static AppConfiguration LoadDefault();
};

}  // namespace kelvo_ui
