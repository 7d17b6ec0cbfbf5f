// EmbeddedServices: our stand-in services started together in one process: the HTTP listener with the
// account service and the telemetry backend mounted on it, and the rooms service (checking rooms tokens with the account service),
// served over WebSocket when a rooms port is given. kelvo-server starts them from its settings; the app starts them on
// 127.0.0.1 and a free port when it has no server address configured; tests start them on port 0 with a
// temporary folder, a virtual clock and the minimum hash cost.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/time.h"
#include "platform/rooms/rooms_limits.h"
#include "platform/rooms/rooms_service.h"
#include "server/accounts/account_service.h"
#include "server/accounts/account_settings.h"
#include "server/backend/backend_service.h"
#include "server/http/http_listener.h"
#include "server/rooms/rooms_server.h"

namespace kelvo::server::embedded {

struct EmbeddedServicesOptions {
    std::string Address = "127.0.0.1";
    int Port = 0;
    std::optional<std::filesystem::path> TlsCertificate;
    std::optional<std::filesystem::path> TlsKey;
    // The account service's data (accounts.sqlite3, secret.key, outbox/) and the backend's (backend.sqlite3).
    std::filesystem::path DataFolder;
    accounts::AccountSettings Accounts;
    // None: the system clock.
    const platform::IClock* Clock = nullptr;
    // The rooms server's port on the same address (0 picks a free one); none serves the rooms service
    // only in-process.
    std::optional<int> RoomsPort;
    platform::RoomsLimits RoomsLimits;
    // What one account and one client address may store at the backend.
    backend::StorageQuota BackendStorage;
};

class EmbeddedServices {
public:
    // Binds, opens the data and serves; throws std::exception with a message naming what failed.
    static std::unique_ptr<EmbeddedServices> Start(EmbeddedServicesOptions options);

    // The in-process form the app uses: 127.0.0.1, a free port, kelvo/local-server/ in the user's data
    // folder (so accounts survive restarts), contact addresses confirmed at once.
    static std::unique_ptr<EmbeddedServices> StartLocal() { return Start(LocalOptions()); }
    static EmbeddedServicesOptions LocalOptions();
    static std::filesystem::path LocalDataFolder();

    // A test's form: 127.0.0.1, a free port, the given folder, clock and hash cost; confirmation by mail.
    static std::unique_ptr<EmbeddedServices> StartForTests(const std::filesystem::path& dataFolder,
                                                           const platform::IClock& clock,
                                                           accounts::PasswordCost hashCost = accounts::PasswordCost::Minimum());

    ~EmbeddedServices();
    void Stop();

    // "http://127.0.0.1:PORT" (https with TLS files).
    std::string BaseAddress() const { return listener_->BaseAddress(); }
    // "http://127.0.0.1:PORT/account/"
    std::string AccountsAddress() const { return BaseAddress() + "/account/"; }
    int Port() const { return listener_->Port(); }
    // "http://127.0.0.1:PORT/api": the app's API_BASE_URL for this backend.
    std::string BackendAddress() const { return BaseAddress() + "/api"; }

    // "http://127.0.0.1:PORT/": the web site's base address, where the rules pages are.
    std::string WebsiteAddress() const { return BaseAddress() + "/"; }

    accounts::AccountService& Accounts() { return *accounts_; }
    // The rooms service, for in-process clients; its application id is the account service's.
    const std::shared_ptr<platform::RoomsService>& Rooms() const { return rooms_; }
    // The rooms server, when a rooms port was given.
    rooms::RoomsServer* RoomsServer() { return roomsServer_.get(); }
    // For the rooms server and the backend of this process.
    accounts::IAccountDirectory& Directory() { return *accounts_; }
    backend::BackendService& Backend() { return *backend_; }

private:
    EmbeddedServices() = default;
    std::unique_ptr<http::HttpListener> listener_;
    std::unique_ptr<accounts::AccountService> accounts_;
    std::shared_ptr<platform::RoomsService> rooms_;
    std::unique_ptr<rooms::RoomsServer> roomsServer_;
    std::unique_ptr<backend::BackendService> backend_;
};

// "$XDG_DATA_HOME/<relative>", else "~/.local/share/<relative>".
std::filesystem::path UserDataFolder(const std::filesystem::path& relative);

}  // namespace kelvo::server::embedded
