/*
 * Checks card slides by stepping a scene frame by frame and comparing each card's parent, place
 * and turn with values worked out in the test. A single slide lifts the card to the animation
 * root, flies it to an anchor and snaps it into that anchor; a trick collection flies several
 * cards to one point, leaves them under the root and calls back once. The remaining tests
 * interrupt, replace or switch off these flights, or pass missing arguments. Start values are read
 * before a slide begins and end values are computed from the same easing curve, so the order of
 * reading and calling matters throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "table/pieces/card_animation_controller.h"
#include "table/pieces/debug_log_filters.h"
#include "table_pieces_scene.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using kelvo::testing_support::EaseInOut;
using kelvo::testing_support::ExpectNear;
using kelvo::testing_support::TablePiecesScene;
using kelvo_ui::DebugLogFilters;
using kelvo_ui::GameTable::CardAnimationController;

namespace {

// The tests count in whole frames: 6 of them are 0.1875 s, so one is 1/32 s. That is exact in
// binary, and 8 frames land precisely on a 0.25 s slide and 16 on a 0.5 s collection.
constexpr float Frame = static_cast<float>(TablePiecesScene::FrameSeconds);

// Cards start in the hand or in the trick area, play slides end in the anchor and collections end
// at the winner. Trick area and anchor are both turned, by 30 and 60 degrees, so a slide that used
// the anchor's local rotation in place of its world rotation would miss by 30 degrees.
class CardAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        hand_ = &t_.Object("BottomArea", nullptr, {800, 140})->Transform();
        hand_->SetAnchoredPosition({0, -300});
        trick_ = &t_.Object("TrickArea", nullptr, {300, 300})->Transform();
        trick_->SetAnchoredPosition({100, 100});
        trick_->SetLocalEulerAngles({0, 0, 30});
        anchor_ = &t_.Object("PlayedCardAnchorRight", trick_->GetGameObject(), {95, 140})->Transform();
        anchor_->SetAnchoredPosition({80, 0});
        anchor_->SetLocalEulerAngles({0, 0, 60});
        winner_ = &t_.Object("HandAnchor", nullptr, {10, 10})->Transform();
        winner_->SetAnchoredPosition({-400, 200});
        root_ = &t_.Object("AnimationRoot", nullptr, {1000, 800})->Transform();
        // The controller sits on an object of its own, away from the cards, so a test can
        // deactivate it without deactivating what it moves.
        controller_ = t_.Object("Table")->AddComponent<CardAnimationController>();
        controller_->animationRoot = root_;
    }

    // Without a parent the card goes into the hand. Its scale of 0.8 differs from the default so
    // that tests can see it survive the change of parent and the flight.
    RectTransform* Card(const std::string& name, Vector2 at, RectTransform* parent = nullptr) {
        auto* card = &t_.Object(name, (parent ? parent : hand_)->GetGameObject(), {95, 140})->Transform();
        card->SetAnchoredPosition(at);
        card->SetLocalScale({0.8f, 0.8f, 1});
        return card;
    }

    // Compares by the angle between the two, in degrees, so small rounding in the interpolated
    // components is tolerated.
    static void ExpectSameRotation(Quaternion expected, Quaternion actual) {
        EXPECT_NEAR(0.0f, Quaternion::Angle(expected, actual), 0.05f);
    }
    // Centred in the anchor, turned as the anchor.
    void ExpectSnapped(RectTransform* card, RectTransform* anchor) {
        // Parent, centred anchors and pivot, zero offset and identity rotation together put the
        // card on the anchor's centre; the world position and rotation below confirm the result
        // independently.
        EXPECT_EQ(anchor, card->Parent());
        EXPECT_EQ((Vector2{0.5f, 0.5f}), card->AnchorMin());
        EXPECT_EQ((Vector2{0.5f, 0.5f}), card->AnchorMax());
        EXPECT_EQ((Vector2{0.5f, 0.5f}), card->Pivot());
        EXPECT_EQ((Vector2{0, 0}), card->AnchoredPosition());
        EXPECT_EQ(Quaternion::Identity(), card->LocalRotation());
        ExpectNear(anchor->Position(), card->Position());
        ExpectSameRotation(anchor->Rotation(), card->Rotation());
    }

    TablePiecesScene t_;
    RectTransform* hand_ = nullptr;
    RectTransform* trick_ = nullptr;
    RectTransform* anchor_ = nullptr;
    RectTransform* winner_ = nullptr;
    RectTransform* root_ = nullptr;
    CardAnimationController* controller_ = nullptr;
};

TEST_F(CardAnimationTest, APlaySlideFliesAboveEverythingToTheRotatedAnchorAndSnapsIntoIt) {
    RectTransform* card = Card("12B", {-100, 0});
    Card("Other", {100, 0}, root_);  // something already under the animation root
    // Taken before the call, which moves the card under another parent; the flight must begin from
    // this world placement.
    Vector3 start = card->Position();
    Quaternion startRotation = card->Rotation();
    Vector3 end = anchor_->Position();
    Quaternion endRotation = anchor_->Rotation();

    controller_->PlayCardSlide("12B", card, anchor_);
    EXPECT_TRUE(controller_->HasActiveAnimations());
    EXPECT_EQ(root_, card->Parent());
    // The last sibling is drawn on top in a canvas, hence above "Other", which was there first.
    EXPECT_EQ(root_->ChildCount() - 1, card->GetSiblingIndex());
    ExpectNear(start, card->Position());  // world placement kept

    t_.Frames(3);
    anchor_->SetAnchoredPosition({40, 40});  // read when the slide started: the flight keeps its course
    t_.Frame();
    // Four frames are 0.125 s, half of the 0.25 s, and the easing is applied to that share.
    float t = EaseInOut(4 * Frame / 0.25f);
    ExpectNear(Vector3::LerpUnclamped(start, end, t), card->Position());
    ExpectSameRotation(Quaternion::LerpUnclamped(startRotation, endRotation, t), card->Rotation());
    EXPECT_EQ((Vector3{0.8f, 0.8f, 1}), card->LocalScale());
    // Brings the count to 7 frames, 0.21875 s: one short of the end.
    t_.Frames(3);
    EXPECT_TRUE(controller_->HasActiveAnimations());
    t_.Frame();  // 0.25 s: done
    EXPECT_FALSE(controller_->HasActiveAnimations());
    // The anchor moved during the flight, so the card flew to the old place but ends at the new
    // one, because the snap makes it a child of the anchor.
    ExpectSnapped(card, anchor_);
    EXPECT_EQ((Vector3{0.8f, 0.8f, 1}), card->LocalScale());
}

TEST_F(CardAnimationTest, AnOvershootingCurveCarriesTheCardPastItsTarget) {
    RectTransform* card = Card("7O", {-300, 0});
    // Reads above 1 once t passes two thirds. Six of eight frames give t = 0.75 and 1.5 * 0.75 =
    // 1.125, so the interpolation must not clamp.
    controller_->PlayCurve([](float t) { return 1.5f * t; });
    controller_->PlayCardSlide("7O", card, anchor_);
    // May be read after the call here, since changing the parent keeps the world position and no
    // frame has run yet.
    Vector3 start = card->Position();
    Vector3 end = anchor_->Position();
    t_.Frames(6);  // 0.1875 s: the curve reads 1.125
    ExpectNear(Vector3::LerpUnclamped(start, end, 1.125f), card->Position());
    EXPECT_GT(card->Position().x, end.x);

    controller_->PlayCurve(nullptr);  // none is the straight line
    EXPECT_FLOAT_EQ(0.3f, controller_->PlayCurve()(0.3f));
    // Zero is raised to the floor of 0.01 s, so dividing by the duration stays possible.
    controller_->DefaultPlayDuration(0);
    EXPECT_FLOAT_EQ(0.01f, controller_->DefaultPlayDuration());
}

// One card can have only one slide. The second call first places the card in the new anchor and
// then starts from there, so start and end coincide.
TEST_F(CardAnimationTest, SlidingACardAlreadyInFlightSnapsItIntoTheNewAnchorAndSlidesFromThere) {
    RectTransform* card = Card("3C", {-100, 0});
    RectTransform* other = &t_.Object("PlayedCardAnchorTop", nullptr, {95, 140})->Transform();
    other->SetAnchoredPosition({0, 250});
    controller_->PlayCardSlide("3C", card, anchor_);
    t_.Frames(3);
    controller_->PlayCardSlide("3C", card, other);
    // The earlier slide was replaced and doesn't run alongside, where it would pull the card back
    // to the first anchor.
    EXPECT_EQ(1, controller_->ActiveSlideCount());
    Vector3 there = other->Position();
    ExpectNear(there, card->Position());
    t_.Frames(4);
    ExpectNear(there, card->Position());  // no visible motion
    // The replacement still lasts its full 8 frames, although nothing is seen to move.
    t_.Frames(4);
    EXPECT_FALSE(controller_->HasActiveAnimations());
    ExpectSnapped(card, other);
}

TEST_F(CardAnimationTest, ATrickCollectionMovesAllCardsTogetherLaterOnesAboveAndCompletesOnce) {
    // Four cards at different places under the turned trick area, so each has its own start
    // position to interpolate from.
    std::vector<RectTransform*> cards = {Card("1O", {-200, 0}, trick_), Card("3O", {0, 100}, trick_),
                                         Card("12O", {200, 0}, trick_), Card("7O", {0, -100}, trick_)};
    std::vector<Vector3> starts;
    for (auto* c : cards) starts.push_back(c->Position());
    std::vector<Quaternion> startRotations;
    for (auto* c : cards) startRotations.push_back(c->Rotation());
    int completed = 0;
    controller_->PlayTrickCollectionSlide(cards, winner_, [&] { ++completed; });
    EXPECT_TRUE(controller_->HasActiveAnimations());
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(root_, cards[i]->Parent());
        // The order in the list becomes the stacking order under the root.
        if (i > 0) {
            EXPECT_GT(cards[i]->GetSiblingIndex(), cards[i - 1]->GetSiblingIndex());
        }
    }
    t_.Frames(6);
    // 6 of 16 frames, a share of 0.375, the same for each card as they all travel on one timer.
    float t = EaseInOut(6 * Frame / 0.5f);
    for (size_t i = 0; i < cards.size(); ++i) {
        ExpectNear(Vector3::LerpUnclamped(starts[i], winner_->Position(), t), cards[i]->Position());
        ExpectSameRotation(Quaternion::LerpUnclamped(startRotations[i], winner_->Rotation(), t), cards[i]->Rotation());
    }
    // 15 frames in total, 0.46875 s: the completion must not come early.
    t_.Frames(9);
    EXPECT_EQ(0, completed);
    t_.Frame();  // 0.5 s
    EXPECT_EQ(1, completed);
    EXPECT_FALSE(controller_->HasActiveAnimations());
    for (auto* c : cards) {
        ExpectNear(winner_->Position(), c->Position());
        EXPECT_EQ(root_, c->Parent());  // the caller hides them where they met
    }
    // Runs on past the end to show that the completion isn't repeated.
    t_.Frames(5);
    EXPECT_EQ(1, completed);
}

TEST_F(CardAnimationTest, ACollectionReplacedMidWayStopsWhereItIsAndNeverCompletes) {
    std::vector<RectTransform*> first = {Card("1E", {-200, 0}, trick_), Card("2E", {200, 0}, trick_)};
    int firstDone = 0, secondDone = 0;
    controller_->PlayTrickCollectionSlide(first, winner_, [&] { ++firstDone; });
    t_.Frames(5);
    // Read before the second call and without another frame in between, so it is the exact place
    // where the first collection stops.
    Vector3 stoppedAt = first[0]->Position();
    // Takes over one card of the first collection and adds a new one. The shared card must follow
    // the new flight, the one left out must stay put.
    std::vector<RectTransform*> second = {first[1], Card("4E", {0, 0}, trick_)};
    controller_->PlayTrickCollectionSlide(second, anchor_, [&] { ++secondDone; });
    // More than the 16 frames of a collection, so the first one would have completed too had it
    // still been running.
    t_.Frames(20);
    EXPECT_EQ(0, firstDone);
    EXPECT_EQ(1, secondDone);
    ExpectNear(stoppedAt, first[0]->Position());
    for (auto* c : second) ExpectNear(anchor_->Position(), c->Position());
}

TEST_F(CardAnimationTest, CancelAllLeavesEveryCardWhereItStandsWithoutSnapOrCompletion) {
    RectTransform* a = Card("5B", {-100, 0});
    RectTransform* b = Card("6B", {100, 0});
    std::vector<RectTransform*> trick = {Card("1B", {0, 0}, trick_)};
    int completed = 0;
    controller_->PlayCardSlide("5B", a, anchor_);
    controller_->PlayCardSlide("6B", b, anchor_);
    controller_->PlayTrickCollectionSlide(trick, winner_, [&] { ++completed; });
    // Early enough for both kinds of flight to be under way, at 0.09375 s.
    t_.Frames(3);
    Vector3 atA = a->Position(), atB = b->Position(), atTrick = trick[0]->Position();
    controller_->CancelAll();
    EXPECT_FALSE(controller_->HasActiveAnimations());
    // Longer than a slide and a collection, so a flight that survived the cancel would show in the
    // positions.
    t_.Frames(20);
    ExpectNear(atA, a->Position());
    ExpectNear(atB, b->Position());
    ExpectNear(atTrick, trick[0]->Position());
    // Nothing is put back: a cancelled card stays under the animation root, and its owner has to
    // place it again.
    EXPECT_EQ(root_, a->Parent());
    EXPECT_EQ(0, completed);
}

TEST_F(CardAnimationTest, WithAnimationsOffOrAnInactiveControllerSlidesSnapAndCollectionsCompleteUnmoved) {
    // Each pass tests one cause alone: first an active controller with animations off, then an
    // inactive one with animations on. That is why the same flag is passed to AnimationsEnabled.
    for (bool inactive : {false, true}) {
        SCOPED_TRACE(inactive);
        controller_->GetGameObject()->SetActive(!inactive);
        controller_->AnimationsEnabled(inactive);
        RectTransform* card = Card(inactive ? "10C" : "11C", {-100, 0});
        controller_->PlayCardSlide(card->Name(), card, anchor_);
        // Checked with no frame in between: the snap happens inside the call.
        ExpectSnapped(card, anchor_);
        EXPECT_FALSE(controller_->HasActiveAnimations());

        RectTransform* trickCard = Card("1C", {0, 0}, trick_);
        Vector3 before = trickCard->Position();
        int completed = 0;
        controller_->PlayTrickCollectionSlide({trickCard}, winner_, [&] { ++completed; });
        // The completion also runs inside the call, so a caller must be ready for it before
        // PlayTrickCollectionSlide returns.
        EXPECT_EQ(1, completed);
        t_.Frames(3);
        ExpectNear(before, trickCard->Position());
        // The card isn't even lifted to the root; a collection that doesn't fly leaves the trick
        // as it was.
        EXPECT_EQ(trick_, trickCard->Parent());
    }
}

TEST_F(CardAnimationTest, ACollectionOfOnlyMissingCardsCompletesAtOnceWithItsWarnings) {
    LogCapture log;
    int completed = 0;
    controller_->PlayTrickCollectionSlide({nullptr, nullptr}, winner_, [&] { ++completed; });
    EXPECT_EQ(1, completed);
    EXPECT_FALSE(controller_->HasActiveAnimations());
    // One warning for each null card and a last one when none remain. They appear although the
    // animation switch is off, which governs only the plain diagnostics.
    EXPECT_EQ(
        (std::vector<std::string>{"[Anim] Skipping null card in collection", "[Anim] Skipping null card in collection",
                                  "[Anim] TrickCollectionSlide: No valid cards to animate"}),
        log.Messages(LogType::Warning));

    // An empty list or no destination: only the (switched) diagnostic, and the completion.
    controller_->PlayTrickCollectionSlide({}, winner_, [&] { ++completed; });
    controller_->PlayTrickCollectionSlide({Card("2O", {0, 0})}, nullptr, [&] { ++completed; });
    // One completion for each of the three calls: a caller waiting for it isn't left hanging by
    // bad arguments.
    EXPECT_EQ(3, completed);
    EXPECT_TRUE(log.Messages(LogType::Log).empty());
}

TEST_F(CardAnimationTest, DiagnosticsGoThroughTheAnimationSwitch) {
    LogCapture log;
    RectTransform* card = Card("12B", {0, 0});
    // An empty id is enough to abort, even with a valid card and destination.
    controller_->PlayCardSlide("", card, anchor_);  // aborted: not moved
    EXPECT_EQ(hand_, card->Parent());
    controller_->PlayCardSlide("12B", card, anchor_);
    // Ten frames cover the whole 8-frame slide, so its completion message would have been due as
    // well.
    t_.Frames(10);
    EXPECT_TRUE(log.Lines().empty());

    DebugLogFilters::AnimationLogsEnabled(true);
    controller_->PlayCardSlide("", nullptr, anchor_);
    RectTransform* next = Card("1B", {0, 0});
    controller_->PlayCardSlide("1B", next, anchor_);
    t_.Frames(10);
    // The complete list is compared, so nothing from the calls made before the switch was on may
    // turn up later.
    EXPECT_EQ((std::vector<std::string>{
                  "[Anim] PlayCardSlide aborted (cardId: , cardTransform null? True, destination null? False)",
                  "[Anim] PlayCardSlide start (card=1B, source=1B, destination=PlayedCardAnchorRight)",
                  "[Anim] PlayCardSlide completed (card=1B)"}),
              log.Messages(LogType::Log));
}

}  // namespace
