/*
 * Drives the logo animation controller frame by frame in a small scene and checks its sprite
 * loading, its warnings and the motion of its six styles. The fixture builds the controller under
 * an inactive root, the tests change its fields or files, and activating the root loads the
 * sprites and starts the chosen style. Results are read back from the log, the containers' active
 * flags, and the transforms and images. The frame loops count 32 frames to a second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/logo/logo_animation_controller.h"
#include "logo_scene.h"
#include "platform/core/random.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::LogType;
using kelvo::platform::Random;
using kelvo::platform::host::GameObject;
using kelvo::platform::host::Ref;
using kelvo::platform::host::RectTransform;
using kelvo::platform::ui::Canvas;
using kelvo::platform::ui::Image;
using Type = LogoAnimationType;

class LogoAnimationTest : public ::testing::Test {
protected:
    // A controller whose object is still inactive, with every style's scene objects.
    LogoAnimationController* MakeController(bool writeSprites = true) {
        // Without this step a test supplies the sprite files itself, or none, to exercise the
        // loading failures.
        if (writeSprites) s_->WriteAllSprites();
        root_ = s_->Object("Logo", nullptr, {300, 300});
        // The root is switched off before the component is added, so nothing starts until the test
        // has set the style and timings and activates it.
        root_->SetActive(false);
        auto* c = root_->AddComponent<LogoAnimationController>();
        // A fixed seed makes the sprite choices and the reel targets the same in each run.
        c->SetRandom(std::make_shared<Random>(7));

        c->cubeContainer = s_->Object("Cube", root_);
        c->cubeImage = s_->Object("CubeImage", c->cubeContainer.Get())->AddComponent<Image>();
        c->flipContainer = s_->Object("Flip", root_);
        c->flipImage = s_->Object("FlipImage", c->flipContainer.Get())->AddComponent<Image>();
        c->carouselContainer = s_->Object("Carousel", root_);
        c->orbitContainer = s_->Object("Orbit", root_);
        for (int i = 0; i < 6; ++i) {
            GameObject* icon = s_->Object("CarouselIcon" + std::to_string(i), c->carouselContainer.Get(), {40, 40});
            icon->AddComponent<Image>();
            auto* canvas = icon->AddComponent<Canvas>();
            canvas->SetOverrideSorting(true);
            c->carouselIcons.emplace_back(&icon->Transform());
            GameObject* orbiter = s_->Object("OrbitIcon" + std::to_string(i), c->orbitContainer.Get(), {40, 40});
            orbiter->AddComponent<Image>();
            c->orbitIcons.emplace_back(&orbiter->Transform());
        }
        c->slotContainer = s_->Object("Slot", root_);
        for (int i = 0; i < 3; ++i) {
            c->reelContainers.emplace_back(&s_->Object("Reel" + std::to_string(i), c->slotContainer.Get(), {100, 600})->Transform());
        }
        c->particleContainer = s_->Object("Particles", root_);
        c->particleMainImage = s_->Object("Main", c->particleContainer.Get(), {120, 80})->AddComponent<Image>();
        c->particlePoolParent = &s_->Object("Pool", c->particleContainer.Get())->Transform();
        c->particleCount = 12;
        return c;
    }

    std::vector<Ref<GameObject>> Containers(const LogoAnimationController& c) const {
        // This order decides the digit positions in Shown: cube, carousel, flip, orbit, slot,
        // particles. "001000" therefore means that just the flip container is active.
        return {c.cubeContainer, c.carouselContainer, c.flipContainer, c.orbitContainer, c.slotContainer, c.particleContainer};
    }
    // Which containers show, as a string of 0/1 in the order of the styles (a missing one is 0).
    std::string Shown(const LogoAnimationController& c) const {
        std::string out;
        // The null test comes first because some cases below clear a container on purpose and
        // still ask what shows.
        for (const auto& container : Containers(c)) out += container && container->ActiveSelf() ? '1' : '0';
        return out;
    }

    void SetUp() override { s_ = std::make_unique<LogoScene>(); }
    // A fresh scene for the next case of a table (the old one goes first: one host at a time).
    void Renew() {
        // Assigning the new scene directly would construct it while the old one still exists,
        // hence the separate reset. Objects of the old scene, root_ included, must not be used
        // until MakeController has run again.
        s_.reset();
        s_ = std::make_unique<LogoScene>();
    }

    std::unique_ptr<LogoScene> s_;
    GameObject* root_ = nullptr;
};

// Index 0 is a plain image, index 1 a 20 x 10 sheet cut into two 10 x 10 halves of which the first
// is used, and the other sprites have no file.
TEST_F(LogoAnimationTest, SpritesLoadSingleThenFromASlicedSheetAndMissingOnesAreNamed) {
    s_->WritePng("Sprites/BastosSmallEnhanced.png", 8, 6);
    s_->WritePng("Sprites/CopasSmallEnhanced.png", 20, 10);
    s_->assets.Write("Sprites/CopasSmallEnhanced.sheet.json",
                    R"({"sprites": [{"name": "Copas_0", "x": 0, "y": 0, "width": 10, "height": 10},
                                    {"name": "Copas_1", "x": 10, "y": 0, "width": 10, "height": 10}]})");
    auto* c = MakeController(false);
    root_->SetActive(true);

    EXPECT_TRUE(s_->log.Contains("LogoAnimationController: Loaded sprite [0] = BastosSmallEnhanced (8x6)"));
    EXPECT_TRUE(s_->log.Contains(
        "LogoAnimationController: Loaded sliced sprite [1] = CopasSmallEnhanced using first sub-sprite 'Copas_0' (10x10)"));
    EXPECT_TRUE(s_->log.Contains(
        "LogoAnimationController: Could not load sprite 'Sprites/Logo_text_arabic' (not found as single or sliced sprite)"));
    // Six sprites less the two written above leaves four, with one warning for each.
    EXPECT_EQ(4, s_->log.Count(LogType::Warning));
    // Asserted rather than expected, because the next check reads through the pointer.
    ASSERT_NE(nullptr, c->AllSprites()[1]);
    EXPECT_EQ("Copas_0", c->AllSprites()[1]->Name());
    EXPECT_EQ(nullptr, c->AllSprites()[5]);
    // A missing sprite in the sequence is an empty image, not a stop.
    EXPECT_TRUE(c->IsAnimating());
}

TEST_F(LogoAnimationTest, WithoutAnySpriteNoStyleStarts) {
    auto* c = MakeController(false);
    root_->SetActive(true);
    EXPECT_TRUE(s_->log.Contains("LogoAnimationController: No sprites loaded"));
    EXPECT_FALSE(c->IsAnimating());
    EXPECT_EQ("000000", Shown(*c));
}

TEST_F(LogoAnimationTest, EachStyleWarnsWithWhatItMissesAndRunsNothing) {
    // Each case breaks one requirement through a function that runs before activation. The warning
    // reports the state of the requirements together, so the intact one reads True beside the
    // broken one's False or count: dropping one of six carousel icons gives (True) and (5).
    struct Case {
        Type type;
        void (*breakIt)(LogoAnimationController&);
        const char* warning;
    };
    const Case cases[] = {
        {Type::RotatingCube, [](LogoAnimationController& c) { c.cubeImage = nullptr; },
         "LogoAnimationController: RotatingCube requires cubeContainer (True) and cubeImage (False)"},
        {Type::CardCarousel, [](LogoAnimationController& c) { c.carouselIcons.pop_back(); },
         "LogoAnimationController: CardCarousel requires carouselContainer (True) and 6 carouselIcons (5)"},
        {Type::CardFlipShuffle, [](LogoAnimationController& c) { c.flipContainer = nullptr; },
         "LogoAnimationController: CardFlipShuffle requires flipContainer (False) and flipImage (True)"},
        {Type::FloatingOrbit, [](LogoAnimationController& c) { c.orbitContainer = nullptr; c.orbitIcons.clear(); },
         "LogoAnimationController: FloatingOrbit requires orbitContainer (False) and 6 orbitIcons (0)"},
        {Type::SlotMachine, [](LogoAnimationController& c) { c.reelContainers.clear(); },
         "LogoAnimationController: SlotMachine requires slotContainer (True) and reelContainers (0)"},
        {Type::SlotMachine, [](LogoAnimationController& c) { c.slotIconHeight = 0; },
         "LogoAnimationController: SlotMachine requires a slotIconHeight above 0 (0)"},
        {Type::MorphingParticles, [](LogoAnimationController& c) { c.particleMainImage = nullptr; },
         "LogoAnimationController: MorphingParticles requires particleContainer (True) and particleMainImage (False)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.warning);
        Renew();
        auto* c = MakeController();
        c->currentAnimation = k.type;
        k.breakIt(*c);
        root_->SetActive(true);
        s_->Frames(3);
        // The whole list of warnings is compared after three frames, so a warning repeated on each
        // frame would fail as well as a missing one.
        EXPECT_EQ(std::vector<std::string>{k.warning}, s_->log.Messages(LogType::Warning));
        EXPECT_FALSE(c->IsAnimating());
        EXPECT_EQ("000000", Shown(*c));
    }
}


// The sprite index an image shows, by the sprite it holds.
int IndexOf(const LogoAnimationController& c, const Image& image) {
    for (int i = 0; i < LogoAnimationController::SpriteCount; ++i) {
        if (c.AllSprites()[static_cast<size_t>(i)] == image.GetSprite()) return i;
    }
    return -1;
}

TEST_F(LogoAnimationTest, TheCubeNeverShowsOneSpriteTwiceInARowAndTheFlipAlternatesTheTextLogos) {
    auto* c = MakeController();
    root_->SetActive(true);
    // Holds the first sprite and then one entry for each change seen. The loop covers 60 s, and at
    // 2.4 s a turn that is about 25 changes, enough for the count of more than 20 below.
    std::vector<int> cube{IndexOf(*c, *c->cubeImage)};
    bool closed = false;
    for (int frame = 0; frame < 32 * 60; ++frame) {
        s_->Frame();
        // The sprite turns by narrowing in x, so a width near zero must be seen at least once,
        // while the height stays at 1.
        closed = closed || c->cubeImage->Transform()->LocalScale().x < 0.01f;
        int shown = IndexOf(*c, *c->cubeImage);
        if (shown != cube.back()) cube.push_back(shown);
    }
    EXPECT_EQ(0, cube.front());
    EXPECT_GT(cube.size(), 20u);  // a turn every 2.4 s
    EXPECT_TRUE(closed);
    for (size_t i = 1; i < cube.size(); ++i) EXPECT_NE(cube[i - 1], cube[i]) << "at change " << i;
    EXPECT_EQ(6u, std::set<int>(cube.begin(), cube.end()).size()) << "every other sprite can come next";
    EXPECT_EQ(1.0f, c->cubeImage->Transform()->LocalScale().y);

    // The setter switches a running controller at once: the containers are checked without a frame
    // in between.
    c->CurrentAnimation(Type::CardFlipShuffle);
    EXPECT_EQ("001000", Shown(*c));
    std::vector<int> flip{IndexOf(*c, *c->flipImage)};
    for (int frame = 0; frame < 32 * 20; ++frame) {
        s_->Frame();
        int shown = IndexOf(*c, *c->flipImage);
        if (shown != flip.back()) flip.push_back(shown);
    }
    ASSERT_GT(flip.size(), 10u);
    // The flip starts on sprite 4, so even entries must be 4 and odd ones 5; a skipped or repeated
    // logo would shift the pattern.
    for (size_t i = 0; i < flip.size(); ++i) EXPECT_EQ(i % 2 == 0 ? 4 : 5, flip[i]) << "at change " << i;
    EXPECT_EQ(1.0f, c->flipImage->Transform()->LocalScale().x) << "the flip turns about the other axis";
}

TEST_F(LogoAnimationTest, EveryReelRestsOnAWholeSymbolAfterEachSpin) {
    auto* c = MakeController();
    c->currentAnimation = Type::SlotMachine;
    c->slotIconHeight = 50;
    c->slotIdleDuration = 1;
    c->slotSpinDuration = 0.5f;
    c->slotStopDuration = 0.25f;
    c->slotStopDelay = 0.125f;
    // 137 is 37 past a multiple of 50, so a spin that just added whole symbols would leave this
    // reel between two of them.
    c->reelContainers[1]->SetAnchoredPosition({0, 137});  // a reel that starts off the grid
    root_->SetActive(true);
    // A cycle lasts 1 + 0.5 + 3 x 0.25 + 2 x 0.125 = 2.5 s; 3 s in, the reels rest in the second idle.
    s_->Seconds(1.25);
    bool spinning = false;
    for (auto& reel : c->reelContainers) spinning = spinning || reel->AnchoredPosition().y != 0;
    EXPECT_TRUE(spinning);
    s_->Seconds(1.75);
    std::set<float> seen;
    for (int cycle = 0; cycle < 12; ++cycle) {
        for (auto& reel : c->reelContainers) {
            float y = reel->AnchoredPosition().y;
            seen.insert(y);
            EXPECT_GE(y, 0);
            // Six symbols of height 50 make a strip of 300. The resting offsets run from 0 to 250,
            // since 300 would be the first symbol again; for the same reason the moving offsets
            // must stay below 300.
            EXPECT_LE(y, 250);
            EXPECT_EQ(0, std::fmod(y, 50.0f)) << "cycle " << cycle << " rests at " << y;
        }
        // Within the spin and the stops every offset stays on the strip.
        for (int frame = 0; frame < 80; ++frame) {
            s_->Frame();
            for (auto& reel : c->reelContainers) {
                EXPECT_GE(reel->AnchoredPosition().y, 0);
                EXPECT_LT(reel->AnchoredPosition().y, 300);
            }
        }
    }
    // Three reels over 12 cycles give 36 rests on six possible offsets, and at least four
    // different ones must turn up.
    EXPECT_GT(seen.size(), 3u) << "the targets are drawn, not fixed";
}

TEST_F(LogoAnimationTest, NearerCarouselIconsAreBiggerAndDrawnAboveFartherOnes) {
    auto* c = MakeController();
    c->currentAnimation = Type::CardCarousel;
    root_->SetActive(true);
    // At the start icon 0 stands at the front (angle 0) and icon 3 at the back.
    EXPECT_EQ(10, c->carouselIcons[0]->GetComponent<Canvas>()->SortingOrder());
    EXPECT_EQ(0, c->carouselIcons[3]->GetComponent<Canvas>()->SortingOrder());
    EXPECT_NEAR(1.2f, c->carouselIcons[0]->LocalScale().x, 1e-5f);
    EXPECT_NEAR(40.0f, c->carouselIcons[0]->AnchoredPosition().y, 1e-4f);
    EXPECT_NEAR(0.6f, c->carouselIcons[3]->LocalScale().x, 1e-5f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(i, IndexOf(*c, *c->carouselIcons[static_cast<size_t>(i)]->GetComponent<Image>()));
    for (int frame = 0; frame < 32 * 13; ++frame) {  // more than a full turn at 30 degrees a second
        s_->Frame();
        for (const auto& a : c->carouselIcons) {
            for (const auto& b : c->carouselIcons) {
                // Between the two ends a scale difference of 0.6 covers 10 orders, about 0.06 for
                // each. The margin of 0.07 passes over pairs so close in depth that they may share
                // an order.
                if (a->LocalScale().x > b->LocalScale().x + 0.07f) {
                    EXPECT_GT(a->GetComponent<Canvas>()->SortingOrder(), b->GetComponent<Canvas>()->SortingOrder());
                }
            }
        }
    }
}

TEST_F(LogoAnimationTest, TheParticlePoolIsMadeOnceAndReused) {
    auto* c = MakeController();
    c->currentAnimation = Type::MorphingParticles;
    root_->SetActive(true);
    GameObject* pool = c->particlePoolParent->GetGameObject();
    // The count comes from particleCount in MakeController. It is asserted because the loop below
    // takes each child by index.
    ASSERT_EQ(12, pool->ChildCount());
    for (int i = 0; i < 12; ++i) {
        GameObject* particle = pool->Child(i);
        EXPECT_EQ("Particle_" + std::to_string(i), particle->Name());
        EXPECT_FALSE(particle->ActiveSelf());
        EXPECT_EQ((kelvo::platform::host::Vector2{8, 8}), particle->Transform().SizeDelta());
    }
    // Display 2 s, then the dissolve scatters the particles and the main image fades out.
    s_->Seconds(2.25);
    // At 2.25 s the dissolve has run for a quarter of a second, so the particles are out and the
    // main image is partly faded.
    EXPECT_TRUE(pool->Child(0)->ActiveSelf());
    EXPECT_LT(c->particleMainImage->GetColor().a, 1.0f);
    s_->Seconds(2);
    EXPECT_FALSE(pool->Child(0)->ActiveSelf()) << "re-formed";
    EXPECT_EQ(1.0f, c->particleMainImage->GetColor().a);
    // The particles re-form into another sprite than the one at index 0.
    EXPECT_NE(0, IndexOf(*c, *c->particleMainImage));

    // Leaving the style and coming back starts it a second time; a pool made anew would then hold
    // 24 children.
    c->CurrentAnimation(Type::RotatingCube);
    c->CurrentAnimation(Type::MorphingParticles);
    EXPECT_EQ(12, pool->ChildCount());
}

TEST_F(LogoAnimationTest, AStyleSetWhileInactiveStartsOnEnableAndOneSetByTheSceneNextFrame) {
    auto* c = MakeController();
    c->CurrentAnimation(Type::FloatingOrbit);
    EXPECT_EQ(Type::FloatingOrbit, c->CurrentAnimation());
    // On an inactive object the setter just stores the style, and the activation below starts it.
    EXPECT_FALSE(c->IsAnimating());
    root_->SetActive(true);
    EXPECT_EQ("000100", Shown(*c));
    s_->Frames(10);
    // Taken after ten frames of orbiting, so that the later comparison would notice both a reset
    // and a further step.
    const auto orbitPlace = c->orbitIcons[2]->AnchoredPosition();

    // Writing the field directly, unlike calling the setter, takes effect on the next frame. The
    // orbit container is therefore still the one showing right after the write, and the slot
    // container shows one frame later.
    c->currentAnimation = Type::SlotMachine;  // as the scene writes it
    EXPECT_EQ("000100", Shown(*c));
    s_->Frame();
    EXPECT_EQ("000010", Shown(*c));
    EXPECT_EQ(orbitPlace, c->orbitIcons[2]->AnchoredPosition()) << "a stopped style leaves its objects as they stood";

    // Deactivation must stop the running style and hide its container as well.
    root_->SetActive(false);
    EXPECT_EQ("000000", Shown(*c));
    EXPECT_FALSE(c->IsAnimating());
}

}  // namespace
}  // namespace kelvo_ui::testing
