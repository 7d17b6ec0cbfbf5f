// Reads kelvo's options.
#include "app/program/kelvo_options.h"

#include <cmath>

#include "platform/core/parse.h"

namespace kelvo_app {

// Turns the command line into a KelvoOptions value, or into one message saying what is wrong with
// it. The parser walks the arguments once from left to right, checks each value as it is read and
// stops at the first one it cannot accept. It only records what was asked for: even the help
// request is just a flag, and the usage text comes from a separate function. An option added to
// the parser needs its own entry in that text, since neither is built from the other.
std::string KelvoOptions::HelpText() {
    return "usage: kelvo [options]\n"
           "\n"
           "  --help             show this text and exit\n"
           "  --headless         run with no window and no audio device, the clock stepped as fast as the\n"
           "                     machine allows\n"
           "  --profile DIR      keep the preferences, data and logs under DIR (DIR/preferences, DIR/data,\n"
           "                     DIR/logs) instead of the user's own folders\n"
           "  --local-game       enter a local match against three bots at once\n"
           "  --sign-up EMAIL:PASSWORD:NICKNAME\n"
           "                     on the sign-in screen, create that account and sign in with it (through\n"
           "                     the form, as a user would)\n"
           "  --multiplayer      once signed in, press Multiplayer: connect and show the lobby\n"
           "  --create-room NAME in the lobby, create a room of that name from the settings panel (implies\n"
           "                     --multiplayer)\n"
           "  --settings         once signed in, press Settings in the main menu: the settings panel\n"
           "  --autoplay         turn on the autoplay toggle: the bots play your seat too\n"
           "  --seconds N        stop after N seconds of scene time\n"
           "  --screenshot FILE  write the last frame as a PNG\n"
           "  --size WxH         the window's (or the headless screen's) size, 1280x720 by default\n";
}

// Order matters only for repeats: a later value replaces an earlier one. Parsing goes on after
// --help, so a bad argument behind it still fails.
KelvoOptionsResult ParseKelvoOptions(const std::vector<std::string>& arguments) {
    KelvoOptions options;
    // A failure carries no options at all, so whatever was parsed before the bad argument is
    // dropped.
    auto fail = [](std::string message) { return KelvoOptionsResult{std::nullopt, std::move(message)}; };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Takes the next argument and moves the loop's own index past it, so the value is not read
        // again as an option. Call it once per option. It gives nothing when the option is the
        // last argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--local-game") {
            options.localGame = true;
        } else if (arg == "--multiplayer") {
            options.multiplayer = true;
        } else if (arg == "--create-room") {
            auto name = value();
            if (!name || name->empty()) return fail("--create-room needs a room name");
            options.createRoom = *name;
            // The run enters the lobby only when this flag is set, and the room is created from
            // there.
            options.multiplayer = true;
        } else if (arg == "--settings") {
            options.settings = true;
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--profile") {
            auto dir = value();
            if (!dir || dir->empty()) return fail("--profile needs a folder");
            options.profile = *dir;
        } else if (arg == "--screenshot") {
            auto file = value();
            if (!file || file->empty()) return fail("--screenshot needs a file name");
            options.screenshot = *file;
        } else if (arg == "--sign-up") {
            auto text = value();
            // Splitting at the first and last colon lets the password hold colons: "e:p:q:n" has
            // first = 1 and last = 5, which gives "e", "p:q" and "n".
            const size_t first = text ? text->find(':') : std::string::npos;
            const size_t last = text ? text->rfind(':') : std::string::npos;
            // The missing-colon test must stay first, as it also covers an absent value and so
            // guards text->size(). The others reject a single colon, then an empty email, nickname
            // or password.
            if (first == std::string::npos || last == first || first == 0 || last + 1 >= text->size() ||
                last == first + 1) {
                return fail("--sign-up needs EMAIL:PASSWORD:NICKNAME");
            }
            options.signUp = KelvoOptions::SignUp{text->substr(0, first), text->substr(first + 1, last - first - 1),
                                                  text->substr(last + 1)};
        } else if (arg == "--seconds") {
            auto text = value();
            if (!text) return fail("--seconds needs a number of seconds");
            double seconds = 0;
            // NaN would pass the seconds <= 0 test, hence the separate finite check.
            if (!kelvo::platform::TryParseDouble(*text, seconds) || !std::isfinite(seconds) || seconds <= 0) {
                return fail("--seconds needs a positive number of seconds, not '" + *text + "'");
            }
            options.seconds = seconds;
        } else if (arg == "--size") {
            auto text = value();
            const size_t x = text ? text->find('x') : std::string::npos;
            int w = 0, h = 0;
            // Testing for npos first keeps substr away from an absent value. "1280x720" splits at
            // x = 4 into 1280 and 720, and both limits are inclusive.
            if (x == std::string::npos || !kelvo::platform::TryParseInt32(text->substr(0, x), w) ||
                !kelvo::platform::TryParseInt32(text->substr(x + 1), h) || w < 320 || h < 240 || w > 7680 || h > 4320) {
                return fail("--size needs WIDTHxHEIGHT between 320x240 and 7680x4320");
            }
            options.width = w;
            options.height = h;
        } else {
            // Bare words and empty arguments end here too, as there are no positional arguments.
            return fail("unknown option '" + arg + "'");
        }
    }
    return {options, ""};
}

}  // namespace kelvo_app
