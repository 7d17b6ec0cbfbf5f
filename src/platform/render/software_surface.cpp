// The headless surface.
#include "platform/render/software_surface.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/render/pixel_blend.h"

#include <stdexcept>

namespace kelvo::platform::render {

// Pairs a 32-bit RGBA surface with a software renderer that draws into its memory, so a picture
// can be made, read back and saved without a window. The surface is created first because the
// renderer is built on it, and the two are released in the opposite order. SDL may hold drawing
// commands in a queue, so clearing, reading and saving each flush the renderer before they touch
// the pixels.
SoftwareSurface::SoftwareSurface(int width, int height) : width_(width), height_(height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) throw std::runtime_error(std::string("cannot create a surface: ") + SDL_GetError());
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) throw std::runtime_error(std::string("cannot create the software renderer: ") + SDL_GetError());
}

SoftwareSurface::~SoftwareSurface() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SoftwareSurface::Clear(host::Color c) {
    // The pixels are set here rather than by SDL's clear, whose stores bypass the cache: the frame drawn
    // over them next would wait for memory.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, host::Color::ToByte(c.r), host::Color::ToByte(c.g), host::Color::ToByte(c.b),
                           host::Color::ToByte(c.a));
    // Commands still queued must land before the direct fill, or they would later paint over the
    // cleared pixels.
    SDL_RenderFlush(renderer_);
    FillPixels(surface_, nullptr, {0, 0, width_, height_},
               SDL_MapRGBA(surface_->format, host::Color::ToByte(c.r), host::Color::ToByte(c.g), host::Color::ToByte(c.b),
                           host::Color::ToByte(c.a)));
}

Rgba SoftwareSurface::PixelAt(int x, int y) const {
    // Flips the upward y to a surface row: at height 100, y 0 reads row 99 and y 99 reads row 0.
    int row = height_ - 1 - y;
    if (x < 0 || x >= width_ || row < 0 || row >= height_) return {};
    SDL_RenderFlush(renderer_);
    const auto* p = static_cast<const uint8_t*>(surface_->pixels) + row * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool SoftwareSurface::SavePng(const std::filesystem::path& file) const {
    SDL_RenderFlush(renderer_);
    return IMG_SavePNG(surface_, file.c_str()) == 0;
}

}  // namespace kelvo::platform::render
