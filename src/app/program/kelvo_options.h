// The kelvo program's command-line options: what each one sets, the help text, and the reading of an
// argument list into options or a clear error message.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvo_app {

struct KelvoOptions {
    bool help = false;
    // No window, no audio device, a clock stepped as fast as the machine allows.
    bool headless = false;
    // The preference, data and log folders under this folder instead of the user's own.
    std::optional<std::string> profile;
    bool localGame = false;
    // An account created and signed in through the sign-in form once the app reaches it.
    struct SignUp {
        std::string email, password, nickname;
    };
    std::optional<SignUp> signUp;
    // Once signed in, Multiplayer is pressed: the app connects and shows the lobby.
    bool multiplayer = false;
    // In the lobby, a room of this name is created from the settings panel (implies multiplayer).
    std::optional<std::string> createRoom;
    // Once signed in, Settings is pressed in the main menu: the settings panel shows.
    bool settings = false;
    // The local seat's autoplay toggle on: the bots play every seat.
    bool autoplay = false;
    // Stop after this many seconds of scene time.
    std::optional<double> seconds;
    // The last frame, as a PNG.
    std::optional<std::string> screenshot;
    int width = 1280;
    int height = 720;

    static std::string HelpText();
};

struct KelvoOptionsResult {
    std::optional<KelvoOptions> options;
    std::string error;  // set when options is none
};

// argv[0] is not part of the list.
KelvoOptionsResult ParseKelvoOptions(const std::vector<std::string>& arguments);

}  // namespace kelvo_app
