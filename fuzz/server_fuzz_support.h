// What the account and backend targets share: a data folder of their own (on /dev/shm when there is one,
// so SQLite's syncs cost nothing), an account service without throttling and with the cheapest password
// hash, and one signed-in, confirmed account whose session ticket the inputs may send. The log is watched:
// a line that holds one of the watched secrets stops the run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "server/accounts/account_service.h"

namespace kelvo::fuzzing {

inline constexpr const char* FixtureEmail = "fuzz@example.com";
inline constexpr const char* FixturePassword = "fuzz-secret-7";

class FuzzDataFolder {
public:
    FuzzDataFolder() {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = (base / "kelvo-fuzz-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) std::abort();
        path_ = name.data();
    }
    ~FuzzDataFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    FuzzDataFolder(const FuzzDataFolder&) = delete;
    FuzzDataFolder& operator=(const FuzzDataFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The account service over a fresh folder, with the fixture account signed in.
class FuzzAccounts {
public:
    FuzzAccounts() {
        server::accounts::AccountServiceOptions options;
        options.DataFolder = folder_.Path() / "accounts";
        options.Settings.HashCost = server::accounts::PasswordCost::Minimum();
        options.Settings.ConfirmAtOnce = true;
        options.Settings.ConcurrentHashes = 1;
        // Every count 0, which is no limit: the inputs reach the routes instead of the throttling.
        auto& limits = options.Settings.Limits;
        for (server::accounts::RateLimit* limit :
             {&limits.FailedSignInsPerAddress, &limits.FailedSignInsPerClient, &limits.SignInsPerClient,
              &limits.RegistrationsPerClient, &limits.MailsPerAddress, &limits.MailsPerAddressDaily,
              &limits.MailsPerClient}) {
            *limit = {};
        }
        options.Settings.TitleData = {{"MinimumBuildNumber", "1"}, {"Motd", "hello"}};
        service_ = std::make_unique<server::accounts::AccountService>(std::move(options));
        service_->SetOwnBaseAddress("http://127.0.0.1:8470");
        const nlohmann::json body{{"Email", FixtureEmail}, {"Password", FixturePassword}, {"DisplayName", "Fuzzer"}};
        const auto registered = service_->HandleRequest("RegisterPlayFabUser", "127.0.0.1", std::nullopt, body.dump());
        if (registered.Status != 200) std::abort();
        ticket_ = nlohmann::json::parse(registered.Body).at("SessionTicket").get<std::string>();
        const auto confirmed = service_->HandleRequest("AddOrUpdateContactEmail", "127.0.0.1", ticket_,
                                                       nlohmann::json{{"EmailAddress", FixtureEmail}}.dump());
        if (confirmed.Status != 200) std::abort();
    }

    server::accounts::AccountService& Service() { return *service_; }
    const std::string& Ticket() const { return ticket_; }
    const std::filesystem::path& Folder() const { return folder_.Path(); }

    // A new ticket after an input signed the fixture out.
    void SignInAgain() {
        const nlohmann::json body{{"Email", FixtureEmail}, {"Password", FixturePassword}};
        const auto answer = service_->HandleRequest("LoginWithEmailAddress", "127.0.0.1", std::nullopt, body.dump());
        if (answer.Status != 200) {
            std::fprintf(stderr, "sign-in again: %d %s\n", answer.Status, answer.Body.c_str());
            std::abort();
        }
        ticket_ = nlohmann::json::parse(answer.Body).at("SessionTicket").get<std::string>();
    }

private:
    FuzzDataFolder folder_;
    std::unique_ptr<server::accounts::AccountService> service_;
    std::string ticket_;
};

// Stops the run when a log line holds one of the watched secrets.
class SecretWatch {
public:
    SecretWatch() {
        platform::Log::SetEcho(false);
        platform::Log::AddListener([this](const std::string& message, const std::string&, platform::LogType) {
            for (const std::string& secret : secrets_) {
                if (!secret.empty() && message.find(secret) != std::string::npos) std::abort();
            }
        });
    }
    void Watch(std::vector<std::string> secrets) { secrets_ = std::move(secrets); }

private:
    std::vector<std::string> secrets_;
};

}  // namespace kelvo::fuzzing
