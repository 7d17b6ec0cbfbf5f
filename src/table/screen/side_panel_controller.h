// Places the table's side panel beside the playing area: a bar along the top in portrait, a bar on the
// right in landscape, with the scores, the part value and the last trick in chosen corners of it. It lays
// the screen out again whenever the screen's size or orientation changes (the table rotates).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/host/component.h"
#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/host/vector2.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"

namespace kelvo_ui::GameTable {

class SidePanelController final : public kelvo::platform::host::Component {
public:
    // Where an item sits in the bar; any other value means the bar's centre.
    enum class Corner { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

    // Raised after every layout with true for landscape.
    class OrientationAppliedEvent {
    public:
        using Handler = std::function<void(bool)>;
        int Add(Handler handler);
        void Remove(int handle);
        void Raise(bool landscape) const;

    private:
        std::vector<std::pair<int, std::shared_ptr<Handler>>> handlers_;
        int nextHandle_ = 1;
    };

    using Vector2 = kelvo::platform::host::Vector2;
    template <class T>
    using Ref = kelvo::platform::host::Ref<T>;

    // Scene settings; lengths in the canvas's units.
    Ref<kelvo::platform::host::RectTransform> sidePanel;
    Ref<kelvo::platform::host::RectTransform> gamePanel;
    Ref<kelvo::platform::ui::Image> sidePanelImage;  // its material carries "_IsVertical"
    float topPanelHeight = 160;
    float sidePanelWidth = 160;
    Ref<kelvo::platform::host::RectTransform> scores;
    Ref<kelvo::platform::host::RectTransform> partValue;
    Ref<kelvo::platform::host::RectTransform> lastPlayedDeck;
    float paddingTop = 12;
    float paddingRight = 12;
    float paddingLeft = 12;
    float paddingBottom = 12;
    Corner scoresCornerWhenBarHorizontal = Corner::TopLeft;
    Corner scoresCornerWhenBarVertical = Corner::BottomRight;
    Vector2 scoresOffsetWhenBarHorizontal{12, 12};
    Vector2 scoresOffsetWhenBarVertical{12, 12};
    Corner partValueCornerWhenBarHorizontal = Corner::TopRight;
    Corner partValueCornerWhenBarVertical = Corner::TopRight;
    Vector2 partValueOffsetWhenBarHorizontal{70, 12};
    Vector2 partValueOffsetWhenBarVertical{12, 12};
    Corner lastPlayedCornerWhenBarHorizontal = Corner::TopRight;
    Corner lastPlayedCornerWhenBarVertical = Corner::TopRight;
    Vector2 lastPlayedOffsetWhenBarHorizontal{12, 12};
    Vector2 lastPlayedOffsetWhenBarVertical{12, 12};

    OrientationAppliedEvent OrientationApplied;

    // The orientation of the last layout.
    bool IsLandscape() const { return lastIsLandscape_; }
    // Forgets the last screen size and lays out now.
    void ForceApplyLayout();

    // The corner's anchor point in the bar (0 left or bottom, 1 right or top).
    static Vector2 CornerPoint(Corner corner);

protected:
    void OnEnable() override;
    void Update() override;

private:
    void ApplyLayout();
    void LayoutTop();
    void LayoutRight();
    void PlaceItems(bool landscape);
    void TakeMaterial();

    int lastScreenWidth_ = -1;
    int lastScreenHeight_ = -1;
    bool lastIsLandscape_ = false;
    Vector2 lastOwnSize_{};
    std::shared_ptr<kelvo::platform::ui::Material> material_;
};

}  // namespace kelvo_ui::GameTable
