// The screen services: the orientation policy and its memory, the safe area's anchors (a minimised window
// included), and the spinner's turn and return.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/shell/safe_area_controller.h"
#include "app/shell/screen_orientation_controller.h"
#include "platform/host/application_state.h"
#include "platform/services/screen_services.h"
#include "shell_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::host::Quaternion;
using kelvo::platform::services::ScreenOrientation;
using kelvo::platform::services::ScreenServices;

// The rotation policy as the screen services hold it: the requested orientation and the four flags.
std::string Policy() {
    std::string flags;
    for (bool allowed : {ScreenServices::AutorotateToPortrait(), ScreenServices::AutorotateToPortraitUpsideDown(),
                         ScreenServices::AutorotateToLandscapeLeft(), ScreenServices::AutorotateToLandscapeRight()}) {
        flags += allowed ? "1" : "0";
    }
    return ToString(ScreenServices::RequestedOrientation()) + " " + flags;
}

class ScreenOrientationTest : public ShellTest {
protected:
    ScreenOrientationController* Make(bool controlEnabled) {
        host::GameObject* object = scene_.CreateObject("Orientation");
        object->SetActive(false);
        auto* controller = object->AddComponent<ScreenOrientationController>();
        controller->controlEnabled = controlEnabled;
        controller->enableDebugLogs = true;
        controller->gameAllowPortraitUpsideDown = false;
        object->SetActive(true);
        return controller;
    }
};

TEST_F(ScreenOrientationTest, MenusLockTablesRotateAndTheLastStateIsRemembered) {
    ScreenOrientationController* controller = Make(true);
    EXPECT_EQ("Portrait 0000", Policy());  // locked when it woke

    controller->Apply(NavigationState::MainMenu);
    controller->Apply(NavigationState::Lobby);
    EXPECT_EQ("Portrait 0000", Policy());
    EXPECT_TRUE(log_.Contains("[ScreenOrientation] Menu layer - locked to Portrait"));
    controller->Apply(NavigationState::OnlineGame);
    EXPECT_EQ("AutoRotation 1011", Policy());
    EXPECT_TRUE(
        log_.Contains("[ScreenOrientation] Game layer - auto-rotation enabled (P:True PUD:False LL:True LR:True)"));

    // The same state again does nothing, even when something else changed the screen meanwhile.
    ScreenServices::SetOrientation(ScreenOrientation::LandscapeLeft);
    controller->Apply(NavigationState::OnlineGame);
    EXPECT_EQ(ScreenOrientation::LandscapeLeft, ScreenServices::RequestedOrientation());
    // New game flags take effect at once in a game state.
    controller->SetGameOrientations(false, false, true, true);
    EXPECT_EQ("AutoRotation 0011", Policy());

    controller->ForceOrientation(ScreenOrientation::LandscapeRight);
    EXPECT_EQ("LandscapeRight 0000", Policy());
    EXPECT_TRUE(log_.Contains("[ScreenOrientation] Forced to LandscapeRight"));
    controller->Apply(NavigationState::OnlineGame);  // forgotten: acts again
    EXPECT_EQ("AutoRotation 0011", Policy());
    controller->Apply(NavigationState::MainMenu);
    EXPECT_EQ("Portrait 0000", Policy());
    controller->SetGameOrientations(true, true, true, true);  // in a menu: stored only
    EXPECT_EQ("Portrait 0000", Policy());
}

TEST_F(ScreenOrientationTest, DisabledControlDoesAndRecordsNothingUntilReEnabled) {
    ScreenOrientationController* controller = Make(false);
    EXPECT_EQ("Unknown 1111", Policy());  // no lock at wake
    controller->Apply(NavigationState::OnlineGame);
    EXPECT_EQ("Unknown 1111", Policy());
    EXPECT_FALSE(controller->LastAppliedState());
    EXPECT_TRUE(log_.Contains("[ScreenOrientation] Control disabled, skipping"));

    controller->SetEnabled(true);  // the flag only
    EXPECT_EQ("Unknown 1111", Policy());
    controller->Apply(NavigationState::MainMenu);
    EXPECT_EQ("Portrait 0000", Policy());

    controller->SetEnabled(false);  // frees the rotation within the game flags
    EXPECT_EQ("AutoRotation 1011", Policy());
    controller->SetEnabled(true);
    controller->Apply(NavigationState::MainMenu);  // remembered from before the pause of control
    EXPECT_EQ("AutoRotation 1011", Policy());
}

TEST_F(ScreenOrientationTest, DebugLinesOnlyWhenAsked) {
    ScreenOrientationController* controller = Make(true);
    controller->enableDebugLogs = false;
    controller->Apply(NavigationState::LocalGame);
    controller->ForceOrientation(ScreenOrientation::Portrait);
    controller->SetEnabled(false);
    controller->Apply(NavigationState::MainMenu);
    EXPECT_TRUE(log_.Messages().empty());
}

class SafeAreaTest : public ShellTest {
protected:
    SafeAreaController* Make() {
        host::GameObject* root = scene_.CreateObject("Root");
        root->Transform().SetAnchors({0, 0}, {1, 1});
        auto* controller = scene_.CreateObject("SafeArea", root)->AddComponent<SafeAreaController>();
        controller->enableDebugLogs = true;
        return controller;
    }
    host::ApplicationState& app() { return host_.Application(); }
};

TEST_F(SafeAreaTest, AnchorsCoverTheReducedSafeAreaAndFollowTheScreen) {
    app().SetScreenSize(1080, 2400);
    SafeAreaController* controller = Make();
    host::RectTransform* rect = controller->Transform();
    rect->SetOffsetMin({5, 5});
    Frames(1, 0.1);  // applied at start
    EXPECT_EQ((host::Vector2{0, 0}), rect->AnchorMin());
    EXPECT_EQ((host::Vector2{1, 1}), rect->AnchorMax());
    EXPECT_EQ((host::Vector2{0, 0}), rect->OffsetMin());
    EXPECT_EQ((host::Vector2{0, 0}), rect->OffsetMax());
    EXPECT_TRUE(
        log_.Contains("[SafeAreaController] Applied safe area: Screen=1080x2400, "
                      "SafeArea=(x:0.00, y:0.00, width:1080.00, height:2400.00), "
                      "AnchorMin=(0.00, 0.00), AnchorMax=(1.00, 1.00), Orientation=Portrait"));

    // A phone's notch and home bar: (0, 80, 1080, 2200) on 1080x2400, no margins.
    ScreenServices::SetSafeArea(host::Rect(0, 80, 1080, 2200));
    Frames(1, 0.1);
    EXPECT_FLOAT_EQ(0, rect->AnchorMin().x);
    EXPECT_FLOAT_EQ(80.0f / 2400, rect->AnchorMin().y);
    EXPECT_FLOAT_EQ(1, rect->AnchorMax().x);
    EXPECT_FLOAT_EQ(0.95f, rect->AnchorMax().y);

    // Margins past the edges clamp to the screen.
    ScreenServices::SetSafeArea(std::nullopt);
    controller->SetMargins(-50, 0, -10, 2000);
    EXPECT_FLOAT_EQ(1, rect->AnchorMax().y);
    EXPECT_FLOAT_EQ(0, rect->AnchorMin().x);
    EXPECT_FLOAT_EQ(0, rect->AnchorMax().x);

    // A turned screen is applied in the next frame.
    controller->SetMargins(0, 0, 240, 0);
    app().SetScreenSize(2400, 1080);
    log_.Clear();
    Frames(1, 0.1);
    EXPECT_FLOAT_EQ(0.1f, rect->AnchorMin().x);
    EXPECT_TRUE(log_.Contains("Orientation=LandscapeLeft"));
    log_.Clear();
    Frames(1, 0.1);  // nothing changed
    EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(SafeAreaTest, AZeroSizedScreenAppliesNothingAndTheNextRealSizeApplies) {
    app().SetScreenSize(1080, 2400);
    SafeAreaController* controller = Make();
    controller->SetMargins(0, 240, 108, 0);
    host::RectTransform* rect = controller->Transform();
    Frames(1, 0.1);
    const host::Vector2 before = rect->AnchorMin();

    for (auto [w, h] : {std::pair{0, 0}, std::pair{1080, 0}, std::pair{0, 2400}}) {
        app().SetScreenSize(w, h);
        Frames(1, 0.1);
        controller->RefreshSafeArea();
        EXPECT_EQ(before, rect->AnchorMin()) << w << "x" << h;
        EXPECT_TRUE(std::isfinite(rect->AnchorMax().x) && std::isfinite(rect->AnchorMax().y));
    }
    // Back to the size applied before: the minimised frames were not recorded, so nothing is stale...
    app().SetScreenSize(2160, 2400);
    log_.Clear();
    Frames(1, 0.1);
    EXPECT_FLOAT_EQ(0.05f, rect->AnchorMin().x);
    EXPECT_EQ(1u, log_.Messages().size());
}

class EngravingRotatorTest : public ShellTest {};

TEST_F(EngravingRotatorTest, TurnsClockwiseWhileProcessingAndReturnsToRestOverOneLongFrame) {
    ConnectionStatusManager* banner = MakeBanner();
    rotator_->Transform()->SetLocalEulerAngles({0, 0, 10});
    banner->Show(Owner::MainMenu, "Signing in");
    Frames(1, 0.1);  // started: rests at 10 degrees
    banner->SetProcessing(Owner::MainMenu, true);
    Frames(10, 0.1);
    EXPECT_NEAR(340, rotator_->Transform()->LocalEulerAngles().z, 0.01);  // 30 degrees clockwise in 1 s
    EXPECT_TRUE(rotator_->WasLoading());

    banner->SetProcessing(Owner::MainMenu, false);
    Frames(1, 0.05);  // eases part of the way
    const float z = rotator_->Transform()->LocalEulerAngles().z;
    EXPECT_GT(z, 340.5f);
    EXPECT_LT(z, 359.0f);
    Frames(1, 1.0);  // 5 x 1 s would overshoot: the factor clamps to 1 and the spinner lands on its rest
    EXPECT_EQ(Quaternion::Euler(0, 0, 10), rotator_->Transform()->LocalRotation());
    EXPECT_FALSE(rotator_->WasLoading());
}

TEST_F(EngravingRotatorTest, SlowsIntoItsStartingAngleAndSnapsWithinHalfADegree) {
    ConnectionStatusManager* banner = MakeBanner();
    banner->Show(Owner::MatchMaking, "Connecting");
    Frames(1, 0.1);
    banner->SetProcessing(Owner::MatchMaking, true);
    Frames(20, 0.1);
    banner->SetProcessing(Owner::MatchMaking, false);
    float previous = 360;
    int frames = 0;
    while (rotator_->WasLoading() && frames < 200) {
        Frames(1, 1.0 / 30);
        const float angle = Quaternion::Angle(rotator_->Transform()->LocalRotation(), Quaternion::Identity());
        EXPECT_LE(angle, previous + 1e-3f);
        previous = angle;
        ++frames;
    }
    EXPECT_GT(frames, 3);  // an easing, not a jump
    EXPECT_LT(frames, 200);
    EXPECT_EQ(Quaternion::Identity(), rotator_->Transform()->LocalRotation());
    Frames(5, 0.1);  // at rest: untouched without a banner processing
    EXPECT_EQ(Quaternion::Identity(), rotator_->Transform()->LocalRotation());
}

}  // namespace
}  // namespace kelvo_ui::testing
