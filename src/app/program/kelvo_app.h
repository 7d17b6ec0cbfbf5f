// The kelvo program: sets up the process (preferences, log file, clocks, the bots, the main-thread
// queue), builds the table scene and runs a local match against three bots, in the desktop window or
// headless on a stepped clock, until the user quits or the scene time given runs out. Until the
// navigation exists it also stands in for it: a finished local match is cleaned up and a new one starts.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/program/kelvo_options.h"
#include "platform/host/component.h"
#include "table/game_manager.h"
#include "table/i_table_navigation.h"

namespace kelvo_app {

// The folders a run uses.
struct KelvoFolders {
    std::filesystem::path preferences;  // the preference file's folder
    std::filesystem::path data;
    std::filesystem::path logs;

    // Under the profile folder, or the user's configuration and data folders (XDG, else the home).
    static KelvoFolders For(const KelvoOptions& options);
};

// The navigation as far as the table needs it before menus exist, and the back button: Escape quits.
class LocalTableNavigation final : public kelvo::platform::host::Component, public kelvo_ui::ITableNavigation {
public:
    kelvo_ui::GameManager* table = nullptr;
    bool autoplay = false;

    void OnGameStarted(kelvo_ui::GameMode mode) override;
    // The match result has been shown: on the next frame the match is cleaned up and a new one starts.
    void EndLocalGameAndReturnToMenu() override;
    // Starts a local match (and turns autoplay on when asked).
    void StartLocalGame();
    int GamesStarted() const { return gamesStarted_; }

protected:
    void Update() override;

private:
    bool restartPending_ = false;
    int gamesStarted_ = 0;
};

class KelvoApp {
public:
    // The exit code: 0 after a normal run, 1 after a failure (the screenshot not written, the window not
    // opened).
    static int Run(const KelvoOptions& options);
};

}  // namespace kelvo_app
