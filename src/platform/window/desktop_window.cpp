// The window and its renderer.
#include "platform/window/desktop_window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/render/pixel_blend.h"

namespace kelvo::platform::window {

// Owns SDL's video subsystem, the window and its renderer, and reads drawn frames back as RGBA
// bytes. The constructor acquires the three in that order, undoing the earlier ones by hand before
// it throws, and the destructor releases them in reverse. Each frame is then a Clear, the drawing
// and a Present, and a requested capture is taken inside Present. A capture stores its top row
// first, so PixelAt flips y, and coordinates outside the picture give a default Rgba.
render::Rgba WindowCapture::PixelAt(int x, int y) const {
    // In a capture 720 high, y 0 reads row 719 and y 719 reads row 0; a negative y gives a row
    // past the end, which the next check catches.
    int row = height_ - 1 - y;
    if (x < 0 || x >= width_ || row < 0 || row >= height_) return {};
    const uint8_t* p = rgba_.data() + (static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool WindowCapture::SavePng(const std::filesystem::path& file) const {
    // The surface borrows the bytes of rgba_ instead of copying them, so freeing it leaves the
    // capture intact. Saving only reads them, which is why the const can be cast away.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba_.data()), width_, height_, 32,
                                                              width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    bool saved = IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    return saved;
}

namespace {

// SDL falls back to a driver that shows nothing when no display answers; only a caller who asked for one
// by name (tests, pictures) wants that.
bool IsInvisibleDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The hint is asked first and the environment second; an empty value in either counts as no
// choice.
bool DriverChosenExplicitly() {
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!chosen || !*chosen) chosen = std::getenv("SDL_VIDEODRIVER");
    return chosen && *chosen;
}

}  // namespace

NoDisplayError::NoDisplayError(const std::string& detail)
    : std::runtime_error("no display was found (" + detail + ")") {}

DesktopWindow::DesktopWindow(WindowOptions options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string error = SDL_GetError();
        // With no driver named, a failed start is reported as a missing display; a named driver
        // that fails is an ordinary runtime error.
        if (!DriverChosenExplicitly()) throw NoDisplayError(error);
        throw std::runtime_error("cannot start the video subsystem: " + error);
    }
    if (IsInvisibleDriver(SDL_GetCurrentVideoDriver()) && !DriverChosenExplicitly()) {
        // The name is copied into a string because the next call shuts down the driver it belongs
        // to.
        const std::string driver = SDL_GetCurrentVideoDriver();
        // The destructor does not run when a constructor throws, so each failure path from here on
        // must undo what was already started.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw NoDisplayError("only SDL's " + driver +
                             " video driver started; DISPLAY and WAYLAND_DISPLAY name none that answers");
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (!window_) {
        // SDL keeps its error text in a buffer of its own, so it is copied before the cleanup
        // calls can change it.
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open the window: " + error);
    }
    SDL_SetWindowMinimumSize(window_, options.minimumWidth, options.minimumHeight);
    // Vertical sync stays off: the frame loop paces itself.
    if (!options.software) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        // A failed accelerated attempt is not an error: renderer_ stays null and the software
        // branch below tries next. SoftwareSurface relies on this flag to tell the two apart.
        accelerated_ = renderer_ != nullptr;
    }
    if (!renderer_) {
        // The software renderer draws into the window's own surface; SDL would otherwise put that surface
        // on a GL texture where it can, loading the graphics driver after all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        std::string error = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot make a renderer for the window: " + error);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // Typing reaches the app only while a text field is selected.
    SDL_StopTextInput();
    Log::Info(Format("[Window] Opened {0}x{1} pixels with the {2} renderer on the {3} video driver", DrawableWidth(),
                     DrawableHeight(), RendererName(), SDL_GetCurrentVideoDriver()));
}

DesktopWindow::~DesktopWindow() {
    // The renderer goes before the window it draws on.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t DesktopWindow::Id() const { return SDL_GetWindowID(window_); }

std::string DesktopWindow::RendererName() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "unknown";
}

int DesktopWindow::DrawableWidth() const {
    // The sizes start at zero, so a failed query answers 0; callers such as SyncScreenSize and
    // Capture check for that.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int DesktopWindow::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

int DesktopWindow::PointWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int DesktopWindow::PointHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

SDL_Surface* DesktopWindow::SoftwareSurface() const { return accelerated_ ? nullptr : SDL_GetWindowSurface(window_); }

void DesktopWindow::Clear(host::Color c) {
    // Drops any clip left by earlier drawing, so what is drawn after the clear starts unclipped.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    const uint8_t r = host::Color::ToByte(c.r), g = host::Color::ToByte(c.g), b = host::Color::ToByte(c.b),
                  a = host::Color::ToByte(c.a);
    SDL_SetRenderDrawColor(renderer_, r, g, b, a);
    // In software the pixels are set here: SDL's clear stores past the cache, and the frame drawn over it
    // next would wait for memory.
    SDL_Surface* surface = SoftwareSurface();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // The direct fill needs four-byte pixels and a surface of exactly the renderer's output size;
    // otherwise, and on an accelerated renderer, SDL does the clear.
    if (surface && surface->format->BytesPerPixel == 4 && surface->w == w && surface->h == h) {
        // SDL may still hold queued draws; they must reach the surface before the fill, or they
        // would land on top of the cleared pixels.
        SDL_RenderFlush(renderer_);
        render::FillPixels(surface, nullptr, {0, 0, surface->w, surface->h}, SDL_MapRGBA(surface->format, r, g, b, a));
    } else {
        SDL_RenderClear(renderer_);
    }
    // Puts back the blending the constructor chose, which later drawing starts from.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

WindowCapture DesktopWindow::Capture() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Four bytes a pixel, so 1280 by 720 takes 3,686,400 bytes, all zero until the read fills
    // them.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    SDL_RenderFlush(renderer_);
    // An empty output skips the read. A failed read is only logged, and the caller still gets a
    // capture of the full size, so its dimensions alone do not prove that it holds a picture.
    if (w > 0 && h > 0 && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0) {
        Log::Warning(Format("[Window] Cannot read back the frame: {0}", SDL_GetError()));
    }
    return WindowCapture(w, h, std::move(pixels));
}

void DesktopWindow::Present() {
    if (captureRequested_) {
        captureRequested_ = false;
        // Read before presenting, because SDL does not promise that the back buffer keeps its
        // contents afterwards.
        lastCapture_ = Capture();
    }
    SDL_RenderPresent(renderer_);
}

// Any positive count becomes 1, so 2 asks for the same sync as 1.
void DesktopWindow::SetVSync(int count) { SDL_RenderSetVSync(renderer_, count > 0 ? 1 : 0); }

}  // namespace kelvo::platform::window
