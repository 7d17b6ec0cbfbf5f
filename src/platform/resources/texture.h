// A picture loaded from the assets: 32-bit RGBA pixels in an SDL surface, shared by the sprites cut from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

namespace kelvo::platform {

class Texture {
public:
    // Takes ownership of the surface, converted to RGBA32 when it is in another format.
    Texture(std::string name, SDL_Surface* surface);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& Name() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    SDL_Surface* Surface() const { return surface_; }
    // Distinct for every texture of the process, so a renderer can cache its upload.
    uint64_t Id() const { return id_; }

    // A plain texture of one colour (sprites made by code, tests).
    static std::shared_ptr<Texture> Solid(std::string name, int width, int height, uint32_t rgba);

private:
    std::string name_;
    SDL_Surface* surface_;
    int width_ = 0;
    int height_ = 0;
    uint64_t id_;
};

}  // namespace kelvo::platform
