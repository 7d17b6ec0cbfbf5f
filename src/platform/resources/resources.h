// The app's bundled resources, found by a path without extension under the assets folders: text assets
// ("Localization/fr" is Localization/fr.json or .txt), sprites ("Sprites/12B" is Sprites/12B.png), sliced
// sheets (a picture beside a ".sheet.json" list of named rectangles) and audio clips ("Audio/deal" is
// Audio/deal.wav). A missing resource or a refused path answers none.
//
// The folders, searched in this order: one set by the app or a test (then it alone), else the
// KELVO_ASSETS_DIR environment variable, "assets" beside the executable, the build tree's generated
// assets (the card art), the source tree's assets.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/audio_clip.h"
#include "platform/resources/sprite.h"

namespace kelvo::platform {

class Resources {
public:
    // The text of a text asset (.json, then .txt), or absent when there is none or the path is refused.
    static std::optional<std::string> LoadText(std::string_view path);
    // The file a text asset lives in, when it exists.
    static std::optional<std::filesystem::path> FindTextAsset(std::string_view path);

    // A single sprite: the whole picture. A sliced sheet is no single sprite (none): load it as a sheet.
    // Loaded once; later calls share the same sprite.
    static std::shared_ptr<const Sprite> LoadSprite(std::string_view path);
    // The sprites of a sliced sheet in the order its list gives them; a plain picture gives itself alone.
    static std::vector<std::shared_ptr<const Sprite>> LoadSpriteSheet(std::string_view path);
    static std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view path);

    // A resource path is relative segments of letters, digits, "_", "-" and "." separated by "/": a path that
    // could leave the assets folder ("..", absolute, empty segments) names no resource.
    static bool IsValidPath(std::string_view path);

    static std::vector<std::filesystem::path> Roots();
    static std::filesystem::path Root();  // the first of Roots()
    static void SetRoot(std::filesystem::path root);
    // Forgets a root that was set and the loaded sprites and clips; the next lookup finds them again.
    static void Reset();

private:
    static std::optional<std::filesystem::path> FindFile(std::string_view path, std::string_view extension);
};

}  // namespace kelvo::platform
