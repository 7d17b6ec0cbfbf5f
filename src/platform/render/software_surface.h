// A headless drawing target: a 32-bit RGBA surface with SDL's software renderer on it, cleared each frame,
// read back pixel by pixel, and saved as PNG with SDL2_image. No video subsystem is needed.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/host/color.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace kelvo::platform::render {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

class SoftwareSurface {
public:
    SoftwareSurface(int width, int height);
    ~SoftwareSurface();
    SoftwareSurface(const SoftwareSurface&) = delete;
    SoftwareSurface& operator=(const SoftwareSurface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    SDL_Surface* Surface() const { return surface_; }

    void Clear(host::Color color);
    // A pixel at screen coordinates: x from the left, y from the bottom, as the interface counts them.
    Rgba PixelAt(int x, int y) const;
    bool SavePng(const std::filesystem::path& file) const;

private:
    int width_;
    int height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

}  // namespace kelvo::platform::render
