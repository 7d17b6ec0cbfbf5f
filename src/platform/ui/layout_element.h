// Layout sizes: what an object asks of the layout group it sits in. ILayoutElement is answered by
// images, texts and groups; the LayoutElement component overrides their answers with fixed values.
#pragma once

#include "platform/host/component.h"

namespace kelvo::platform::ui {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    // Along the horizontal (0) or vertical (1) axis. -1 means "no say".
    virtual float MinSize(int /*axis*/) const { return -1; }
    virtual float PreferredSize(int /*axis*/) const { return -1; }
    virtual float FlexibleSize(int /*axis*/) const { return -1; }
};

class LayoutElement final : public host::Cloneable<LayoutElement>, public ILayoutElement {
public:
    bool ignoreLayout = false;
    float minWidth = -1;
    float minHeight = -1;
    float preferredWidth = -1;
    float preferredHeight = -1;
    float flexibleWidth = -1;
    float flexibleHeight = -1;

    float MinSize(int axis) const override { return axis == 0 ? minWidth : minHeight; }
    float PreferredSize(int axis) const override { return axis == 0 ? preferredWidth : preferredHeight; }
    float FlexibleSize(int axis) const override { return axis == 0 ? flexibleWidth : flexibleHeight; }
};

// The sizes an object gives its group: the LayoutElement's values where it sets them, else the largest
// answer of the object's other elements; a preferred size is never below the minimum.
struct LayoutSizes {
    static float Min(const host::GameObject& object, int axis);
    static float Preferred(const host::GameObject& object, int axis);
    static float Flexible(const host::GameObject& object, int axis);
    // Active, enabled LayoutElement with ignoreLayout, or an inactive object: takes no slot.
    static bool Ignored(const host::GameObject& object);
};

}  // namespace kelvo::platform::ui
