// The table screen built in code: one landscape canvas (a 1920 x 1080 reference scaled to fit any window)
// with the four hand areas and their layout, the trick and last-trick areas, the 40 card views parked in
// a hidden full-deck container, the seat bars with the suit selector, the card and singing animations on
// a root above the table, and the widgets (trump, contract, score, bids, sing, toggles, copy, message log,
// result text). The table controller sits on its own object beside the canvas it shows and hides, and so
// does the turn timer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/host/vector2.h"
#include "table/game_manager.h"

namespace kelvo_ui::TableScene {

class TableSceneBuilder {
public:
    static constexpr float ReferenceWidth = 1920;
    static constexpr float ReferenceHeight = 1080;
    // The card views' size before their scale of 15 (2:3).
    static constexpr float CardWidth = 6.359f;
    static constexpr float CardHeight = 9.5385f;

    // Builds everything in the scene and wires the table controller's references.
    explicit TableSceneBuilder(kelvo::platform::host::Scene& scene);

    GameManager* Table() const { return table_; }
    kelvo::platform::host::GameObject* Canvas() const { return canvas_; }
    kelvo::platform::host::GameObject* Card(const std::string& name) const;
    const std::vector<kelvo::platform::host::GameObject*>& Cards() const { return cards_; }

    // The screen point (pixels, from the lower left) at the centre of an object's drawn rectangle.
    static kelvo::platform::host::Vector2 ScreenCentre(const kelvo::platform::host::GameObject& object);

private:
    kelvo::platform::host::Scene& scene_;
    GameManager* table_ = nullptr;
    kelvo::platform::host::GameObject* canvas_ = nullptr;
    std::vector<kelvo::platform::host::GameObject*> cards_;
};

}  // namespace kelvo_ui::TableScene
