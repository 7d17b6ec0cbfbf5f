// A sprite: a rectangle of a texture (the whole picture, or one named cell of a sliced sheet) with its
// pixel size, which is also the native size an image takes.
#pragma once

#include <memory>
#include <string>

#include "platform/resources/texture.h"

namespace kelvo::platform {

struct PixelRect {
    int x = 0;  // from the picture's left edge
    int y = 0;  // from the picture's top edge
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

class Sprite {
public:
    Sprite(std::string name, std::shared_ptr<const Texture> texture, PixelRect rect)
        : name_(std::move(name)), texture_(std::move(texture)), rect_(rect) {}
    // The whole texture.
    explicit Sprite(std::shared_ptr<const Texture> texture)
        : Sprite(texture->Name(), texture, PixelRect{0, 0, texture->Width(), texture->Height()}) {}

    const std::string& Name() const { return name_; }
    const std::shared_ptr<const Texture>& GetTexture() const { return texture_; }
    const PixelRect& Rect() const { return rect_; }
    int PixelWidth() const { return rect_.width; }
    int PixelHeight() const { return rect_.height; }

private:
    std::string name_;
    std::shared_ptr<const Texture> texture_;
    PixelRect rect_;
};

}  // namespace kelvo::platform
