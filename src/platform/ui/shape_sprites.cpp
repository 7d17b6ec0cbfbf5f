// Each pixel's cover is sampled 4 x 4 times against the shape, so edges blend into what lies under them.
#include "platform/ui/shape_sprites.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace kelvo::platform::ui {

namespace {

// cover(x, y) gives the shape's opacity, 0 to 1, at a point of the picture (pixels, y down). A template, so
// that the sixteen samples of each pixel call the shape inline: the panels are drawn at start-up.
// whole(x, y), when given, may settle a pixel at once: 0 or 255 for one that the shape leaves clear or covers
// entirely, -1 for one to sample.
constexpr auto kSampleEveryPixel = [](int, int) { return -1; };
template <class Cover, class Whole = decltype(kSampleEveryPixel)>
std::shared_ptr<const Sprite> Draw(const std::string& name, int width, int height, const Cover& cover,
                                   const Whole& whole = kSampleEveryPixel) {
    width = std::max(1, width);
    height = std::max(1, height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    constexpr int n = 4;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + 4 * x;
            p[0] = p[1] = p[2] = 255;
            if (const int settled = whole(x, y); settled >= 0) {
                p[3] = static_cast<uint8_t>(settled);
                continue;
            }
            float sum = 0;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    sum += std::clamp(cover(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / n,
                                            static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / n),
                                      0.0f, 1.0f);
                }
            }
            p[3] = static_cast<uint8_t>(std::lround(255 * sum / (n * n)));
        }
    }
    auto texture = std::make_shared<Texture>(name, surface);
    return std::make_shared<Sprite>(texture);
}

// Distance from a point to a rounded rectangle's edge: negative inside.
float RoundedRectDistance(float x, float y, float width, float height, float radius) {
    float qx = std::fabs(x - width / 2) - (width / 2 - radius);
    float qy = std::fabs(y - height / 2) - (height / 2 - radius);
    // Off the corners one term is zero, and hypot(a, 0) is exactly a: the slow call is for the corners only.
    float outside = qx > 0 && qy > 0 ? std::hypot(qx, qy) : std::max(std::max(qx, qy), 0.0f);
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

}  // namespace

std::shared_ptr<const Sprite> ShapeSprites::RoundedRect(int width, int height, float radius, float outline) {
    float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
    radius = std::clamp(radius, 0.0f, std::min(w, h) / 2);
    const auto cover = [=](float x, float y) {
        float d = RoundedRectDistance(x, y, w, h, radius);
        if (outline <= 0) return d <= 0 ? 1.0f : 0.0f;
        return d <= 0 && d >= -outline ? 1.0f : 0.0f;
    };
    // The distance changes by at most as much as the point moves, and no sample lies farther than
    // 0.375 * sqrt(2) (< 0.54) from its pixel's centre: a pixel whose centre is farther than that from every
    // edge of the shape is all in or all out, as its samples would say (the margin dwarfs float rounding).
    const auto whole = [=](int x, int y) {
        constexpr float reach = 0.54f;
        const float d = RoundedRectDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, w, h, radius);
        if (d > reach) return 0;
        if (outline <= 0) return d < -reach ? 255 : -1;
        if (d < -outline - reach) return 0;
        return d < -reach && d > -outline + reach ? 255 : -1;
    };
    return Draw("RoundedRect", width, height, cover, whole);
}

std::shared_ptr<const Sprite> ShapeSprites::DownArrow(int width, int height) {
    float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
    return Draw("DownArrow", width, height, [=](float x, float y) {
        // Inside while the half width left at this depth reaches the point.
        float half = (w / 2) * (1 - y / h);
        return std::fabs(x - w / 2) <= half ? 1.0f : 0.0f;
    });
}

std::shared_ptr<const Sprite> ShapeSprites::SpinnerArc(int diameter, float thickness) {
    float d = static_cast<float>(std::max(1, diameter));
    return Draw("SpinnerArc", diameter, diameter, [=](float x, float y) {
        float dx = x - d / 2, dy = y - d / 2;
        float r = std::hypot(dx, dy);
        if (std::fabs(r - (d - thickness) / 2) > thickness / 2) return 0.0f;
        // The angle clockwise from the top, 0 to 1: the head sits just left of the top, the tail fades
        // out behind it, and a gap stays open between them.
        float turn = std::atan2(dx, -dy) / (2 * std::numbers::pi_v<float>);
        if (turn < 0) turn += 1;
        const float gap = 0.12f;
        if (turn > 1 - gap) return 0.0f;
        return 0.15f + 0.85f * turn / (1 - gap);
    });
}

}  // namespace kelvo::platform::ui
