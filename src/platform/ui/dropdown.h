// A drop-down list: options, the chosen value shown in its caption, an arrow at its right end, a changed
// event, and a list that opens above everything else (its own canvas on top, a blocker behind it that
// closes it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/resources/sprite.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

namespace kelvo::platform::ui {

class Dropdown final : public host::Cloneable<Dropdown, Selectable>, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<const Sprite> image;
    };

    std::vector<OptionData> options;
    host::Ref<Text> captionText;
    UiEvent<int> onValueChanged;
    float itemHeight = 48;
    int listSortingOrder = 30000;  // above every canvas of the interface
    host::Color listColor = host::Color::White();
    host::Color itemTextColor = host::Color::FromRgba32(0x3C, 0x3C, 0x3C);
    host::Color selectedItemColor = host::Color::FromRgba32(0xE6, 0xF0, 0xFF);

    Dropdown() = default;
    Dropdown(const Dropdown& other)
        : Cloneable(other), options(other.options), captionText(other.captionText), itemHeight(other.itemHeight),
          listSortingOrder(other.listSortingOrder), listColor(other.listColor), itemTextColor(other.itemTextColor),
          selectedItemColor(other.selectedItemColor), value_(other.value_) {}

    int Value() const { return value_; }
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& texts);
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list_); }
    host::GameObject* ListObject() const { return list_.Get(); }

    void OnPointerClick(PointerEventData& data) override;
    void RemapReferences(const host::ReferenceRemap& remap) override {
        Selectable::RemapReferences(remap);
        remap.Remap(captionText);
    }

protected:
    // Adds the arrow that tells the control opens (once: a copy keeps its own).
    void Awake() override;
    void OnDisable() override;
    // Keeps the scroll thumb of a list taller than the screen beside the options it shows.
    void Update() override;

private:
    void Set(int value, bool notify);
    int value_ = 0;
    host::Ref<host::GameObject> list_;
    host::Ref<host::GameObject> blocker_;
    host::Ref<host::RectTransform> content_;
    host::Ref<host::RectTransform> thumb_;
    float hidden_ = 0;
    float viewHeight_ = 0;
};

}  // namespace kelvo::platform::ui
