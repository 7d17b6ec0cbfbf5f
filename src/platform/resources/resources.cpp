// Locating the assets folders and loading text assets, sprites, sheets and clips from them.
#include "platform/resources/resources.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/process_state.h"

#ifndef KELVO_SOURCE_ASSETS_DIR
// Turns resource paths without extension into files under an ordered list of folders, and loads
// them as text, sprites, sheets or clips. A load refuses a malformed path first; sprites, sheets
// and clips then come from a cache when present, and otherwise are decoded from the first matching
// file and stored. One mutex guards the folder settings and the caches. It is held only around
// lookups and inserts, not while files are read, because the file search takes the same
// non-recursive lock through Roots.
#define KELVO_SOURCE_ASSETS_DIR ""
#endif
#ifndef KELVO_BUILD_ASSETS_DIR
#define KELVO_BUILD_ASSETS_DIR ""
#endif

namespace kelvo::platform {

namespace {

// The order is the priority, and it outranks the folder order: a .json in the last root is chosen
// over a .txt in the first.
constexpr std::array<std::string_view, 2> kTextExtensions{".json", ".txt"};

// setRoot overrides roots, which holds the result of the folder search once it has run. The maps
// use std::less<> so that a string_view can be looked up without building a string.
struct ResourcesContext {
    std::mutex mutex;
    std::optional<std::filesystem::path> setRoot;
    std::optional<std::vector<std::filesystem::path>> roots;
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites;
    std::map<std::string, std::vector<std::shared_ptr<const Sprite>>, std::less<>> sheets;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
};

// A function-local static is built on first use, so it is ready even for a call made during
// another file's static initialization.
ResourcesContext& Context() {
    static ResourcesContext context;
    return context;
}

const ProcessState::Registrar registrar("Resources", ProcessState::Layer::Platform, [] { Resources::Reset(); });

// The link gives the program's real location whatever the working directory is. Where it can't be
// read, the folder beside the executable is left out of the search.
std::optional<std::filesystem::path> ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
}

// Earlier entries win in every lookup. The last folder is added without a check, so the list is
// never empty, which Root needs when it takes the front.
std::vector<std::filesystem::path> FindRoots() {
    std::vector<std::filesystem::path> roots;
    std::error_code ec;
    // A variable set to an empty value counts as unset.
    if (const char* env = std::getenv("KELVO_ASSETS_DIR"); env && *env) roots.emplace_back(env);
    if (auto folder = ExecutableFolder()) {
        auto beside = *folder / "assets";
        if (std::filesystem::is_directory(beside, ec)) roots.push_back(beside);
    }
    std::filesystem::path build = KELVO_BUILD_ASSETS_DIR;
    if (!build.empty() && std::filesystem::is_directory(build, ec)) roots.push_back(build);
    roots.emplace_back(KELVO_SOURCE_ASSETS_DIR);
    // The same folder twice (the app run from the build tree) is searched once.
    std::vector<std::filesystem::path> unique;
    for (auto& r : roots) {
        bool seen = false;
        // Compares the folders themselves rather than their spelling, so a symbolic link to a
        // listed folder is a duplicate. An error counts as different, which keeps a folder that
        // doesn't exist in the list.
        for (auto& u : unique) seen = seen || std::filesystem::equivalent(u, r, ec);
        if (!seen) unique.push_back(r);
    }
    return unique;
}

bool IsPathCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool CheckPath(std::string_view path) {
    if (Resources::IsValidPath(path)) return true;
    Log::Warning(Format("[Resources] Refused resource path: {0}", path));
    return false;
}

std::shared_ptr<const Texture> LoadTexture(const std::filesystem::path& file, std::string name) {
    SDL_Surface* surface = IMG_Load(file.c_str());
    if (!surface) {
        Log::Warning(Format("[Resources] Could not read picture {0}: {1}", file.string(), IMG_GetError()));
        return nullptr;
    }
    return std::make_shared<Texture>(std::move(name), surface);
}

std::string LastSegment(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

bool Resources::IsValidPath(std::string_view path) {
    if (path.empty()) return false;
    size_t start = 0;
    // The bound includes the end of the path so that a trailing slash is caught: for "a/" the
    // second pass starts at 2, finds an empty segment and refuses it. After a last segment that is
    // not empty, start becomes size + 1 and the loop ends.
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

// Returns a copy, so callers can walk the list after the lock is released. The search runs once
// and its result stays until Reset, so a later change of the environment variable goes unnoticed
// until then.
std::vector<std::filesystem::path> Resources::Roots() {
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    if (context.setRoot) return {*context.setRoot};
    if (!context.roots) context.roots = FindRoots();
    return *context.roots;
}

std::filesystem::path Resources::Root() { return Roots().front(); }

// Cached assets came from the previous folders, so they are dropped with the change. Sprites and
// clips already handed out live on through their shared pointers.
void Resources::SetRoot(std::filesystem::path root) {
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    context.setRoot = std::move(root);
    context.sprites.clear();
    context.sheets.clear();
    context.clips.clear();
}

void Resources::Reset() {
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    context.setRoot.reset();
    context.roots.reset();
    context.sprites.clear();
    context.sheets.clear();
    context.clips.clear();
}

// Callers check the path first; nothing here refuses "..". The extension is appended rather than
// replaced, so "card.v2" with ".png" looks for "card.v2.png".
std::optional<std::filesystem::path> Resources::FindFile(std::string_view path, std::string_view extension) {
    std::error_code ec;
    for (const auto& root : Roots()) {
        auto file = root / (std::string(path) + std::string(extension));
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> Resources::FindTextAsset(std::string_view path) {
    if (!CheckPath(path)) return std::nullopt;
    for (auto extension : kTextExtensions) {
        if (auto file = FindFile(path, extension)) return file;
    }
    return std::nullopt;
}

// Text is not cached: each call reads the file again, in binary mode so the bytes arrive
// unchanged.
std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = FindTextAsset(path);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::shared_ptr<const Sprite> Resources::LoadSprite(std::string_view path) {
    if (!CheckPath(path)) return nullptr;
    {
        auto& context = Context();
        std::lock_guard lock(context.mutex);
        if (auto it = context.sprites.find(path); it != context.sprites.end()) return it->second;
    }
    std::shared_ptr<const Sprite> sprite;
    auto picture = FindFile(path, ".png");
    // The sheet list is searched in all roots, so a list in one folder also makes a picture found
    // in another a sheet.
    if (picture && !FindFile(path, ".sheet.json")) {
        if (auto texture = LoadTexture(*picture, LastSegment(path))) sprite = std::make_shared<Sprite>(texture);
    }
    // Only a success is stored, so a missing or unreadable picture is searched for again on the
    // next call.
    if (sprite) {
        auto& context = Context();
        std::lock_guard lock(context.mutex);
        context.sprites.emplace(std::string(path), sprite);
    }
    return sprite;
}

std::vector<std::shared_ptr<const Sprite>> Resources::LoadSpriteSheet(std::string_view path) {
    if (!CheckPath(path)) return {};
    {
        auto& context = Context();
        std::lock_guard lock(context.mutex);
        if (auto it = context.sheets.find(path); it != context.sheets.end()) return it->second;
    }
    std::vector<std::shared_ptr<const Sprite>> sprites;
    auto picture = FindFile(path, ".png");
    if (!picture) return sprites;
    auto texture = LoadTexture(*picture, LastSegment(path));
    if (!texture) return sprites;
    if (auto list = FindFile(path, ".sheet.json")) {
        // Malformed JSON, a missing key or a value of the wrong type throws, which gives up the
        // whole sheet and caches nothing.
        try {
            std::ifstream in(*list, std::ios::binary);
            auto json = nlohmann::json::parse(in);
            for (const auto& cell : json.at("sprites")) {
                PixelRect r{cell.at("x").get<int>(), cell.at("y").get<int>(), cell.at("width").get<int>(),
                            cell.at("height").get<int>()};
                // Edges may touch the picture's border: in a picture 100 wide, x 90 with width 10
                // passes, and x 91 does not. A refused cell is skipped, so the sprites after it
                // move up one index.
                bool inside = r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= texture->Width() &&
                              r.y + r.height <= texture->Height();
                if (!inside) {
                    Log::Warning(Format("[Resources] Sheet {0}: cell {1} lies outside the picture", path,
                                        cell.at("name").get<std::string>()));
                    continue;
                }
                // The cells share one texture and differ only in their rectangle.
                sprites.push_back(std::make_shared<Sprite>(cell.at("name").get<std::string>(), texture, r));
            }
        } catch (const std::exception& e) {
            Log::Warning(Format("[Resources] Sheet {0} could not be read: {1}", path, e.what()));
            return {};
        }
    } else {
        // This sprite has its own texture, apart from the one LoadSprite caches for the same path.
        sprites.push_back(std::make_shared<Sprite>(texture));
    }
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    context.sheets.emplace(std::string(path), sprites);
    return sprites;
}

std::shared_ptr<const AudioClip> Resources::LoadAudioClip(std::string_view path) {
    if (!CheckPath(path)) return nullptr;
    {
        auto& context = Context();
        std::lock_guard lock(context.mutex);
        if (auto it = context.clips.find(path); it != context.clips.end()) return it->second;
    }
    auto file = FindFile(path, ".wav");
    if (!file) return nullptr;
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file->c_str(), &spec, &buffer, &length)) {
        Log::Warning(Format("[Resources] Could not read sound {0}: {1}", file->string(), SDL_GetError()));
        return nullptr;
    }
    // SDL owns the buffer it loaded, so the samples are copied before it is freed.
    std::vector<uint8_t> data(buffer, buffer + length);
    SDL_FreeWAV(buffer);
    // The low byte of the format holds the bits per sample: 0x8010 gives 16, so 2 bytes. The
    // format is passed along because width alone is ambiguous: AudioClip would take 4-byte samples
    // for float, even when the file holds integers.
    auto clip = std::make_shared<AudioClip>(LastSegment(path), spec.freq, spec.channels,
                                            static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8), std::move(data),
                                            static_cast<uint16_t>(spec.format));
    auto& context = Context();
    std::lock_guard lock(context.mutex);
    context.clips.emplace(std::string(path), clip);
    return clip;
}

}  // namespace kelvo::platform
