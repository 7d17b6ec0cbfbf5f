// Scrolling by moving the content's anchored position.
#include "platform/ui/scroll_rect.h"

#include <algorithm>

namespace kelvo::platform::ui {

// How far the content can travel: 1000 units of content in a 400 unit viewport give 600, and
// content that fits gives 0.
float ScrollRect::HiddenHeight() const {
    host::RectTransform* c = content.Get();
    host::RectTransform* v = viewport ? viewport.Get() : Transform();
    if (!c || !v) return 0;
    return std::max(0.0f, c->RectSize().y - v->RectSize().y);
}

float ScrollRect::VerticalNormalizedPosition() const {
    host::RectTransform* c = content.Get();
    float hidden = HiddenHeight();
    // Content that fits counts as being at the top; this also avoids dividing by zero.
    if (!c || hidden <= 0) return 1;
    return 1 - std::clamp(c->AnchoredPosition().y / hidden, 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float position) {
    host::RectTransform* c = content.Get();
    if (!c) return;
    // With 600 hidden, position 0.25 gives offset 450, which the getter reads back as 0.25.
    float offset = (1 - std::clamp(position, 0.0f, 1.0f)) * HiddenHeight();
    c->SetAnchoredPosition({c->AnchoredPosition().x, offset});
}

void ScrollRect::OnScroll(PointerEventData& data) {
    host::RectTransform* c = content.Get();
    if (!vertical || !c) return;
    // A positive wheel delta lowers the offset, back towards the top.
    float offset = std::clamp(c->AnchoredPosition().y - data.scrollDelta.y * scrollSensitivity, 0.0f, HiddenHeight());
    c->SetAnchoredPosition({c->AnchoredPosition().x, offset});
}

}  // namespace kelvo::platform::ui
