// Drop-down behaviour and its list.
#include "platform/ui/dropdown.h"

#include <algorithm>
#include <cmath>

#include "platform/host/application_state.h"
#include "platform/host/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_mask_2d.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/shape_sprites.h"

namespace kelvo::platform::ui {

// Keeps a chosen index in step with its caption and builds the pop-up list from scratch at each
// opening. Show creates a screen-wide blocker under the root canvas and, under the control, a list
// of buttons on a scrolling strip; a tap on an item sets the value and hides the list, and a tap
// on the blocker just hides it. Hide destroys both objects, so nothing of the list is kept between
// openings. While options overflow, Update moves the thumb to follow the strip.
void Dropdown::Set(int value, bool notify) {
    // With three options, 7 becomes 2 and -1 becomes 0; the empty case is split off because the
    // upper limit would be -1, below the lower one, which std::clamp does not allow.
    int clamped = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    bool changed = clamped != value_;
    value_ = clamped;
    // Refreshed even for an unchanged index, as the text of that option may be different now.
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
        // The index can point at nothing, as after ClearOptions, when it is 0 and the list is
        // empty.
        caption->SetText(value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[static_cast<size_t>(value_)].text : "");
    }
}

void Dropdown::Awake() {
    Selectable::Awake();
    host::GameObject* self = GetGameObject();
    // An arrow that is already there, such as one copied along with the object's children, is kept
    // and not doubled.
    if (!self || self->FindChild("Arrow")) return;
    host::GameObject* arrow = GetScene().CreateObject("Arrow", self);
    host::RectTransform& t = arrow->Transform();
    t.SetAnchors({1, 0.5f}, {1, 0.5f});
    t.SetPivot({0.5f, 0.5f});
    t.SetSizeDelta({18, 10});
    t.SetAnchoredPosition({-20, 0});
    auto* image = arrow->AddComponent<Image>();
    image->SetSprite(ShapeSprites::DownArrow(36, 20));
    image->SetColor(itemTextColor);
    // Keeps the arrow from catching the taps meant for the control under it.
    image->SetRaycastTarget(false);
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
    // Takes the topmost canvas, because a nested one may cover just a part of the screen.
    if (root) root = root->RootCanvas();

    // The blocker covers the whole screen just under the list: a tap beside the list closes it.
    if (root) {
        host::GameObject* blocker = scene.CreateObject("Blocker", root->GetGameObject());
        blocker->Transform().SetAnchors({0, 0}, {1, 1});
        blocker->Transform().SetSizeDelta({0, 0});
        auto* canvas = blocker->AddComponent<Canvas>();
        canvas->SetOverrideSorting(true);
        // One below the list's order, so the items stay above the blocker and can be tapped.
        canvas->SetSortingOrder(listSortingOrder - 1);
        // Invisible but needed: DrawList::Raycast finds graphics, so without an image the blocker
        // would catch no taps.
        blocker->AddComponent<Image>()->SetColor(host::Color::Clear());
        blocker->AddComponent<Button>()->onClick.AddListener([this] { Hide(); });
        blocker_ = blocker;
    }

    host::GameObject* list = scene.CreateObject("Dropdown List", GetGameObject());
    const float pad = 4, gap = 2, margin = 4;
    const float fullHeight = itemHeight * static_cast<float>(options.size()) + 2 * pad;
    host::RectTransform& lt = list->Transform();
    lt.SetAnchors({0, 0}, {1, 0});
    // Anchored to the control's bottom edge with the pivot at its own top, the list takes the
    // control's width and grows downwards.
    lt.SetPivot({0.5f, 1});

    // The list stays on the screen: below the control when it fits there, else above, else as tall as the
    // screen allows, over the control, scrolling through what does not fit.
    auto own = Transform()->GetWorldCorners();
    // Screen units per local unit: edges come in screen units and sizes in local ones, so the sums
    // below convert with it.
    float unit = std::fabs(Transform()->LossyScale().y);
    if (unit <= 0) unit = 1;
    float screenBottom = 0, screenTop = static_cast<float>(host::ApplicationState::Current().ScreenHeight());
    if (root) {
        auto screen = root->Transform()->GetWorldCorners();
        screenBottom = screen[0].y;
        screenTop = screen[1].y;
    }
    // With the control's bottom at 300, the screen's at 0 and unit 2, this leaves 150 - 2 - 4 =
    // 144 local units.
    float below = (own[0].y - screenBottom) / unit - gap - margin;
    float above = (screenTop - own[1].y) / unit - gap - margin;
    float height = std::max(0.0f, std::min(fullHeight, (screenTop - screenBottom) / unit - 2 * margin));
    float top;  // the list's upper edge, in the screen's units
    if (height <= below) {
        top = own[0].y - gap * unit;
    } else if (height <= above) {
        top = own[1].y + (gap + height) * unit;
    } else {
        // Fits on neither side: starts from the roomier one, then shifts until it is on the
        // screen, even if that covers the control.
        top = below >= above ? own[0].y - gap * unit : own[1].y + (gap + height) * unit;
        // The inner max keeps the upper limit from falling below the lower one when the screen is
        // too short for both margins.
        top = std::clamp(top, screenBottom + (margin + height) * unit,
                         std::max(screenBottom + (margin + height) * unit, screenTop - margin * unit));
    }
    lt.SetSizeDelta({0, height});
    // Measured from the control's bottom edge, where the list is anchored, and turned back into
    // local units.
    lt.SetAnchoredPosition({0, (top - own[0].y) / unit});

    auto* canvas = list->AddComponent<Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(listSortingOrder);
    auto* background = list->AddComponent<Image>();
    background->SetColor(listColor);

    // Items lie on a content strip under a clipping viewport; the wheel moves the strip.
    host::GameObject* viewport = scene.CreateObject("Viewport", list);
    viewport->Transform().SetAnchors({0, 0}, {1, 1});
    // Takes the padding off the top and bottom, so the visible height is the list's height less
    // twice the padding.
    viewport->Transform().SetSizeDelta({0, -2 * pad});
    viewport->AddComponent<RectMask2D>();
    host::GameObject* content = scene.CreateObject("Content", viewport);
    host::RectTransform& ct = content->Transform();
    ct.SetAnchors({0, 1}, {1, 1});
    ct.SetPivot({0.5f, 1});
    ct.SetSizeDelta({0, fullHeight - 2 * pad});
    auto* scroll = list->AddComponent<ScrollRect>();
    scroll->content = &ct;
    scroll->viewport = &viewport->Transform();
    scroll->scrollSensitivity = itemHeight;
    // The chosen option shows: the strip moves just far enough to bring it into view.
    float hidden = std::max(0.0f, fullHeight - height);
    // How far the strip must rise for the chosen row's bottom to meet the view's. With rows of 40,
    // a view of 200 and index 5 that is 240 - 200 = 40; for index 2 it is negative and clamps to
    // 0.
    float chosenBottom = itemHeight * static_cast<float>(value_ + 1) - (height - 2 * pad);
    ct.SetAnchoredPosition({0, std::clamp(chosenBottom, 0.0f, hidden)});

    // A thin thumb along the right edge tells that more options lie beyond the shown ones.
    content_ = &ct;
    hidden_ = hidden;
    viewHeight_ = height - 2 * pad;
    // Lets go of the thumb of an earlier opening, so Update does nothing when the options now fit.
    thumb_.Reset();
    if (hidden > 0) {
        host::GameObject* thumb = scene.CreateObject("Scroll Thumb", list);
        host::RectTransform& tt = thumb->Transform();
        tt.SetAnchors({1, 1}, {1, 1});
        tt.SetPivot({1, 1});
        // The thumb is to the view as the view is to the strip: a view of 200 over a strip of 400
        // gives 100. The minimum of 24 keeps it visible in long lists.
        tt.SetSizeDelta({5, std::max(24.0f, viewHeight_ * viewHeight_ / (fullHeight - 2 * pad))});
        auto* thumbImage = thumb->AddComponent<Image>();
        thumbImage->SetColor(itemTextColor.WithAlpha(0.45f));
        thumbImage->SetRaycastTarget(false);
        thumb_ = &tt;
        // Places the thumb at once for the starting scroll position; it relies on the fields set
        // just above.
        Update();
    }

    float fontSize = captionText ? captionText->FontSize() : 24;
    for (size_t i = 0; i < options.size(); ++i) {
        host::GameObject* item = scene.CreateObject("Item " + std::to_string(i) + ": " + options[i].text, content);
        host::RectTransform& it = item->Transform();
        it.SetAnchors({0, 1}, {1, 1});
        it.SetPivot({0.5f, 1});
        it.SetSizeDelta({-2 * pad, itemHeight});
        it.SetAnchoredPosition({0, -itemHeight * static_cast<float>(i)});
        auto* itemImage = item->AddComponent<Image>();
        itemImage->SetColor(static_cast<int>(i) == value_ ? selectedItemColor : listColor);
        int index = static_cast<int>(i);
        // Captures the index by value, since the loop variable is gone by the time of the tap. The
        // value is set first, so listeners run before the list is destroyed.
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
        // Option texts are shown literally, without markup being interpreted.
        text->SetRichText(false);
        text->SetWordWrapping(false);
        text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        // Leaves the tap to the item's image, whose object carries the button.
        text->SetRaycastTarget(false);
    }
    list_ = list;
}

void Dropdown::Update() {
    host::RectTransform* thumb = thumb_.Get();
    host::RectTransform* content = content_.Get();
    if (!thumb || !content || hidden_ <= 0) return;
    float travel = std::max(0.0f, viewHeight_ - thumb->SizeDelta().y);
    float at = std::clamp(content->AnchoredPosition().y / hidden_, 0.0f, 1.0f);
    // The thumb travels the view height less its own: with 200 and 100, halfway through the
    // scroll, y is -4 - 100 * 0.5 = -54.
    thumb->SetAnchoredPosition({-2, -4 - travel * at});
}

void Dropdown::Hide() {
    // Each reference is tested by itself, so hiding a closed list does nothing, as does a missing
    // blocker when no canvas was found.
    if (host::GameObject* list = list_.Get()) GetScene().Destroy(list);
    if (host::GameObject* blocker = blocker_.Get()) GetScene().Destroy(blocker);
    list_.Reset();
    blocker_.Reset();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The blocker hangs under the root canvas, not under this control, so it would stay behind and
    // go on catching taps if it were not removed here.
    Hide();
}

}  // namespace kelvo::platform::ui
