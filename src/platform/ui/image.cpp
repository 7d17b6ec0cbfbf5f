// Image geometry.
#include "platform/ui/image.h"

#include "platform/host/rect_transform.h"

namespace kelvo::platform::ui {

// Works out image geometry from the sprite's pixel size, and falls back to the plain rectangle or
// zero when there is no sprite.
void Image::SetNativeSize() {
    if (!sprite_ || !Transform()) return;
    host::RectTransform* t = Transform();
    // With both anchors at one point, the size delta is the whole size, not an addition to a
    // stretched span.
    t->SetAnchorMax(t->AnchorMin());
    t->SetSizeDelta({static_cast<float>(sprite_->PixelWidth()), static_cast<float>(sprite_->PixelHeight())});
}

host::Rect Image::DrawingRect() const {
    host::RectTransform* t = Transform();
    host::Rect r = t ? t->GetRect() : host::Rect();
    if (!preserveAspect_ || !sprite_ || sprite_->PixelWidth() <= 0 || sprite_->PixelHeight() <= 0 || r.width <= 0 ||
        r.height <= 0) {
        return r;
    }
    float spriteRatio = static_cast<float>(sprite_->PixelWidth()) / static_cast<float>(sprite_->PixelHeight());
    float rectRatio = r.width / r.height;
    host::Vector2 pivot = t->Pivot();
    // A 200x100 sprite in a 100x100 rectangle has ratio 2 against 1, so it keeps width 100, gets
    // height 50 and, with pivot y 0.5, starts 25 up.
    if (spriteRatio > rectRatio) {
        float h = r.width / spriteRatio;
        return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
    }
    float w = r.height * spriteRatio;
    return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
}

float Image::PreferredSize(int axis) const {
    if (!sprite_) return 0;
    return static_cast<float>(axis == 0 ? sprite_->PixelWidth() : sprite_->PixelHeight());
}

}  // namespace kelvo::platform::ui
