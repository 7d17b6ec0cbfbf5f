// Fuzzes the telemetry backend's requests as the HTTP routes hand them over: the first byte picks the
// path, the second the method, the content type and whether the signed-in fixture's ticket, a made-up one
// or none comes with it, and the rest is the body. Every input must end in an answer whose body is a JSON
// object; the service's catch-all (503, for storage failures only) must never answer a body it could not
// read. A log line must never hold the ticket, unless the input itself holds it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/server_fuzz_support.h"
#include "server/backend/backend_service.h"

using kelvo::fuzzing::FuzzAccounts;
using kelvo::fuzzing::SecretWatch;
using kelvo::server::backend::BackendRequest;
using kelvo::server::backend::BackendService;

namespace {

constexpr const char* Paths[] = {"/api/round-checkpoint",   "/api/app-logs", "/api/app-logs/rename",
                                 "/api/check-display-name", "/api/ip",       "/api/nothing"};
constexpr const char* Methods[] = {"POST", "GET", "HEAD", "PUT"};
constexpr const char* ContentTypes[] = {"application/json", "Application/JSON; charset=utf-8", "text/plain"};
// A fresh store now and then, so that the rows the inputs store stay few.
constexpr int RunsPerStore = 2000;

SecretWatch* watch = nullptr;
std::unique_ptr<FuzzAccounts> accounts;
std::unique_ptr<BackendService> backend;
int runs = 0;

void FreshStore() {
    backend.reset();
    std::error_code ec;
    std::filesystem::remove_all(accounts->Folder() / "backend", ec);
    std::filesystem::create_directories(accounts->Folder() / "backend");
    kelvo::server::backend::BackendServiceOptions options;
    options.DataFolder = accounts->Folder() / "backend";
    options.NameChecksPerClient = {0, 60};  // no throttling, so the inputs reach the check
    backend = std::make_unique<BackendService>(std::move(options), accounts->Service());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    watch = new SecretWatch();
    watch->Watch({kelvo::fuzzing::FixturePassword});
    accounts = std::make_unique<FuzzAccounts>();
    FreshStore();
    std::atexit([] {
        backend.reset();
        accounts.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (++runs % RunsPerStore == 0) FreshStore();
    BackendRequest request;
    request.Path = Paths[data[0] % std::size(Paths)];
    request.Method = Methods[data[1] % std::size(Methods)];
    request.ContentType = ContentTypes[(data[1] / 4) % std::size(ContentTypes)];
    request.Client = "203.0.113.7";
    request.Body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    switch ((data[1] / 16) % 3) {
        case 0: request.Ticket = accounts->Ticket(); break;
        case 1: request.Ticket = request.Body.substr(0, 40); break;
        default: break;
    }
    // The input may hold the ticket too (the fuzzer learns it from the watch's own comparisons), and then a
    // line may quote it from the input.
    watch->Watch(request.Body.find(accounts->Ticket()) == std::string::npos
                     ? std::vector<std::string>{accounts->Ticket()}
                     : std::vector<std::string>{});
    const auto answer = backend->Handle(request);
    if (answer.Status == 503 || answer.Status == 500) std::abort();
    const auto parsed = nlohmann::json::parse(answer.Body, nullptr, false);
    if (!parsed.is_object()) std::abort();
    return 0;
}
