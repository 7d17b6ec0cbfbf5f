// The identity under which the app's log lines are filed at the backend: the app session id (made once
// per process) and the user's sanitised name, and the rename of the session's user once a real display
// name replaces "unknown". The name is read by upload jobs on pool threads, so it lives under a lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/host_object.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class AppSessionManager {
public:
    AppSessionManager() = delete;

    static constexpr const char* RunnerObjectName = "__AppSessionRunner";

    // Once per process: marks the manager initialised and makes the session id when there is none.
    static void InitializeAfterAuth();
    // Ignores a blank name or one that sanitises to the current name; may start the rename.
    static void SetUsername(std::string_view username);
    // Any thread.
    static std::string CurrentUsername();
    // 32 lower-case hex digits, made at the first read. Any thread.
    static std::string CurrentSessionId();
    // Unicode letters and digits (by code point) kept, a space as "_", "-" and "_" kept, the rest dropped;
    // "unknown" for an empty result.
    static std::string SanitizeUsername(std::string_view username);
    static void NotifyUsernameChange(const std::string& oldUsername, const std::string& newUsername);
    // The persistent scene object that runs the rename; none without an active scene.
    static kelvo::platform::host::IHostObject* EnsureRunner();
    static int32_t NextMessageId();

    static bool IsInitialized();
    // Back to a fresh process. For test fixtures.
    static void Reset();
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
