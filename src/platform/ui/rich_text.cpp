// Rich-text parsing.
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <vector>


namespace kelvo::platform::ui {

namespace {

// Both ends must carry the same quote: "id" and 'id' give id, while a mismatched pair stays as
// written. The size check keeps a lone quote, which is its own front and back, from counting as a
// pair.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// A sign, a space, a unit or a second dot makes the whole value invalid, so ApplyTag refuses the
// tag.
std::optional<float> ParseNumber(std::string_view v) {
    // Digits with an optional fraction; culture-invariant and without locale.
    if (v.empty()) return std::nullopt;
    float whole = 0, frac = 0, scale = 1;
    bool dot = false, any = false;
    for (char c : v) {
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        any = true;
        // For 1.25, whole is 1, then scale 0.1 adds 0.2 and scale 0.01 adds 0.05.
        if (dot) {
            scale /= 10;
            frac += static_cast<float>(c - '0') * scale;
        } else {
            whole = whole * 10 + static_cast<float>(c - '0');
        }
    }
    // A lone dot holds no digit and is refused, while "5." and ".5" pass as 5 and 0.5.
    if (!any) return std::nullopt;
    return whole + frac;
}

// The tags open at the point Parse has reached. Counters and stacks let nested tags close one at a
// time, so the outer colour returns when the inner one ends.
struct State {
    int bold = 0;
    int underline = 0;
    std::vector<host::Color> colors;
    // Each entry has one half set: first for an absolute size, second for a share.
    std::vector<std::pair<std::optional<float>, std::optional<float>>> sizes;
    std::vector<std::string> links;

    TextRun Style() const {
        TextRun r;
        r.bold = bold > 0;
        r.underline = underline > 0;
        if (!colors.empty()) r.color = colors.back();
        // Only the innermost size counts. Two nested 50% tags give 0.5, not 0.25, as
        // TextLayout::Compute scales the base size.
        if (!sizes.empty()) {
            r.size = sizes.back().first;
            r.sizeScale = sizes.back().second;
        }
        if (!links.empty()) r.link = links.back();
        return r;
    }
};

// Applies a tag; false when it is not one of ours (then it shows as text).
bool ApplyTag(std::string_view tag, State& s) {
    std::string_view name = tag;
    std::string_view value;
    if (size_t eq = tag.find('='); eq != std::string_view::npos) {
        name = tag.substr(0, eq);
        value = Unquote(tag.substr(eq + 1));
    }
    if (tag == "b" || tag == "/b") {
        // Stopping at zero keeps a stray closing tag from cancelling a bold tag that opens later.
        s.bold = std::max(0, s.bold + (tag == "b" ? 1 : -1));
        return true;
    }
    if (tag == "u" || tag == "/u") {
        s.underline = std::max(0, s.underline + (tag == "u" ? 1 : -1));
        return true;
    }
    if (name == "color" && !value.empty()) {
        auto c = host::Color::FromHex(value);
        // Refusing before the push leaves the state untouched, so Parse can show the tag as text.
        if (!c) return false;
        s.colors.push_back(*c);
        return true;
    }
    if (tag == "/color") {
        // A stray closing tag is swallowed; the check is needed because pop_back on an empty
        // vector is undefined.
        if (!s.colors.empty()) s.colors.pop_back();
        return true;
    }
    if (name == "size" && !value.empty()) {
        // "150%" is stored as the share 1.5, "30" as the absolute size 30.
        if (value.back() == '%') {
            auto n = ParseNumber(value.substr(0, value.size() - 1));
            if (!n) return false;
            s.sizes.push_back({std::nullopt, *n / 100.0f});
        } else {
            auto n = ParseNumber(value);
            if (!n) return false;
            s.sizes.push_back({*n, std::nullopt});
        }
        return true;
    }
    if (tag == "/size") {
        if (!s.sizes.empty()) s.sizes.pop_back();
        return true;
    }
    // An empty id is accepted here, while colour and size need a value. The length check keeps
    // tag[4] in range.
    if (name == "link" && tag.size() > 4 && tag[4] == '=') {
        s.links.emplace_back(value);
        return true;
    }
    if (tag == "/link") {
        if (!s.links.empty()) s.links.pop_back();
        return true;
    }
    return false;
}

// Text whose style equals the last run's joins that run, so tags that change nothing do not split
// it. Empty text adds no run.
void Append(std::vector<TextRun>& runs, const State& s, std::string_view text) {
    if (text.empty()) return;
    TextRun style = s.Style();
    if (!runs.empty() && runs.back().SameStyle(style)) {
        runs.back().text += text;
        return;
    }
    style.text = std::string(text);
    runs.push_back(std::move(style));
}

}  // namespace

std::vector<TextRun> RichText::Parse(std::string_view text) {
    std::vector<TextRun> runs;
    State state;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            Append(runs, state, text.substr(i));
            break;
        }
        Append(runs, state, text.substr(i, open - i));
        size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) {
            // Without a closing bracket the rest, from the opening one on, is plain text.
            Append(runs, state, text.substr(open));
            break;
        }
        std::string_view tag = text.substr(open + 1, close - open - 1);
        if (tag == "noparse") {
            // The search skips everything up to the closing tag, so tags in between are not
            // applied. If it is missing, all the rest is literal.
            size_t end = text.find("</noparse>", close + 1);
            std::string_view literal = end == std::string_view::npos ? text.substr(close + 1) : text.substr(close + 1, end - close - 1);
            Append(runs, state, literal);
            // 10 is the length of the closing noparse tag.
            i = end == std::string_view::npos ? text.size() : end + 10;
            continue;
        }
        if (tag == "br") {
            Append(runs, state, "\n");
        } else if (tag == "/noparse" || !ApplyTag(tag, state)) {
            if (tag != "/noparse") Append(runs, state, text.substr(open, close - open + 1));
        }
        i = close + 1;
    }
    return runs;
}

std::vector<TextRun> RichText::Plain(std::string_view text) {
    std::vector<TextRun> runs;
    if (!text.empty()) {
        TextRun run;
        run.text = std::string(text);
        runs.push_back(std::move(run));
    }
    return runs;
}

// Only the opening bracket needs wrapping, since Parse starts a tag nowhere else. For "a<b", Parse
// reads back three stretches of one style and joins them into the single run "a<b".
std::string RichText::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<') {
            out += "<noparse><</noparse>";
        } else {
            out += c;
        }
    }
    return out;
}

// A br tag leaves a newline, and unknown tags stay in the result.
std::string RichText::StripTags(std::string_view text) {
    std::string out;
    for (const auto& run : Parse(text)) out += run.text;
    return out;
}

}  // namespace kelvo::platform::ui
