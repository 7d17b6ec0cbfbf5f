/*
 * Scales a screen to its window, then raises the texts this leaves too small. ScreenFit checks the
 * window every frame, and on a change it sets the scaler, refreshes the root rectangle and only
 * then hands the new size to the arrangements. ReadableText visits every text under its object
 * each frame and keeps a record of the screen's own values beside those it last set, so a live
 * value that differs from the last one set is taken as the screen's new wish. The font size is
 * settled before FitBox runs, because the box is measured with it.
 */
#include "presentation/ui/screen_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/host/application_state.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/text.h"

namespace kelvo_ui {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;

// The tighter direction decides. A 1080 x 2400 window with 720 x 1280 content gives min(1.5,
// 1.875) = 1.5. Sizes that are not positive give 1, so the result can be divided by.
float ScreenFit::FactorFor(int w, int h) const {
    const host::Vector2 content = IsLandscape(w, h) ? landscapeContent : portraitContent;
    if (w <= 0 || h <= 0 || content.x <= 0 || content.y <= 0) return 1;
    return std::min(static_cast<float>(w) / content.x, static_cast<float>(h) / content.y);
}

void ScreenFit::Fit() {
    auto* scaler = GetComponent<ui::CanvasScaler>();
    if (!scaler) return;
    auto& app = host::ApplicationState::Current();
    const int w = app.ScreenWidth();
    const int h = app.ScreenHeight();
    // A window without a size keeps the last fit; before the first fit width_ stays 0, which
    // OnArrange reads as not fitted yet.
    if (w <= 0 || h <= 0) return;
    const float factor = FactorFor(w, h);
    // The scaler's mode and factor are compared too, so changed content sizes or a scaler set
    // elsewhere cause a refit in an unchanged window.
    if (w == width_ && h == height_ && scaler->uiScaleMode == ui::CanvasScaler::ScaleMode::ConstantPixelSize &&
        scaler->scaleFactor == factor) {
        return;
    }
    // Recorded before the arrangements run, so one that calls Fit again in the same window returns
    // early instead of recursing.
    width_ = w;
    height_ = h;
    scaler->uiScaleMode = ui::CanvasScaler::ScaleMode::ConstantPixelSize;
    scaler->scaleFactor = factor;
    if (auto* canvas = GetComponent<ui::Canvas>()) canvas->UpdateRootRect();
    // The window in canvas units: 1080 x 2400 at 1.5 is 720 x 1600, which leaves 320 units of
    // height beyond a 1280 content.
    size_ = {static_cast<float>(w) / factor, static_cast<float>(h) / factor};
    for (const auto& arrange : arrangements_) arrange(size_);
}

void ScreenFit::OnArrange(std::function<void(host::Vector2)> arrange) {
    arrangements_.push_back(std::move(arrange));
    // Before the first fit there is no size to pass on, and Fit makes the first call itself.
    if (width_ > 0) arrangements_.back()(size_);
}

namespace {

// The smallest "<size=N%>" share a rich text asks for (1 without one).
float SmallestShare(const std::string& text) {
    // Starting from 1 means enlarged parts do not count: 80% and 60% give 0.6, while 150% alone
    // leaves 1.
    float share = 1;
    for (size_t at = text.find("<size="); at != std::string::npos; at = text.find("<size=", at + 6)) {
        const size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        const std::string value = text.substr(at + 6, end - at - 6);
        // Absolute sizes are passed over, and strtof stops reading at the percent sign.
        if (!value.empty() && value.back() == '%') share = std::min(share, std::strtof(value.c_str(), nullptr) / 100);
    }
    return share > 0 ? share : 1;
}

}  // namespace

float ReadableText::PixelSize(const ui::Text& text) {
    const host::RectTransform* t = text.Transform();
    // A mirrored object has a negative scale but is drawn just as large.
    const float scale = t ? std::abs(t->LossyScale().y) : 1;
    const float share = text.RichTextEnabled() ? SmallestShare(text.GetText()) : 1;
    return text.FontSize() * scale * share;
}

void ReadableText::Apply() {
    // Only the texts that still exist are remembered (shown or not), so rows made and destroyed leave
    // nothing behind.
    std::unordered_map<const ui::Text*, Sizes> seen;
    for (ui::Text* text : GetGameObject()->GetComponentsInChildren<ui::Text>(true)) {
        const auto known = sizes_.find(text);
        Sizes& s = seen[text];
        if (known != sizes_.end()) s = known->second;
        // A size that is not the one set here is the screen's own.
        if (known == sizes_.end() || text->FontSize() != s.applied) s.own = s.applied = text->FontSize();
        // Measured back at the own size, not the raised one, so the result does not drift from
        // frame to frame. An own size of 10 at scale 0.8 is 8 pixels and is raised to 10 * 12 / 8
        // = 15; the next frame reads 12 pixels at 15, which is 8 at 10 again.
        const float pixelsAtOwn = s.own > 0 ? PixelSize(*text) * s.own / text->FontSize() : 0;
        float wanted = s.own;
        if (pixelsAtOwn > 0 && pixelsAtOwn < MinimumPixels) wanted = s.own * MinimumPixels / pixelsAtOwn;
        if (wanted != text->FontSize()) text->SetFontSize(wanted);
        s.applied = wanted;
        // Called for texts that are not raised as well, since that is how a grown box gets its own
        // size back.
        FitBox(*text, s, wanted != s.own);
    }
    sizes_.swap(seen);
}

void ReadableText::FitBox(ui::Text& text, Sizes& s, bool raised) {
    host::RectTransform* t = text.Transform();
    if (!t) return;
    // A size delta that is not the one set here is the screen's own.
    if (s.grownFor.empty() || t->SizeDelta() != s.appliedBox || t->AnchoredPosition() != s.appliedAt) {
        s.ownBox = s.appliedBox = t->SizeDelta();
        s.ownAt = s.appliedAt = t->AnchoredPosition();
        // An empty key makes the raised path below fit the box afresh.
        s.grownFor.clear();
    }
    if (!raised) {
        if (t->SizeDelta() != s.ownBox) t->SetSizeDelta(s.ownBox);
        if (t->AnchoredPosition() != s.ownAt) t->SetAnchoredPosition(s.ownAt);
        s.appliedBox = s.ownBox;
        s.appliedAt = s.ownAt;
        // Marks the own box as recorded. A real key contains line breaks, so this word cannot
        // match one and the next raise is fitted anew.
        s.grownFor = "own";
        return;
    }
    // Fitted again only when the text, its size or the room its parent gives changed.
    const host::RectTransform* parent = t->Parent();
    const host::Rect room = parent ? parent->GetRect() : host::Rect{};
    const std::string key = text.GetText() + "\n" + std::to_string(text.FontSize()) + "\n" +
                            std::to_string(room.width) + "x" + std::to_string(room.height);
    if (s.grownFor == key) return;
    // Back to the own box before measuring, or each new fit would add to the growth of the last.
    t->SetSizeDelta(s.ownBox);
    t->SetAnchoredPosition(s.ownAt);
    host::Vector2 delta = s.ownBox;
    const host::Rect box = t->GetRect();
    if (text.Layout().Width() > box.width || text.Layout().Height() > box.height) {
        // A label that was one line at its own size stays one line.
        const float oneLine = text.PreferredWidth();
        // The width is scaled back to the own size: 150 units at size 15 were 100 at size 10, one
        // line in a box of 100. The half unit absorbs rounding.
        const bool wasOneLine =
            text.GetText().find('\n') == std::string::npos && oneLine * s.own / text.FontSize() <= box.width + 0.5f;
        if (text.WordWrapping() ? wasOneLine && oneLine > box.width : text.Layout().Width() > box.width) {
            // The shortfall is rounded up with one unit to spare, so 150 in a box of 100 adds 51.
            delta.x += std::ceil(std::max(oneLine, text.Layout().Width()) - box.width + 1);
            t->SetSizeDelta(delta);
        }
        // Read after the widening, because a wrapped text may need fewer lines in the wider box.
        const float height = t->GetRect().height;
        if (text.Layout().Height() > height) {
            delta.y += std::ceil(text.Layout().Height() - height + 1);
            t->SetSizeDelta(delta);
        }
    }
    // The edge the text is aligned to stays in place (the box grows about its pivot).
    const float keepX = text.GetHorizontalAlignment() == ui::HorizontalAlignment::Left     ? 0
                        : text.GetHorizontalAlignment() == ui::HorizontalAlignment::Center ? 0.5f
                                                                                           : 1;
    const float keepY = text.GetVerticalAlignment() == ui::VerticalAlignment::Top      ? 1
                        : text.GetVerticalAlignment() == ui::VerticalAlignment::Middle ? 0.5f
                                                                                       : 0;
    // Growth spreads about the pivot, so the box moves by the share that would push the kept edge.
    // A left-aligned text with pivot 0.5 that grew by 51 moves 25.5 to the right, and its left
    // edge stays.
    const host::Vector2 at{s.ownAt.x + (delta.x - s.ownBox.x) * (t->Pivot().x - keepX),
                           s.ownAt.y + (delta.y - s.ownBox.y) * (t->Pivot().y - keepY)};
    t->SetAnchoredPosition(at);
    // These must equal what was just set, or the next frame would take the grown box for the
    // screen's own.
    s.appliedBox = delta;
    s.appliedAt = at;
    s.grownFor = key;
}

}  // namespace kelvo_ui
