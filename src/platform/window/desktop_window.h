// The app's SDL2 window: titled, resizable, high-DPI aware (the screen the app sees is the drawable size
// in pixels), with a minimum size that keeps the table legible in landscape and in portrait. It draws
// through an accelerated renderer when one is available and the software renderer otherwise; the
// scene renderer draws the same way on both. It runs under SDL's offscreen driver too, where tests
// read back its pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/color.h"
#include "platform/render/software_surface.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace kelvo::platform::window {

struct WindowOptions {
    std::string title = "Kelvo";
    int width = 1280;
    int height = 720;
    int minimumWidth = 600;
    int minimumHeight = 600;
    bool hidden = false;
    bool software = false;  // skip the accelerated renderer
};

// The pixels of one drawn frame, read back from the window's renderer.
class WindowCapture {
public:
    WindowCapture(int width, int height, std::vector<uint8_t> rgba)
        : width_(width), height_(height), rgba_(std::move(rgba)) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    // At screen coordinates: x from the left, y from the bottom, as the interface counts them.
    render::Rgba PixelAt(int x, int y) const;
    bool SavePng(const std::filesystem::path& file) const;

private:
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
};

// No display to show the window on: SDL started none but the invisible drivers, which it picks on its own
// when nothing else answers. Naming one in SDL_VIDEODRIVER (as tests do) is not this error.
class NoDisplayError : public std::runtime_error {
public:
    explicit NoDisplayError(const std::string& detail);
};

class DesktopWindow {
public:
    // Starts SDL's video subsystem; throws NoDisplayError when there is no display to show a window on, and
    // std::runtime_error when no window can be made.
    explicit DesktopWindow(WindowOptions options = {});
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    SDL_Window* Handle() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    // The surface the software renderer draws on (a new one after each resize); none on a graphics card.
    SDL_Surface* SoftwareSurface() const;
    uint32_t Id() const;
    bool IsAccelerated() const { return accelerated_; }
    std::string RendererName() const;

    // The drawing size in pixels, and the window's size in the desktop's units (points).
    int DrawableWidth() const;
    int DrawableHeight() const;
    int PointWidth() const;
    int PointHeight() const;

    void Clear(host::Color color);
    // Reads back what was drawn since the last clear; call before Present.
    WindowCapture Capture() const;
    // The next Present keeps a capture of the frame it shows.
    void RequestCapture() { captureRequested_ = true; }
    const std::optional<WindowCapture>& LastCapture() const { return lastCapture_; }
    void Present();

    // Asks the renderer for vertical sync (0 off); ignored where the renderer cannot.
    void SetVSync(int count);

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool accelerated_ = false;
    bool captureRequested_ = false;
    std::optional<WindowCapture> lastCapture_;
};

}  // namespace kelvo::platform::window
