// The pixel loops: a generic form for any channel order, and on RGBA32 (the headless surface and the
// pictures) a faster one, four pixels at a time where SSE2 is there. Each keeps SDL's rounding exactly.
#include "platform/render/pixel_blend.h"

#include <SDL_endian.h>
#include <SDL_surface.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvo::platform::render {

bool ChannelsOf(const SDL_PixelFormat* f, Channels& c, bool withoutAlpha) {
    auto shift = [](uint32_t mask, int& out) {
        for (int s = 0; s < 32; s += 8) {
            if (mask == 0xFFu << s) {
                out = s;
                return true;
            }
        }
        return false;
    };
    if (f->BytesPerPixel != 4 || !shift(f->Rmask, c.r) || !shift(f->Gmask, c.g) || !shift(f->Bmask, c.b)) return false;
    if (f->Amask == 0 && withoutAlpha) {
        c.a = -1;
        return true;
    }
    return shift(f->Amask, c.a);
}

namespace {

// x / 255 rounded down, exact for the product of two bytes, without a division (and in 16 bits, so the
// byte loops below vectorise).
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

bool IsRgba32(const SDL_PixelFormat* f) { return f->format == SDL_PIXELFORMAT_RGBA32; }

uint32_t* Row(SDL_Surface* s, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch); }

const uint32_t* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
}

// SDL's blend of a premultiplied source: dst = src + (255 - a) * dst / 255 on every channel, alpha included.
template <class C>
inline uint32_t Blend(uint32_t d, const C& dc, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint32_t inv = 255 - a;
    uint32_t dr = (d >> dc.r) & 0xFF, dg = (d >> dc.g) & 0xFF, db = (d >> dc.b) & 0xFF, da = dc.HasAlpha() ? (d >> dc.a) & 0xFF : 0;
    dr = r + Div255(inv * dr);
    dg = g + Div255(inv * dg);
    db = b + Div255(inv * db);
    // A surface without alpha keeps its spare byte at zero, as SDL writes it.
    if (!dc.HasAlpha()) return dr << dc.r | dg << dc.g | db << dc.b;
    da = a + Div255(inv * da);
    return dr << dc.r | dg << dc.g | db << dc.b | da << dc.a;
}

// The part of a box inside the target and its clip.
bool Visible(const SDL_Surface* target, const SDL_Rect* clip, const SDL_Rect& box, SDL_Rect& out) {
    SDL_Rect bounds{0, 0, target->w, target->h};
    if (!SDL_IntersectRect(&box, &bounds, &out)) return false;
    return !clip || SDL_IntersectRect(&out, clip, &out);
}

// The visible part of a copy and where it starts in the source; false when nothing shows or the source
// rectangle runs outside its surface.
bool VisibleCopy(const SDL_Surface* target, const SDL_Rect* clip, const SDL_Surface* source, SDL_Rect& src,
                 const SDL_Rect& box, SDL_Rect& area) {
    if (!Visible(target, clip, box, area)) return false;
    src.x += area.x - box.x;
    src.y += area.y - box.y;
    return src.x >= 0 && src.y >= 0 && src.x + area.w <= source->w && src.y + area.h <= source->h;
}

// A translucent box of one colour, blended as SDL's fill does.
template <class C>
void BlendFillAs(SDL_Surface* target, const C& dc, const SDL_Rect& area, SDL_Color c) {
    uint32_t a = c.a, r = c.r * a / 255, g = c.g * a / 255, b = c.b * a / 255;
    for (int y = area.y; y < area.y + area.h; ++y) {
        uint32_t* row = Row(target, y) + area.x;
        for (int x = 0; x < area.w; ++x) row[x] = Blend(row[x], dc, r, g, b, a);
    }
}

// A picture copied at its own size with a colour and alpha modulation, blended as SDL's blit does.
template <class D, class S>
void BlendCopyAs(SDL_Surface* target, const D& dc, const SDL_Surface* source, const S& sc, const SDL_Rect& src,
                 const SDL_Rect& area, SDL_Color mod) {
    const uint32_t mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
    for (int y = 0; y < area.h; ++y) {
        uint32_t* row = Row(target, area.y + y) + area.x;
        const uint32_t* in = Row(source, src.y + y) + src.x;
        for (int x = 0; x < area.w; ++x) {
            uint32_t p = in[x];
            uint32_t a = Div255(((p >> sc.a) & 0xFF) * ma);
            // Blending nothing leaves the pixel as it is, though SDL clears a spare byte even there.
            if (a == 0 && dc.HasAlpha()) continue;
            uint32_t r = Div255(((p >> sc.r) & 0xFF) * mr), g = Div255(((p >> sc.g) & 0xFF) * mg),
                     b = Div255(((p >> sc.b) & 0xFF) * mb);
            if (a < 255) {
                r = Div255(r * a);
                g = Div255(g * a);
                b = Div255(b * a);
            }
            row[x] = Blend(row[x], dc, r, g, b, a);
        }
    }
}

// The same blends on RGBA32 pixels, one at a time: the four bytes spread to 16-bit lanes of one 64-bit
// word, so a pixel takes one multiplication (every lane's product of two bytes stays within its lane).
constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;

inline uint64_t Spread(uint32_t pixel) { return (pixel | static_cast<uint64_t>(pixel) << 24) & kLanes; }

inline uint32_t Pack(uint64_t x) { return static_cast<uint32_t>(x) | static_cast<uint32_t>(x >> 24); }

inline uint64_t Div255Lanes(uint64_t x) { return (x + 0x0001000100010001ull + ((x >> 8) & kLanes)) >> 8 & kLanes; }

// dst = src + (255 - a) * dst / 255 on each byte; src is already premultiplied and spread.
inline uint32_t BlendOver(uint32_t dst, uint64_t src, uint32_t inv) { return Pack(Div255Lanes(Spread(dst) * inv) + src); }

uint32_t Bytes(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                              static_cast<uint8_t>(a)};
    uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

// A modulated source pixel, premultiplied and spread, with 255 - its alpha.
inline uint64_t Modulated(uint32_t pixel, const uint32_t m[4], uint32_t& inv) {
    uint8_t b[4];
    std::memcpy(b, &pixel, 4);
    const uint32_t a = Div255(b[3] * m[3]);
    inv = 255 - a;
    return Spread(Bytes(Div255(Div255(b[0] * m[0]) * a), Div255(Div255(b[1] * m[1]) * a), Div255(Div255(b[2] * m[2]) * a), a));
}

// SDL's blit of a picture with its own alpha between two RGBA32 surfaces (its MMX form, which rounds
// down twice): opaque pixels copied, clear ones skipped, the others c = s * a / 256 + d * (255 - a) / 256
// on each colour and a * 255 / 256 + d * (255 - a) / 256 on alpha.
inline uint32_t Over(uint32_t dst, uint32_t src) {
    const uint32_t a = src >> 24;
    if (a == 0) return dst;
    if (a == 255) return src;
    const uint64_t s = Spread(src | 0xFF000000u) * a, d = Spread(dst) * (255 - a);
    const uint64_t s8 = (s >> 8) & kLanes, d8 = (d >> 8) & kLanes;
    // The alpha lane took a * 255 and d * (255 - a), like the colours.
    return Pack(s8 + d8);
}

// The spare byte of a 32-bit format: the one no colour takes.
int SpareShift(const Channels& c) { return 48 - c.r - c.g - c.b; }

// SDL's blit of a picture with its own alpha between other 32-bit formats, a pixel at a time. Where both
// order the colours alike it rounds as Over does, the byte in alpha's place blended like the colours;
// where they differ it blends c = d + (s - d) * a / 256 (rounded down, below zero too) and the
// destination's alpha as a + d * (255 - a) / 256, and copies opaque pixels over with their alpha.
void CopyOverAs(SDL_Surface* target, const Channels& dc, const SDL_Surface* source, const Channels& sc,
                const SDL_Rect& src, const SDL_Rect& area) {
    const bool alike = dc.r == sc.r && dc.g == sc.g && dc.b == sc.b;
    const int da = dc.HasAlpha() ? dc.a : SpareShift(dc);
    for (int y = 0; y < area.h; ++y) {
        uint32_t* row = Row(target, area.y + y) + area.x;
        const uint32_t* in = Row(source, src.y + y) + src.x;
        for (int x = 0; x < area.w; ++x) {
            const uint32_t s = in[x];
            const int a = static_cast<int>((s >> sc.a) & 0xFF);
            if (a == 0) continue;
            const uint32_t d = row[x];
            if (alike) {
                if (a == 255) {
                    row[x] = s;
                    continue;
                }
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t sv = shift == sc.a ? 255 : (s >> shift) & 0xFF, dv = (d >> shift) & 0xFF;
                    out |= ((sv * static_cast<uint32_t>(a) >> 8) + (dv * static_cast<uint32_t>(255 - a) >> 8)) << shift;
                }
                row[x] = out;
                continue;
            }
            const int channel[3][2] = {{sc.r, dc.r}, {sc.g, dc.g}, {sc.b, dc.b}};
            uint32_t out = 0;
            for (const auto& [from, to] : channel) {
                const int sv = static_cast<int>((s >> from) & 0xFF), dv = static_cast<int>((d >> to) & 0xFF);
                const int v = a == 255 ? sv : dv + (((sv - dv) * a) >> 8);
                out |= static_cast<uint32_t>(v) << to;
            }
            const uint32_t dAlpha = (d >> da) & 0xFF;
            out |= static_cast<uint32_t>(a == 255 ? 255 : a + static_cast<int>((dAlpha * static_cast<uint32_t>(255 - a)) >> 8)) << da;
            row[x] = out;
        }
    }
}

#if defined(__SSE2__)
// Four RGBA32 pixels: each helper takes two of them as 16-bit lanes (r, g, b, a, r, g, b, a).
inline __m128i Div255x8(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_add_epi16(_mm_set1_epi16(1), _mm_srli_epi16(x, 8))), 8);
}

// Each pixel's alpha in all four of its lanes.
inline __m128i AlphaLanes(__m128i x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF); }

inline __m128i BlendOver8(__m128i dst, __m128i src, __m128i inv) { return _mm_add_epi16(Div255x8(_mm_mullo_epi16(dst, inv)), src); }

inline __m128i Modulated8(__m128i s, __m128i mod, __m128i& inv) {
    const __m128i t = Div255x8(_mm_mullo_epi16(s, mod));
    const __m128i a = AlphaLanes(t);
    inv = _mm_xor_si128(a, _mm_set1_epi16(0xFF));
    // Colours times alpha; alpha itself times 255, which keeps it.
    const __m128i by = _mm_or_si128(a, _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0));
    return Div255x8(_mm_mullo_epi16(t, by));
}

inline __m128i Over8(__m128i d, __m128i s) {
    const __m128i a = AlphaLanes(s);
    const __m128i by = _mm_or_si128(a, _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0));
    const __m128i inv = _mm_xor_si128(a, _mm_set1_epi16(0xFF));
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, by), 8), _mm_srli_epi16(_mm_mullo_epi16(d, inv), 8));
}

inline __m128i SwapRedBlue(__m128i x) {
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    return _mm_or_si128(_mm_and_si128(x, keep),
                        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 16), low), _mm_slli_epi32(_mm_and_si128(x, low), 16)));
}

// CopyOverAs's rule for formats that differ, on two pixels whose colours are already in the
// destination's order: c = (d * (256 - a) + s * a) / 256, which is d + (s - d) * a / 256 rounded down, and
// alpha a + d * (255 - a) / 256.
inline __m128i Across8(__m128i d, __m128i s) {
    const __m128i a = AlphaLanes(s);
    const __m128i colours = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), a)), _mm_mullo_epi16(s, a)), 8);
    const __m128i alpha = _mm_add_epi16(a, _mm_srli_epi16(_mm_mullo_epi16(d, _mm_xor_si128(a, _mm_set1_epi16(0xFF))), 8));
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return _mm_or_si128(_mm_and_si128(alphaLanes, alpha), _mm_andnot_si128(alphaLanes, colours));
}

// A plain copy between RGBA32 and a format with red and blue the other way round (a text's pixels over
// the headless surface, a picture over a window's), alpha or the spare byte on top in both.
void CopySwappedSse(SDL_Surface* target, const Channels& dc, const SDL_Surface* source, const Channels& sc,
                    const SDL_Rect& src, const SDL_Rect& area) {
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int y = 0; y < area.h; ++y) {
        uint32_t* row = Row(target, area.y + y) + area.x;
        const uint32_t* in = Row(source, src.y + y) + src.x;
        int x = 0;
        for (; x + 4 <= area.w; x += 4) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i a = _mm_and_si128(raw, alpha);
            const __m128i opaque = _mm_cmpeq_epi32(a, alpha), clear = _mm_cmpeq_epi32(a, zero);
            if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
            const __m128i s = SwapRedBlue(raw);
            if (_mm_movemask_epi8(opaque) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), s);
                continue;
            }
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i lo = Across8(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
            const __m128i hi = Across8(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
            __m128i out = _mm_packus_epi16(lo, hi);
            out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
            out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
        }
        if (x < area.w) {
            const SDL_Rect restSrc{src.x + x, src.y + y, area.w - x, 1}, rest{area.x + x, area.y + y, area.w - x, 1};
            CopyOverAs(target, dc, source, sc, restSrc, rest);
        }
    }
}
#endif

// Whether a plain copy from sc to dc only swaps red and blue, alpha (or the spare byte) on top in both.
bool SwapsRedAndBlue(const Channels& dc, const Channels& sc) {
    const bool top = sc.a == 24 && (dc.a == 24 || (!dc.HasAlpha() && SpareShift(dc) == 24));
    return top && sc.g == 8 && dc.g == 8 && ((sc.r == 0 && sc.b == 16 && dc.r == 16 && dc.b == 0) ||
                                              (sc.r == 16 && sc.b == 0 && dc.r == 0 && dc.b == 16));
}

}  // namespace

void FillPixels(SDL_Surface* target, const SDL_Rect* clip, const SDL_Rect& box, uint32_t pixel) {
    SDL_Rect area;
    if (!Visible(target, clip, box, area)) return;
#if defined(__SSE2__)
    // Sixteen bytes a store: a plain loop here stores one pixel at a time.
    const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
    for (int y = area.y; y < area.y + area.h; ++y) {
        uint32_t* row = Row(target, y) + area.x;
        int x = 0;
        for (; x + 16 <= area.w; x += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 8), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 12), four);
        }
        for (; x + 4 <= area.w; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
        for (; x < area.w; ++x) row[x] = pixel;
    }
#else
    for (int y = area.y; y < area.y + area.h; ++y) std::fill_n(Row(target, y) + area.x, area.w, pixel);
#endif
}

void BlendFill(SDL_Surface* target, const Channels& dc, const SDL_Rect* clip, const SDL_Rect& box, SDL_Color c) {
    SDL_Rect area;
    if (!Visible(target, clip, box, area)) return;
    if (!IsRgba32(target->format)) {
        BlendFillAs(target, dc, area, c);
        return;
    }
    const uint32_t a = c.a, inv = 255 - a;
    const uint32_t r = Div255(c.r * a), g = Div255(c.g * a), b = Div255(c.b * a);
    const uint64_t src = Spread(Bytes(r, g, b, a));
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), inv8 = _mm_set1_epi16(static_cast<short>(inv));
    const __m128i src8 = _mm_set_epi16(static_cast<short>(a), static_cast<short>(b), static_cast<short>(g),
                                       static_cast<short>(r), static_cast<short>(a), static_cast<short>(b),
                                       static_cast<short>(g), static_cast<short>(r));
#endif
    for (int y = area.y; y < area.y + area.h; ++y) {
        uint32_t* row = Row(target, y) + area.x;
        int x = 0;
#if defined(__SSE2__)
        // Most of what a fill covers is one colour: four pixels like the last four give what they gave.
        __m128i lastIn = _mm_setzero_si128(), lastOut = _mm_setzero_si128();
        bool known = false;
        for (; x + 4 <= area.w; x += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            if (known && _mm_movemask_epi8(_mm_cmpeq_epi8(d, lastIn)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), lastOut);
                continue;
            }
            const __m128i lo = BlendOver8(_mm_unpacklo_epi8(d, zero), src8, inv8);
            const __m128i hi = BlendOver8(_mm_unpackhi_epi8(d, zero), src8, inv8);
            lastIn = d;
            lastOut = _mm_packus_epi16(lo, hi);
            known = true;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), lastOut);
        }
#endif
        for (; x < area.w; ++x) row[x] = BlendOver(row[x], src, inv);
    }
}

void BlendCopy(SDL_Surface* target, const Channels& dc, const SDL_Rect* clip, SDL_Surface* source, const Channels& sc,
               SDL_Rect src, const SDL_Rect& box, SDL_Color mod) {
    SDL_Rect area;
    if (!VisibleCopy(target, clip, source, src, box, area)) return;
    if (!IsRgba32(target->format) || !IsRgba32(source->format)) {
        BlendCopyAs(target, dc, source, sc, src, area, mod);
        return;
    }
    const uint32_t m[4] = {mod.r, mod.g, mod.b, mod.a};
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod8 = _mm_set_epi16(mod.a, mod.b, mod.g, mod.r, mod.a, mod.b, mod.g, mod.r);
#endif
    for (int y = 0; y < area.h; ++y) {
        uint32_t* row = Row(target, area.y + y) + area.x;
        const uint32_t* in = Row(source, src.y + y) + src.x;
        int x = 0;
#if defined(__SSE2__)
        // Pictures drawn by code repeat one pixel over large parts, and what they cover is often of one
        // colour too: the last four source pixels' modulated values are kept, and the last result.
        __m128i lastSource = _mm_setzero_si128(), lastDestination = _mm_setzero_si128(), lastOut = _mm_setzero_si128();
        __m128i srcLo = _mm_setzero_si128(), srcHi = _mm_setzero_si128(), invLo = _mm_set1_epi16(0xFF),
                invHi = _mm_set1_epi16(0xFF);
        bool known = false;
        for (; x + 4 <= area.w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            if (!known || _mm_movemask_epi8(_mm_cmpeq_epi8(s, lastSource)) != 0xFFFF) {
                srcLo = Modulated8(_mm_unpacklo_epi8(s, zero), mod8, invLo);
                srcHi = Modulated8(_mm_unpackhi_epi8(s, zero), mod8, invHi);
                lastSource = s;
            } else if (_mm_movemask_epi8(_mm_cmpeq_epi8(d, lastDestination)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), lastOut);
                continue;
            }
            const __m128i lo = BlendOver8(_mm_unpacklo_epi8(d, zero), srcLo, invLo);
            const __m128i hi = BlendOver8(_mm_unpackhi_epi8(d, zero), srcHi, invHi);
            lastDestination = d;
            lastOut = _mm_packus_epi16(lo, hi);
            known = true;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), lastOut);
        }
#endif
        // Pictures drawn by code repeat one pixel over large parts: its modulated source is kept.
        uint32_t last = 0, inv = 255;
        uint64_t premultiplied = 0;
        for (; x < area.w; ++x) {
            if (in[x] != last) {
                last = in[x];
                premultiplied = Modulated(last, m, inv);
            }
            row[x] = BlendOver(row[x], premultiplied, inv);
        }
    }
}

bool CopyOver(SDL_Surface* target, const SDL_Rect* clip, SDL_Surface* source, SDL_Rect src, const SDL_Rect& box) {
    Channels dc, sc;
    if (!ChannelsOf(target->format, dc, true) || !ChannelsOf(source->format, sc)) return false;
    SDL_Rect area;
    if (!VisibleCopy(target, clip, source, src, box, area)) return true;
    // The loops below find alpha in the top byte of a pixel read as one number.
    if (SDL_BYTEORDER != SDL_LIL_ENDIAN || !IsRgba32(target->format) || !IsRgba32(source->format)) {
#if defined(__SSE2__)
        if (SDL_BYTEORDER == SDL_LIL_ENDIAN && SwapsRedAndBlue(dc, sc)) {
            CopySwappedSse(target, dc, source, sc, src, area);
            return true;
        }
#endif
        CopyOverAs(target, dc, source, sc, src, area);
        return true;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
#endif
    for (int y = 0; y < area.h; ++y) {
        uint32_t* row = Row(target, area.y + y) + area.x;
        const uint32_t* in = Row(source, src.y + y) + src.x;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= area.w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i a = _mm_and_si128(s, alpha);
            const __m128i opaque = _mm_cmpeq_epi32(a, alpha), clear = _mm_cmpeq_epi32(a, zero);
            const int opaqueBits = _mm_movemask_epi8(opaque);
            if (opaqueBits == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), s);
                continue;
            }
            const int clearBits = _mm_movemask_epi8(clear);
            if (clearBits == 0xFFFF) continue;
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i lo = Over8(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
            const __m128i hi = Over8(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
            __m128i out = _mm_packus_epi16(lo, hi);
            out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
            out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
        }
#endif
        for (; x < area.w; ++x) row[x] = Over(row[x], in[x]);
    }
    return true;
}

}  // namespace kelvo::platform::render
