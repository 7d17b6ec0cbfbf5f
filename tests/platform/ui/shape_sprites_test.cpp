// The shapes drawn by code: opaque where the shape is, clear outside it, and blended along its edges.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/ui/shape_sprites.h"

using kelvo::platform::Sprite;
using kelvo::platform::ui::ShapeSprites;

namespace {

// Steps by the surface's pitch because rows may be padded beyond their pixels, and reads byte 3 of
// each four-byte pixel. Nothing checks the range, so x and y must lie inside the sprite.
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
    // Rows count from the top. In the 100 x 40 shape with radius 10, pixel (1, 1) has its centre
    // 8.5 from the corner circle's centre on both axes, about 12.0 away, so it is clear. The
    // outline is 3 thick: row 1 falls inside the stroke and row 20 far beyond it.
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
            // The gap between the two limits lets a probe tell covered from clear without fixing
            // the exact blend.
            EXPECT_GT(alpha, 100);
        } else {
            EXPECT_LT(alpha, 30);
        }
    }
    // The spinner's stroke fades towards its tail: faint just right of the top, strong before the gap.
    EXPECT_LT(AlphaAt(*spinner, 46, 6), AlphaAt(*spinner, 8, 29));
    EXPECT_EQ(80, spinner->PixelWidth());
}

// A rounded rectangle drawn the slow way, every pixel from its 4 x 4 samples of the distance to the edge:
// the sprites settle most pixels at once, and must come out the same to the byte.
int SampledRoundedRectAlpha(int x, int y, float w, float h, float radius, float outline) {
    float sum = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            // The four samples on each axis sit at 0.125, 0.375, 0.625 and 0.875 of the pixel.
            const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4;
            const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4;
            // Symmetry folds the sample into one quadrant, measured from a rectangle shrunk by the
            // radius. For 100 x 40 with radius 10, the point (1.5, 1.5) gives 48.5 - 40 = 8.5 here
            // and 18.5 - 10 = 8.5 below.
            const float qx = std::fabs(px - w / 2) - (w / 2 - radius);
            const float qy = std::fabs(py - h / 2) - (h / 2 - radius);
            // The signed distance to the edge, negative inside. The hypot term rounds the corners
            // and the min term measures depth inside the shrunken rectangle; the point above gives
            // 12.02 - 10 = 2.02, outside.
            const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
            // Without an outline every inside sample counts; with one, only those no deeper than
            // the outline's width.
            sum += (outline <= 0 ? d <= 0 : d <= 0 && d >= -outline) ? 1.0f : 0.0f;
        }
    }
    // Eight covered samples of 16 give 127.5, which lround takes to 128, so a sprite that
    // truncates would differ by one.
    return static_cast<int>(std::lround(255 * sum / 16));
}

TEST(ShapeSpritesTest, RoundedRectsAreTheirSamplesToTheByte) {
    struct Shape {
        int width, height;
        float radius, outline;
    };
    const Shape shapes[] = {{520, 440, 44, 0}, {520, 440, 44, 3}, {460, 8, 4, 0}, {101, 40, 10, 2.5f},
                            {33, 33, 16.5f, 0}, {40, 7, 1.7f, 0.3f}, {12, 40, 300, 20}, {7, 3, 0.5f, 1}, {1, 1, 0, 0}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + " r" +
                     std::to_string(shape.radius) + " o" + std::to_string(shape.outline));
        const auto sprite = ShapeSprites::RoundedRect(shape.width, shape.height, shape.radius, shape.outline);
        const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
        // The sprite gets the raw radius and the reference the clamped one, so both must limit it
        // alike: 300 on the 12 x 40 shape becomes 6.
        const float radius = std::clamp(shape.radius, 0.0f, std::min(w, h) / 2);
        int wrong = 0;
        for (int y = 0; y < shape.height; ++y) {
            for (int x = 0; x < shape.width; ++x) {
                // Mismatches are counted and checked once per shape, since 520 x 440 alone could
                // otherwise report 228,800 failures.
                wrong += AlphaAt(*sprite, x, y) != SampledRoundedRectAlpha(x, y, w, h, radius, shape.outline);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
