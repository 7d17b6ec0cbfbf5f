/*
 * Runs the logo's extrusion and light animation in a headless scene and reads the results back
 * from the material copy that the animator puts on its images. Tests build an inactive logo, set
 * its mode and material, then activate it, because activation is what looks for images, makes the
 * copy and starts the routine. Time moves only when a test ticks the scene, by exactly 1/32 s a
 * frame, so expected angles and extrusions can be worked out from frame counts. The log is
 * captured too and confirms what activation found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/logo/logo_morph_animator.h"
#include "logo_scene.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::LogType;
using kelvo::platform::host::GameObject;
using kelvo::platform::ui::Image;
using kelvo::platform::ui::Material;
using Mode = LogoMorphAnimator::MorphAnimationMode;

class LogoMorphTest : public ::testing::Test {
protected:
    // The logo object with its own image, two children (one hidden) and the banner's excluded logo.
    LogoMorphAnimator* MakeAnimator(Mode mode, bool withMaterial = true) {
        logo_ = s_.Object("TitleLogo");
        // Stays inactive until the test has finished its setup; an active object would start the
        // animator before its mode and material are set.
        logo_->SetActive(false);
        ownImage_ = logo_->AddComponent<Image>();
        s_.Object("Suits", logo_)->AddComponent<Image>();
        // This child is hidden but still has to be found, so it is one of the three images the
        // first test expects.
        GameObject* hidden = s_.Object("Text", logo_);
        hidden->AddComponent<Image>();
        hidden->SetActive(false);
        bannerImage_ = s_.Object("kelvo-banner-logo_1 (copy)", logo_)->AddComponent<Image>();
        ownMaterial_ = std::make_shared<Material>();
        bannerImage_->SetMaterial(ownMaterial_);
        auto* animator = logo_->AddComponent<LogoMorphAnimator>();
        animator->animationMode = mode;
        // Without a material the animator makes no copy, so such a test must not use Extrusion or
        // LightAngle, which dereference it.
        if (withMaterial) {
            shared_ = std::make_shared<Material>(std::string(Material::LogoReliefShader), "LogoRelief");
            animator->targetMaterial = shared_;
        }
        return animator;
    }

    float Extrusion(const LogoMorphAnimator& a) const { return a.InstanceMaterial()->GetFloat("_Extrusion"); }
    float LightAngle(const LogoMorphAnimator& a) const { return a.InstanceMaterial()->GetFloat("_LightAngle"); }

    LogoScene s_;
    GameObject* logo_ = nullptr;
    Image* ownImage_ = nullptr;
    Image* bannerImage_ = nullptr;
    std::shared_ptr<Material> ownMaterial_;
    std::shared_ptr<Material> shared_;
};

TEST_F(LogoMorphTest, TheImagesOfTheObjectAndItsChildrenShareOneCopyExceptTheExcludedOnes) {
    auto* animator = MakeAnimator(Mode::Static);
    logo_->SetActive(true);
    // The three are the logo's own image, Suits and the inactive Text; the banner logo is the
    // excluded one.
    EXPECT_TRUE(s_.log.Contains("LogoMorphAnimator: Found 3 images to animate, 1 excluded"));
    EXPECT_TRUE(s_.log.Contains("LogoMorphAnimator: Applied material to 3 images (1 excluded)"));
    ASSERT_EQ(3u, animator->TargetImages().size());
    EXPECT_EQ(ownImage_, animator->TargetImages().front().Get());
    ASSERT_NE(nullptr, animator->InstanceMaterial());
    EXPECT_NE(shared_, animator->InstanceMaterial()) << "a copy, so the shared material stays untouched";
    for (const auto& image : animator->TargetImages()) EXPECT_EQ(animator->InstanceMaterial(), image->GetMaterial());
    EXPECT_EQ(ownMaterial_, bannerImage_->GetMaterial());

    // Static: once, then the routine is over.
    EXPECT_FLOAT_EQ(0.3f, Extrusion(*animator));
    EXPECT_FLOAT_EQ(135, LightAngle(*animator));
    EXPECT_FALSE(animator->IsAnimating());
    // The copy now holds 0.3, so a zero here shows that the animator did not write to its source.
    EXPECT_EQ(0.0f, shared_->GetFloat("_Extrusion"));
}

TEST_F(LogoMorphTest, WithoutMaterialOrImagesNothingIsChangedAndNothingStarts) {
    auto* animator = MakeAnimator(Mode::BreathingFull, false);
    logo_->SetActive(true);
    EXPECT_TRUE(s_.log.Contains("LogoMorphAnimator on TitleLogo: No targetMaterial assigned!"));
    EXPECT_EQ(nullptr, animator->InstanceMaterial());
    EXPECT_FALSE(animator->IsAnimating());
    animator->SetExtrusion(0.5f);  // no copy: no effect, no failure

    GameObject* bare = s_.Object("Bare");
    bare->SetActive(false);
    auto* lonely = bare->AddComponent<LogoMorphAnimator>();
    lonely->targetMaterial = std::make_shared<Material>(std::string(Material::LogoReliefShader));
    bare->SetActive(true);
    EXPECT_TRUE(s_.log.Contains("LogoMorphAnimator on Bare: No Image components found!"));
    EXPECT_EQ(nullptr, lonely->InstanceMaterial());
}

TEST_F(LogoMorphTest, ExtrusionIsClampedAndTheAngleKeepsItsRemainderWithItsSign) {
    auto* animator = MakeAnimator(Mode::Static);
    logo_->SetActive(true);
    struct Case {
        float extrusion, wroteExtrusion, angle, wroteAngle;
    };
    // The extrusion is limited to -1..1, so 1.7 becomes 1 and -3 becomes -1. The angle is a
    // remainder of 360 that keeps its sign: 400 gives 40, -400 gives -40, and -30 stays -30 rather
    // than becoming 330.
    const Case cases[] = {{1.7f, 1, -30, -30}, {-3, -1, 400, 40}, {0.25f, 0.25f, -400, -40}, {-1, -1, 720, 0}};
    for (const Case& k : cases) {
        animator->SetExtrusion(k.extrusion);
        animator->SetLightAngle(k.angle);
        EXPECT_FLOAT_EQ(k.wroteExtrusion, Extrusion(*animator)) << k.extrusion;
        EXPECT_FLOAT_EQ(k.wroteAngle, LightAngle(*animator)) << k.angle;
    }
}

TEST_F(LogoMorphTest, BreathingStaysWithinItsRangeAndSpansIt) {
    struct Case {
        Mode mode;
        float low, high;
    };
    for (const Case& k : {Case{Mode::BreathingSubtle, 0.04f, 0.36f}, Case{Mode::BreathingFull, -0.2f, 0.6f},
                          Case{Mode::LivingGold, -0.2f, 0.6f}}) {
        SCOPED_TRACE(ToString(k.mode));
        GameObject* logo = s_.Object(std::string("Logo") + ToString(k.mode));
        logo->SetActive(false);
        logo->AddComponent<Image>();
        auto* animator = logo->AddComponent<LogoMorphAnimator>();
        animator->animationMode = k.mode;
        animator->targetMaterial = std::make_shared<Material>(std::string(Material::LogoReliefShader));
        logo->SetActive(true);
        // Both start outside the -1..1 range of an extrusion, so the first sample replaces them.
        float low = 10, high = -10;
        // 256 frames of 1/32 s are 8 s, hence 4 s a cycle. Each value is read before the tick, so
        // the one set on activation counts as well.
        for (int frame = 0; frame < 32 * 8; ++frame) {  // two cycles
            float e = animator->InstanceMaterial()->GetFloat("_Extrusion");
            low = std::min(low, e);
            high = std::max(high, e);
            s_.Frame();
        }
        // The first pair of checks forbids leaving the range; the second demands that both ends
        // are nearly reached, which a motionless logo would fail.
        EXPECT_GE(low, k.low - 1e-5f);
        EXPECT_LE(high, k.high + 1e-5f);
        EXPECT_NEAR(k.low, low, 0.01f);
        EXPECT_NEAR(k.high, high, 0.01f);
    }
}

TEST_F(LogoMorphTest, TheLightSweepsDownwardsWhenClockwiseAndStaysWithinAFullTurn) {
    auto* animator = MakeAnimator(Mode::LightSweep);
    animator->lightSweepDuration = 4;  // 90 degrees a second
    logo_->SetActive(true);
    EXPECT_FLOAT_EQ(135, LightAngle(*animator));
    EXPECT_FLOAT_EQ(0.2f, Extrusion(*animator)) << "no pulse with the light at 135 degrees";
    // Half a second at 90 degrees a second takes 45 off the starting 135, which leaves 90.
    s_.Frames(16);
    EXPECT_NEAR(90, LightAngle(*animator), 1e-3f);
    // The pulse follows the sine of the distance from 135 degrees: 0.2 + 0.15 x 0.707 is about
    // 0.306.
    EXPECT_NEAR(0.2f + 0.15f * std::sin(45 * 3.14159265f / 180), Extrusion(*animator), 1e-4f);
    for (int frame = 0; frame < 32 * 6; ++frame) {
        s_.Frame();
        EXPECT_GE(LightAngle(*animator), 0);
        EXPECT_LT(LightAngle(*animator), 360);
    }
    // After 6.5 s in all, 135 - 585 is -450, and two full turns added give 270. Unlike
    // SetLightAngle, the sweep stays within 0 to 360.
    EXPECT_NEAR(270, LightAngle(*animator), 1e-2f) << "135 - 90 x 6.5, wrapped";

    // Changing the mode restarts the light at 135 before any frame has passed. One second at 45
    // degrees a second then brings it to 90.
    animator->SetAnimationMode(Mode::LivingGold);  // half the sweep's speed
    const float start = LightAngle(*animator);
    EXPECT_FLOAT_EQ(135, start);
    s_.Frames(32);
    EXPECT_NEAR(90, LightAngle(*animator), 1e-3f);
}

TEST_F(LogoMorphTest, TheWakeUpRisesToItsPeakThenSettlesAndBreathesAroundIt) {
    auto* animator = MakeAnimator(Mode::Static);
    logo_->SetActive(true);
    animator->PlayWakeUp();
    EXPECT_FLOAT_EQ(-0.8f, Extrusion(*animator));
    float peak = -1;
    // The rise ends after 38.4 frames, between two samples, so the highest value seen may fall
    // just short of 1; the peak check allows 0.01 for that.
    for (int frame = 0; frame < 64; ++frame) {  // rise 1.2 s and settle 0.8 s
        s_.Frame();
        peak = std::max(peak, Extrusion(*animator));
    }
    EXPECT_NEAR(1.0f, peak, 0.01f);
    s_.Frame();
    EXPECT_NEAR(0.4f, Extrusion(*animator), 0.02f);
    // Four more seconds of breathing must stay between 0.3 and 0.5.
    for (int frame = 0; frame < 32 * 4; ++frame) {
        s_.Frame();
        EXPECT_NEAR(0.4f, Extrusion(*animator), 0.1f + 1e-5f);
    }
    animator->StopAnimation();
    const float kept = Extrusion(*animator);
    s_.Frames(5);
    EXPECT_EQ(kept, Extrusion(*animator)) << "stopping keeps the last values";
}

}  // namespace
}  // namespace kelvo_ui::testing
