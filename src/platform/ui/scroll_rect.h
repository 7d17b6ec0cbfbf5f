// A scrolling view (the room list): content taller than its viewport moves up and down under it, by the
// scroll wheel or by code; the viewport's mask clips what lies outside.
#pragma once

#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/ui/pointer_handlers.h"

namespace kelvo::platform::ui {

class ScrollRect final : public host::Cloneable<ScrollRect>, public IScrollHandler {
public:
    host::Ref<host::RectTransform> content;
    host::Ref<host::RectTransform> viewport;  // none: the scroll view's own rectangle
    bool vertical = true;
    float scrollSensitivity = 40;

    // 1 shows the top of the content, 0 its bottom.
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float position);
    void OnScroll(PointerEventData& data) override;
    void RemapReferences(const host::ReferenceRemap& remap) override {
        remap.Remap(content);
        remap.Remap(viewport);
    }

private:
    float HiddenHeight() const;
};

}  // namespace kelvo::platform::ui
