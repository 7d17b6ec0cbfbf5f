// Fuzzes the account service's requests as the HTTP routes hand them over: the first byte picks the route
// (or one of the mail links' pages), the second whether the signed-in fixture's ticket, a made-up one or
// none comes with it, and the rest is the body (for the pages: the token, then the two passwords after NUL
// bytes). Every input must end in an answer; an answer of 500 means an exception that the body's decoding
// and checks did not turn into a refusal. A log line must never hold the fixture's password, nor its ticket
// unless the input itself holds it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/server_fuzz_support.h"
#include "platform/core/parse.h"

using kelvo::fuzzing::FuzzAccounts;
using kelvo::fuzzing::SecretWatch;
using kelvo::server::accounts::AccountAnswer;

namespace {

constexpr const char* Routes[] = {
    "LoginWithCustomID",
    "LoginWithEmailAddress",
    "RegisterPlayFabUser",
    "UpdateUserTitleDisplayName",
    "GetPhotonAuthenticationToken",
    "GetAccountInfo",
    "LinkCustomID",
    "AddOrUpdateContactEmail",
    "SendAccountRecoveryEmail",
    "GetTitleData",
    "SignOut",
    "NoSuchRoute",
};
constexpr size_t RouteCount = sizeof(Routes) / sizeof(Routes[0]);
constexpr size_t PageCount = 4;
// A fresh service now and then, so that the accounts, sessions and mails the inputs make stay few.
constexpr int RunsPerService = 5000;

SecretWatch* watch = nullptr;
std::unique_ptr<FuzzAccounts> accounts;
int runs = 0;

void Fresh() {
    accounts.reset();
    watch->Watch({kelvo::fuzzing::FixturePassword});
    accounts = std::make_unique<FuzzAccounts>();
}

std::string Piece(const std::vector<std::string>& pieces, size_t index) {
    return index < pieces.size() ? pieces[index] : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    watch = new SecretWatch();
    Fresh();
    std::atexit([] { accounts.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (++runs % RunsPerService == 0) Fresh();
    const size_t pick = data[0] % (RouteCount + PageCount);
    const int ticketKind = data[1] % 3;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
    auto& service = accounts->Service();

    AccountAnswer answer;
    if (pick < RouteCount) {
        std::optional<std::string> ticket;
        if (ticketKind == 1) ticket = accounts->Ticket();
        if (ticketKind == 2) ticket = std::string(body.substr(0, std::min<size_t>(body.size(), 40)));
        // The fixture's ticket travels in the header only; the input may hold it too (the fuzzer learns it
        // from the watch's own comparisons), and then a line may quote it from the input.
        watch->Watch(body.find(accounts->Ticket()) == std::string_view::npos
                         ? std::vector<std::string>{accounts->Ticket()}
                         : std::vector<std::string>{});
        answer = service.HandleRequest(Routes[pick], "203.0.113.7", ticket, body);
        if (answer.Status == 500) std::abort();
        // Every answer of a route is a JSON object.
        const auto parsed = nlohmann::json::parse(answer.Body, nullptr, false);
        if (!parsed.is_object()) std::abort();
        if (pick == 10 && ticketKind == 1 && answer.Status == 200) {
            watch->Watch({kelvo::fuzzing::FixturePassword});
            accounts->SignInAgain();
        }
    } else {
        const auto pieces = kelvo::platform::Split(body, '\0');
        const std::string token = Piece(pieces, 0);
        switch (pick - RouteCount) {
            case 0: answer = service.VerifyPage(token); break;
            case 1: answer = service.ConfirmAddress(token); break;
            case 2: answer = service.ResetPage(token); break;
            default: answer = service.ApplyReset(token, Piece(pieces, 1), Piece(pieces, 2)); break;
        }
        if (answer.Status == 500 || answer.ContentType.rfind("text/html", 0) != 0) std::abort();
    }
    return 0;
}
