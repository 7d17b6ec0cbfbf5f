// The simple controls: a button (click listeners), a toggle (on or off, changed event) and a slider
// (a value between a minimum and a maximum, optionally whole numbers, changed event).
#pragma once

#include <string>

#include "platform/host/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace kelvo::platform::ui {

class Button final : public host::Cloneable<Button, Selectable>, public IPointerClickHandler {
public:
    UiEvent<> onClick;
    void OnPointerClick(PointerEventData& data) override;
    // A copy keeps no listeners: code wires its rows after cloning them.
    Button() = default;
    Button(const Button& other) : Cloneable(other) {}
};

class Toggle final : public host::Cloneable<Toggle, Selectable>, public IPointerClickHandler {
public:
    host::Ref<Graphic> graphic;  // the check mark, shown while on
    UiEvent<bool> onValueChanged;

    Toggle() = default;
    Toggle(const Toggle& other) : Cloneable(other), graphic(other.graphic), isOn_(other.isOn_) {}

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(PointerEventData& data) override;
    void RemapReferences(const host::ReferenceRemap& remap) override {
        Selectable::RemapReferences(remap);
        remap.Remap(graphic);
    }

protected:
    void OnEnable() override { UpdateGraphic(); }

private:
    void UpdateGraphic();
    bool isOn_ = false;
};

class Slider final : public host::Cloneable<Slider, Selectable> {
public:
    host::Ref<host::RectTransform> fillRect;    // stretched from the left to the value
    host::Ref<host::RectTransform> handleRect;  // placed at the value
    UiEvent<float> onValueChanged;

    Slider() = default;
    Slider(const Slider& other)
        : Cloneable(other), fillRect(other.fillRect), handleRect(other.handleRect), minValue_(other.minValue_),
          maxValue_(other.maxValue_), wholeNumbers_(other.wholeNumbers_), value_(other.value_) {}

    float MinValue() const { return minValue_; }
    float MaxValue() const { return maxValue_; }
    bool WholeNumbers() const { return wholeNumbers_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);
    float Value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    // A press sets the value from where it lands along the slider.
    void OnPointerDown(PointerEventData& data) override;
    void RemapReferences(const host::ReferenceRemap& remap) override {
        Selectable::RemapReferences(remap);
        remap.Remap(fillRect);
        remap.Remap(handleRect);
    }

protected:
    void OnEnable() override { UpdateVisuals(); }

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
};

}  // namespace kelvo::platform::ui
