// Row and column layout groups: place the active children of an object one after another with paddings,
// spacing and a child alignment, controlling their sizes or not and spreading spare room when asked.
// A disabled group leaves its children where code puts them. Layout runs once a frame before drawing,
// or at once through LayoutRebuilder.
#pragma once

#include <vector>

#include "platform/host/component.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/layout_element.h"

namespace kelvo::platform::ui {

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class HorizontalOrVerticalLayoutGroup : public host::Component, public ILayoutElement {
public:
    const RectOffset& Padding() const { return padding_; }
    float Spacing() const { return spacing_; }
    TextAnchor ChildAlignment() const { return childAlignment_; }
    bool ChildControlWidth() const { return childControlWidth_; }
    bool ChildControlHeight() const { return childControlHeight_; }
    bool ChildForceExpandWidth() const { return childForceExpandWidth_; }
    bool ChildForceExpandHeight() const { return childForceExpandHeight_; }
    void SetPadding(RectOffset padding) { SetLayoutSetting(*this, padding_, padding); }
    void SetSpacing(float spacing) { SetLayoutSetting(*this, spacing_, spacing); }
    void SetChildAlignment(TextAnchor alignment) { SetLayoutSetting(*this, childAlignment_, alignment); }
    void SetChildControlWidth(bool control) { SetLayoutSetting(*this, childControlWidth_, control); }
    void SetChildControlHeight(bool control) { SetLayoutSetting(*this, childControlHeight_, control); }
    void SetChildForceExpandWidth(bool expand) { SetLayoutSetting(*this, childForceExpandWidth_, expand); }
    void SetChildForceExpandHeight(bool expand) { SetLayoutSetting(*this, childForceExpandHeight_, expand); }

    virtual bool IsVertical() const = 0;

    // Places the children now (both axes, the horizontal one first).
    void SetLayout();
    // The children that take a slot: active, not ignoring layout, not being destroyed.
    std::vector<host::RectTransform*> LayoutChildren() const;

    float MinSize(int axis) const override;
    float PreferredSize(int axis) const override;
    float FlexibleSize(int axis) const override;

private:
    struct Totals {
        float min = 0, preferred = 0, flexible = 0;
    };
    struct ChildSizes {
        float min, preferred, flexible;
    };
    Totals Calculate(int axis) const;
    ChildSizes SizesOf(host::RectTransform& child, int axis) const;
    void SetChildrenAlongAxis(int axis);
    float StartOffset(int axis, float requiredWithoutPadding) const;
    float AlignmentOnAxis(int axis) const;
    bool ControlsSize(int axis) const { return axis == 0 ? childControlWidth_ : childControlHeight_; }
    bool ForcesExpand(int axis) const { return axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_; }

    RectOffset padding_;
    float spacing_ = 0;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    bool childControlWidth_ = false;
    bool childControlHeight_ = false;
    bool childForceExpandWidth_ = true;
    bool childForceExpandHeight_ = true;
};

class HorizontalLayoutGroup final : public host::Cloneable<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup final : public host::Cloneable<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    bool IsVertical() const override { return true; }
};

// Sizes its own rectangle to its preferred size along the axes asked (a list's content grows with its rows).
class ContentSizeFitter final : public host::Cloneable<ContentSizeFitter> {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode HorizontalFit() const { return horizontalFit_; }
    FitMode VerticalFit() const { return verticalFit_; }
    void SetHorizontalFit(FitMode mode) { SetLayoutSetting(*this, horizontalFit_, mode); }
    void SetVerticalFit(FitMode mode) { SetLayoutSetting(*this, verticalFit_, mode); }
    void SetLayout();

private:
    FitMode horizontalFit_ = FitMode::Unconstrained;
    FitMode verticalFit_ = FitMode::Unconstrained;
};

}  // namespace kelvo::platform::ui
