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

// Sets a layout setting of a component, marking its object for the layout pass when the value changes.
template <class T>
void SetLayoutSetting(const host::Component& owner, T& field, const T& value) {
    if (field == value) return;
    field = value;
    owner.MarkLayoutDirty();
}

class LayoutElement final : public host::Cloneable<LayoutElement>, public ILayoutElement {
public:
    bool IgnoreLayout() const { return ignoreLayout_; }
    float MinWidth() const { return minWidth_; }
    float MinHeight() const { return minHeight_; }
    float PreferredWidth() const { return preferredWidth_; }
    float PreferredHeight() const { return preferredHeight_; }
    float FlexibleWidth() const { return flexibleWidth_; }
    float FlexibleHeight() const { return flexibleHeight_; }
    void SetIgnoreLayout(bool ignore) { SetLayoutSetting(*this, ignoreLayout_, ignore); }
    void SetMinWidth(float v) { SetLayoutSetting(*this, minWidth_, v); }
    void SetMinHeight(float v) { SetLayoutSetting(*this, minHeight_, v); }
    void SetPreferredWidth(float v) { SetLayoutSetting(*this, preferredWidth_, v); }
    void SetPreferredHeight(float v) { SetLayoutSetting(*this, preferredHeight_, v); }
    void SetFlexibleWidth(float v) { SetLayoutSetting(*this, flexibleWidth_, v); }
    void SetFlexibleHeight(float v) { SetLayoutSetting(*this, flexibleHeight_, v); }

    float MinSize(int axis) const override { return axis == 0 ? minWidth_ : minHeight_; }
    float PreferredSize(int axis) const override { return axis == 0 ? preferredWidth_ : preferredHeight_; }
    float FlexibleSize(int axis) const override { return axis == 0 ? flexibleWidth_ : flexibleHeight_; }

private:
    bool ignoreLayout_ = false;
    float minWidth_ = -1;
    float minHeight_ = -1;
    float preferredWidth_ = -1;
    float preferredHeight_ = -1;
    float flexibleWidth_ = -1;
    float flexibleHeight_ = -1;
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
