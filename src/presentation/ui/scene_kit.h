// The small builders our screens are made of in code: a fitted root canvas, a centred box, a child stretched
// over its parent, a flat fill, a text label, the buttons, drop-downs and text fields built from them, and a
// per-frame rule between objects. The table, the lobby and the menus put their scenes together with these,
// so a box or a button is made one way everywhere; what differs between screens (a label's inset, its
// wrapping, a button's colours) is a style.
#pragma once

#include <functional>
#include <string>

#include "platform/host/color.h"
#include "platform/host/component.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/host/vector2.h"
#include "platform/ui/controls.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "presentation/kelvo_color_palette.h"

namespace kelvo_ui::SceneKit {

using kelvo::platform::host::Color;
using kelvo::platform::host::GameObject;
using kelvo::platform::host::Scene;
using kelvo::platform::host::Vector2;
using HorizontalAlignment = kelvo::platform::ui::HorizontalAlignment;

// A root canvas that fits its content (one size for a landscape window, one for a portrait one) to the
// window, with a ScreenFit, its texts kept readable.
GameObject* FittedCanvas(Scene& scene, const std::string& name, Vector2 landscapeContent, Vector2 portraitContent);

// A child of the given size, centred on a point at a distance from one anchor of its parent.
GameObject* Box(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                Vector2 size);

// A child stretched over its parent, less an inset on each side.
GameObject* Stretched(Scene& scene, GameObject* parent, const std::string& name, Vector2 inset = {0, 0});

// A flat colour over the object's rectangle; a raycast fill takes the taps on it.
kelvo::platform::ui::Image* Fill(GameObject* o, Color color, bool raycast = false);

// A stretched child filled with a colour (a felt, a frame, a shade over the screen).
kelvo::platform::ui::Image* Cover(Scene& scene, GameObject* parent, const std::string& name, Color color,
                                  Vector2 inset = {0, 0});

// How a label reads and sits: stretched over its parent less an inset on each side, vertically centred, and
// wrapped at its box's width or kept to one line. It never takes taps.
struct TextStyle {
    float size = 26;
    Color color = KelvoColorPalette::Screen::Ink;
    HorizontalAlignment align = HorizontalAlignment::Center;
    Vector2 inset{6, 6};
    bool wordWrapping = true;
};

kelvo::platform::ui::Text* Label(Scene& scene, GameObject* parent, const std::string& name, const std::string& text,
                                 const TextStyle& style);
kelvo::platform::ui::Text* Label(Scene& scene, GameObject* parent, const std::string& name, const std::string& text,
                                 float size, Color color, HorizontalAlignment align = HorizontalAlignment::Center,
                                 Vector2 inset = {6, 6});

// Makes an object a button that tints its fill when pressed or disabled (a list row, a seat row).
kelvo::platform::ui::Button* Pressable(GameObject* o, Color fill);

// A button: a box filled with its colour, its caption in a child named "Label".
struct ButtonStyle {
    Color fill = KelvoColorPalette::Screen::Gold;
    TextStyle caption{};
};

kelvo::platform::ui::Button* MakeButton(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor,
                                        Vector2 position, Vector2 size, const std::string& caption = "",
                                        const ButtonStyle& style = {});
kelvo::platform::ui::Text* ButtonLabel(const kelvo::platform::ui::Button& button);

// A drop-down on a filled box, its chosen option in a child named "Caption".
kelvo::platform::ui::Dropdown* MakeDropdown(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor,
                                            Vector2 position, Vector2 size, Color fill, const TextStyle& caption);

// A one-line text field on a filled box, its text in a child named "Text".
kelvo::platform::ui::InputField* MakeField(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor,
                                           Vector2 position, Vector2 size, Color fill, const TextStyle& text);

// Runs an action every frame while its object is active: a small rule a builder sets between objects it made
// (a backdrop shown with its text, a mark that follows a field). The action's references are not remapped
// when the object is cloned, so it belongs on objects that are not templates.
class EveryFrame final : public kelvo::platform::host::Component {
public:
    std::function<void()> action;

protected:
    void Update() override {
        if (action) action();
    }
};

void OnEveryFrame(GameObject* o, std::function<void()> action);

}  // namespace kelvo_ui::SceneKit
