// The base of every control: an interactable flag (also switched off by canvas groups above), a target
// graphic tinted for the pressed and disabled states, and selection through the event system.
#pragma once

#include "platform/host/color.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_handlers.h"

namespace kelvo::platform::ui {

struct ColorBlock {
    host::Color normalColor{1, 1, 1, 1};
    host::Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    host::Color selectedColor{1, 1, 1, 1};
    host::Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public host::Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    host::Ref<Graphic> targetGraphic;
    ColorBlock colors;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // The own flag, and every canvas group above letting its controls react.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }
    bool IsSelected() const;
    // Makes this the event system's selected object.
    void Select();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnSelect() override {}
    void OnDeselect() override {}
    void RemapReferences(const host::ReferenceRemap& remap) override { remap.Remap(targetGraphic); }

protected:
    void Awake() override;
    void Update() override { UpdateTint(); }
    void OnDisable() override;
    void UpdateTint();

private:
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace kelvo::platform::ui
