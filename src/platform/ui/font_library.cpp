// Font loading and measuring.
#include "platform/ui/font_library.h"

#include <SDL_ttf.h>

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/resources/resources.h"

namespace kelvo::platform::ui {

// Opens the interface fonts on demand and answers text measurements from them, all through one
// shared instance. Get caches by whole pixel size and weight, and the measuring methods round the
// wanted size, ask Get for that font and scale the result back. When no font is available they
// return rough estimates, so layout still gets usable numbers.
FontLibrary& FontLibrary::Instance() {
    static FontLibrary* library = new FontLibrary();  // lives to the end: renderers may use it at exit
    return *library;
}

FontLibrary::FontLibrary() {
    initialized_ = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!initialized_) Log::Error(std::string("[FontLibrary] SDL_ttf could not start: ") + TTF_GetError());
}

FontLibrary::~FontLibrary() {
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

std::filesystem::path FontLibrary::FontFile(bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::error_code ec;
    for (const auto& root : Resources::Roots()) {
        auto candidate = root / "Fonts" / file;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    // This last path is returned unchecked; if it cannot be opened, Get logs the error.
    return std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file;
}

int FontLibrary::PixelSize(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

TTF_Font* FontLibrary::Get(int pixelSize, bool bold) {
    std::lock_guard lock(mutex_);
    if (!initialized_) return nullptr;
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(FontFile(bold).c_str(), pixelSize);
    if (!font) Log::Error(std::string("[FontLibrary] Cannot open font: ") + TTF_GetError());
    // A failed open is cached as null too, so it is logged once per size and weight and not tried
    // again.
    fonts_[key] = font;
    return font;
}

float FontLibrary::Measure(std::string_view utf8, float size, bool bold) {
    if (utf8.empty()) return 0;
    int px = PixelSize(size);
    TTF_Font* font = Get(px, bold);
    // The estimate counts bytes, not characters: 4 bytes at size 20 give 40.
    if (!font) return static_cast<float>(utf8.size()) * size * 0.5f;
    int w = 0, h = 0;
    std::string text(utf8);
    TTF_SizeUTF8(font, text.c_str(), &w, &h);
    // Undoes the rounding: size 14.4 opens the 14 pixel font, and a measured 70 becomes 72.
    return static_cast<float>(w) * size / static_cast<float>(px);
}

float FontLibrary::LineHeight(float size, bool bold) {
    int px = PixelSize(size);
    TTF_Font* font = Get(px, bold);
    return font ? static_cast<float>(TTF_FontLineSkip(font)) * size / static_cast<float>(px) : size * 1.2f;
}

float FontLibrary::Ascent(float size, bool bold) {
    int px = PixelSize(size);
    TTF_Font* font = Get(px, bold);
    return font ? static_cast<float>(TTF_FontAscent(font)) * size / static_cast<float>(px) : size * 0.9f;
}

}  // namespace kelvo::platform::ui
