// Drop-down behaviour and its list.
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/host/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"

namespace kelvo::platform::ui {

void Dropdown::Set(int value, bool notify) {
    int clamped = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    bool changed = clamped != value_;
    value_ = clamped;
    RefreshShownValue();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int value) { Set(value, true); }
void Dropdown::SetValueWithoutNotify(int value) { Set(value, false); }

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (Text* caption = captionText.Get()) {
        caption->SetText(value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[static_cast<size_t>(value_)].text : "");
    }
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    if (IsExpanded()) {
        Hide();
    } else {
        Show();
    }
}

void Dropdown::Show() {
    if (IsExpanded() || !GetGameObject() || !GetGameObject()->ActiveInHierarchy()) return;
    host::Scene& scene = GetScene();
    Canvas* root = GetGameObject()->GetComponentInParent<Canvas>();
    if (root) root = root->RootCanvas();

    // The blocker covers the whole screen just under the list: a tap beside the list closes it.
    if (root) {
        host::GameObject* blocker = scene.CreateObject("Blocker", root->GetGameObject());
        blocker->Transform().SetAnchors({0, 0}, {1, 1});
        blocker->Transform().SetSizeDelta({0, 0});
        auto* canvas = blocker->AddComponent<Canvas>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(listSortingOrder - 1);
        blocker->AddComponent<Image>()->SetColor(host::Color::Clear());
        blocker->AddComponent<Button>()->onClick.AddListener([this] { Hide(); });
        blocker_ = blocker;
    }

    host::GameObject* list = scene.CreateObject("Dropdown List", GetGameObject());
    float pad = 4;
    float height = itemHeight * static_cast<float>(options.size()) + 2 * pad;
    host::RectTransform& lt = list->Transform();
    lt.SetAnchors({0, 0}, {1, 0});
    lt.SetPivot({0.5f, 1});
    lt.SetAnchoredPosition({0, -2});
    lt.SetSizeDelta({0, height});
    // Opens upwards when there is no room below on the screen.
    if (lt.GetWorldCorners()[0].y < 0) {
        lt.SetAnchors({0, 1}, {1, 1});
        lt.SetPivot({0.5f, 0});
        lt.SetAnchoredPosition({0, 2});
    }
    auto* canvas = list->AddComponent<Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(listSortingOrder);
    auto* background = list->AddComponent<Image>();
    background->SetColor(listColor);

    float fontSize = captionText ? captionText->FontSize() : 24;
    for (size_t i = 0; i < options.size(); ++i) {
        host::GameObject* item = scene.CreateObject("Item " + std::to_string(i) + ": " + options[i].text, list);
        host::RectTransform& it = item->Transform();
        it.SetAnchors({0, 1}, {1, 1});
        it.SetPivot({0.5f, 1});
        it.SetSizeDelta({-2 * pad, itemHeight});
        it.SetAnchoredPosition({0, -pad - itemHeight * static_cast<float>(i)});
        auto* itemImage = item->AddComponent<Image>();
        itemImage->SetColor(static_cast<int>(i) == value_ ? selectedItemColor : listColor);
        int index = static_cast<int>(i);
        item->AddComponent<Button>()->onClick.AddListener([this, index] {
            SetValue(index);
            Hide();
        });
        host::GameObject* label = scene.CreateObject("Item Label", item);
        label->Transform().SetAnchors({0, 0}, {1, 1});
        label->Transform().SetSizeDelta({-24, 0});
        auto* text = label->AddComponent<Text>();
        text->SetText(options[i].text);
        text->SetFontSize(fontSize);
        text->SetColor(itemTextColor);
        text->SetRichText(false);
        text->SetWordWrapping(false);
        text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        text->SetRaycastTarget(false);
    }
    list_ = list;
}

void Dropdown::Hide() {
    if (host::GameObject* list = list_.Get()) GetScene().Destroy(list);
    if (host::GameObject* blocker = blocker_.Get()) GetScene().Destroy(blocker);
    list_.Reset();
    blocker_.Reset();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

}  // namespace kelvo::platform::ui
