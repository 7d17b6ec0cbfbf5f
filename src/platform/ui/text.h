// A text: size, colour, alignment, wrapping, rich text, a right-to-left flag, its preferred size for
// layouts, and the link under a screen point. Laid out lazily and again whenever what it depends on changes.
#pragma once

#include <optional>
#include <string>

#include "platform/host/rect.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/text_layout.h"

namespace kelvo::platform::ui {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

class Text final : public host::Cloneable<Text, Graphic>, public ILayoutElement {
public:
    const std::string& GetText() const { return text_; }
    // The setters of what the text's size depends on mark it for the layout pass when the value changes.
    void SetText(std::string text) {
        if (text == text_) return;
        text_ = std::move(text);
        MarkLayoutDirty();
    }
    float FontSize() const { return fontSize_; }
    void SetFontSize(float size) { SetLayoutSetting(*this, fontSize_, size); }
    bool Bold() const { return bold_; }
    void SetBold(bool bold) { SetLayoutSetting(*this, bold_, bold); }
    HorizontalAlignment GetHorizontalAlignment() const { return horizontal_; }
    VerticalAlignment GetVerticalAlignment() const { return vertical_; }
    void SetAlignment(HorizontalAlignment h, VerticalAlignment v) {
        horizontal_ = h;
        vertical_ = v;
    }
    bool WordWrapping() const { return wrap_; }
    void SetWordWrapping(bool wrap) { SetLayoutSetting(*this, wrap_, wrap); }
    bool RichTextEnabled() const { return richText_; }
    void SetRichText(bool rich) { SetLayoutSetting(*this, richText_, rich); }
    bool IsRightToLeftText() const { return rightToLeft_; }
    void SetRightToLeftText(bool rtl) { SetLayoutSetting(*this, rightToLeft_, rtl); }

    // The layout for the current rectangle and settings.
    const TextLayout& Layout() const;
    // Lays the text out now (so a link can be hit in the same frame as the text changed).
    void ForceMeshUpdate() { Layout(); }
    // Width of the text unwrapped; height wrapped at the current width.
    float PreferredWidth() const;
    float PreferredHeight() const;
    float PreferredSize(int axis) const override { return axis == 0 ? PreferredWidth() : PreferredHeight(); }

    // Where a line's left end and top lie in the local rectangle.
    host::Vector2 LineOrigin(size_t lineIndex) const;
    // The local rectangle of one piece of a line.
    host::Rect PieceRect(size_t lineIndex, size_t pieceIndex) const;
    // The id of the link under a screen point, when there is one.
    std::optional<std::string> LinkAt(host::Vector2 screenPoint) const;

private:
    struct Key {
        std::string text;
        float fontSize;
        bool bold, wrap, rich, rtl;
        float width;
        bool operator==(const Key&) const = default;
    };
    Key CurrentKey() const;

    std::string text_;
    float fontSize_ = 24;
    bool bold_ = false;
    HorizontalAlignment horizontal_ = HorizontalAlignment::Left;
    VerticalAlignment vertical_ = VerticalAlignment::Top;
    bool wrap_ = true;
    bool richText_ = true;
    bool rightToLeft_ = false;
    mutable std::optional<Key> key_;
    mutable TextLayout layout_;
};

}  // namespace kelvo::platform::ui
