// Selectable, button, toggle and slider behaviour.
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/host/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"

namespace kelvo::platform::ui {

// Turns pointer events and property changes into control state, then into tints, visuals and
// change events. Selectable holds the pressed state and picks the tint; the button, toggle and
// slider check interactability themselves before acting on a pointer. Setters store the new state
// and refresh the visuals before they notify, so a listener sees a consistent control. The
// variants without notify share that path but leave out the event.
void Selectable::SetInteractable(bool interactable) {
    interactable_ = interactable;
    // Drops a press in progress, so the control does not come back in its pressed colour when it
    // is made interactable again.
    if (!interactable) pressed_ = false;
    UpdateTint();
}

bool Selectable::IsInteractable() const {
    // The control's own flag is not enough: a canvas group above can switch it off as well.
    return interactable_ && GetGameObject() && CanvasGroup::InteractableOf(*GetGameObject());
}

bool Selectable::IsSelected() const {
    EventSystem* es = GetGameObject() ? GetGameObject()->GetScene().FindFirstObjectByType<EventSystem>(true) : nullptr;
    return es && es->CurrentSelectedGameObject() == GetGameObject();
}

void Selectable::Select() {
    if (!GetGameObject()) return;
    EventSystem::For(GetGameObject()->GetScene()).SetSelectedGameObject(GetGameObject());
}

void Selectable::Awake() {
    // Falls back to the graphic on the same object, leaving one that was already assigned alone.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    UpdateTint();
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    Select();
    UpdateTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    UpdateTint();
}

void Selectable::OnDisable() {
    pressed_ = false;
    // Sets the normal colour directly, since UpdateTint could choose the disabled one.
    if (Graphic* g = targetGraphic.Get()) g->SetTint(colors.normalColor);
}

void Selectable::UpdateTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    if (!IsInteractable()) {
        g->SetTint(colors.disabledColor);
    } else if (pressed_) {
        g->SetTint(colors.pressedColor);
    } else {
        g->SetTint(colors.normalColor);
    }
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
    // Setting the current state again raises no event, which also stops a listener that writes the
    // same value back from looping.
    if (on == isOn_) return;
    isOn_ = on;
    UpdateGraphic();
    onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    UpdateGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

float Slider::Clamp(float v) const {
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = std::clamp(v, lo, hi);
    // Rounds after clamping: between 0 and 10, 3.6 becomes 4 and 12 becomes 10.
    return wholeNumbers_ ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    float clamped = Clamp(v);
    // An unchanged value leaves before the visuals are refreshed; callers that change the range
    // must refresh them on their own.
    if (clamped == value_) return;
    value_ = clamped;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
    // The value may still fit the new range, but its relative place has moved: 5 is halfway in 0
    // to 10 and a quarter of the way in 0 to 20.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    Set(value_, true);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::NormalizedValue() const {
    // Equal limits would divide by zero below.
    if (maxValue_ == minValue_) return 0;
    // Reversed limits work too: from 10 down to 0, value 4 gives -6 / -10 = 0.6.
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue_ + (maxValue_ - minValue_) * t); }

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    // The base handler returns nothing about whether it accepted the press, so the check is
    // repeated here.
    if (!IsInteractable() || !Transform()) return;
    host::Vector3 local = Transform()->InverseTransformPoint({data.position.x, data.position.y, 0});
    host::Rect r = Transform()->GetRect();
    // With a left edge at -50 and width 100, a press at local x 25 gives 0.75.
    if (r.width > 0) SetNormalizedValue(std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    if (host::RectTransform* fill = fillRect.Get()) {
        fill->SetAnchorMin({0, fill->AnchorMin().y});
        fill->SetAnchorMax({t, fill->AnchorMax().y});
    }
    if (host::RectTransform* handle = handleRect.Get()) {
        // Both x anchors take the same value, so the handle follows a single point, while the fill
        // spans from 0 to it.
        handle->SetAnchorMin({t, handle->AnchorMin().y});
        handle->SetAnchorMax({t, handle->AnchorMax().y});
    }
}

}  // namespace kelvo::platform::ui
