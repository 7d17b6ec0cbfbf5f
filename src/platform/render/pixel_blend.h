// The software renderer's own pixel loops: fills, blended fills and blended copies written straight into a
// 32-bit surface, each giving to the byte what SDL's software renderer gives for the same draw, only
// faster (SDL fills with stores that bypass the cache, so whatever is blended over a fill next waits for
// memory, and it blends tinted pictures one channel at a time through its generic path).
#pragma once

#include <cstdint>

#include <SDL_pixels.h>
#include <SDL_rect.h>

struct SDL_Surface;

namespace kelvo::platform::render {

struct Channels {
    int r = 0, g = 0, b = 0, a = 0;  // bit positions of the 8-bit channels in a 32-bit pixel; a is -1 for none
    bool HasAlpha() const { return a >= 0; }
};

// The channels of a 32-bit format with 8-bit channels and alpha (what the headless surface and the
// pictures hold), or with an unused byte in place of alpha where withoutAlpha allows it (a window's
// surface); false for any other.
bool ChannelsOf(const SDL_PixelFormat* format, Channels& channels, bool withoutAlpha = false);

// Each draws the part of box (in the target's pixels) that lies inside the target and clip (when given).

// Sets every pixel to one value, as SDL's fill without blending does.
void FillPixels(SDL_Surface* target, const SDL_Rect* clip, const SDL_Rect& box, uint32_t pixel);

// A translucent colour blended over the pixels, as SDL's blended fill does.
void BlendFill(SDL_Surface* target, const Channels& dc, const SDL_Rect* clip, const SDL_Rect& box, SDL_Color color);

// The source rectangle src (of box's size) blended over the pixels with a colour and alpha modulation, as
// SDL's blit of a modulated picture does.
void BlendCopy(SDL_Surface* target, const Channels& dc, const SDL_Rect* clip, SDL_Surface* source, const Channels& sc,
               SDL_Rect src, const SDL_Rect& box, SDL_Color mod);

// The source rectangle src (of box's size) blended over the pixels by its own alpha, with no modulation,
// as SDL's blit does (by one rule where both formats order red, green and blue alike, by another where
// they differ); false (nothing drawn) where either format is not one ChannelsOf takes.
bool CopyOver(SDL_Surface* target, const SDL_Rect* clip, SDL_Surface* source, SDL_Rect src, const SDL_Rect& box);

}  // namespace kelvo::platform::render
