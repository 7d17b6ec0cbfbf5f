// Text layout caching, placement and link lookup.
#include "platform/ui/text.h"

#include "platform/host/rect_transform.h"

namespace kelvo::platform::ui {

// Holds what the layout is computed from. Alignment is left out because LineOrigin applies it on
// every call. Without a transform the width is 0, which Compute takes as no wrapping limit.
Text::Key Text::CurrentKey() const {
    float width = Transform() ? Transform()->RectSize().x : 0;
    return Key{text_, fontSize_, bold_, wrap_, richText_, rightToLeft_, width};
}

// The returned reference is to the cached member, so a later call after a change overwrites what
// it shows.
const TextLayout& Text::Layout() const {
    Key key = CurrentKey();
    if (!key_ || !(*key_ == key)) {
        TextLayout::Settings s{fontSize_, bold_, wrap_, key.width, rightToLeft_};
        layout_ = TextLayout::Compute(richText_ ? RichText::Parse(text_) : RichText::Plain(text_), s);
        key_ = key;
    }
    return layout_;
}

// Computed afresh on each call with wrapping off, leaving the cached layout alone.
float Text::PreferredWidth() const {
    TextLayout::Settings s{fontSize_, bold_, false, 0, rightToLeft_};
    return TextLayout::Compute(richText_ ? RichText::Parse(text_) : RichText::Plain(text_), s).Width();
}

// Depends on the current width when wrapping, so the width must be set first.
float Text::PreferredHeight() const { return Layout().Height(); }

host::Vector2 Text::LineOrigin(size_t lineIndex) const {
    const TextLayout& layout = Layout();
    host::Rect r = Transform() ? Transform()->GetRect() : host::Rect();
    // y grows upwards. In a rectangle from 0 to 100 with text 40 high, the first line's top is at
    // 100, 70 or 40 for top, middle and bottom.
    float top = r.YMax();
    if (vertical_ == VerticalAlignment::Middle) top = r.Center().y + layout.Height() / 2;
    if (vertical_ == VerticalAlignment::Bottom) top = r.YMin() + layout.Height();
    // An index past the last line ends up at the bottom of the text, with a line width of 0.
    for (size_t i = 0; i < lineIndex && i < layout.Lines().size(); ++i) top -= layout.Lines()[i].height;
    float lineWidth = lineIndex < layout.Lines().size() ? layout.Lines()[lineIndex].width : 0;
    float left = r.XMin();
    if (horizontal_ == HorizontalAlignment::Center) left = r.XMin() + (r.width - lineWidth) / 2;
    if (horizontal_ == HorizontalAlignment::Right) left = r.XMax() - lineWidth;
    return {left, top};
}

// Neither index is checked; both must come from the current Layout. The rectangle takes the full
// line height, even for a piece in a smaller size.
host::Rect Text::PieceRect(size_t lineIndex, size_t pieceIndex) const {
    const TextLine& line = Layout().Lines()[lineIndex];
    const TextPiece& piece = line.pieces[pieceIndex];
    host::Vector2 origin = LineOrigin(lineIndex);
    return {origin.x + piece.x, origin.y - line.height, piece.width, line.height};
}

std::optional<std::string> Text::LinkAt(host::Vector2 screenPoint) const {
    if (!Transform()) return std::nullopt;
    // Pieces are placed in local units, so the point is brought there first. Edges count as
    // inside, and the first matching piece wins.
    host::Vector3 local = Transform()->InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
    const auto& lines = Layout().Lines();
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t p = 0; p < lines[l].pieces.size(); ++p) {
            if (!lines[l].pieces[p].link) continue;
            host::Rect r = PieceRect(l, p);
            if (local.x >= r.XMin() && local.x <= r.XMax() && local.y >= r.YMin() && local.y <= r.YMax()) {
                return lines[l].pieces[p].link;
            }
        }
    }
    return std::nullopt;
}

}  // namespace kelvo::platform::ui
