// Clips everything under its object to its rectangle (the room list's viewport): nothing is drawn and
// nothing is hit outside it.
#pragma once

#include <optional>

#include "platform/host/component.h"
#include "platform/host/rect.h"

namespace kelvo::platform::ui {

class RectMask2D final : public host::Cloneable<RectMask2D> {
public:
    // The screen rectangle its own rectangle covers.
    host::Rect ScreenRect() const;
    // The clip of the object: the intersection of the enabled masks on its ancestors (not on itself).
    static std::optional<host::Rect> ClipOf(const host::GameObject& object);
};

}  // namespace kelvo::platform::ui
