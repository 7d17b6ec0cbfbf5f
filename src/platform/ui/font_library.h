// The fonts of the interface through SDL2_ttf: DejaVu Sans (Latin and the Arabic presentation forms)
// regular and bold, opened once per pixel size, with measuring helpers for text layout.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace kelvo::platform::ui {

class FontLibrary {
public:
    static FontLibrary& Instance();

    // The font at a whole pixel size (at least 1); none when the font file cannot be opened.
    TTF_Font* Get(int pixelSize, bool bold);
    // Width of UTF-8 text, in units of a text whose size is `size`.
    float Measure(std::string_view utf8, float size, bool bold);
    float LineHeight(float size, bool bold);
    float Ascent(float size, bool bold);
    static int PixelSize(float size);

    // Where the font files come from: "Fonts/" under the assets folders, else the system's DejaVu folder.
    static std::filesystem::path FontFile(bool bold);

private:
    FontLibrary();
    ~FontLibrary();
    std::mutex mutex_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    bool initialized_ = false;
};

}  // namespace kelvo::platform::ui
