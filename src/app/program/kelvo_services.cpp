// Connecting the app to its services.
#include "app/program/kelvo_services.h"

#include "platform/accounts/account_service_client.h"
#include "platform/accounts/account_service_client_locator.h"
#include "platform/core/log.h"
#include "platform/rooms/rooms_client_factory.h"
#include "platform/rooms/rooms_client_locator.h"
#include "telemetry/azure_api_client.h"

namespace kelvo_app {

using kelvo::platform::Log;
using kelvo_game_logic::Infrastructure::Logging::AzureApiClient;

namespace {

// "http://host:port/" of an address such as "http://host:port/account/".
std::string SiteOf(const std::string& address) {
    // An address without "://" gives an empty site, so the website address then stays empty
    // instead of becoming a guess.
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos) return {};
    return address.substr(0, address.find('/', scheme + 3)) + "/";
}

}  // namespace

std::unique_ptr<KelvoServices> KelvoServices::Connect(const kelvo_ui::AppConfiguration& configuration,
                                                      kelvo::server::embedded::EmbeddedServicesOptions inProcess) {
    // The constructor is private, which rules out std::make_unique. Being owned from here on, a
    // half-built object is torn down by the destructor if a later step throws.
    std::unique_ptr<KelvoServices> services(new KelvoServices());
    kelvo::platform::HttpClientOptions httpOptions;
    httpOptions.CaFile = configuration.CaFile;
    services->http_ = std::make_shared<kelvo::platform::HttpClient>(httpOptions);
    std::optional<std::string> backend = configuration.API_BASE_URL;
    // The in-process services come first because the steps below read their addresses; here they
    // also replace the configured API_BASE_URL as the backend.
    if (configuration.UsesInProcessServices()) {
        services->inProcess_ = kelvo::server::embedded::EmbeddedServices::Start(std::move(inProcess));
        services->accountsAddress_ = services->inProcess_->AccountsAddress();
        backend = services->inProcess_->BackendAddress();
        Log::Info("[Kelvo] In-process services at " + services->inProcess_->BaseAddress());
    } else if (configuration.AccountServiceAddress) {
        services->accountsAddress_ = *configuration.AccountServiceAddress;
    }
    if (configuration.WebsiteBaseAddress) {
        services->websiteAddress_ = *configuration.WebsiteBaseAddress;
    } else if (services->inProcess_) {
        services->websiteAddress_ = services->inProcess_->WebsiteAddress();
    } else if (configuration.AccountServiceAddress) {
        services->websiteAddress_ = SiteOf(*configuration.AccountServiceAddress);
    }
    // The client shares ownership of http_, so the HTTP client lives as long as either of them
    // needs it. Without an address no client is installed.
    if (!services->accountsAddress_.empty()) {
        kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(
            std::make_shared<kelvo::platform::accounts::AccountServiceClient>(
                kelvo::platform::accounts::AccountServiceClientSettings{services->accountsAddress_,
                                                                        configuration.TitleId},
                services->http_));
    }
    if (backend) AzureApiClient::SetApiBaseUrl(*backend);
    if (configuration.RoomsServiceAddress || services->inProcess_) {
        kelvo::platform::RoomsClientChoice choice;
        choice.ServerAddress = configuration.RoomsServiceAddress;
        choice.CaFile = configuration.CaFile;
        // Set only when the services run in-process; otherwise the choice carries just the
        // configured server address.
        if (services->inProcess_) choice.InProcessService = services->inProcess_->Rooms();
        choice.Clock = &kelvo::platform::Clock::Current();
        services->rooms_ = kelvo::platform::RoomsClientFactory::Create(choice);
        // The locator gets a plain pointer while rooms_ keeps the ownership, so the destructor has
        // to take the pointer back before it frees the client.
        kelvo::platform::RoomsClientLocator::SetCurrent(services->rooms_.get());
        Log::Info("[Kelvo] Rooms service " +
                  (configuration.RoomsServiceAddress ? *configuration.RoomsServiceAddress : std::string("in-process")));
    } else {
        Log::Warning("[Kelvo] No rooms service address is set: online play is off");
    }
    return services;
}

std::unique_ptr<KelvoServices> KelvoServices::None() {
    Log::Warning("[Kelvo] No services: signing in and online play are off");
    return std::unique_ptr<KelvoServices>(new KelvoServices());
}

KelvoServices::~KelvoServices() {
    // Cleared only while the locator still points at this object's client; one that somebody else
    // has installed since stays in place.
    if (kelvo::platform::RoomsClientLocator::Current() == rooms_.get()) {
        kelvo::platform::RoomsClientLocator::SetCurrent(nullptr);
    }
    // The client may have been built on the in-process rooms service, so it goes before that
    // service is stopped below.
    rooms_.reset();
    kelvo::platform::accounts::AccountServiceClientLocator::SetCurrent(nullptr);
    if (inProcess_) inProcess_->Stop();
}

void RoomsServicing::Run(kelvo::platform::host::Scene&) {
    // The cast of a null pointer yields null, so a frame with no client installed does nothing,
    // and so does one whose client lacks this interface.
    if (auto* client =
            dynamic_cast<kelvo::platform::IRoomsServiceClient*>(kelvo::platform::RoomsClientLocator::Current())) {
        client->Service();
    }
}

}  // namespace kelvo_app
