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
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class HorizontalOrVerticalLayoutGroup : public host::Component, public ILayoutElement {
public:
    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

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
    bool ControlsSize(int axis) const { return axis == 0 ? childControlWidth : childControlHeight; }
    bool ForcesExpand(int axis) const { return axis == 0 ? childForceExpandWidth : childForceExpandHeight; }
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
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void SetLayout();
};

}  // namespace kelvo::platform::ui
