// Line breaking and placement.
#include "platform/ui/text_layout.h"

#include <algorithm>

#include "platform/ui/font_library.h"

namespace kelvo::platform::ui {

namespace {

enum class TokenKind { Word, Space, Newline };

// The index leads back to the run in Compute's input, which supplies the style.
struct Token {
    TokenKind kind;
    std::string text;
    size_t run;
};

// Neighbouring spaces form one token, so "a  b" gives a word, a space token of two and a word.
// Only the plain space counts as one; a tab stays within a word.
std::vector<Token> Tokenize(const std::vector<TextRun>& runs) {
    std::vector<Token> tokens;
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::string& t = runs[r].text;
        size_t i = 0;
        while (i < t.size()) {
            if (t[i] == '\n') {
                tokens.push_back({TokenKind::Newline, "", r});
                ++i;
                continue;
            }
            bool space = t[i] == ' ';
            size_t j = i;
            while (j < t.size() && t[j] != '\n' && (t[j] == ' ') == space) ++j;
            tokens.push_back({space ? TokenKind::Space : TokenKind::Word, t.substr(i, j - i), r});
            i = j;
        }
    }
    return tokens;
}

// Code points in reverse order (UTF-8 sequences kept whole).
std::string ReverseCodePoints(const std::string& s) {
    std::vector<std::string> points;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the sequence. Other bytes, ASCII included, are taken
        // singly, and substr cuts short a sequence that runs past the end.
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        points.push_back(s.substr(i, len));
        i += len;
    }
    std::string out;
    for (auto it = points.rbegin(); it != points.rend(); ++it) out += *it;
    return out;
}

}  // namespace

// Tokens are placed one by one on the open line; finishLine trims and stores it. The mirroring for
// right-to-left text comes last, because it needs each line's final width.
TextLayout TextLayout::Compute(const std::vector<TextRun>& runs, const Settings& settings) {
    FontLibrary& fonts = FontLibrary::Instance();
    // A run's own absolute size wins over a share, and a share is taken of the base size.
    auto sizeOf = [&](const TextRun& r) {
        if (r.size) return *r.size;
        if (r.sizeScale) return settings.fontSize * *r.sizeScale;
        return settings.fontSize;
    };
    auto boldOf = [&](const TextRun& r) { return settings.bold || r.bold; };

    TextLayout layout;
    TextLine line;
    auto finishLine = [&] {
        // Trailing spaces take no room at the line's end.
        while (!line.pieces.empty() && !line.pieces.back().text.empty() && line.pieces.back().text.back() == ' ') {
            TextPiece& p = line.pieces.back();
            size_t end = p.text.find_last_not_of(' ');
            std::string kept = end == std::string::npos ? "" : p.text.substr(0, end + 1);
            p.width = fonts.Measure(kept, p.size, p.bold);
            p.text = kept;
            // A piece made only of spaces is dropped and the one before it is checked too, as it
            // may also end in spaces. The loop stops at the first piece with text left.
            if (p.text.empty()) {
                line.pieces.pop_back();
            } else {
                break;
            }
        }
        line.width = line.pieces.empty() ? 0 : line.pieces.back().x + line.pieces.back().width;
        // A line on which nothing was placed takes the base font's height, so the blank line in
        // "a\n\nb" keeps its room.
        if (line.height <= 0) {
            line.height = fonts.LineHeight(settings.fontSize, settings.bold);
            line.ascent = fonts.Ascent(settings.fontSize, settings.bold);
        }
        layout.lines_.push_back(std::move(line));
        // The moved-from line is replaced by a fresh one. x is not reset here; callers that go on
        // placing must do it.
        line = TextLine();
    };
    float x = 0;
    auto place = [&](const Token& token, float width) {
        const TextRun& run = runs[token.run];
        float size = sizeOf(run);
        bool bold = boldOf(run);
        // The largest run on the line sets its height and ascent.
        line.height = std::max(line.height, fonts.LineHeight(size, bold));
        line.ascent = std::max(line.ascent, fonts.Ascent(size, bold));
        if (!line.pieces.empty()) {
            TextPiece& last = line.pieces.back();
            if (last.size == size && last.bold == bold && last.underline == run.underline && last.color == run.color &&
                last.link == run.link) {
                last.text += token.text;
                // The joined text is measured as a whole instead of adding the two widths, and x
                // follows from that result.
                last.width = fonts.Measure(last.text, size, bold);
                x = last.x + last.width;
                return;
            }
        }
        line.pieces.push_back({token.text, x, width, size, bold, run.underline, run.color, run.link});
        x += width;
    };

    for (const Token& token : Tokenize(runs)) {
        if (token.kind == TokenKind::Newline) {
            finishLine();
            x = 0;
            continue;
        }
        const TextRun& run = runs[token.run];
        float width = fonts.Measure(token.text, sizeOf(run), boldOf(run));
        // No line is stored yet while the first one is open, so its leading spaces are kept.
        if (token.kind == TokenKind::Space && line.pieces.empty() && !layout.lines_.empty() && x == 0) {
            continue;  // a wrapped line does not start with the space it broke at
        }
        // Only words wrap; spaces may run past the edge and are trimmed later. With a limit of 100
        // and x at 60, a word 40 wide stays and one 41 wide moves down. A word wider than the
        // limit is placed whole on its own line. The 0.01 absorbs rounding in the measured widths.
        if (token.kind == TokenKind::Word && settings.wrap && settings.maxWidth > 0 && !line.pieces.empty() &&
            x + width > settings.maxWidth + 0.01f) {
            finishLine();
            x = 0;
        }
        place(token, width);
    }
    // Stores the last open line even when it is empty, so a layout has at least one line, and text
    // ending in a newline gets a blank one after it.
    finishLine();

    for (TextLine& l : layout.lines_) {
        if (settings.rightToLeft) {
            for (TextPiece& p : l.pieces) {
                p.text = ReverseCodePoints(p.text);
                p.x = l.width - p.x - p.width;
            }
        }
        layout.width_ = std::max(layout.width_, l.width);
        layout.height_ += l.height;
    }
    return layout;
}

}  // namespace kelvo::platform::ui
