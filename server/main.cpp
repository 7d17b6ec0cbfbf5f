// kelvo-server: our stand-ins for the hosted services the app talks to, on loopback by default. Prints one
// line per service with its address and runs until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "server/embedded/embedded_services.h"
#include "server/rooms/rooms_server.h"
#include "server/server_settings.h"

int main(int argc, char** argv) {
    using kelvo::server::ServerSettings;
    // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that goes away mid-answer must not end the process.
    signal(SIGPIPE, SIG_IGN);

    ServerSettings settings;
    try {
        settings = ServerSettings::Load(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvo-server: %s\n%s", e.what(), ServerSettings::Usage());
        return 2;
    }
    if (settings.ShowHelp) {
        std::fputs(ServerSettings::Usage(), stdout);
        return 0;
    }

    // Each rooms connection holds a file.
    kelvo::server::rooms::RaiseOpenFileLimit();
    std::unique_ptr<kelvo::server::embedded::EmbeddedServices> services;
    try {
        services = kelvo::server::embedded::EmbeddedServices::Start(settings.ToServicesOptions());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvo-server: cannot start: %s\n", e.what());
        return 1;
    }
    std::printf("accounts %s\n", services->AccountsAddress().c_str());
    if (services->RoomsServer()) std::printf("rooms %s\n", services->RoomsServer()->Address().c_str());
    std::printf("backend %s\n", services->BackendAddress().c_str());
    std::printf("site %s\n", services->WebsiteAddress().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    services->Stop();
    services.reset();
    std::fprintf(stderr, "kelvo-server: stopped (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
