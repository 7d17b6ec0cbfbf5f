// What the telemetry tests share: an account client that is signed in or not with a given ticket, a small
// backend on 127.0.0.1 that answers as a test tells it (a status, a redirect) and records what it got, a
// port that takes connections and never answers, and a headless host whose frames step its clock.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/accounts/i_account_service_client.h"
#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/host/host_object_component.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/host/scene.h"

namespace kelvo_game_logic::Infrastructure::Logging::testing {

namespace acc = kelvo::platform::accounts;

class FakeAccountClient final : public acc::IAccountServiceClient {
public:
    void LoginWithCustomID(const acc::LoginWithCustomIDRequest&, ResultCallback<acc::LoginResult>, ErrorCallback) override {}
    void LoginWithEmailAddress(const acc::LoginWithEmailAddressRequest&, ResultCallback<acc::LoginResult>, ErrorCallback) override {}
    void RegisterPlayFabUser(const acc::RegisterPlayFabUserRequest&, ResultCallback<acc::RegisterPlayFabUserResult>,
                             ErrorCallback) override {}
    void UpdateUserTitleDisplayName(const acc::UpdateUserTitleDisplayNameRequest&,
                                    ResultCallback<acc::UpdateUserTitleDisplayNameResult>, ErrorCallback) override {}
    void GetPhotonAuthenticationToken(const acc::GetPhotonAuthenticationTokenRequest&,
                                      ResultCallback<acc::GetPhotonAuthenticationTokenResult>, ErrorCallback) override {}
    void GetAccountInfo(const acc::GetAccountInfoRequest&, ResultCallback<acc::GetAccountInfoResult>, ErrorCallback) override {}
    void LinkCustomID(const acc::LinkCustomIDRequest&, ResultCallback<acc::EmptyResult>, ErrorCallback) override {}
    void AddOrUpdateContactEmail(const acc::AddOrUpdateContactEmailRequest&, ResultCallback<acc::EmptyResult>,
                                 ErrorCallback) override {}
    void SendAccountRecoveryEmail(const acc::SendAccountRecoveryEmailRequest&, ResultCallback<acc::EmptyResult>,
                                  ErrorCallback) override {}
    void GetTitleData(const acc::GetTitleDataRequest&, ResultCallback<acc::GetTitleDataResult>, ErrorCallback) override {}
    std::string TitleId() const override { return "TEST"; }
    bool IsClientLoggedIn() const override { return loggedIn.load(); }
    std::optional<std::string> SessionTicket() const override {
        std::lock_guard lock(mutex);
        return ticket;
    }
    void ForgetAllCredentials() override { loggedIn = false; }

    void SignIn(std::string newTicket) {
        std::lock_guard lock(mutex);
        ticket = std::move(newTicket);
        loggedIn = true;
    }

    std::atomic<bool> loggedIn{false};
    mutable std::mutex mutex;
    std::optional<std::string> ticket;
};

struct ReceivedRequest {
    std::string Method;
    std::string Path;
    std::string Body;
    std::string Ticket;
    std::string ContentType;
};

// Answers every request with Status (a 302 to /elsewhere when it is 302); records each.
class ScriptedBackend {
public:
    ScriptedBackend() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                received_.push_back({req.method, req.path, req.body, req.get_header_value("X-PlayFab-SessionTicket"),
                                     req.get_header_value("Content-Type")});
            }
            res.status = status.load();
            if (res.status == 302) res.set_header("Location", "/elsewhere");
            res.set_content(answer(), "application/json");
        };
        server_.Post(".*", handler);
        server_.Get(".*", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Bounded: until the accept loop runs, so a stop cannot be lost.
        for (int i = 0; i < 100000 && !server_.is_running(); ++i) std::this_thread::yield();
    }
    ~ScriptedBackend() {
        server_.stop();
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }
    std::vector<ReceivedRequest> Received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    void SetAnswer(std::string body) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(body);
    }

    std::atomic<int> status{200};

private:
    std::string answer() const {
        std::lock_guard lock(mutex_);
        return answer_;
    }
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> received_;
    std::string answer_ = "{}";
};

// Takes connections (the kernel completes them on the listening socket) and never answers.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A headless host with one object that runs timed routines.
class RoutineHost {
public:
    RoutineHost() {
        auto* object = host.MainScene().CreateObject("runner");
        runner = object->AddComponent<kelvo::platform::host::HostObjectComponent>();
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
    }
    void Frame(double seconds = 0.05) {
        host.Tick(seconds);
        now += seconds;
    }
    // A frame after waiting (bounded, in wall time) for an answer from another thread to be queued.
    void FrameAfterAnswer(double seconds = 0.05) {
        kelvo_ai::MainThreadDispatcher::WaitForPending(std::chrono::milliseconds(1000));
        Frame(seconds);
    }

    double now = 0;  // host seconds stepped

    kelvo::platform::host::EngineHost host;
    kelvo::platform::host::HostObjectComponent* runner = nullptr;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging::testing
