// An image: a sprite drawn over its rectangle with a colour (no sprite: a solid colour), optionally
// keeping the sprite's aspect, sized to the sprite's pixels on request.
#pragma once

#include <memory>

#include "platform/host/rect.h"
#include "platform/resources/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_element.h"

namespace kelvo::platform::ui {

class Image final : public host::Cloneable<Image, Graphic>, public ILayoutElement {
public:
    const std::shared_ptr<const Sprite>& GetSprite() const { return sprite_; }
    // A new sprite changes the image's preferred size: the layout pass hears of it.
    void SetSprite(std::shared_ptr<const Sprite> sprite) {
        if (sprite == sprite_) return;
        sprite_ = std::move(sprite);
        MarkLayoutDirty();
    }
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool preserve) { preserveAspect_ = preserve; }

    // The rectangle's size becomes the sprite's pixel size (anchors kept).
    void SetNativeSize();
    // Where the sprite lands in the local rectangle: all of it, or the largest rectangle of the sprite's
    // aspect placed by the pivot.
    host::Rect DrawingRect() const;

    float PreferredSize(int axis) const override;

private:
    std::shared_ptr<const Sprite> sprite_;
    bool preserveAspect_ = false;
};

}  // namespace kelvo::platform::ui
