// What a network rooms client's sign-in to a rooms server ends in, for the tests of signing in.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/rooms/network_rooms_client.h"

namespace kelvo::server::rooms {

// "Connected", the disconnect's cause, "not sent" when the connect cannot start, or "no answer" after 10 s.
inline std::string SignInOutcome(const platform::NetworkRoomsClientSettings& settings,
                                 std::optional<platform::RoomsAuthValues> values, const std::string& applicationId) {
    struct Cause final : platform::IRoomsCallbacks {
        void OnDisconnected(platform::RoomsDisconnectCause cause) override { text = platform::ToString(cause); }
        std::string text;
    };
    platform::NetworkRoomsClient client(settings);
    Cause heard;
    client.AddCallbackTarget(&heard);
    client.SetAuthValues(std::move(values));
    if (!client.Connect(applicationId)) return "not sent";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        client.Service();
        if (client.IsConnectedAndReady()) return "Connected";
        if (client.State() == platform::RoomsClientState::Disconnected) return heard.text;
        std::this_thread::yield();
    }
    return "no answer";
}

}  // namespace kelvo::server::rooms
