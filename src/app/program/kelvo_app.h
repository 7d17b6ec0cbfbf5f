// The kelvo program: sets up the process (preferences, settings, log file, clocks, the bots, the services
// and the main-thread queue), builds the app's scene and runs it at 30 frames a second, in the desktop
// window or headless on a stepped clock, until the user quits or the scene time given runs out.
#pragma once

#include <filesystem>

#include "app/program/kelvo_options.h"
#include "app/program/kelvo_scene.h"

namespace kelvo_app {

// The folders a run uses.
struct KelvoFolders {
    std::filesystem::path preferences;  // the preference file's folder, and the settings file's
    std::filesystem::path data;
    std::filesystem::path logs;

    // Under the profile folder, or the user's configuration and data folders (XDG, else the home).
    static KelvoFolders For(const KelvoOptions& options);
};

class KelvoApp {
public:
    // The exit code: 0 after a normal run, 1 after a failure (the screenshot not written, the window not
    // opened, the services not started).
    static int Run(const KelvoOptions& options);

    // Starts a local match from the menu, as Quick Game does, with the bots on every seat when asked.
    static void StartLocalGame(KelvoScene& scene, bool autoplay);
};

}  // namespace kelvo_app
