// The services the app talks to and its clients of them: with no service address in the settings, our
// services started in-process on 127.0.0.1; the account client, the rooms client and the backend address
// installed for the rest of the app, and taken away again when it goes. RoomsServicing is the frame stage
// that services the installed rooms client once a frame.
#pragma once

#include <memory>
#include <string>

#include "presentation/settings/app_configuration.h"
#include "platform/host/engine_host.h"
#include "platform/http/http_client.h"
#include "platform/rooms/i_rooms_service_client.h"
#include "server/embedded/embedded_services.h"

namespace kelvo_app {

class KelvoServices {
public:
    // Starts the in-process services with these options when the settings name no service; throws
    // std::exception when they cannot start.
    static std::unique_ptr<KelvoServices> Connect(const kelvo_ui::AppConfiguration& configuration,
                                                  kelvo::server::embedded::EmbeddedServicesOptions inProcess);
    // No services at all: a local match against the bots when the profile cannot hold an account store.
    static std::unique_ptr<KelvoServices> None();
    ~KelvoServices();
    KelvoServices(const KelvoServices&) = delete;
    KelvoServices& operator=(const KelvoServices&) = delete;

    // The in-process services, or none.
    kelvo::server::embedded::EmbeddedServices* InProcess() const { return inProcess_.get(); }
    const std::string& AccountsAddress() const { return accountsAddress_; }
    // The web site's base address, ending in "/": the settings' own, else the site our services serve at
    // their root (the in-process ones, or the server of the account service address); empty without either.
    const std::string& WebsiteAddress() const { return websiteAddress_; }
    // The rooms client: the network client of the configured rooms server, else the in-process service's;
    // none when the settings name other services but no rooms server.
    kelvo::platform::IRoomsServiceClient* Rooms() const { return rooms_.get(); }

private:
    KelvoServices() = default;
    std::unique_ptr<kelvo::server::embedded::EmbeddedServices> inProcess_;
    std::shared_ptr<kelvo::platform::HttpClient> http_;
    std::string accountsAddress_;
    std::string websiteAddress_;
    std::unique_ptr<kelvo::platform::IRoomsServiceClient> rooms_;
};

// Services the installed rooms client (RoomsClientLocator) before each scene's frame, so that its callbacks
// reach the lobby on the main thread; a scene that runs beside others switches its own client in.
class RoomsServicing final : public kelvo::platform::host::IFrameStage {
public:
    void Run(kelvo::platform::host::Scene& scene) override;
};

}  // namespace kelvo_app
