// kelvo: the app: the sign-in screen, the main menu, a local match against three bots and the online
// lobby, in a window or headless; `kelvo --help` lists the options. Bad options exit with code 2.
#include <iostream>
#include <string>
#include <vector>

#include "app/program/kelvo_app.h"
#include "app/program/kelvo_options.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const kelvo_app::KelvoOptionsResult parsed = kelvo_app::ParseKelvoOptions(arguments);
    if (!parsed.options) {
        std::cerr << "kelvo: " << parsed.error << "\n(kelvo --help lists the options)\n";
        return 2;
    }
    if (parsed.options->help) {
        std::cout << kelvo_app::KelvoOptions::HelpText();
        return 0;
    }
    try {
        return kelvo_app::KelvoApp::Run(*parsed.options);
    } catch (const std::exception& e) {
        std::cerr << "kelvo: " << e.what() << "\n";
        return 1;
    }
}
