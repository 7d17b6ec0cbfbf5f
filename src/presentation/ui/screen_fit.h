// Fitting a screen to the window it has. `ScreenFit` scales a root canvas by the largest factor at which
// the screen's content (in the canvas's units; one size for a landscape window, another for a portrait
// one, a square window counting as landscape) fits the window, and tells the screen's builder the
// canvas's size whenever it changes, so the builder can move what differs between the two arrangements.
// `ReadableText` keeps every text under its object at a readable size in pixels: a text whose scale
// would draw it smaller is drawn at that size instead, and gets its own size back once the window grows.
// A raised text whose lines would then reach past its box gets a box large enough for them (widened up to
// one line when it was a single line at its own size, heightened for its lines; its aligned edge stays where
// it was), and its own box back with its own size.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/component.h"
#include "platform/host/vector2.h"

namespace kelvo::platform::ui {
class Text;
}

namespace kelvo_ui {

class ScreenFit final : public kelvo::platform::host::Component {
public:
    kelvo::platform::host::Vector2 landscapeContent{1280, 720};
    kelvo::platform::host::Vector2 portraitContent{720, 1280};
    // Calls an arrangement with the canvas's size in its units now and after every change of factor or
    // window size.
    void OnArrange(std::function<void(kelvo::platform::host::Vector2)> arrange);

    // The factor for a window of w x h pixels.
    float FactorFor(int w, int h) const;
    static bool IsLandscape(int w, int h) { return w >= h; }

    // Refits now (the window's size may have changed in this frame).
    void Fit();

protected:
    void Awake() override { Fit(); }
    void OnEnable() override { Fit(); }
    void Update() override { Fit(); }

private:
    int width_ = 0;
    int height_ = 0;
    kelvo::platform::host::Vector2 size_;
    std::vector<std::function<void(kelvo::platform::host::Vector2)>> arrangements_;
};

class ReadableText final : public kelvo::platform::host::Component {
public:
    // The smallest text size drawn, in pixels.
    static constexpr float MinimumPixels = 12;

    // The size in pixels at which a text is drawn: its size times its scale on screen, times the smallest
    // share of that size its rich text asks for.
    static float PixelSize(const kelvo::platform::ui::Text& text);

    // Brings every text under this object, shown or not, to a readable size.
    void Apply();

protected:
    void Update() override { Apply(); }

private:
    struct Sizes {
        float own = 0;      // the size the screen gave the text
        float applied = 0;  // the size last set here
        kelvo::platform::host::Vector2 ownBox;      // the box's size delta the screen gave it
        kelvo::platform::host::Vector2 appliedBox;  // the size delta last set here
        kelvo::platform::host::Vector2 ownAt;       // the box's position the screen gave it
        kelvo::platform::host::Vector2 appliedAt;   // the position last set here
        std::string grownFor;                       // the text the box was last fitted to
    };
    static void FitBox(kelvo::platform::ui::Text& text, Sizes& s, bool raised);
    std::unordered_map<const kelvo::platform::ui::Text*, Sizes> sizes_;
};

}  // namespace kelvo_ui
