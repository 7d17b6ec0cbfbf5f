// The table screen built in code: one canvas, 1080 units along the screen's shorter side, split by the side
// panel into its bar (the scores, the part value with the trump, and the last trick; on the right in
// landscape, along the top in portrait) and the playing area. The playing area's 1740 x 1080 reference
// fits what the bar leaves, with its objects anchored to its nearest edges: the four hand areas and their
// layout, the trick, the 40 card views parked in a hidden full-deck container, the seat bars with the suit
// selector, and the widgets (bids, sing, toggles, copy, message log, result text). The card and singing
// animations run on a root above both. The table controller sits on its own object beside the canvas it
// shows and hides, and so does the turn timer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/host/vector2.h"
#include "table/game_manager.h"
#include "table/screen/side_panel_controller.h"

namespace kelvo_ui::TableScene {

class TableSceneBuilder {
public:
    // The playing area's reference; the side panel's bar is as thick in either orientation, so a 16:9
    // landscape screen holds both at their reference size.
    static constexpr float PlayingAreaWidth = 1740;
    static constexpr float ReferenceHeight = 1080;
    static constexpr float SidePanelThickness = 180;
    // The reference of a playing area taller than wide (a portrait window, or a near-square one whose bar
    // on the right leaves it so).
    static constexpr float NarrowWidth = 1080;
    static constexpr float NarrowHeight = 1500;
    // The card views' size before their scale of 15 (2:3).
    static constexpr float CardWidth = 6.359f;
    static constexpr float CardHeight = 9.5385f;

    // Builds everything in the scene and wires the table controller's references.
    explicit TableSceneBuilder(kelvo::platform::host::Scene& scene);

    GameManager* Table() const { return table_; }
    kelvo::platform::host::GameObject* Canvas() const { return canvas_; }
    GameTable::SidePanelController* SidePanel() const { return sidePanel_; }
    kelvo::platform::host::GameObject* Card(const std::string& name) const;
    const std::vector<kelvo::platform::host::GameObject*>& Cards() const { return cards_; }
    // Empty boxes marking where the app's back button stands over the table (the one shown for the
    // screen's orientation) and where its status banner shows.
    const std::vector<kelvo::platform::host::GameObject*>& BackButtonSlots() const { return backButtonSlots_; }
    kelvo::platform::host::GameObject* BannerSlot() const { return bannerSlot_; }

    // The screen point (pixels, from the lower left) at the centre of an object's drawn rectangle.
    static kelvo::platform::host::Vector2 ScreenCentre(const kelvo::platform::host::GameObject& object);

private:
    kelvo::platform::host::Scene& scene_;
    GameManager* table_ = nullptr;
    kelvo::platform::host::GameObject* canvas_ = nullptr;
    GameTable::SidePanelController* sidePanel_ = nullptr;
    std::vector<kelvo::platform::host::GameObject*> cards_;
    std::vector<kelvo::platform::host::GameObject*> backButtonSlots_;
    kelvo::platform::host::GameObject* bannerSlot_ = nullptr;
};

}  // namespace kelvo_ui::TableScene
