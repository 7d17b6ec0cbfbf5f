// Drawing images and texts as textured quads (two triangles) through SDL_RenderGeometry.
#include "platform/render/scene_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>
#include <vector>

#include "platform/host/rect_transform.h"
#include "platform/render/pixel_blend.h"
#include "platform/ui/font_library.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace kelvo::platform::render {

// A quad turned by quarter turns or mirrored: the screen directions (one of (±1, 0), (0, ±1)) of its
// texture's x axis (right) and y axis (down), and the whole-pixel box it covers.
struct QuarterTurn {
    // Screen y grows downwards, so the defaults describe an upright picture: texture x runs right
    // on the screen and texture y runs down.
    int rx = 1, ry = 0, dx = 0, dy = 1;
    bool Upright() const { return rx == 1 && ry == 0 && dx == 0 && dy == 1; }
    // A sideways turn swaps width and height, so callers that size a picture for the box must swap
    // them too.
    bool Sideways() const { return rx == 0; }
    // Reads the four values, each shifted from -1..1 to 0..2, as digits of a base-3 number, so no
    // two turns share a code. Upright gives (2 * 3 + 1) * 9 + 1 * 3 + 2 = 68. Zero would need all
    // four values to be -1, which no turn has, so the cache keys use 0 for "not turned".
    int Code() const { return ((rx + 1) * 3 + (ry + 1)) * 9 + (dx + 1) * 3 + (dy + 1); }
};

namespace {

SDL_Color ToSdl(const host::Color& c) {
    return {host::Color::ToByte(c.r), host::Color::ToByte(c.g), host::Color::ToByte(c.b), host::Color::ToByte(c.a)};
}

struct Quad {
    SDL_FPoint corners[4];  // lower-left, upper-left, upper-right, lower-right, in pixels
};

// Takes the rectangle's corners through the transform one by one, so turns, mirroring and scale
// all survive in the quad.
Quad ToPixels(const host::RectTransform& t, const host::Rect& local, int outputHeight) {
    host::Matrix4x4 m = t.LocalToWorldMatrix();
    host::Vector3 p[4] = {m.MultiplyPoint({local.XMin(), local.YMin(), 0}), m.MultiplyPoint({local.XMin(), local.YMax(), 0}),
                          m.MultiplyPoint({local.XMax(), local.YMax(), 0}), m.MultiplyPoint({local.XMax(), local.YMin(), 0})};
    Quad q;
    // World y grows upwards and pixel y downwards, hence the flip: with an output 600 high, a
    // world y of 100 becomes 500.
    for (int i = 0; i < 4; ++i) q.corners[i] = {p[i].x, static_cast<float>(outputHeight) - p[i].y};
    return q;
}

// The whole-pixel rectangle of an upright, unmirrored quad; false for a turned one.
bool UprightRect(const Quad& q, SDL_Rect& out) {
    const SDL_FPoint* c = q.corners;
    auto same = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    // Both vertical sides must keep their x and both horizontal sides their y, to within a
    // hundredth of a pixel, which lets float error from the matrix pass but no visible slant.
    if (!same(c[0].x, c[1].x) || !same(c[2].x, c[3].x) || !same(c[1].y, c[2].y) || !same(c[0].y, c[3].y)) return false;
    // Equal sides alone would let a mirrored or half-turned quad pass, so the left side must lie
    // left of the right one and the top above the bottom.
    if (c[0].x >= c[2].x || c[1].y >= c[0].y) return false;
    int x0 = static_cast<int>(std::lround(c[1].x)), y0 = static_cast<int>(std::lround(c[1].y));
    // Edges are rounded, not sizes, so quads that share an edge meet without a gap or an overlap.
    // Edges at 10.4 and 20.6 give 10 and 21, a width of 11, where rounding the width 10.2 would
    // give 10.
    out = {x0, y0, static_cast<int>(std::lround(c[2].x)) - x0, static_cast<int>(std::lround(c[0].y)) - y0};
    // A quad thinner than a pixel can round to nothing and is refused here, after out has been
    // written, so out is to be used only when the result is true.
    return out.w > 0 && out.h > 0;
}

// Finds how a quad lies from the directions of its top and left edges, both taken from the
// upper-left corner. It accepts upright and mirrored quads as well as turned ones, so callers that
// want only turned ones also ask Upright(). On false, turn and box may be partly or wholly
// written.
bool QuarterTurnOf(const Quad& q, QuarterTurn& turn, SDL_Rect& box) {
    const SDL_FPoint* c = q.corners;
    auto axis = [](float x, float y, int& ax, int& ay) {
        float len = std::hypot(x, y);
        // An edge under half a pixel long has no direction to rely on, and refusing it also keeps
        // a zero length out of the tests below.
        if (len < 0.5f) return false;
        // The slant allowed grows with the edge: 0.2 of a pixel over an edge of 200, so the far
        // end still lands in about the same pixel row.
        if (std::fabs(y) < 0.001f * len) {
            ax = x > 0 ? 1 : -1;
            ay = 0;
            return true;
        }
        if (std::fabs(x) < 0.001f * len) {
            ax = 0;
            ay = y > 0 ? 1 : -1;
            return true;
        }
        return false;
    };
    if (!axis(c[2].x - c[1].x, c[2].y - c[1].y, turn.rx, turn.ry)) return false;
    if (!axis(c[0].x - c[1].x, c[0].y - c[1].y, turn.dx, turn.dy)) return false;
    // The dot product is zero only for perpendicular axes. Without this test a quad collapsed onto
    // a line, with both edges along one axis, would get as far as the box.
    if (turn.rx * turn.dx + turn.ry * turn.dy != 0) return false;
    // After a turn any corner may be the leftmost or the topmost, so the box comes from the
    // extremes of all four, then is rounded by edges as in UprightRect.
    float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    int left = static_cast<int>(std::lround(x0)), top = static_cast<int>(std::lround(y0));
    box = {left, top, static_cast<int>(std::lround(x1)) - left, static_cast<int>(std::lround(y1)) - top};
    return box.w > 0 && box.h > 0;
}

// A copy of a 32-bit surface laid as the turn lays it on the screen: pixel for pixel, so a turned text
// or picture is as sharp as an upright one.
SDL_Surface* TurnedSurface(SDL_Surface* source, const QuarterTurn& t) {
    // Pixels are moved below as whole 32-bit values, so other depths are refused. The result is a
    // new surface the caller must free; the source stays the caller's.
    if (!source || source->format->BytesPerPixel != 4) return nullptr;
    int w = t.Sideways() ? source->h : source->w, h = t.Sideways() ? source->w : source->h;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, source->format->format);
    if (!out) return nullptr;
    SDL_LockSurface(source);
    // The origin is where source pixel (0, 0) lands: an axis that runs left or up has to start
    // from the far edge to stay inside. For a 4 by 2 source with right = (0, 1) and down = (-1,
    // 0), the result is 2 by 4 and ox is 1, so (0, 0) goes to (1, 0) and (3, 1) goes to (0, 3).
    int ox = (t.rx < 0 || t.dx < 0) ? w - 1 : 0, oy = (t.ry < 0 || t.dy < 0) ? h - 1 : 0;
    for (int sy = 0; sy < source->h; ++sy) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(source->pixels) + sy * source->pitch);
        for (int sx = 0; sx < source->w; ++sx) {
            int x = ox + sx * t.rx + sy * t.dx, y = oy + sx * t.ry + sy * t.dy;
            // The pitch is counted in bytes, so the row is found through a byte pointer before the
            // pixel is indexed.
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch)[x] = row[sx];
        }
    }
    SDL_UnlockSurface(source);
    return out;
}

// Copies a texture already laid as its quad lies (see TurnedSurface) into the quad's box.
void DrawTurned(SDL_Renderer* r, SDL_Texture* texture, const SDL_Rect& box, const SDL_Color& color) {
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_RenderCopy(r, texture, nullptr, &box);
    // Modulation stays on the texture, and the caches hand the same texture out again, so it goes
    // back to neutral after the copy.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
}

bool SameColors(const SDL_Color colors[4]) {
    for (int i = 1; i < 4; ++i) {
        if (colors[i].r != colors[0].r || colors[i].g != colors[0].g || colors[i].b != colors[0].b || colors[i].a != colors[0].a) {
            return false;
        }
    }
    return true;
}

// Draws a quad with per-corner colours; uv gives the texture's lower-left and upper-right corners.
void DrawQuad(SDL_Renderer* r, const Quad& q, SDL_Texture* texture, const SDL_Color colors[4], float u0, float v0, float u1,
              float v1) {
    // An upright quad of one colour takes the renderer's copy and fill paths, much faster in software
    // than its triangle rasteriser (textures are pre-scaled to the quad's size by the caller).
    SDL_Rect dst;
    // Corner colours that differ need the triangles below, since a copy or a fill can carry only
    // one colour.
    if (UprightRect(q, dst) && SameColors(colors)) {
        if (!texture) {
            // At full alpha blending would give the same pixels for more work. The blend mode is
            // put back afterwards because Render sets it once per frame and later draws, such as
            // the quarter-turn fill below, count on it.
            SDL_SetRenderDrawBlendMode(r, colors[0].a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r, colors[0].r, colors[0].g, colors[0].b, colors[0].a);
            SDL_RenderFillRect(r, &dst);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            return;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        // Turns the texture fractions back into whole texels: with a texture 256 wide, u0 = 0.25
        // and u1 = 0.75 give x = 64 and a width of 128.
        SDL_Rect src{static_cast<int>(std::lround(u0 * static_cast<float>(tw))), static_cast<int>(std::lround(v0 * static_cast<float>(th))),
                     static_cast<int>(std::lround((u1 - u0) * static_cast<float>(tw))),
                     static_cast<int>(std::lround((v1 - v0) * static_cast<float>(th)))};
        SDL_SetTextureColorMod(texture, colors[0].r, colors[0].g, colors[0].b);
        SDL_SetTextureAlphaMod(texture, colors[0].a);
        SDL_RenderCopy(r, texture, &src, &dst);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        return;
    }
    // A solid quad turned by quarter turns is still a box: filled as one, with no seam between triangles.
    if (QuarterTurn turn; !texture && SameColors(colors) && QuarterTurnOf(q, turn, dst)) {
        SDL_SetRenderDrawColor(r, colors[0].r, colors[0].g, colors[0].b, colors[0].a);
        SDL_RenderFillRect(r, &dst);
        return;
    }
    SDL_Vertex v[4];
    // Texture v grows downwards, so the lower-left corner takes v1 and the upper-left v0. The
    // order must match that of Quad's corners, or the picture would be flipped or twisted.
    const SDL_FPoint uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
    for (int i = 0; i < 4; ++i) {
        v[i].position = q.corners[i];
        v[i].color = colors[i];
        v[i].tex_coord = uv[i];
    }
    // Both triangles share the diagonal from the lower-left to the upper-right corner.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, texture, v, 4, indices, 6);
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, SDL_Surface* target) : renderer_(renderer) {
    SetTarget(target);
    // SDL's software rasteriser takes a quarter-turned textured quad for an upright rectangle and copies
    // the texture into it unturned (squeezed text, doubled edges); there the renderer turns the pixels
    // itself. A graphics card draws turned quads as they are.
    SDL_RendererInfo info{};
    // A renderer that can't be queried counts as software: turning the pixels here gives the right
    // picture on any renderer, while leaving the turn to a software one does not.
    turnPixels_ = SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
                  (info.name && std::string_view(info.name) == "software");
}

// Leaves target_ null when no surface is given or its format is one the direct loops can't write;
// everything then goes through SDL. A non-null target_ therefore also means that targetChannels_
// is valid, which the direct paths rely on.
void SceneRenderer::SetTarget(SDL_Surface* target) {
    target_ = target && ChannelsOf(target->format, targetChannels_, true) ? target : nullptr;
}

// The three caches own their textures and the pixel copies kept beside them. Textures belong to
// the SDL renderer they were made with, so this has to run before that renderer is destroyed.
SceneRenderer::~SceneRenderer() {
    for (auto& [id, texture] : textures_) SDL_DestroyTexture(texture);
    for (auto& [key, glyph] : glyphs_) {
        SDL_DestroyTexture(glyph.texture);
        SDL_FreeSurface(glyph.pixels);
    }
    for (auto& [key, scaled] : scaled_) {
        SDL_DestroyTexture(scaled.texture);
        SDL_FreeSurface(scaled.pixels);
    }
}

// Makes one SDL texture for each texture id and keeps it until the destructor, since
// TrimGlyphCache does not touch this cache. A failed creation is stored as null and not tried
// again, while a texture that has no surface yet is asked again on the next call.
SDL_Texture* SceneRenderer::TextureFor(const Texture& texture) {
    auto it = textures_.find(texture.Id());
    if (it != textures_.end()) return it->second;
    if (!texture.Surface()) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, texture.Surface());
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    textures_[texture.Id()] = t;
    return t;
}

// Gives the sprite resampled to width by height and then, if asked, turned. The size is the one
// before the turn. The entry belongs to the cache, which may free it at the end of a frame, so the
// pointer must not be kept between frames. On null the caller draws from the full texture instead.
const SceneRenderer::GlyphTexture* SceneRenderer::ScaledTextureFor(const Sprite& sprite, int width, int height,
                                                                   const QuarterTurn* turn) {
    // The turn is part of the key because each one has its own pixels.
    auto key = std::make_tuple(sprite.GetTexture()->Id(), sprite.Rect().x, sprite.Rect().y, width, height,
                               turn ? turn->Code() : 0);
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        // Marks the entry as used in this frame, which keeps TrimGlyphCache from dropping it.
        it->second.lastUse = frame_;
        return &it->second;
    }
    SDL_Surface* source = sprite.GetTexture()->Surface();
    if (!source || width > 4096 || height > 4096) return nullptr;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!target) return nullptr;
    // Halving first keeps a strong reduction (a 192-pixel card shown 95 wide) from skipping pixels.
    SDL_Surface* current = source;
    SDL_Rect area{sprite.Rect().x, sprite.Rect().y, sprite.Rect().width, sprite.Rect().height};
    std::vector<SDL_Surface*> steps;
    // Stops as soon as either side is less than twice its goal. A sprite 192 by 192 shown at 95 by
    // 95 is halved once to 96, as 192 >= 190, and the last stretch then goes from 96 to 95.
    while (area.w >= 2 * width && area.h >= 2 * height) {
        SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, area.w / 2, area.h / 2, 32, SDL_PIXELFORMAT_RGBA32);
        if (!half || SDL_SoftStretchLinear(current, &area, half, nullptr) != 0) break;
        steps.push_back(half);
        current = half;
        area = {0, 0, half->w, half->h};
    }
    int ok = SDL_SoftStretchLinear(current, &area, target, nullptr);
    // The intermediate steps can go only now, as the stretch above read from the last of them. The
    // sprite's own surface is never in this list, so it is not freed.
    for (SDL_Surface* step : steps) SDL_FreeSurface(step);
    if (ok == 0 && turn) {
        SDL_Surface* turned = TurnedSurface(target, *turn);
        SDL_FreeSurface(target);
        target = turned;
        if (!target) return nullptr;
    }
    SDL_Texture* texture = ok == 0 ? SDL_CreateTextureFromSurface(renderer_, target) : nullptr;
    // The pixel copy is kept only for CopyDirect, which works only with a target surface;
    // otherwise the texture alone is enough.
    if (!texture || !target_) {
        SDL_FreeSurface(target);
        target = nullptr;
    }
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return &(scaled_[key] = {texture, width, height, frame_, target});
}

// Renders a piece of text once for each size, weight and turn. The entry belongs to the cache, as
// in ScaledTextureFor, and failures are not stored, so the next call tries again.
const SceneRenderer::GlyphTexture* SceneRenderer::GlyphsFor(const std::string& text, int pixelSize, bool bold,
                                                            const QuarterTurn* turn) {
    auto key = std::make_tuple(text, pixelSize, bold, turn ? turn->Code() : 0);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) {
        it->second.lastUse = frame_;
        return &it->second;
    }
    TTF_Font* font = ui::FontLibrary::Instance().Get(pixelSize, bold);
    if (!font) return nullptr;
    // Rendered in white so that colour modulation gives the exact colour wanted at draw time; one
    // entry then serves the same text in every colour.
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    GlyphTexture g;
    g.width = s->w;  // the unturned size, which the layout measures
    g.height = s->h;
    if (turn) {
        SDL_Surface* turned = TurnedSurface(s, *turn);
        SDL_FreeSurface(s);
        s = turned;
        if (!s) return nullptr;
    }
    g.texture = SDL_CreateTextureFromSurface(renderer_, s);
    g.lastUse = frame_;
    if (g.texture && target_) {
        g.pixels = s;
    } else {
        SDL_FreeSurface(s);
    }
    if (!g.texture) return nullptr;
    SDL_SetTextureBlendMode(g.texture, SDL_BLENDMODE_BLEND);
    return &(glyphs_[key] = g);
}

// Runs at the end of Render, when no draw still holds a pointer into the caches. A cache past its
// limit loses only what recent frames did not use, so it can stay above the limit while everything
// in it is in use.
void SceneRenderer::TrimGlyphCache() {
    // Cards in flight change size, and a countdown's text every second: old entries must not pile up.
    if (scaled_.size() > 512) {
        for (auto it = scaled_.begin(); it != scaled_.end();) {
            // Keeps what was used in this frame or the two before it: at frame 10 an entry last
            // used in frame 8 stays (10 < 10 fails) and one from frame 7 goes (9 < 10).
            if (it->second.lastUse + 2 < frame_) {
                SDL_DestroyTexture(it->second.texture);
                SDL_FreeSurface(it->second.pixels);
                it = scaled_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (glyphs_.size() < 4096) return;
    for (auto it = glyphs_.begin(); it != glyphs_.end();) {
        if (it->second.lastUse + 2 < frame_) {
            SDL_DestroyTexture(it->second.texture);
            SDL_FreeSurface(it->second.pixels);
            it = glyphs_.erase(it);
        } else {
            ++it;
        }
    }
}

// Sets the clip twice: in SDL for its own draws, and in clip_ for the direct loops, which don't
// see SDL's. clip_ keeps an old value when the item has none, so it may be read only while
// clipped_ is true.
void SceneRenderer::ApplyClip(const ui::DrawItem& item) {
    clipped_ = item.clip.has_value();
    if (!item.clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const host::Rect& c = *item.clip;
    // The clip's upper edge in world space becomes the rectangle's top after the flip: y = 100 and
    // height = 50 in an output 600 high give a top of 450.
    SDL_Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(static_cast<float>(outputHeight_) - c.YMax())),
               static_cast<int>(std::ceil(c.width)), static_cast<int>(std::ceil(c.height))};
    // A clip with no area must hide the item, so it becomes an empty rectangle and is still set as
    // a clip.
    if (r.w <= 0 || r.h <= 0) r = {0, 0, 0, 0};
    clip_ = r;
    SDL_RenderSetClipRect(renderer_, &r);
}

// Picks the cheapest way that keeps the picture right: direct fills for plain colour, a turned
// copy, a direct copy of pixels already at the shown size, and last DrawQuad. Each faster way that
// can't serve falls through to the next. It expects ApplyClip to have run for the item and shown_
// to be set or reset by Render.
void SceneRenderer::DrawImage(const ui::Image& image, const ui::DrawItem& item) {
    host::Color color = image.GetColor() * image.Tint();
    color.a *= item.alpha;
    if (color.a <= 0.001f) return;
    host::RectTransform* t = image.Transform();
    host::Rect local = image.DrawingRect();
    if (local.width <= 0 || local.height <= 0) return;
    Quad q = ToPixels(*t, local, outputHeight_);
    SDL_Color c = ToSdl(color);
    SDL_Color colors[4] = {c, c, c, c};
    const auto& sprite = image.GetSprite();
    const Channels* direct = target_ ? &targetChannels_ : nullptr;
    if (!sprite) {
        // Written straight into the target: SDL blends a translucent fill a pixel at a time, and its
        // opaque fills store past the cache.
        SDL_Rect box;
        if (direct && UprightRect(q, box)) {
            // SDL may hold earlier draws in its queue. They have to reach the surface before this
            // code writes to it, or they would later land on top of this item.
            SDL_RenderFlush(renderer_);
            if (c.a < 255) {
                BlendFill(target_, *direct, clipped_ ? &clip_ : nullptr, box, c);
            } else if (shown_) {
                // Only the part no later fill hides is written. No clip is needed, as OpaqueFill
                // turns down clipped items and shown_ is set only for those it accepts.
                FillPixels(target_, nullptr, *shown_, SDL_MapRGBA(target_->format, c.r, c.g, c.b, c.a));
            } else {
                FillPixels(target_, clipped_ ? &clip_ : nullptr, box, SDL_MapRGBA(target_->format, c.r, c.g, c.b, c.a));
            }
            return;
        }
        if (shown_) {
            if (shown_->w > 0 && shown_->h > 0) {
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
                SDL_RenderFillRect(renderer_, &*shown_);
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            }
            return;
        }
        DrawQuad(renderer_, q, nullptr, colors, 0, 0, 1, 1);
        return;
    }
    SDL_Texture* texture = TextureFor(*sprite->GetTexture());
    if (!texture) return;
    // The sprite may be only a part of its texture, so its pixel rectangle becomes fractions of
    // the texture's size, with v0 at the top edge.
    float tw = static_cast<float>(sprite->GetTexture()->Width()), th = static_cast<float>(sprite->GetTexture()->Height());
    const PixelRect& r = sprite->Rect();
    float u0 = static_cast<float>(r.x) / tw, u1 = static_cast<float>(r.x + r.width) / tw;
    float v0 = static_cast<float>(r.y) / th, v1 = static_cast<float>(r.y + r.height) / th;
    // Resampled once to the size it shows at (upright or turned): a plain copy, and no skipped pixels
    // when a large sprite is shown small.
    auto material = image.GetMaterial();
    const bool relief = material->ShaderName() == ui::Material::LogoReliefShader;
    QuarterTurn turn;
    SDL_Rect box;
    if (turnPixels_ && !relief && QuarterTurnOf(q, turn, box) && !turn.Upright()) {
        // The sprite is scaled before it is turned, so a sideways box 100 by 40 asks for a picture
        // 40 by 100, which the turn then makes 100 by 40.
        int w = turn.Sideways() ? box.h : box.w, h = turn.Sideways() ? box.w : box.h;
        if (const GlyphTexture* turned = ScaledTextureFor(*sprite, w, h, &turn)) {
            if (!CopyDirect(turned->texture, turned->pixels, {0, 0, box.w, box.h}, box, c)) {
                DrawTurned(renderer_, turned->texture, box, c);
            }
            return;
        }
    }
    SDL_Rect upright{0, 0, 0, 0};
    int w = 0, h = 0;
    if (UprightRect(q, upright)) {
        w = upright.w;
        h = upright.h;
    } else {
        // For any other quad the size is the length of its top and left edges, which a rotation
        // does not change, so a card in mid-turn keeps one cache entry as long as its scale holds.
        w = static_cast<int>(std::lround(std::hypot(q.corners[2].x - q.corners[1].x, q.corners[2].y - q.corners[1].y)));
        h = static_cast<int>(std::lround(std::hypot(q.corners[0].x - q.corners[1].x, q.corners[0].y - q.corners[1].y)));
    }
    // A sprite already shown at its own size needs no resampling and is drawn from its texture.
    const GlyphTexture* resampled =
        w > 0 && h > 0 && (w != r.width || h != r.height) ? ScaledTextureFor(*sprite, w, h, nullptr) : nullptr;
    SDL_Texture* scaled = resampled ? resampled->texture : nullptr;
    // For a quad that is not upright, upright keeps its zero size and fails this comparison, so
    // only upright boxes are copied directly. If resampling failed, CopyDirect sees that the sizes
    // differ and refuses, and DrawQuad does the scaling.
    if (!relief && upright.w == w && upright.h == h && w > 0 && h > 0) {
        const bool copied = resampled ? CopyDirect(scaled, resampled->pixels, {0, 0, w, h}, upright, c)
                                      : CopyDirect(texture, sprite->GetTexture()->Surface(), {r.x, r.y, r.width, r.height},
                                                   upright, c);
        if (copied) return;
    }
    // A resampled texture holds just the sprite, so all of it is used; the full texture needs the
    // sprite's own part.
    auto drawSprite = [&](const Quad& quad, const SDL_Color* quadColors) {
        if (scaled) {
            DrawQuad(renderer_, quad, scaled, quadColors, 0, 0, 1, 1);
        } else {
            DrawQuad(renderer_, quad, texture, quadColors, u0, v0, u1, v1);
        }
    };

    float extrusion = relief ? std::clamp(material->GetFloat("_Extrusion"), -1.0f, 1.0f) : 0.0f;
    float angle = relief ? material->GetFloat("_LightAngle") * std::numbers::pi_v<float> / 180.0f : 0.0f;
    // A unit vector in the image's own space, where y grows upwards: 0 degrees points right and 90
    // degrees up. The relief therefore turns with the image.
    host::Vector2 light{std::cos(angle), std::sin(angle)};
    if (relief) {
        // The relief's side: a dark copy of the sprite set off away from the light, by up to 4% of the
        // smaller side at full extrusion (towards the light when the extrusion is negative: sunk in).
        float depth = 0.04f * std::min(local.width, local.height) * extrusion;
        if (std::fabs(depth) >= 0.25f) {
            host::Rect side{local.x - light.x * depth, local.y - light.y * depth, local.width, local.height};
            SDL_Color dark = ToSdl({0.16f, 0.1f, 0.02f, 0.6f * color.a});
            SDL_Color darkColors[4] = {dark, dark, dark, dark};
            drawSprite(ToPixels(*t, side, outputHeight_), darkColors);
        }
    }
    drawSprite(q, colors);
    if (!relief) return;
    // Over the sprite's own pixels: a warm glow that grows with the extrusion and a light that brightens
    // the side the light angle points to.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
    // At extrusion -1 both the growth and the glow's alpha are zero; at 1 the glow reaches 2.4% of
    // the size beyond each side with an alpha of 0.18 times the image's.
    float grow = 0.012f * (extrusion + 1);
    host::Vector2 centre = local.Center();
    host::Rect glowRect{centre.x - local.width * (0.5f + grow), centre.y - local.height * (0.5f + grow),
                        local.width * (1 + 2 * grow), local.height * (1 + 2 * grow)};
    host::Color glow{1.0f, 0.85f, 0.45f, 0.18f * (extrusion + 1) * 0.5f * color.a};
    SDL_Color g = ToSdl(glow);
    SDL_Color glowColors[4] = {g, g, g, g};
    DrawQuad(renderer_, ToPixels(*t, glowRect, outputHeight_), texture, glowColors, u0, v0, u1, v1);
    // Corner directions in the order of Quad's corners, which the colours in lit must follow.
    const host::Vector2 corner[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    SDL_Color lit[4];
    for (int i = 0; i < 4; ++i) {
        // Dividing by the root of two makes the corner direction a unit vector, so facing is a
        // cosine, cut off at zero for corners turned away. Light at 45 degrees gives the
        // upper-right corner 1 and the rest 0; at 90 degrees both upper corners get about 0.71.
        float facing = std::max(0.0f, (corner[i].x * light.x + corner[i].y * light.y) / std::sqrt(2.0f));
        // The strongest light is 0.6 at extrusion 1, 0.35 at 0 and 0.1 at -1.
        float amount = facing * (0.35f + 0.25f * extrusion);
        lit[i] = ToSdl({1, 1, 1, std::clamp(amount, 0.0f, 1.0f) * color.a});
    }
    DrawQuad(renderer_, q, texture, lit, u0, v0, u1, v1);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

// Copies glyphs directly only when the box has exactly their pixel size. Rounding of the quad can
// make it a pixel larger or smaller, and then the caller draws through SDL, which can scale.
bool SceneRenderer::BlendGlyphs(const GlyphTexture& glyphs, const SDL_Rect& box, SDL_Color c) {
    return glyphs.pixels && box.w == glyphs.pixels->w && box.h == glyphs.pixels->h &&
           CopyDirect(glyphs.texture, glyphs.pixels, {0, 0, box.w, box.h}, box, c);
}

// Copies pixels into the target without SDL, at the same size only. False means nothing was drawn
// and the caller must draw the texture itself; texture and pixels are expected to hold the same
// picture.
bool SceneRenderer::CopyDirect(SDL_Texture* texture, SDL_Surface* pixels, const SDL_Rect& src, const SDL_Rect& box,
                               SDL_Color c) {
    Channels sc;
    // The loops read the source directly, so the rectangle must lie wholly inside the surface. The
    // box needs no such test, as the loops cut it to the target and the clip.
    if (!target_ || !texture || !pixels || src.w != box.w || src.h != box.h || src.x < 0 || src.y < 0 ||
        src.x + src.w > pixels->w || src.y + src.h > pixels->h || !ChannelsOf(pixels->format, sc)) {
        return false;
    }
    const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    // SDL blits a plain picture by a rule of its own for each pair of formats: only RGBA32 over RGBA32 is
    // done here, from pixels that are the texture's own.
    uint32_t format = 0;
    // Without modulation the blend rule depends on the two formats, so a texture that SDL stored
    // in another format than the surface is left to SDL. Modulated copies are not held to this.
    if (plain && (SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0 || format != pixels->format->format)) return false;
    // Anything SDL still has queued comes before this copy in the drawing order and must be
    // written first.
    SDL_RenderFlush(renderer_);
    if (SDL_MUSTLOCK(pixels)) SDL_LockSurface(pixels);
    bool drawn = true;
    if (plain) {
        drawn = CopyOver(target_, clipped_ ? &clip_ : nullptr, pixels, src, box);
    } else {
        BlendCopy(target_, targetChannels_, clipped_ ? &clip_ : nullptr, pixels, sc, src, box, c);
    }
    if (SDL_MUSTLOCK(pixels)) SDL_UnlockSurface(pixels);
    return drawn;
}

// Walks the layout's lines and pieces, rendering each piece at the pixel size it has on the
// screen, so that its quad matches the glyph picture closely and can be copied without scaling.
void SceneRenderer::DrawText(const ui::Text& text, const ui::DrawItem& item) {
    host::Color base = text.GetColor() * text.Tint();
    base.a *= item.alpha;
    if (base.a <= 0.001f) return;
    host::RectTransform* t = text.Transform();
    // Mirroring makes the scale negative, and a font size needs its magnitude. A zero scale ends
    // here, before it is used as a divisor for the underline.
    float scale = std::fabs(t->LossyScale().y);
    if (scale <= 0) return;
    const ui::TextLayout& layout = text.Layout();
    auto& fonts = ui::FontLibrary::Instance();
    for (size_t l = 0; l < layout.Lines().size(); ++l) {
        const ui::TextLine& line = layout.Lines()[l];
        for (size_t p = 0; p < line.pieces.size(); ++p) {
            const ui::TextPiece& piece = line.pieces[p];
            // A piece with its own colour still fades with the text: an alpha of 0.5 under a base
            // alpha of 0.8 gives 0.4. base.a already holds the tint's alpha, so the tint is
            // applied here with alpha 1 to keep it from counting twice.
            host::Color color = piece.color ? piece.color->WithAlpha(piece.color->a * base.a) * host::Color(text.Tint().r, text.Tint().g, text.Tint().b, 1)
                                            : base;
            SDL_Color c = ToSdl(color);
            SDL_Color colors[4] = {c, c, c, c};
            host::Rect rect = text.PieceRect(l, p);
            // Lowers smaller pieces so that all pieces of a line share one baseline. With a line
            // ascent of 30 and a piece ascent of 20, the top moves down by 10 and the baseline
            // stays 30 below the line's top.
            float top = rect.YMax() - (line.ascent - fonts.Ascent(piece.size, piece.bold));
            if (!piece.text.empty()) {
                int px = ui::FontLibrary::PixelSize(piece.size * scale);
                if (const GlyphTexture* g = GlyphsFor(piece.text, px, piece.bold, nullptr)) {
                    // Takes glyph pixels back to layout units, so the transform's scale brings
                    // them to their pixel size again. With size 20, scale 1.5 and px = 30, a glyph
                    // 90 pixels wide is 60 units, and 60 * 1.5 = 90.
                    float unitsPerPixel = piece.size / static_cast<float>(px);
                    float w = static_cast<float>(g->width) * unitsPerPixel;
                    float h = static_cast<float>(g->height) * unitsPerPixel;
                    Quad q = ToPixels(*t, {rect.x, top - h, w, h}, outputHeight_);
                    QuarterTurn turn;
                    SDL_Rect box;
                    const GlyphTexture* turned = nullptr;
                    // The unturned glyphs above are needed first, because their size gives the
                    // quad from which the turn is read. If the turned copy can't be made, the quad
                    // is drawn from the unturned one below.
                    if (turnPixels_ && QuarterTurnOf(q, turn, box) && !turn.Upright()) {
                        turned = GlyphsFor(piece.text, px, piece.bold, &turn);
                    }
                    SDL_Rect upright;
                    if (turned) {
                        if (!BlendGlyphs(*turned, box, c)) DrawTurned(renderer_, turned->texture, box, c);
                    } else if (!UprightRect(q, upright) || !BlendGlyphs(*g, upright, c)) {
                        DrawQuad(renderer_, q, g->texture, colors, 0, 0, 1, 1);
                    }
                }
            }
            if (piece.underline) {
                float baseline = top - fonts.Ascent(piece.size, piece.bold);
                // At least one pixel on the screen: at scale 0.25 a piece of size 28 would get 2
                // units, half a pixel, so it is raised to 1 / 0.25 = 4 units.
                float thickness = std::max(1.0f / scale, piece.size / 14.0f);
                DrawQuad(renderer_, ToPixels(*t, {rect.x, baseline - piece.size * 0.12f - thickness, rect.width, thickness}, outputHeight_),
                         nullptr, colors, 0, 0, 1, 1);
            }
        }
    }
}

// The box of an unclipped, opaque plain fill, which hides all it covers; false for any other item.
bool OpaqueFill(const ui::DrawItem& item, int outputHeight, SDL_Rect& box) {
    auto* image = dynamic_cast<const ui::Image*>(item.graphic);
    if (!image || item.clip || image->GetSprite()) return false;
    // Must reckon the alpha and the rectangle as DrawImage does. If this called a fill opaque that
    // is then blended, the fills below it would be missing where it shows them through.
    host::Color color = image->GetColor() * image->Tint();
    if (host::Color::ToByte(color.a * item.alpha) != 255) return false;
    host::Rect local = image->DrawingRect();
    // Turned fills fail UprightRect, so they neither hide others nor get cut down themselves.
    return local.width > 0 && local.height > 0 && UprightRect(ToPixels(*image->Transform(), local, outputHeight), box);
}

// What a box still shows once a later opaque box has covered a whole side band of it (the felt under
// the table, a panel's background under a full-width bar); other overlaps leave it whole.
void Uncover(SDL_Rect& shown, const SDL_Rect& cover) {
    // The far edges are taken before anything changes, since the branches below move shown.x and
    // shown.y. A cover over the whole box leaves a zero size, which the caller takes as fully
    // hidden.
    const int right = shown.x + shown.w, bottom = shown.y + shown.h;
    const int coverRight = cover.x + cover.w, coverBottom = cover.y + cover.h;
    if (cover.y <= shown.y && coverBottom >= bottom) {  // spans its height
        // A cover from the left moves the left edge: a box from 0 to 100 under a cover from 0 to
        // 30 keeps x = 30 and w = 70. A cover strictly inside the span matches neither branch, as
        // what is left would be two rectangles.
        if (cover.x <= shown.x && coverRight > shown.x) {
            shown.w = std::max(0, right - coverRight);
            shown.x = std::min(coverRight, right);
        } else if (coverRight >= right && cover.x < right) {
            shown.w = std::max(0, cover.x - shown.x);
        }
    } else if (cover.x <= shown.x && coverRight >= right) {  // spans its width
        if (cover.y <= shown.y && coverBottom > shown.y) {
            shown.h = std::max(0, bottom - coverBottom);
            shown.y = std::min(coverBottom, bottom);
        } else if (coverBottom >= bottom && cover.y < bottom) {
            shown.h = std::max(0, cover.y - shown.y);
        }
    }
}

// Draws the items in list order, later ones on top. On a target surface it first gathers the
// opaque fills, so that each can leave out what later ones hide. Whatever is drawn between two
// such fills in a hidden band is overwritten by the later one too.
void SceneRenderer::Render(const host::Scene& scene, int, int outputHeight) {
    ++frame_;
    outputHeight_ = outputHeight;
    drawnItems_ = 0;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const std::vector<ui::DrawItem> items = ui::DrawList::Collect(scene);
    // On the software surface an opaque fill is drawn only where no later opaque fill hides it.
    std::vector<SDL_Rect> boxes;
    // Indices into items, in rising order and parallel to boxes, so the drawing loop can follow
    // them with one counter.
    std::vector<size_t> fills;
    if (target_) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (SDL_Rect box; OpaqueFill(items[i], outputHeight, box)) {
                fills.push_back(i);
                boxes.push_back(box);
            }
        }
    }
    if (clearFirst_) {
        // An opaque fill over the whole target leaves nothing of the clear to see (what later fills hide
        // of it, they draw themselves).
        const SDL_Rect all{0, 0, target_ ? target_->w : 0, target_ ? target_->h : 0};
        const bool covered = std::any_of(boxes.begin(), boxes.end(), [&all](const SDL_Rect& box) {
            return box.x <= all.x && box.y <= all.y && box.x + box.w >= all.w && box.y + box.h >= all.h;
        });
        const SDL_Color c = ToSdl(*clearFirst_);
        // The clear is used once: a later Render without a new request draws over what is there.
        // The colour is copied out above, before the reset drops it.
        clearFirst_.reset();
        // A covered target needs no clear, and the last case is only for when SDL does all the
        // drawing.
        if (target_ && !covered) {
            SDL_RenderFlush(renderer_);
            FillPixels(target_, nullptr, all, SDL_MapRGBA(target_->format, c.r, c.g, c.b, c.a));
        } else if (!target_) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
            SDL_RenderClear(renderer_);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
    }
    size_t nextFill = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const ui::DrawItem& item = items[i];
        ApplyClip(item);
        // Keeps the uncovered part of one fill from being applied to the next item that has no
        // sprite.
        shown_.reset();
        if (nextFill < fills.size() && fills[nextFill] == i) {
            SDL_Rect shown = boxes[nextFill];
            // Only later fills count, since earlier ones lie underneath. The search ends once
            // nothing is left to show.
            for (size_t later = nextFill + 1; later < fills.size() && shown.w > 0 && shown.h > 0; ++later) {
                Uncover(shown, boxes[later]);
            }
            shown_ = shown;
            ++nextFill;
        }
        if (auto* image = dynamic_cast<const ui::Image*>(item.graphic)) {
            DrawImage(*image, item);
        } else if (auto* text = dynamic_cast<const ui::Text*>(item.graphic)) {
            DrawText(*text, item);
        }
        // Counts the items walked through, including those that turned out fully transparent or
        // hidden.
        ++drawnItems_;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    TrimGlyphCache();
}

// A null only lets the stage run for any scene; otherwise the pointer serves just for comparison
// and the scene is not read through it. The renderer gets both the surface's SDL renderer and its
// pixels, so it can draw directly.
SurfaceRenderStage::SurfaceRenderStage(SoftwareSurface& surface, const host::Scene* only, host::Color background)
    : surface_(surface), only_(only), background_(background), renderer_(surface.Renderer(), surface.Surface()) {}

void SurfaceRenderStage::Run(host::Scene& scene) {
    if (only_ && only_ != &scene) return;
    // Must come before Render, which uses up the request, so it is made anew on every run.
    renderer_.ClearFirst(background_);
    renderer_.Render(scene, surface_.Width(), surface_.Height());
}

}  // namespace kelvo::platform::render
