// Draws a scene's interface on an SDL renderer in the toolkit's drawing order: images (sprite or solid
// colour, tint, alpha, rotation and scale from their transforms), texts (per styled piece, underlines),
// mask clips, and our relief look for the logo's material. The headless surface and the window both
// draw through it. Uploaded textures and rendered text pieces are cached.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include "platform/host/engine_host.h"
#include "platform/host/scene.h"
#include "platform/render/pixel_blend.h"
#include "platform/render/software_surface.h"
#include "platform/resources/sprite.h"
#include "platform/resources/texture.h"
#include "platform/ui/draw_list.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace kelvo::platform::ui {
class Image;
class Text;
}  // namespace kelvo::platform::ui

namespace kelvo::platform::render {

struct QuarterTurn;

class SceneRenderer {
public:
    // target: the surface a software renderer draws on, when the caller has it; fills, panels, pictures
    // and texts are then written straight into its pixels, much faster than SDL's own path and to the
    // byte what SDL draws.
    explicit SceneRenderer(SDL_Renderer* renderer, SDL_Surface* target = nullptr);
    // The surface the renderer now draws on (a window's changes when it is resized), or none.
    void SetTarget(SDL_Surface* target);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws over what the target holds; outputHeight flips the interface's upward y to pixel rows.
    void Render(const host::Scene& scene, int outputWidth, int outputHeight);
    // The next Render starts by clearing the whole target to this colour, which it leaves out where an
    // opaque fill of the scene covers every pixel (the felt): the picture is the same either way.
    void ClearFirst(host::Color color) { clearFirst_ = color; }
    size_t DrawnItems() const { return drawnItems_; }

private:
    struct GlyphTexture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        uint64_t lastUse = 0;
        SDL_Surface* pixels = nullptr;  // the pixels, kept for blending into the target
    };
    SDL_Texture* TextureFor(const Texture& texture);
    // The sprite resampled to a quad's whole-pixel size, so an upright image is a plain blended copy;
    // with a turn, its pixels are also laid as the turned quad shows them.
    const GlyphTexture* ScaledTextureFor(const Sprite& sprite, int width, int height, const QuarterTurn* turn);
    const GlyphTexture* GlyphsFor(const std::string& text, int pixelSize, bool bold, const QuarterTurn* turn);
    void DrawImage(const ui::Image& image, const ui::DrawItem& item);
    void DrawText(const ui::Text& text, const ui::DrawItem& item);
    // Blends a text piece's pixels straight into the target; false where SDL draws it.
    bool BlendGlyphs(const GlyphTexture& glyphs, const SDL_Rect& box, SDL_Color c);
    // Blends a picture's pixels (src of pixels, which hold what texture does) into the target's box as
    // SDL would blit them with colour c; false where SDL draws it.
    bool CopyDirect(SDL_Texture* texture, SDL_Surface* pixels, const SDL_Rect& src, const SDL_Rect& box, SDL_Color c);
    void ApplyClip(const ui::DrawItem& item);
    void TrimGlyphCache();

    SDL_Renderer* renderer_;
    int outputHeight_ = 0;
    std::map<uint64_t, SDL_Texture*> textures_;  // by texture id, unique for the process
    std::map<std::tuple<std::string, int, bool, int>, GlyphTexture> glyphs_;
    std::map<std::tuple<uint64_t, int, int, int, int, int>, GlyphTexture> scaled_;
    bool turnPixels_ = false;
    SDL_Surface* target_ = nullptr;
    Channels targetChannels_;
    bool clipped_ = false;
    SDL_Rect clip_{};
    std::optional<SDL_Rect> shown_;  // the part of an opaque fill that later opaque fills leave showing
    std::optional<host::Color> clearFirst_;
    uint64_t frame_ = 0;
    size_t drawnItems_ = 0;
};

// The host's draw stage for headless runs: each frame the scene is drawn on a software surface
// (one scene only when given, for hosts that tick several).
class SurfaceRenderStage final : public host::IFrameStage {
public:
    SurfaceRenderStage(SoftwareSurface& surface, const host::Scene* only = nullptr,
                       host::Color background = host::Color::Black());
    void Run(host::Scene& scene) override;
    SceneRenderer& Renderer() { return renderer_; }

private:
    SoftwareSurface& surface_;
    const host::Scene* only_;
    host::Color background_;
    SceneRenderer renderer_;
};

// A draw stage for tests that need no pixels: it only counts the frames it was asked to draw.
class NullRenderStage final : public host::IFrameStage {
public:
    void Run(host::Scene&) override { ++frames_; }
    int Frames() const { return frames_; }

private:
    int frames_ = 0;
};

}  // namespace kelvo::platform::render
