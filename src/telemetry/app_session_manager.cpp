// The app session's id and user name, and the rename of the session's user.
#include "telemetry/app_session_manager.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <atomic>
#include <mutex>

#include "platform/core/guid.h"
#include "platform/core/process_state.h"
#include "platform/host/game_object.h"
#include "platform/host/host_object_component.h"
#include "platform/host/scene.h"
#include "telemetry/azure_api_client.h"

namespace kelvo_game_logic::Infrastructure::Logging {

namespace {

// Keeps the session id, the user name and the initialized flag under one mutex, with the message
// counter as an atomic beside them. SetUsername stores the sanitised name and, if it replaces
// "unknown" after InitializeAfterAuth has run, hands the old and new names to
// NotifyUsernameChange, which starts the request on a persistent scene object. A name set before
// InitializeAfterAuth is only stored and sends no rename.
struct SessionState {
    std::mutex mutex;
    std::string sessionId;
    std::string username = "unknown";
    bool initialized = false;
    std::atomic<int32_t> messageId{0};
};

SessionState& State() {
    static SessionState state;
    return state;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("AppSessionManager", ProcessState::Layer::Telemetry, [] { AppSessionManager::Reset(); });

bool IsBlankText(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

}  // namespace

void AppSessionManager::InitializeAfterAuth() {
    SessionState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.initialized) return;
    s.initialized = true;
    // An id already handed out by CurrentSessionId is kept, so what was filed before sign-in stays
    // in the same session.
    if (s.sessionId.empty()) s.sessionId = kelvo::platform::Guid::NewGuid().ToString("N");
}

bool AppSessionManager::IsInitialized() {
    SessionState& s = State();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

std::string AppSessionManager::CurrentUsername() {
    SessionState& s = State();
    std::lock_guard lock(s.mutex);
    return s.username;
}

std::string AppSessionManager::CurrentSessionId() {
    SessionState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.sessionId.empty()) s.sessionId = kelvo::platform::Guid::NewGuid().ToString("N");
    return s.sessionId;
}

std::string AppSessionManager::SanitizeUsername(std::string_view username) {
    std::string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(username.data());
    const int32_t length = static_cast<int32_t>(username.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        // Moves i past one character and makes c negative for a malformed one, so start to i is
        // that character's bytes.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) continue;  // an invalid sequence is dropped like any other character
        if (c == ' ') {
            out += '_';
        } else if (c == '-' || c == '_' || u_isalpha(c) || u_isdigit(c)) {
            // The original bytes are copied, not re-encoded. "Ana B!" becomes "Ana_B": the space
            // is replaced and the "!" dropped.
            out.append(username.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
    return out.empty() ? std::string("unknown") : out;
}

void AppSessionManager::SetUsername(std::string_view username) {
    if (username.empty() || IsBlankText(username)) return;
    const std::string sanitized = SanitizeUsername(username);
    std::string former;
    bool notify = false;
    {
        SessionState& s = State();
        std::lock_guard lock(s.mutex);
        if (sanitized == s.username) return;
        former = s.username;
        s.username = sanitized;
        std::string lower = former;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The former name is compared in lower case, so a user stored as "Unknown" is also renamed
        // by the next name.
        notify = s.initialized && lower == "unknown";
    }
    // Called after the lock is released, because NotifyUsernameChange takes the same non-recursive
    // mutex and would deadlock.
    if (notify) NotifyUsernameChange(former, sanitized);
}

void AppSessionManager::NotifyUsernameChange(const std::string& oldUsername, const std::string& newUsername) {
    std::string sessionId;
    {
        SessionState& s = State();
        std::lock_guard lock(s.mutex);
        sessionId = s.sessionId;
    }
    if (sessionId.empty()) return;
    // Made (and so reading AppLogsEnabled) now, as it is started.
    auto routine = AzureApiClient::PostUsernameUpdate(sessionId, oldUsername, newUsername);
    // Without a runner the routine is dropped unstarted and no rename is sent; the new name is
    // already stored all the same.
    if (auto* runner = EnsureRunner()) runner->StartRoutine(std::move(routine));
}

kelvo::platform::host::IHostObject* AppSessionManager::EnsureRunner() {
    using namespace kelvo::platform::host;
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    // Looked up by name first, so later renames reuse the object that outlives scene loads instead
    // of adding another.
    GameObject* object = scene->Find(RunnerObjectName);
    if (!object) {
        object = scene->CreateObject(RunnerObjectName);
        scene->DontDestroyOnLoad(object);
    }
    // An object found by name may lack the component, so this is checked apart from the object.
    auto* component = object->GetComponent<HostObjectComponent>();
    if (!component) component = object->AddComponent<HostObjectComponent>();
    return component;
}

// Starts at 1 after a reset and needs no lock, as the increment is atomic.
int32_t AppSessionManager::NextMessageId() { return ++State().messageId; }

void AppSessionManager::Reset() {
    SessionState& s = State();
    std::lock_guard lock(s.mutex);
    s.sessionId.clear();
    s.username = "unknown";
    s.initialized = false;
    s.messageId.store(0);
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
