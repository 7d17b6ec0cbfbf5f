// The renderer's own pixel loops against SDL's software renderer making the same draw: the bytes must
// agree everywhere, for every alpha over every value, at the surface's edges and at a clip's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <string>

#include "platform/render/pixel_blend.h"
#include "platform/render/software_surface.h"

using kelvo::platform::render::BlendCopy;
using kelvo::platform::render::BlendFill;
using kelvo::platform::render::Channels;
using kelvo::platform::render::ChannelsOf;
using kelvo::platform::render::CopyOver;
using kelvo::platform::render::FillPixels;

namespace {

constexpr int kWidth = 203;  // not a multiple of four: rows end in the loops' single-pixel tails
constexpr int kHeight = 131;

// An RGBA32 surface with SDL's software renderer on it.
struct Target {
    // The renderer is made from the surface, and members are initialised in the order of their
    // declaration, so surface has to stay declared before renderer.
    Target(int width = kWidth, int height = kHeight, uint32_t format = SDL_PIXELFORMAT_RGBA32)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format)),
          renderer(SDL_CreateSoftwareRenderer(surface)) {}
    // The renderer draws into the surface, so it goes first.
    ~Target() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // The struct owns two raw pointers; a copy would free both twice.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Fills every byte of every pixel, including the one that carries no colour in a format
    // without alpha. The fixed seed makes a failure repeatable. Rows are found through the pitch,
    // which may be larger than four bytes per pixel.
    void Noise(uint32_t seed) {
        std::mt19937 random(seed);
        for (int y = 0; y < surface->h; ++y) {
            auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < surface->w * 4; ++x) row[x] = static_cast<uint8_t>(random());
        }
    }
    // Copies whole rows with their padding, so both targets must have the same size and format.
    void CopyFrom(const Target& other) { std::memcpy(surface->pixels, other.surface->pixels, static_cast<size_t>(surface->pitch * surface->h)); }
    // The first differing byte, or -1.
    long FirstDifference(const Target& other) const {
        // SDL queues draw commands, so the pixels are current only after a flush. The tests also
        // rely on this between rounds: without it, a queued draw would land on the next round's
        // background.
        SDL_RenderFlush(renderer);
        SDL_RenderFlush(other.renderer);
        const auto* a = static_cast<const uint8_t*>(surface->pixels);
        const auto* b = static_cast<const uint8_t*>(other.surface->pixels);
        // The index leads back to the pixel: row is i divided by the pitch, column the remainder
        // divided by four. With a width of 203 the pitch is 812, so byte 1630 is row 2, column 1.
        // The byte without meaning in a format with no alpha is compared as well.
        for (long i = 0; i < surface->pitch * surface->h; ++i) {
            if (a[i] != b[i]) return i;
        }
        return -1;
    }

    SDL_Surface* surface;
    SDL_Renderer* renderer;
};

struct Placement {
    const char* name;
    SDL_Rect box;
    std::optional<SDL_Rect> clip;
};

// Boxes that reach over each edge, miss the surface or are narrower than four pixels, and clips
// that cut, overhang or miss the box. For example, the clip past the edge covers x from 183 to 223
// and its box x from 153 to 198, so only the 15 columns from 183 to 197 may change.
const Placement kPlacements[] = {
    {"inside", {20, 15, 61, 37}, {}},
    {"past the left and top edges", {-13, -7, 50, 40}, {}},
    {"past the right and bottom edges", {kWidth - 30, kHeight - 20, 57, 45}, {}},
    {"larger than the surface", {-5, -4, kWidth + 11, kHeight + 9}, {}},
    {"outside", {kWidth + 3, 4, 20, 20}, {}},
    {"cut by a clip", {10, 10, 90, 70}, SDL_Rect{30, 25, 41, 33}},
    {"a clip past the edge", {kWidth - 50, 60, 45, 30}, SDL_Rect{kWidth - 20, 50, 40, 40}},
    {"a clip beside it", {10, 10, 20, 20}, SDL_Rect{50, 50, 10, 10}},
    {"one pixel", {7, 9, 1, 1}, {}},
    {"three pixels wide", {100, 3, 3, 70}, {}},
};

// One renderer serves all placements, so the clip of the previous one has to be removed explicitly
// when a placement has none.
void SetClip(SDL_Renderer* renderer, const Placement& p) {
    if (p.clip) {
        SDL_RenderSetClipRect(renderer, &*p.clip);
    } else {
        SDL_RenderSetClipRect(renderer, nullptr);
    }
}

// The pointer leads into the placement itself and is valid only as long as that is; the table it
// is used with is static.
const SDL_Rect* ClipOf(const Placement& p) { return p.clip ? &*p.clip : nullptr; }

// On the headless surface and on a window's surface, which has no alpha.
const uint32_t kTargetFormats[] = {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGB888};

// Starts both targets from the same noise, draws the same fill with SDL on one and with the
// renderer's own loop on the other, and compares every byte.
TEST(PixelBlendTest, FillsMatchSdlOverEveryValueAtEdgesAndClips) {
  for (uint32_t targetFormat : kTargetFormats) {
    SCOPED_TRACE(SDL_GetPixelFormatName(targetFormat));
    Target sdl(kWidth, kHeight, targetFormat), own(kWidth, kHeight, targetFormat);
    Channels channels;
    // The final true is passed for targets that may lack alpha, as RGB888 does; the calls for
    // surfaces that are RGBA32 leave it out.
    ASSERT_TRUE(ChannelsOf(own.surface->format, channels, true));
    // Alphas from both ends of the range and between: 0 must change nothing, while 1 and 0xFE are
    // where a rounding difference from SDL would show beside the extremes.
    const SDL_Color colors[] = {{0x1E, 0x6B, 0x3A, 0xFF}, {0x10, 0x40, 0x20, 0xE6}, {0xF0, 0xF0, 0xE0, 0x08},
                                {0xFF, 0xFF, 0xFF, 0x80}, {0, 0, 0, 0x01}, {0x90, 0x20, 0xC0, 0xFE}, {0x55, 0xAA, 0x33, 0}};
    uint32_t seed = 1;
    for (const Placement& p : kPlacements) {
        for (const SDL_Color& c : colors) {
            SCOPED_TRACE(std::string(p.name) + ", alpha " + std::to_string(c.a));
            // A new seed for each case gives every colour and placement another background; own
            // then copies it, so any difference comes from the fill.
            sdl.Noise(seed++);
            own.CopyFrom(sdl);
            SetClip(sdl.renderer, p);
            // An opaque fill is a plain overwrite and is matched by FillPixels, which takes a
            // pixel already mapped to the format. Every other alpha goes through BlendFill, which
            // takes the colour itself.
            SDL_SetRenderDrawBlendMode(sdl.renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(sdl.renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(sdl.renderer, &p.box);
            if (c.a == 255) {
                FillPixels(own.surface, ClipOf(p), p.box, SDL_MapRGBA(own.surface->format, c.r, c.g, c.b, c.a));
            } else {
                BlendFill(own.surface, channels, ClipOf(p), p.box, c);
            }
            EXPECT_EQ(own.FirstDifference(sdl), -1);
        }
    }
  }
}

// Every source alpha over every destination value, channel by channel (each channel of a pixel takes
// another value), as SDL blits a picture with no modulation: a picture over the headless surface, a text
// (whose pixels come in another order) over it, and both over a window's surface, which has no alpha.
TEST(PixelBlendTest, APlainCopyMatchesSdlForEveryAlphaOverEveryValue) {
    const std::pair<uint32_t, uint32_t> pairs[] = {{SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGBA32},
                                                   {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGBA32},
                                                   {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGB888},
                                                   {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}};
    for (const auto& [sourceFormat, targetFormat] : pairs) {
        SCOPED_TRACE(std::string(SDL_GetPixelFormatName(sourceFormat)) + " over " + SDL_GetPixelFormatName(targetFormat));
        Target sdl(256, 256, targetFormat), own(256, 256, targetFormat);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, sourceFormat);
        // Alpha grows down the rows and the colours vary along them, so each channel meets every
        // pair of value and alpha once. The pixel at x 3, y 128 has red 3, green 252, blue 86 and
        // alpha 128.
        for (int y = 0; y < 256; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(source->pixels) + y * source->pitch);
            for (int x = 0; x < 256; ++x) {
                row[x] = SDL_MapRGBA(source->format, static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x),
                                     static_cast<uint8_t>(x ^ 0x55), static_cast<uint8_t>(y));
            }
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl.renderer, source);
        ASSERT_NE(texture, nullptr);
        uint32_t format = 0;
        SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr);
        // If SDL had chosen another format for the texture, it would have converted the pixels
        // first, and the source's channel order would not be what is compared.
        ASSERT_EQ(format, sourceFormat);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        const SDL_Rect all{0, 0, 256, 256};
        int failures = 0;
        // Each round lays one flat background under the whole picture, so 256 rounds cover every
        // destination value. The loop gives up after three failures to keep a broken build's
        // output short.
        for (int d = 0; d < 256 && failures < 3; ++d) {
            // The product is cut to a byte, so d = 40 gives 280 and then 24. As 7 is odd, the 256
            // rounds still reach every alpha value once, in another order than the colours.
            const uint32_t pixel = SDL_MapRGBA(sdl.surface->format, static_cast<uint8_t>(d), static_cast<uint8_t>(255 - d),
                                               static_cast<uint8_t>(d ^ 0xAA), static_cast<uint8_t>(d * 7));
            // This writes to SDL's surface behind the renderer's back, which is sound only because
            // FirstDifference() flushed the copy of the round before.
            FillPixels(sdl.surface, nullptr, all, pixel);
            FillPixels(own.surface, nullptr, all, pixel);
            SDL_RenderCopy(sdl.renderer, texture, nullptr, &all);
            ASSERT_TRUE(CopyOver(own.surface, nullptr, source, all, all));
            const long at = own.FirstDifference(sdl);
            if (at >= 0) ++failures;
            EXPECT_EQ(at, -1) << "under a value of " << d;
        }
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(source);
    }
}

// Pictures of random pixels copied plain, tinted, translucent or both, from inside a larger source,
// over random pixels.
TEST(PixelBlendTest, CopiesMatchSdlAtEdgesAndClips) {
  for (uint32_t targetFormat : kTargetFormats) {
    SCOPED_TRACE(SDL_GetPixelFormatName(targetFormat));
    // The source is larger than the targets, so it can supply even the box that reaches past all
    // four edges.
    Target sdl(kWidth, kHeight, targetFormat), own(kWidth, kHeight, targetFormat), source(240, 160);
    Channels channels, sourceChannels;
    ASSERT_TRUE(ChannelsOf(own.surface->format, channels, true));
    ASSERT_TRUE(ChannelsOf(source.surface->format, sourceChannels));
    // In order: no modulation, a tint, translucency, both together, and black at almost full
    // alpha.
    const SDL_Color mods[] = {{255, 255, 255, 255}, {0x1E, 0x6B, 0x3A, 255}, {255, 255, 255, 0x24},
                              {0xD4, 0xA7, 0x00, 0x99}, {0, 0, 0, 0xFE}};
    uint32_t seed = 100;
    for (const Placement& p : kPlacements) {
        for (const SDL_Color& m : mods) {
            SCOPED_TRACE(std::string(p.name) + ", modulation " + std::to_string(m.r) + " " + std::to_string(m.g) + " " +
                         std::to_string(m.b) + " " + std::to_string(m.a));
            source.Noise(seed++);
            // The texture takes the pixels as they are now, so it has to be made again after each
            // new noise.
            SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl.renderer, source.surface);
            ASSERT_NE(texture, nullptr);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(texture, m.r, m.g, m.b);
            SDL_SetTextureAlphaMod(texture, m.a);
            // The source rectangle of the box's size, inside the source where the box fits in it.
            const SDL_Rect src{std::min(3, source.surface->w - p.box.w), std::min(5, source.surface->h - p.box.h), p.box.w,
                               p.box.h};
            if (src.x < 0 || src.y < 0) {
                // Nothing else owns the texture, so it must be released before the round is left.
                SDL_DestroyTexture(texture);
                continue;
            }
            sdl.Noise(seed++);
            own.CopyFrom(sdl);
            SetClip(sdl.renderer, p);
            SDL_RenderCopy(sdl.renderer, texture, &src, &p.box);
            // CopyOver takes no modulation, so only the fully white, opaque case may go there; a
            // tint or a lower alpha needs BlendCopy.
            if (m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255) {
                ASSERT_TRUE(CopyOver(own.surface, ClipOf(p), source.surface, src, p.box));
            } else {
                BlendCopy(own.surface, channels, ClipOf(p), source.surface, sourceChannels, src, p.box, m);
            }
            EXPECT_EQ(own.FirstDifference(sdl), -1);
            SDL_DestroyTexture(texture);
        }
    }
  }
}

// A copy whose pixels repeat in runs (as pictures drawn by code do) over a background of runs too: the
// loops' reuse of the last result must not carry it past where a pixel changes.
TEST(PixelBlendTest, CopiesOfRunsOverRunsMatchSdl) {
    Target sdl, own, source;
    Channels channels;
    // One set of channels is enough for source and target here, because both have the default
    // RGBA32 format.
    ASSERT_TRUE(ChannelsOf(own.surface->format, channels));
    std::mt19937 random(7);
    // Each pixel has one chance in nine of starting a new value, so runs average about nine
    // pixels, and each row begins afresh. Source and background draw from the same generator one
    // after the other, so their runs break at different places: sometimes only one of the two
    // pixels changes, sometimes both.
    auto runs = [&random](SDL_Surface* s) {
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            uint32_t value = static_cast<uint32_t>(random());
            for (int x = 0; x < s->w; ++x) {
                if (random() % 9 == 0) value = static_cast<uint32_t>(random());
                row[x] = value;
            }
        }
    };
    for (const SDL_Color& m : {SDL_Color{255, 255, 255, 255}, SDL_Color{0x17, 0x55, 0x2E, 0x99}, SDL_Color{255, 255, 255, 0x24}}) {
        runs(source.surface);
        runs(sdl.surface);
        own.CopyFrom(sdl);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl.renderer, source.surface);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, m.r, m.g, m.b);
        SDL_SetTextureAlphaMod(texture, m.a);
        const SDL_Rect all{0, 0, kWidth, kHeight};
        SDL_RenderCopy(sdl.renderer, texture, &all, &all);
        // Testing alpha alone is enough because the only opaque entry in the list is also
        // untinted. An opaque tint added there would need the full test used in the test above.
        if (m.a == 255) {
            ASSERT_TRUE(CopyOver(own.surface, nullptr, source.surface, all, all));
        } else {
            BlendCopy(own.surface, channels, nullptr, source.surface, channels, all, all, m);
        }
        // Braced to int so that the alpha is printed as a number and not as a character.
        EXPECT_EQ(own.FirstDifference(sdl), -1) << "alpha " << int{m.a};
        // A translucent fill over the same runs.
        SDL_SetRenderDrawBlendMode(sdl.renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl.renderer, 0x10, 0x40, 0x20, 0xE6);
        SDL_RenderFillRect(sdl.renderer, &all);
        // Drawn on the result of the copy and not on a fresh background, so a mismatch in the copy
        // can make this comparison fail as well.
        BlendFill(own.surface, channels, nullptr, all, {0x10, 0x40, 0x20, 0xE6});
        EXPECT_EQ(own.FirstDifference(sdl), -1) << "fill after alpha " << int{m.a};
        SDL_DestroyTexture(texture);
    }
}

// The headless surface's clear sets what SDL's own clear sets.
TEST(PixelBlendTest, TheSurfacesClearMatchesSdl) {
    // The white with alpha 0 matters because a clear does not blend: its colour bytes have to be
    // stored although the pixel is fully transparent.
    for (auto c : {kelvo::platform::host::Color::Black(), kelvo::platform::host::Color(0.2f, 0.4f, 0.6f, 0.5f),
                   kelvo::platform::host::Color(1, 1, 1, 0)}) {
        kelvo::platform::render::SoftwareSurface own(kWidth, kHeight);
        Target sdl;
        // SDL takes bytes, so the fractions go through the colour type's own conversion.
        SDL_SetRenderDrawColor(sdl.renderer, kelvo::platform::host::Color::ToByte(c.r), kelvo::platform::host::Color::ToByte(c.g),
                               kelvo::platform::host::Color::ToByte(c.b), kelvo::platform::host::Color::ToByte(c.a));
        SDL_RenderClear(sdl.renderer);
        // The bytes are compared directly here, without FirstDifference(), so the queued clear has
        // to be flushed by hand.
        SDL_RenderFlush(sdl.renderer);
        own.Clear(c);
        // Compares whole rows with a single length, which relies on both surfaces having the same
        // pitch and channel order.
        EXPECT_EQ(std::memcmp(own.Surface()->pixels, sdl.surface->pixels, static_cast<size_t>(sdl.surface->pitch * kHeight)), 0);
    }
}

}  // namespace
