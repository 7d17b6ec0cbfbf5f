// The address check and the desktop launcher.
#include "platform/services/web_opener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"

namespace kelvo::platform::services {

namespace {

// Open checks an address with IsAllowed, then gives it to the launcher set by SetLauncher or, when
// there is none, to LaunchDesktopOpener. That one finds xdg-open on PATH and starts it in a
// detached process. The launcher is the only shared state and is guarded by a mutex.
struct OpenerState {
    std::mutex mutex;
    WebOpener::Launcher launcher;
};

OpenerState& State() {
    static OpenerState state;
    return state;
}

const ProcessState::Registrar registrar("WebOpener", ProcessState::Layer::Platform, [] { WebOpener::Reset(); });

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The opener's full path from PATH, found before forking so the child only calls exec.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        // An empty PATH entry traditionally means the current folder; skipping it adds no
        // candidate from there.
        if (!folder.empty()) {
            std::string candidate = folder + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

bool WebOpener::IsAllowed(std::string_view url) {
    size_t schemeLength = 0;
    if (StartsWithNoCase(url, "https://")) {
        schemeLength = 8;
    } else if (StartsWithNoCase(url, "http://")) {
        schemeLength = 7;
    } else {
        return false;
    }
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '"' || c == '\\') return false;
    }
    std::string_view rest = url.substr(schemeLength);
    // From "host:8080/a?b" this keeps "host:8080"; without a delimiter it keeps the whole rest.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A user part ("http://trusted@elsewhere") shows one host and opens another.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // A bracketed IPv6 host has colons of its own, so it ends at the bracket and not at the first
    // colon: "[::1]:80" gives "[::1]". Empty brackets are refused.
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    // A port alone, as in ":80", leaves an empty host and is refused.
    return !host.empty();
}

bool WebOpener::Open(std::string_view url) {
    if (!IsAllowed(url)) {
        Log::Warning(Format("[WebOpener] Refused to open \"{0}\": only http and https addresses are opened", url));
        return false;
    }
    // Copied under the lock but called without it, so a launcher may itself call SetLauncher or
    // Reset without a deadlock.
    Launcher launcher;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        launcher = state.launcher;
    }
    std::string address(url);
    bool started = launcher ? launcher(address) : LaunchDesktopOpener(address);
    if (!started) Log::Warning(Format("[WebOpener] Could not start the browser for {0}", address));
    return started;
}

bool WebOpener::LaunchDesktopOpener(const std::string& url) {
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return false;
    // execv wants writable, null-terminated strings. They are built before the fork because the
    // child of a threaded process must not allocate: another thread may have held the heap's lock.
    std::vector<char> program(opener.begin(), opener.end());
    program.push_back('\0');
    std::vector<char> argument(url.begin(), url.end());
    argument.push_back('\0');
    char* argv[] = {program.data(), argument.data(), nullptr};
    // Twice forked, so the opener is nobody's child and the app never waits on the browser: the middle
    // process leaves at once and is reaped here.
    pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        pid_t child = fork();
        if (child == 0) {
            execv(argv[0], argv);
            // _exit skips the exit handlers and stream flushing that belong to the parent. Nobody
            // waits for this status, so a failed exec is not reported.
            _exit(127);
        }
        // The exit status carries the second fork's outcome back to the app: 0 when it succeeded,
        // 1 when it failed.
        _exit(child < 0 ? 1 : 0);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then repeated so that the middle process does get
    // reaped.
    while (waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WebOpener::SetLauncher(Launcher launcher) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.launcher = std::move(launcher);
}

void WebOpener::Reset() { SetLauncher(nullptr); }

}  // namespace kelvo::platform::services
