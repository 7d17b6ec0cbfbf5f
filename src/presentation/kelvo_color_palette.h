// The interface's fixed colours (texts, icons, backgrounds, accents, suits, teams), 8-bit channels with
// full alpha, and the four accent colours as texts for rich-text colour tags.
#pragma once

#include <string>

#include "platform/host/color.h"

namespace kelvo_ui {

class KelvoColorPalette {
public:
    using Color = kelvo::platform::host::Color;

    struct Text {
        static constexpr Color Primary = Color::FromRgba32(0x3C, 0x3C, 0x3C);
        static constexpr Color Secondary = Color::FromRgba32(0x8C, 0x8C, 0x8C);
        static constexpr Color Emphasis = Color::FromRgba32(0x28, 0x28, 0x28);
        static constexpr Color Disabled = Color::FromRgba32(0x80, 0x80, 0x80);
        static constexpr Color Black = Color::FromRgba32(0x00, 0x00, 0x00);
        static constexpr Color White = Color::FromRgba32(0xFF, 0xFF, 0xFF);
    };
    struct Icon {
        static constexpr Color Default = Color::FromRgba32(0x64, 0x64, 0x64);
    };
    struct Background {
        static constexpr Color Default = Color::FromRgba32(0xFF, 0xFF, 0xFF);
        static constexpr Color Disabled = Color::FromRgba32(0xD3, 0xD3, 0xD3);
        static constexpr Color DisabledDark = Color::FromRgba32(0xC8, 0xC8, 0xC8);
        static constexpr Color Subtle = Color::FromRgba32(0xF5, 0xF5, 0xF5);
    };
    struct Accent {
        static constexpr Color Link = Color::FromRgba32(0x4A, 0x9E, 0xFF);
        static constexpr Color Success = Color::FromRgba32(0x27, 0xAE, 0x60);
        static constexpr Color Error = Color::FromRgba32(0xC0, 0x39, 0x2B);
        static constexpr Color Warning = Color::FromRgba32(0xD3, 0x54, 0x00);
        static constexpr Color Gold = Color::FromRgba32(0xD4, 0xA7, 0x00);
    };
    struct Suit {
        static constexpr Color Oros = Color::FromRgba32(0xD4, 0xA7, 0x00);
        static constexpr Color Copas = Color::FromRgba32(0x27, 0xAE, 0x60);
        static constexpr Color Espadas = Color::FromRgba32(0x29, 0x80, 0xB9);
        static constexpr Color Bastos = Color::FromRgba32(0xC0, 0x39, 0x2B);
    };
    struct Player {
        static constexpr Color Team1 = Color::FromRgba32(0x4A, 0x90, 0xD9);
        static constexpr Color Team2 = Color::FromRgba32(0xF5, 0xA6, 0x23);
        static constexpr Color CurrentTurn = Color::FromRgba32(0x9B, 0x59, 0xB6);
    };
    // What the table, the lobby and the menus share: the felt, the cream of texts and rows on it, the gold
    // of buttons, and the ink of the texts on those.
    struct Screen {
        static constexpr Color Felt = Color::FromRgba32(0x1E, 0x6B, 0x3A);
        static constexpr Color Light = Color::FromRgba32(0xF4, 0xF1, 0xE8);
        static constexpr Color Gold = Color::FromRgba32(0xF2, 0xC1, 0x4E);
        static constexpr Color Ink = Color::FromRgba32(0x20, 0x20, 0x20);
    };
    struct Hex {
        static constexpr const char* Link = "#4A9EFF";
        static constexpr const char* Success = "#27AE60";
        static constexpr const char* Error = "#C0392B";
        static constexpr const char* Warning = "#D35400";
    };

    // "#" and the red, green and blue bytes as two upper-case hexadecimal digits each; alpha is dropped.
    static std::string ToHex(const Color& color);
};

}  // namespace kelvo_ui
