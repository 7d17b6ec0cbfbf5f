// The shapes drawn by code: opaque where the shape is, clear outside it, and blended along its edges.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/ui/shape_sprites.h"

using kelvo::platform::Sprite;
using kelvo::platform::ui::ShapeSprites;

namespace {

int AlphaAt(const Sprite& sprite, int x, int y) {
    SDL_Surface* s = sprite.GetTexture()->Surface();
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    return row[4 * x + 3];
}

TEST(ShapeSpritesTest, EachShapeCoversItsOwnPixelsOnly) {
    struct Probe {
        const char* shape;
        std::shared_ptr<const Sprite> sprite;
        int x, y;
        bool covered;
    };
    auto rounded = ShapeSprites::RoundedRect(100, 40, 10);
    auto outline = ShapeSprites::RoundedRect(100, 40, 10, 3);
    auto arrow = ShapeSprites::DownArrow(36, 20);
    auto spinner = ShapeSprites::SpinnerArc(80, 12);
    const Probe probes[] = {
        {"rounded: middle", rounded, 50, 20, true},
        {"rounded: corner cut away", rounded, 1, 1, false},
        {"rounded: straight edge", rounded, 50, 0, true},
        {"outline: edge", outline, 50, 1, true},
        {"outline: hollow middle", outline, 50, 20, false},
        {"arrow: base", arrow, 18, 1, true},
        {"arrow: near a top corner", arrow, 2, 1, true},
        {"arrow: beside the tip", arrow, 4, 17, false},
        {"arrow: tip", arrow, 18, 17, true},
        {"spinner: centre", spinner, 40, 40, false},
        {"spinner: ring, lower side", spinner, 40, 74, true},
        {"spinner: the gap just left of the top", spinner, 36, 6, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.shape);
        ASSERT_NE(nullptr, p.sprite);
        int alpha = AlphaAt(*p.sprite, p.x, p.y);
        if (p.covered) {
            EXPECT_GT(alpha, 100);
        } else {
            EXPECT_LT(alpha, 30);
        }
    }
    // The spinner's stroke fades towards its tail: faint just right of the top, strong before the gap.
    EXPECT_LT(AlphaAt(*spinner, 46, 6), AlphaAt(*spinner, 8, 29));
    EXPECT_EQ(80, spinner->PixelWidth());
}

}  // namespace
