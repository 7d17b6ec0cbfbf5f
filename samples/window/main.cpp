// kelvo_window_sample: opens the app's window on a small table scene (cards, a button, a drop-down, a
// text field) and runs the paced frame loop until Escape or the close button. Not installed.
//
//   kelvo_window_sample [--size WxH] [--software] [--frames N] [--screenshot FILE] [--headless FILE]
//
// --screenshot saves the window's last frame after N frames (default 30); --headless draws the same
// scene on the software surface instead of opening a window and saves it.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "platform/audio/audio_sink.h"
#include "platform/audio/mixer_audio_sink.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/host/engine_host.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/software_surface.h"
#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/ui_system.h"
#include "platform/window/desktop_window.h"
#include "platform/window/pacing_clock.h"
#include "platform/window/window_frame_loop.h"
#include "platform/window/window_render_stage.h"
#include "sample_table_scene.h"

using namespace kelvo::platform;

namespace {

// Turns the command line into a set of options, then runs the same scene down one of two paths.
// The headless path ticks the engine by hand and saves a software surface; the window path hands
// the engine to a frame loop paced by a clock and can capture its last frame. On both, the engine
// is created before the stages and the scene that refer to it, and the draw stage is taken out
// again before it goes out of scope.
struct Arguments {
    int width = 1280;
    int height = 720;
    bool software = false;
    // Empty means no limit: the loop runs until the application or the window ends it.
    std::optional<int> frames;
    std::string screenshot;
    std::string headless;
};

// Splits at the first 'x', so "1280x720" gives 1280 and 720. Text without an 'x' and sizes such as
// "0x720" are refused. The outputs may be partly written on failure, which is harmless as the
// caller then drops the whole set.
bool ReadSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    return x != std::string::npos && TryParseInt32(text.substr(0, x), width) && TryParseInt32(text.substr(x + 1), height) &&
           width > 0 && height > 0;
}

std::optional<Arguments> ReadArguments(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but comes last matches no branch below and ends in the
        // final else, as an unknown option does.
        bool hasValue = i + 1 < argc;
        if (arg == "--software") {
            a.software = true;
        } else if (arg == "--size" && hasValue) {
            if (!ReadSize(argv[++i], a.width, a.height)) return std::nullopt;
        } else if (arg == "--frames" && hasValue) {
            int n = 0;
            if (!TryParseInt32(argv[++i], n) || n <= 0) return std::nullopt;
            a.frames = n;
        } else if (arg == "--screenshot" && hasValue) {
            a.screenshot = argv[++i];
        } else if (arg == "--headless" && hasValue) {
            a.headless = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    // Applied after the loop so that the order of the options does not matter: an explicit
    // --frames wins wherever it stands.
    if (!a.screenshot.empty() && !a.frames) a.frames = 30;
    return a;
}

int RunHeadless(const Arguments& a) {
    host::EngineHost host;
    ui::UiSystem ui(host);
    host.Application().SetScreenSize(a.width, a.height);
    kelvo::samples::SampleTableScene table(host.MainScene());
    render::SoftwareSurface surface(a.width, a.height);
    render::SurfaceRenderStage draw(surface);
    host.AddStage(host::EngineHost::Stage::Draw, &draw);
    // A fixed step instead of a clock keeps the result independent of the machine's speed.
    host.Tick(1.0 / 30);
    host.Tick(1.0 / 30);
    // The stage is a local that is destroyed before the host, so the host must let go of it first.
    host.RemoveStage(&draw);
    if (!surface.SavePng(a.headless)) {
        std::cerr << "cannot save " << a.headless << "\n";
        return 1;
    }
    std::cout << "saved " << a.headless << "\n";
    return 0;
}

}  // namespace

// Exits with 2 for a command line it cannot read and 1 when the headless save fails or the window
// path throws. --headless is tested first, so it wins over the window options.
int main(int argc, char** argv) {
    auto arguments = ReadArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: kelvo_window_sample [--size WxH] [--software] [--frames N] [--screenshot FILE] [--headless FILE]\n";
        return 2;
    }
    const Arguments& a = *arguments;
    Log::SetEcho(true);
    if (!a.headless.empty()) return RunHeadless(a);
    try {
        host::EngineHost host;
        ui::UiSystem ui(host);
        window::WindowOptions options;
        options.width = a.width;
        options.height = a.height;
        options.software = a.software;
        window::DesktopWindow desktop(options);
        window::WindowRenderStage draw(desktop);
        host.AddStage(host::EngineHost::Stage::Draw, &draw);
        audio::MixerAudioSink speakers;
        audio::AudioOutput::SetCurrent(&speakers);
        window::SteadyPacingClock clock;
        window::WindowFrameLoop loop(host, desktop, clock);
        // The scene's listeners and cards point back to this object, so it has to live as long as
        // the host runs frames.
        kelvo::samples::SampleTableScene table(host.MainScene());

        double started = clock.Now();
        int frames = 0;
        if (a.frames) {
            // Holds back one frame so that the capture is requested just before the last: with 30,
            // 29 run here and the 30th is captured.
            frames = loop.Run(*a.frames - 1);
            if (!a.screenshot.empty()) desktop.RequestCapture();
            if (loop.RunFrame()) ++frames;
        } else {
            frames = loop.Run();
        }
        double seconds = clock.Now() - started;
        // There may be no capture, for example if the window was closed before the last frame.
        if (!a.screenshot.empty() && desktop.LastCapture()) {
            if (!desktop.LastCapture()->SavePng(a.screenshot)) std::cerr << "cannot save " << a.screenshot << "\n";
        }
        std::cout << "frames " << frames << " in " << seconds << " s (" << (seconds > 0 ? frames / seconds : 0)
                  << " a second), renderer " << desktop.RendererName() << "\n";
        host.RemoveStage(&draw);
        // The sink is a local, so the shared pointer to it is cleared before it goes.
        audio::AudioOutput::SetCurrent(nullptr);
        // Reaching the frame limit does not itself quit the application, so the shutdown is done
        // here unless a quit is already under way.
        if (!host.Application().IsQuitting()) host.Shutdown();
    } catch (const std::exception& e) {
        std::cerr << "kelvo_window_sample: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
