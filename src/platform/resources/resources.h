// The app's bundled resources, found by a path without extension ("Localization/fr" is the text asset
// Localization/fr.json) under the assets folder. The folder is, in this order: one set by the app or a test,
// the KELVO_ASSETS_DIR environment variable, "assets" beside the executable, the source tree's assets.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::platform {

class Resources {
public:
    // The text of a text asset (.json, then .txt), or absent when there is none or the path is refused.
    static std::optional<std::string> LoadText(std::string_view path);
    // The file a text asset lives in, when it exists.
    static std::optional<std::filesystem::path> FindTextAsset(std::string_view path);

    // A resource path is relative segments of letters, digits, "_", "-" and "." separated by "/": a path that
    // could leave the assets folder ("..", absolute, empty segments) names no resource.
    static bool IsValidPath(std::string_view path);

    static std::filesystem::path Root();
    static void SetRoot(std::filesystem::path root);
    // Forgets a root that was set; the next lookup finds it again.
    static void Reset();
};

}  // namespace kelvo::platform
