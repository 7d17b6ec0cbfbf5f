/*
 * Builds interface objects in code, from bare rectangles up to complete controls. Box and
 * Stretched create a child and place it, Fill and Label give it something to show, and the control
 * builders chain these steps on a new box. Most parts of a control are tied to it through its own
 * fields, such as targetGraphic or captionText, but a button's caption is found again by its
 * child's name. Nothing is remembered here between calls.
 */
#include "presentation/ui/scene_kit.h"

#include <utility>

#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "presentation/ui/screen_fit.h"

namespace kelvo_ui::SceneKit {

namespace ui = kelvo::platform::ui;

GameObject* FittedCanvas(Scene& scene, const std::string& name, Vector2 landscapeContent, Vector2 portraitContent) {
    GameObject* o = scene.CreateObject(name);
    // The canvas and its scaler come before the fit, because ScreenFit looks both up on its own
    // object and does nothing without a scaler.
    o->AddComponent<ui::Canvas>();
    o->AddComponent<ui::CanvasScaler>();
    auto* fit = o->AddComponent<ScreenFit>();
    fit->landscapeContent = landscapeContent;
    fit->portraitContent = portraitContent;
    // Fitted once both content sizes are set, so that in a window with a size the caller gets a
    // canvas already scaled for them, without waiting for the next Update.
    fit->Fit();
    o->AddComponent<ReadableText>();
    return o;
}

GameObject* Box(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                Vector2 size) {
    GameObject* o = scene.CreateObject(name, parent);
    auto& t = o->Transform();
    // With both anchors on one point the size delta is the size itself, whatever the parent's
    // size. Anchor {0.5, 1}, position {0, -40} and size {200, 60} give a box reaching from 10 to
    // 70 units below the parent's top edge.
    t.SetAnchors(anchor, anchor);
    t.SetPivot({0.5f, 0.5f});
    t.SetSizeDelta(size);
    t.SetAnchoredPosition(position);
    return o;
}

GameObject* Stretched(Scene& scene, GameObject* parent, const std::string& name, Vector2 inset) {
    GameObject* o = scene.CreateObject(name, parent);
    auto& t = o->Transform();
    t.SetAnchors({0, 0}, {1, 1});
    // Between corner anchors the size delta is added to the parent's size, so an inset is taken
    // off twice, once for each side: a 200 x 60 parent with inset {6, 6} gives 188 x 48.
    t.SetSizeDelta({-2 * inset.x, -2 * inset.y});
    t.SetAnchoredPosition({0, 0});
    return o;
}

ui::Image* Fill(GameObject* o, Color color, bool raycast) {
    auto* image = o->AddComponent<ui::Image>();
    image->SetColor(color);
    image->SetRaycastTarget(raycast);
    return image;
}

ui::Image* Cover(Scene& scene, GameObject* parent, const std::string& name, Color color, Vector2 inset) {
    return Fill(Stretched(scene, parent, name, inset), color);
}

ui::Text* Label(Scene& scene, GameObject* parent, const std::string& name, const std::string& text,
                const TextStyle& style) {
    auto* t = Stretched(scene, parent, name, style.inset)->AddComponent<ui::Text>();
    t->SetText(text);
    t->SetFontSize(style.size);
    t->SetColor(style.color);
    t->SetAlignment(style.align, ui::VerticalAlignment::Middle);
    t->SetWordWrapping(style.wordWrapping);
    // A caption lies over its control's fill, and as a raycast target it would be hit before the
    // fill.
    t->SetRaycastTarget(false);
    return t;
}

ui::Text* Label(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, float size,
                Color color, ui::HorizontalAlignment align, Vector2 inset) {
    // The style's wordWrapping keeps its default here, so this form wraps; a one-line label needs
    // the TextStyle form.
    return Label(scene, parent, name, text, TextStyle{size, color, align, inset});
}

namespace {

// A control on an object filled with a colour: the fill takes the taps and is the graphic the control tints.
template <class Control>
Control* OnFill(GameObject* o, Color fill) {
    ui::Image* image = Fill(o, fill, true);
    auto* control = o->AddComponent<Control>();
    control->targetGraphic = image;
    return control;
}

}  // namespace

ui::Button* Pressable(GameObject* o, Color fill) { return OnFill<ui::Button>(o, fill); }

ui::Button* MakeButton(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                       Vector2 size, const std::string& caption, const ButtonStyle& style) {
    ui::Button* button = Pressable(Box(scene, parent, name, anchor, position, size), style.fill);
    // Made even for an empty caption, so ButtonLabel can find it and set the text later.
    Label(scene, button->GetGameObject(), "Label", caption, style.caption);
    return button;
}

ui::Text* ButtonLabel(const ui::Button& button) {
    // The button must have a child named "Label" with a text on it. MakeButton adds one, while
    // Pressable alone does not.
    return button.GetGameObject()->FindChild("Label")->GetComponent<ui::Text>();
}

ui::Dropdown* MakeDropdown(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                           Vector2 size, Color fill, const TextStyle& caption) {
    auto* dropdown = OnFill<ui::Dropdown>(Box(scene, parent, name, anchor, position, size), fill);
    dropdown->captionText = Label(scene, dropdown->GetGameObject(), "Caption", "", caption);
    return dropdown;
}

ui::InputField* MakeField(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                          Vector2 size, Color fill, const TextStyle& text) {
    auto* field = OnFill<ui::InputField>(Box(scene, parent, name, anchor, position, size), fill);
    field->textComponent = Label(scene, field->GetGameObject(), "Text", "", text);
    return field;
}

void OnEveryFrame(GameObject* o, std::function<void()> action) {
    // Each call adds its own component, so one object can carry several actions. Whatever an
    // action captures must stay valid for as long as the object is updated.
    o->AddComponent<EveryFrame>()->action = std::move(action);
}

}  // namespace kelvo_ui::SceneKit
