// Text field editing.
#include "platform/ui/input_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/host/frame_clock.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/host/scene.h"
#include "platform/ui/font_library.h"
#include "platform/ui/image.h"
#include "platform/ui/event_system.h"

namespace kelvo::platform::ui {

namespace {

// Edits one line of UTF-8 text as a list of code points, split here by lead byte and joined again
// after a change. The caret is an index into that list, while the character limit counts UTF-16
// units. Edits and setters go through Replace, which filters, limits, stores, redraws and
// notifies; callers then place the caret. While focused, Update feeds the field from the event
// system's keyboard events of the frame and then moves the caret bar.
std::vector<std::string> CodePoints(std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        out.emplace_back(s.substr(i, len));
        i += len;
    }
    return out;
}

std::string Join(const std::vector<std::string>& points) {
    std::string out;
    for (const auto& p : points) out += p;
    return out;
}

// A four-byte code point takes two UTF-16 units. With a limit of 5, four letters followed by such
// a point stop at the letters, since 4 + 2 exceeds 5.
size_t Units(const std::string& point) { return point.size() == 4 ? 2 : 1; }

}  // namespace

size_t InputField::Utf16Length(std::string_view utf8) {
    size_t n = 0;
    for (const auto& p : CodePoints(utf8)) n += Units(p);
    return n;
}

void InputField::Awake() {
    Selectable::Awake();
    if (Text* t = textComponent.Get()) t->SetRichText(false);  // typed text shows literally
    UpdateDisplay();
}

void InputField::Replace(std::string text, bool notify) {
    // Line breaks have no place in a one-line field; the limit cuts at a whole code point.
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    if (characterLimit_ > 0) {
        auto points = CodePoints(text);
        size_t units = 0, keep = 0;
        for (; keep < points.size(); ++keep) {
            if (units + Units(points[keep]) > static_cast<size_t>(characterLimit_)) break;
            units += Units(points[keep]);
        }
        points.resize(keep);
        text = Join(points);
    }
    bool changed = text != text_;
    text_ = std::move(text);
    // Shorter text could leave the caret past the end, so it is clamped here, though not advanced.
    caret_ = std::min(caret_, static_cast<int>(CodePoints(text_).size()));
    UpdateDisplay();
    if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string text) {
    Replace(std::move(text), true);
    caret_ = static_cast<int>(CodePoints(text_).size());
}

void InputField::SetTextWithoutNotify(std::string text) {
    Replace(std::move(text), false);
    caret_ = static_cast<int>(CodePoints(text_).size());
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = std::max(0, limit);
    // Runs the present text through the new limit and notifies if it was cut. A limit of 0 means
    // none.
    Replace(text_, true);
}

void InputField::SetCaretPosition(int position) {
    caret_ = std::clamp(position, 0, static_cast<int>(CodePoints(text_).size()));
}

void InputField::Type(std::string_view utf8) {
    if (!IsInteractable()) return;
    auto points = CodePoints(text_);
    auto added = CodePoints(utf8);
    std::erase_if(added, [](const std::string& p) { return p == "\n" || p == "\r"; });
    // The limit trims the added text, so what is already there keeps its tail. With limit 5, text
    // "abcd" and the caret at 1, typing "xy" lets only "x" in and gives "axbcd" with the caret at
    // 2.
    if (characterLimit_ > 0) {
        size_t used = Utf16Length(text_);
        size_t keep = 0;
        for (; keep < added.size(); ++keep) {
            if (used + Units(added[keep]) > static_cast<size_t>(characterLimit_)) break;
            used += Units(added[keep]);
        }
        added.resize(keep);
    }
    if (added.empty()) return;
    points.insert(points.begin() + caret_, added.begin(), added.end());
    int caret = caret_ + static_cast<int>(added.size());
    Replace(Join(points), true);
    caret_ = caret;
}

void InputField::Paste(std::string_view utf8) { Type(utf8); }

void InputField::Backspace() {
    if (!IsInteractable() || caret_ <= 0) return;
    auto points = CodePoints(text_);
    points.erase(points.begin() + caret_ - 1);
    int caret = caret_ - 1;
    Replace(Join(points), true);
    caret_ = caret;
}

void InputField::DeleteForward() {
    auto points = CodePoints(text_);
    if (!IsInteractable() || caret_ >= static_cast<int>(points.size())) return;
    points.erase(points.begin() + caret_);
    int caret = caret_;
    Replace(Join(points), true);
    caret_ = caret;
}

std::string InputField::DisplayText() const {
    // One star per code point keeps caret indexes valid for the displayed text as well.
    if (contentType_ == ContentType::Password) return std::string(CodePoints(text_).size(), '*');
    return text_;
}

void InputField::UpdateDisplay() {
    if (Text* t = textComponent.Get()) t->SetText(DisplayText());
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    if (!IsSelected()) Select();
    focused_ = true;
    caret_ = static_cast<int>(CodePoints(text_).size());
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that causes another deactivation does not raise
    // onEndEdit twice.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Focus is dropped directly here, so this step raises no onEndEdit.
    focused_ = false;
}

void InputField::UpdateCaretBar() {
    Text* text = textComponent.Get();
    host::GameObject* bar = caretBar_.Get();
    // The bar is made on first focus and reused afterwards; later calls without focus only hide
    // it.
    if (!text || (!bar && !focused_)) return;
    if (!bar) {
        bar = GetScene().CreateObject("Caret", text->GetGameObject());
        auto* image = bar->AddComponent<Image>();
        // Taps on the bar must not be caught by it.
        image->SetRaycastTarget(false);
        caretBar_ = bar;
    }
    // Blinks with a period of one second, shown in the first half: visible at 12.3, hidden at
    // 12.7.
    bool visible = focused_ && std::fmod(host::FrameClock::Current().UnscaledTime(), 1.0) < 0.5;
    bar->SetActive(visible);
    if (!visible) return;
    bar->GetComponent<Image>()->SetColor(text->GetColor());
    // Where the caret's code point starts on the (single) line.
    std::string display = DisplayText();
    auto points = CodePoints(display);
    points.resize(std::min(points.size(), static_cast<size_t>(caret_)));
    // The width of the displayed text before the caret is the bar's offset from the line start.
    float x = FontLibrary::Instance().Measure(Join(points), text->FontSize(), text->Bold());
    float lineHeight = FontLibrary::Instance().LineHeight(text->FontSize(), text->Bold());
    host::Vector2 origin = text->LineOrigin(0);
    host::Vector2 centre = text->Transform()->GetRect().Center();
    host::RectTransform& t = bar->Transform();
    t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    t.SetPivot({0, 0.5f});
    t.SetSizeDelta({std::max(2.0f, text->FontSize() / 12), lineHeight});
    // The bar is anchored to the rectangle's centre, so the centre is subtracted from the local
    // position. Its pivot is at the left middle, hence the half line height.
    t.SetAnchoredPosition({origin.x + x - centre.x, origin.y - lineHeight / 2 - centre.y});
}

void InputField::Update() {
    Selectable::Update();
    EventSystem* es = focused_ ? GetScene().FindFirstObjectByType<EventSystem>(true) : nullptr;
    if (!es) {
        UpdateCaretBar();
        return;
    }
    for (const KeyboardEvent& e : es->FrameKeyboard()) {
        // Return, or a listener, can end editing partway through the events; the rest of the
        // frame's input is then ignored.
        if (!focused_) break;
        if (!e.key) {
            Type(e.text);
            continue;
        }
        switch (*e.key) {
            case Key::Backspace: Backspace(); break;
            case Key::Delete: DeleteForward(); break;
            case Key::Left: SetCaretPosition(caret_ - 1); break;
            case Key::Right: SetCaretPosition(caret_ + 1); break;
            case Key::Home: SetCaretPosition(0); break;
            case Key::End: SetCaretPosition(static_cast<int>(CodePoints(text_).size())); break;
            case Key::Return: DeactivateInputField(); break;
            case Key::V:
                // Without Control this key does nothing here, as typed letters come in as text
                // events.
                if (es->ControlHeld()) Paste(es->clipboardText);
                break;
            default: break;
        }
    }
    UpdateCaretBar();
}

}  // namespace kelvo::platform::ui
