// Locating the assets folder and reading text assets from it.
#include "platform/resources/resources.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/process_state.h"

#ifndef KELVO_SOURCE_ASSETS_DIR
#define KELVO_SOURCE_ASSETS_DIR ""
#endif

namespace kelvo::platform {

namespace {

constexpr std::array<std::string_view, 2> kTextExtensions{".json", ".txt"};

struct ResourcesContext {
    std::mutex mutex;
    std::optional<std::filesystem::path> root;
};

ResourcesContext& Context() {
    static ResourcesContext context;
    return context;
}

const ProcessState::Registrar registrar("Resources", ProcessState::Layer::Platform, [] { Resources::Reset(); });

std::optional<std::filesystem::path> ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
}

std::filesystem::path FindRoot() {
    if (const char* env = std::getenv("KELVO_ASSETS_DIR"); env && *env) return env;
    std::error_code ec;
    if (auto folder = ExecutableFolder()) {
        auto beside = *folder / "assets";
        if (std::filesystem::is_directory(beside, ec)) return beside;
    }
    return KELVO_SOURCE_ASSETS_DIR;
}

bool IsPathCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

}  // namespace

bool Resources::IsValidPath(std::string_view path) {
    if (path.empty()) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment) {
            if (!IsPathCharacter(c)) return false;
        }
        start = end + 1;
    }
    return true;
}

std::filesystem::path Resources::Root() {
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    if (!context.root) context.root = FindRoot();
    return *context.root;
}

void Resources::SetRoot(std::filesystem::path root) {
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    context.root = std::move(root);
}

void Resources::Reset() {
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    context.root.reset();
}

std::optional<std::filesystem::path> Resources::FindTextAsset(std::string_view path) {
    if (!IsValidPath(path)) {
        Log::Warning(Format("[Resources] Refused resource path: {0}", path));
        return std::nullopt;
    }
    auto root = Root();
    std::error_code ec;
    for (auto extension : kTextExtensions) {
        auto file = root / (std::string(path) + std::string(extension));
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = FindTextAsset(path);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace kelvo::platform
