// Textures over SDL surfaces.
#include "platform/resources/texture.h"

#include <SDL.h>

#include <atomic>

namespace kelvo::platform {

namespace {
// Owns an SDL surface as RGBA32 pixels and frees it with the texture. The constructor converts and
// measures the surface, Solid builds a filled one and passes it through the same way, and a null
// surface gives a 0 by 0 texture that still takes an id from the shared counter.
std::atomic<uint64_t> nextTextureId{1};
}

Texture::Texture(std::string name, SDL_Surface* surface) : name_(std::move(name)), surface_(surface), id_(nextTextureId++) {
    if (surface_ && surface_->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface_);
        surface_ = converted;
    }
    if (surface_) {
        width_ = surface_->w;
        height_ = surface_->h;
    }
}

Texture::~Texture() {
    if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::Solid(std::string name, int width, int height, uint32_t rgba) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface) {
        // rgba is read from its top byte down: 0xFF000080 gives red 255, green 0, blue 0, alpha
        // 128.
        SDL_FillRect(surface, nullptr,
                     SDL_MapRGBA(surface->format, (rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF));
    }
    return std::make_shared<Texture>(std::move(name), surface);
}

}  // namespace kelvo::platform
