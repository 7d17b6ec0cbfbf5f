// The side panel's two layouts and the placing of its items.
#include "table/screen/side_panel_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/host/game_object.h"
#include "platform/services/screen_services.h"

namespace kelvo_ui::GameTable {

using kelvo::platform::host::RectTransform;
using kelvo::platform::services::ScreenServices;

namespace {

bool IsRight(SidePanelController::Corner c) {
    return c == SidePanelController::Corner::TopRight || c == SidePanelController::Corner::BottomRight;
}
bool IsTop(SidePanelController::Corner c) {
    return c == SidePanelController::Corner::TopLeft || c == SidePanelController::Corner::TopRight;
}

// An offset as magnitudes pointing into the bar from the anchor: leftwards from the right half, downwards
// from the upper half.
SidePanelController::Vector2 Inward(SidePanelController::Vector2 anchor, SidePanelController::Vector2 offset) {
    // The signs of the configured offset are dropped, so anchor {1, 1} with {70, 12} gives {-70,
    // -12}. A coordinate of exactly 0.5 counts as the left or lower half and stays positive.
    return {anchor.x > 0.5f ? -std::fabs(offset.x) : std::fabs(offset.x),
            anchor.y > 0.5f ? -std::fabs(offset.y) : std::fabs(offset.y)};
}

// Anchors and pivot share one point, so the position is the gap between that point of the parent
// and the same point of the item. With the anchors together, the size delta is the item's real
// size, which the clamps in PlaceItems rely on.
void Pin(RectTransform& rect, SidePanelController::Vector2 point, SidePanelController::Vector2 position) {
    rect.SetAnchors(point, point);
    rect.SetPivot(point);
    rect.SetAnchoredPosition(position);
}

}  // namespace

int SidePanelController::OrientationAppliedEvent::Add(Handler handler) {
    // Handles start at 1 and are not reused after a removal, so an old handle cannot remove a
    // newer handler.
    const int handle = nextHandle_++;
    handlers_.emplace_back(handle, std::make_shared<Handler>(std::move(handler)));
    return handle;
}

void SidePanelController::OrientationAppliedEvent::Remove(int handle) {
    std::erase_if(handlers_, [handle](const auto& entry) { return entry.first == handle; });
}

void SidePanelController::OrientationAppliedEvent::Raise(bool landscape) const {
    // Iterating over a copy lets a handler add or remove handlers while it runs. One removed
    // during the raise is still called this time, and one added waits for the next. The shared
    // pointers keep a removed handler alive until the loop ends.
    const auto snapshot = handlers_;
    for (const auto& [handle, handler] : snapshot) {
        // Calling an empty std::function would throw.
        if (*handler) (*handler)(landscape);
    }
}

SidePanelController::Vector2 SidePanelController::CornerPoint(Corner corner) {
    switch (corner) {
        case Corner::TopLeft: return {0, 1};
        case Corner::TopRight: return {1, 1};
        case Corner::BottomLeft: return {0, 0};
        case Corner::BottomRight: return {1, 0};
    }
    return {0.5f, 0.5f};
}

void SidePanelController::TakeMaterial() {
    kelvo::platform::ui::Image* image = sidePanelImage.Get();
    if (!image) return;
    // The bar gets a material of its own, so its flag never reaches the shared default of every image.
    if (!image->HasOwnMaterial())
        image->SetMaterial(std::make_shared<kelvo::platform::ui::Material>(*image->GetMaterial()));
    material_ = image->GetMaterial();
}

void SidePanelController::OnEnable() {
    TakeMaterial();
    // No real screen has this size. If ApplyLayout returns early because a panel is not set, the
    // -1 stays and Update tries again on each call.
    lastScreenWidth_ = -1;
    lastScreenHeight_ = -1;
    ApplyLayout();
}

void SidePanelController::ForceApplyLayout() {
    lastScreenWidth_ = -1;
    lastScreenHeight_ = -1;
    ApplyLayout();
}

void SidePanelController::Update() {
    const int width = ScreenServices::Width();
    const int height = ScreenServices::Height();
    const Vector2 ownSize = Transform()->RectSize();
    const bool ownSizeChanged = !(ownSize == lastOwnSize_);
    lastOwnSize_ = ownSize;
    // Comparing sizes, not just orientation, means a resize within landscape also places
    // everything again and raises the event.
    if (width != lastScreenWidth_ || height != lastScreenHeight_) {
        ApplyLayout();
    } else if (ownSizeChanged && (width >= height) != lastIsLandscape_) {
        ApplyLayout();
    }
}

void SidePanelController::ApplyLayout() {
    // This returns before the screen size is recorded, so the layout still counts as outstanding.
    if (!sidePanel || !gamePanel) return;
    lastScreenWidth_ = ScreenServices::Width();
    lastScreenHeight_ = ScreenServices::Height();
    // A square screen counts as landscape.
    const bool landscape = !(lastScreenWidth_ < lastScreenHeight_);
    if (landscape) {
        LayoutRight();
    } else {
        LayoutTop();
    }
    PlaceItems(landscape);
    // OnEnable may have run before the image was assigned, so the material is looked up again
    // until there is one.
    if (!material_) TakeMaterial();
    if (material_) material_->SetFloat("_IsVertical", landscape ? 1.0f : 0.0f);
    // Stored before the event, so a handler that reads IsLandscape() sees the new orientation. By
    // then the items are in place too.
    lastIsLandscape_ = landscape;
    OrientationApplied.Raise(landscape);
}

// Both layouts set the same properties in full, so nothing from the other orientation is left over
// after a switch.
void SidePanelController::LayoutTop() {
    RectTransform& bar = *sidePanel;
    bar.SetAnchors({0, 1}, {1, 1});
    bar.SetPivot({0.5f, 1});
    bar.SetAnchoredPosition({0, 0});
    bar.SetSizeDelta({0, topPanelHeight});  // stretched across: exactly the screen's width
    RectTransform& game = *gamePanel;
    game.SetAnchors({0, 0}, {1, 1});
    game.SetOffsetMin({0, 0});
    // The negative offset lowers the area's upper edge by the bar's height, so the two meet
    // without overlap. With a parent 1920 high and a bar of 160, the area ends at 1760.
    game.SetOffsetMax({0, -topPanelHeight});
}

void SidePanelController::LayoutRight() {
    RectTransform& bar = *sidePanel;
    bar.SetAnchors({1, 0}, {1, 1});
    bar.SetPivot({1, 0.5f});
    bar.SetAnchoredPosition({0, 0});
    bar.SetSizeDelta({sidePanelWidth, 0});  // stretched along: exactly the screen's height
    RectTransform& game = *gamePanel;
    game.SetAnchors({0, 0}, {1, 1});
    game.SetOffsetMin({0, 0});
    game.SetOffsetMax({-sidePanelWidth, 0});
}

void SidePanelController::PlaceItems(bool landscape) {
    RectTransform* bar = sidePanel.Get();
    if (RectTransform* item = scores.Get()) {
        // The parent is set before Pin because anchors are relative to the parent.
        item->SetParent(bar, true);
        if (landscape) {
            // A vertical bar takes only top or bottom from the corner and only y from the offset,
            // and the scores are centred across it. BottomRight with {12, 12} gives point {0.5, 0}
            // and position {0, 12}.
            const bool top = IsTop(scoresCornerWhenBarVertical);
            const float y = std::fabs(scoresOffsetWhenBarVertical.y);
            Pin(*item, {0.5f, top ? 1.0f : 0.0f}, {0, top ? -y : y});
            // A bar of 160 with paddings of 12 leaves 136, so a width of 200 becomes 136 while 100
            // stays. Paddings wider than the bar give 0, not a negative size.
            const float width = std::max(0.0f, sidePanelWidth - paddingLeft - paddingRight);
            item->SetSizeDelta({std::min(item->SizeDelta().x, width), item->SizeDelta().y});
        } else {
            // In a horizontal bar the roles swap: left or right and x count, and the scores are
            // centred in the bar's height. TopLeft with {12, 12} gives point {0, 0.5} and position
            // {12, 0}.
            const bool right = IsRight(scoresCornerWhenBarHorizontal);
            const float x = std::fabs(scoresOffsetWhenBarHorizontal.x);
            Pin(*item, {right ? 1.0f : 0.0f, 0.5f}, {right ? -x : x, 0});
            const float height = std::max(0.0f, topPanelHeight - paddingTop - paddingBottom);
            item->SetSizeDelta({item->SizeDelta().x, std::min(item->SizeDelta().y, height)});
        }
    }
    if (RectTransform* item = partValue.Get()) {
        item->SetParent(bar, true);
        // Unlike the scores, the part value uses both axes of its corner and its offset.
        const Vector2 point =
            CornerPoint(landscape ? partValueCornerWhenBarVertical : partValueCornerWhenBarHorizontal);
        Pin(*item, point, Inward(point, landscape ? partValueOffsetWhenBarVertical : partValueOffsetWhenBarHorizontal));
    }
    // The last trick keeps its current parent, so its anchors refer to that parent's rectangle. It
    // is placed along the other axis from the scores: at the left or right edge in landscape, at
    // the top or bottom edge in portrait.
    if (RectTransform* item = lastPlayedDeck.Get()) {
        if (landscape) {
            const bool right = IsRight(lastPlayedCornerWhenBarVertical);
            const float x = std::fabs(lastPlayedOffsetWhenBarVertical.x);
            Pin(*item, {right ? 1.0f : 0.0f, 0.5f}, {right ? -x : x, 0});
        } else {
            const bool top = IsTop(lastPlayedCornerWhenBarHorizontal);
            const float y = std::fabs(lastPlayedOffsetWhenBarHorizontal.y);
            Pin(*item, {0.5f, top ? 1.0f : 0.0f}, {0, top ? -y : y});
        }
    }
}

}  // namespace kelvo_ui::GameTable
