// The side panel: nothing without its two rectangles, the top bar in portrait and the right bar in
// landscape (a square screen too), the items by corner and inward offsets, the scores' size clamps, the
// material's flag and the layout triggers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_system.h"
#include "table/screen/side_panel_controller.h"

namespace kelvo_ui::GameTable {
namespace {

namespace host = kelvo::platform::host;
using host::Vector2;
using Corner = SidePanelController::Corner;

class SidePanelControllerTest : public ::testing::Test {
protected:
    void SetUp() override { host_.Application().SetScreenSize(1080, 2400); }

    // The table's canvas with the bar, the playing area and the three items (all in the playing area at
    // first), and the controller, waking last with the references set.
    SidePanelController* Make(bool withBar = true, bool withGame = true) {
        canvas_ = scene_.CreateObject("Canvas");
        canvas_->AddComponent<kelvo::platform::ui::Canvas>();
        bar_ = scene_.CreateObject("SidePanel", canvas_);
        barImage_ = bar_->AddComponent<kelvo::platform::ui::Image>();
        game_ = scene_.CreateObject("GamePanel", canvas_);
        scores_ = Item("Scores", {300, 200});
        partValue_ = Item("PartValue", {100, 60});
        lastTrick_ = Item("LastPlayedDeck", {120, 80});
        host::GameObject* object = scene_.CreateObject("SidePanelController", canvas_);
        object->SetActive(false);
        auto* controller = object->AddComponent<SidePanelController>();
        if (withBar) controller->sidePanel = &bar_->Transform();
        if (withGame) controller->gamePanel = &game_->Transform();
        controller->sidePanelImage = barImage_;
        controller->scores = &scores_->Transform();
        controller->partValue = &partValue_->Transform();
        controller->lastPlayedDeck = &lastTrick_->Transform();
        controller->OrientationApplied.Add([this](bool landscape) { applied_.push_back(landscape); });
        object->SetActive(true);
        return controller;
    }

    host::GameObject* Item(const char* name, Vector2 size) {
        host::GameObject* item = scene_.CreateObject(name, game_);
        item->Transform().SetSizeDelta(size);
        return item;
    }

    static void ExpectPinned(const host::GameObject* item, Vector2 point, Vector2 position) {
        EXPECT_EQ(point, item->Transform().AnchorMin()) << item->Name();
        EXPECT_EQ(point, item->Transform().AnchorMax()) << item->Name();
        EXPECT_EQ(point, item->Transform().Pivot()) << item->Name();
        EXPECT_EQ(position, item->Transform().AnchoredPosition()) << item->Name();
    }

    float IsVertical() const { return barImage_->GetMaterial()->GetFloat("_IsVertical"); }

    host::EngineHost host_;
    kelvo::platform::ui::UiSystem ui_{host_};
    host::Scene& scene_ = host_.MainScene();
    host::GameObject* canvas_ = nullptr;
    host::GameObject* bar_ = nullptr;
    kelvo::platform::ui::Image* barImage_ = nullptr;
    host::GameObject* game_ = nullptr;
    host::GameObject* scores_ = nullptr;
    host::GameObject* partValue_ = nullptr;
    host::GameObject* lastTrick_ = nullptr;
    std::vector<bool> applied_;
};

TEST_F(SidePanelControllerTest, PortraitTopBarTurnsIntoALandscapeRightBar) {
    Make();
    host_.Tick(0.1);
    ASSERT_EQ(std::vector<bool>{false}, applied_);
    EXPECT_EQ((Vector2{1080, 160}), bar_->Transform().RectSize());
    EXPECT_EQ((Vector2{0.5f, 1}), bar_->Transform().Pivot());
    EXPECT_EQ((Vector2{1080, 2240}), game_->Transform().RectSize());
    EXPECT_EQ(0, IsVertical());
    // Scores at the left middle 12 in, the part value in the top-right corner 70 in and 12 down, the last
    // trick at the top of the playing area: not moved into the bar.
    EXPECT_EQ(bar_, scores_->Parent());
    EXPECT_EQ(bar_, partValue_->Parent());
    EXPECT_EQ(game_, lastTrick_->Parent());
    ExpectPinned(scores_, {0, 0.5f}, {12, 0});
    ExpectPinned(partValue_, {1, 1}, {-70, -12});
    ExpectPinned(lastTrick_, {0.5f, 1}, {0, -12});
    EXPECT_EQ((Vector2{300, 136}), scores_->Transform().SizeDelta());  // 160 less the two paddings

    host_.Application().SetScreenSize(2400, 1080);
    host_.Tick(0.1);
    ASSERT_EQ((std::vector<bool>{false, true}), applied_);
    EXPECT_EQ((Vector2{160, 1080}), bar_->Transform().RectSize());
    EXPECT_EQ((Vector2{1, 0.5f}), bar_->Transform().Pivot());
    EXPECT_EQ((Vector2{2240, 1080}), game_->Transform().RectSize());
    EXPECT_EQ(1, IsVertical());
    ExpectPinned(scores_, {0.5f, 0}, {0, 12});  // bottom-right corner: at the bottom
    ExpectPinned(partValue_, {1, 1}, {-12, -12});
    ExpectPinned(lastTrick_, {1, 0.5f}, {-12, 0});
    EXPECT_EQ((Vector2{136, 136}), scores_->Transform().SizeDelta());

    // The shared default material of every other image is left alone.
    auto* other = scene_.CreateObject("Other", canvas_)->AddComponent<kelvo::platform::ui::Image>();
    EXPECT_EQ(0, other->GetMaterial()->GetFloat("_IsVertical"));
}

TEST_F(SidePanelControllerTest, ASquareScreenCountsAsLandscape) {
    host_.Application().SetScreenSize(1200, 1200);
    SidePanelController* controller = Make();
    EXPECT_TRUE(controller->IsLandscape());
    EXPECT_EQ(1, IsVertical());
}

TEST_F(SidePanelControllerTest, WithoutTheBarOrThePlayingAreaNothingIsLaidOut) {
    for (auto [bar, game] : {std::pair{false, true}, std::pair{true, false}}) {
        scene_.DestroyAll();
        applied_.clear();
        Make(bar, game);
        host_.Tick(0.1);
        EXPECT_TRUE(applied_.empty());
        EXPECT_EQ(game_, scores_->Parent());
        EXPECT_EQ((Vector2{0.5f, 0.5f}), bar_->Transform().AnchorMin());
    }
}

TEST_F(SidePanelControllerTest, CornersAndOffsetsPointIntoTheBarAndAnUnknownCornerIsTheCentre) {
    SidePanelController* controller = Make();
    controller->scoresCornerWhenBarHorizontal = Corner::BottomRight;
    controller->scoresOffsetWhenBarHorizontal = {-20, 99};
    controller->partValueCornerWhenBarHorizontal = static_cast<Corner>(7);
    controller->partValueOffsetWhenBarHorizontal = {-70, -12};
    controller->lastPlayedCornerWhenBarHorizontal = Corner::BottomLeft;
    controller->lastPlayedOffsetWhenBarHorizontal = {5, -30};
    controller->paddingTop = controller->paddingBottom = 100;  // more than the bar: the height goes to 0
    controller->ForceApplyLayout();
    ExpectPinned(scores_, {1, 0.5f}, {-20, 0});
    ExpectPinned(partValue_, {0.5f, 0.5f}, {70, 12});
    ExpectPinned(lastTrick_, {0.5f, 0}, {0, 30});
    EXPECT_EQ((Vector2{300, 0}), scores_->Transform().SizeDelta());

    controller->partValueCornerWhenBarHorizontal = Corner::BottomLeft;
    controller->ForceApplyLayout();
    ExpectPinned(partValue_, {0, 0}, {70, 12});
    EXPECT_EQ(SidePanelController::CornerPoint(static_cast<Corner>(-1)), (Vector2{0.5f, 0.5f}));
}

TEST_F(SidePanelControllerTest, LaysOutWhenEnabledWhenTheScreenChangesAndWhenForced) {
    SidePanelController* controller = Make();
    EXPECT_EQ(1u, applied_.size());  // enabled
    host_.Tick(0.1);
    host_.Tick(0.1);
    EXPECT_EQ(1u, applied_.size());  // same screen: nothing
    controller->ForceApplyLayout();
    EXPECT_EQ(2u, applied_.size());
    host_.Application().SetScreenSize(1080, 2000);  // same orientation, other size
    host_.Tick(0.1);
    EXPECT_EQ(3u, applied_.size());
    controller->GetGameObject()->SetActive(false);
    controller->GetGameObject()->SetActive(true);
    EXPECT_EQ(4u, applied_.size());
}

}  // namespace
}  // namespace kelvo_ui::GameTable
