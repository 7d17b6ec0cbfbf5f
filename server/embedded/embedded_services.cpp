// EmbeddedServices: our stand-in services started together in one process.
#include "server/embedded/embedded_services.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/core/log.h"
#include "server/accounts/account_http_routes.h"
#include "server/accounts/rooms_token_verifier.h"
#include "server/backend/backend_http_routes.h"
#include "server/site/site_pages.h"

namespace kelvo::server::embedded {

// An XDG_DATA_HOME that is not absolute is ignored and HOME is used instead. The argument has to
// be relative, because joining an absolute path would discard the base folder.
std::filesystem::path UserDataFolder(const std::filesystem::path& relative) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / relative;
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
    return std::filesystem::path(home) / ".local" / "share" / relative;
}

// Builds the services in dependency order and opens for requests last. If a step throws, the
// unique_ptr destroys what exists so far, which is why Stop tests its pointers.
std::unique_ptr<EmbeddedServices> EmbeddedServices::Start(EmbeddedServicesOptions options) {
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<EmbeddedServices> services(new EmbeddedServices());
    http::HttpListenerOptions listen;
    listen.Address = options.Address;
    listen.Port = options.Port;
    listen.TlsCertificate = options.TlsCertificate;
    listen.TlsKey = options.TlsKey;
    services->listener_ = std::make_unique<http::HttpListener>(listen);

    accounts::AccountServiceOptions accountOptions;
    accountOptions.DataFolder = options.DataFolder;
    // The settings are moved away here; what is needed of them later is read back from the account
    // service.
    accountOptions.Settings = std::move(options.Accounts);
    accountOptions.Clock = options.Clock;
    services->accounts_ = std::make_unique<accounts::AccountService>(std::move(accountOptions));
    // Port 0 becomes a real port when the listener binds, so the address can be told to the
    // account service only after the listener exists.
    services->accounts_->SetOwnBaseAddress(services->listener_->BaseAddress());
    accounts::AccountHttpRoutes::Mount(*services->listener_, *services->accounts_);

    platform::RoomsServiceSettings roomsSettings;
    roomsSettings.ApplicationId = services->accounts_->Settings().RoomsApplicationId;
    roomsSettings.Limits = options.RoomsLimits;
    services->rooms_ = std::make_shared<platform::RoomsService>(
        std::move(roomsSettings), std::make_shared<accounts::RoomsTokenVerifier>(*services->accounts_));
    // Tests whether a port was given, not its value: 0 still starts a rooms server, on a free
    // port.
    if (options.RoomsPort) {
        rooms::RoomsServerOptions roomsOptions;
        roomsOptions.Address = options.Address;
        roomsOptions.Port = *options.RoomsPort;
        roomsOptions.TlsCertificate = options.TlsCertificate;
        roomsOptions.TlsKey = options.TlsKey;
        roomsOptions.Clock = options.Clock;
        services->roomsServer_ = std::make_unique<rooms::RoomsServer>(std::move(roomsOptions), services->rooms_);
    }
    backend::BackendServiceOptions backendOptions;
    // Taken from the account service so that both databases share the folder it uses.
    backendOptions.DataFolder = services->accounts_->DataFolder();
    backendOptions.Clock = options.Clock;
    backendOptions.Storage = options.BackendStorage;
    services->backend_ = std::make_unique<backend::BackendService>(std::move(backendOptions), *services->accounts_);
    backend::BackendHttpRoutes::Mount(*services->listener_, *services->backend_);
    site::SitePages::Mount(*services->listener_);

    // The socket has been listening since the constructor, but no request is read before this
    // call. The routes and prefixes must be mounted by now, because the listener's threads read
    // them without a lock.
    services->listener_->Start();
    platform::Log::Info("[Accounts] Account service at " + services->AccountsAddress());
    platform::Log::Info("[Backend] Backend at " + services->BackendAddress());
    platform::Log::Info("[Site] Web pages at " + services->WebsiteAddress());
    return services;
}

std::filesystem::path EmbeddedServices::LocalDataFolder() { return UserDataFolder("kelvo/local-server"); }

EmbeddedServicesOptions EmbeddedServices::LocalOptions() {
    EmbeddedServicesOptions options;
    options.DataFolder = LocalDataFolder();
    // One local user and no mail server: the address counts as confirmed when it is set.
    options.Accounts.ConfirmAtOnce = true;
    return options;
}

// The clock is kept by address, so it must outlive the returned services.
std::unique_ptr<EmbeddedServices> EmbeddedServices::StartForTests(const std::filesystem::path& dataFolder,
                                                                  const platform::IClock& clock,
                                                                  accounts::PasswordCost hashCost) {
    EmbeddedServicesOptions options;
    options.DataFolder = dataFolder;
    options.Clock = &clock;
    options.Accounts.HashCost = hashCost;
    return Start(std::move(options));
}

// Stopping in the destructor's body ends the listener's threads while the services their handlers
// use still exist; the members are destroyed afterwards.
EmbeddedServices::~EmbeddedServices() { Stop(); }

void EmbeddedServices::Stop() {
    // The listeners go first: no request may still reach the services being torn down.
    if (roomsServer_) roomsServer_->Stop();
    if (listener_) listener_->Stop();
}

}  // namespace kelvo::server::embedded
