/*
 * Checks how an area of cards sets its paddings and animates its cards, by adding or removing
 * children and stepping frames. A layout group computes the resting places; the controller watches
 * the number of active children, picks a padding, and for a deal, a slide or a collapse switches
 * the group off while it moves the cards itself. A canvas group hides the area while a fresh hand
 * is being laid out and after a collapse. Most tests therefore take a snapshot of positions, run a
 * set number of frames and compare with an eased interpolation between two snapshots.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/layout_group.h"
#include "table/pieces/player_area_layout_controller.h"
#include "table_pieces_scene.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::EaseInOut;
using kelvo::testing_support::ExpectNear;
using kelvo::testing_support::TablePiecesScene;
using kelvo_ui::GameTable::LayoutOrientation;
using kelvo_ui::GameTable::PlayerAreaLayoutController;

namespace {

// 6.359 * 15 = 95.385, the product of the card base width and card scale used in the padding
// cases.
constexpr float Extent = 6.359f * 15;  // a card's laid-out width
constexpr float Frame = static_cast<float>(TablePiecesScene::FrameSeconds);

// Holds one area with its layout group, controller and canvas group. MakeArea has to come first in
// a test, as AddCards and DealHand use the controller it creates.
class PlayerAreaLayoutTest : public ::testing::Test {
protected:
    // A row 1000 wide (or a column 600 high) whose cards overlap by the controller's minimum share.
    void MakeArea(LayoutOrientation orientation = LayoutOrientation::Horizontal) {
        bool row = orientation == LayoutOrientation::Horizontal;
        area_ = t_.Object("BottomArea", nullptr, row ? Vector2{1000, 140} : Vector2{140, 600});
        HorizontalOrVerticalLayoutGroup* group = nullptr;
        if (row) {
            group = area_->AddComponent<HorizontalLayoutGroup>();
        } else {
            group = area_->AddComponent<VerticalLayoutGroup>();
        }
        // Each card overlaps the one before by 15 percent, so the next card starts 0.85 * 95.385 =
        // 81.08 further on. This has to agree with the controller's share, or its padding wouldn't
        // fit the cards.
        group->SetSpacing(-Extent * 0.15f);
        group->SetChildAlignment(TextAnchor::MiddleCenter);
        // Without forced expansion the cards keep their spacing and gather around the centre,
        // which the checks on the hand's ends rely on.
        group->SetChildForceExpandWidth(false);
        group->SetChildForceExpandHeight(false);
        group_ = group;
        // Added after the group, because the controller looks for a layout group on its object and
        // logs an error when there is none.
        controller_ = area_->AddComponent<PlayerAreaLayoutController>();
        controller_->orientation = orientation;
        fade_ = area_->GetComponent<CanvasGroup>();
        // Lets the controller start with no children, so the cards added next count as a fresh
        // hand and not as its starting state.
        t_.Frame();  // start: an empty area
    }

    // The long side follows the area's axis only in the size: Extent is the width in a row and the
    // height in a column. The prefix keeps names apart when a test adds cards more than once.
    std::vector<RectTransform*> AddCards(int count, const std::string& prefix = "c") {
        std::vector<RectTransform*> cards;
        for (int i = 0; i < count; ++i) {
            bool row = controller_->orientation == LayoutOrientation::Horizontal;
            GameObject* card =
                t_.Object(prefix + std::to_string(i), area_, row ? Vector2{Extent, 140} : Vector2{140, Extent});
            cards.push_back(&card->Transform());
        }
        return cards;
    }

    // Plays the deal of a fresh hand to its end.
    std::vector<RectTransform*> DealHand(int count) {
        auto cards = AddCards(count);
        // Three frames to settle, lay out and stack the cards, then 20 for the fan-out: 0.6 s
        // isn't reached by 19 frames (0.59375 s) but is by 20 (0.625 s).
        t_.Frames(3 + 20);
        EXPECT_FALSE(controller_->IsAnimating());
        return cards;
    }

    // Returns copies, so a snapshot stays as it was while the cards move on.
    static std::vector<Vector2> Positions(const std::vector<RectTransform*>& cards) {
        std::vector<Vector2> out;
        for (auto* c : cards) out.push_back(c->AnchoredPosition());
        return out;
    }

    TablePiecesScene t_;
    GameObject* area_ = nullptr;
    HorizontalOrVerticalLayoutGroup* group_ = nullptr;
    PlayerAreaLayoutController* controller_ = nullptr;
    CanvasGroup* fade_ = nullptr;
};

TEST_F(PlayerAreaLayoutTest, PaddingsNarrowTheGroupToTheCardsOverlappingByTheMinimumShare) {
    struct Case {
        const char* name;
        LayoutOrientation orientation;
        float extent;  // the area's width (row) or height (column)
        int cards;
        float cardBaseWidth, cardScale, overlap;
        // Expected on both ends of the main axis, after UpdateLayoutPadding.
        int padding;
        // Expected on the same two ends after SetCompressedPadding, which leaves room for a single
        // card.
        int compressed;
    };
    // The needed length is card * (1 + (n - 1) * (1 - overlap)), and the padding is half of what
    // remains. Ten cards need 95.385 * 8.65 = 825.08, so a width of 1000 leaves 87.46 on each
    // side, rounded to 87; a width of 800 is too small and gives 0. Halves go to the even number:
    // 2.5 becomes 2 and 3.5 becomes 4.
    const std::vector<Case> cases = {
        {"ten in a row 1000 wide", LayoutOrientation::Horizontal, 1000, 10, 6.359f, 15, 15, 87, 452},
        {"ten in a row 800 wide", LayoutOrientation::Horizontal, 800, 10, 6.359f, 15, 15, 0, 352},
        {"exactly the room needed", LayoutOrientation::Horizontal, 200, 2, 10, 10, 0, 0, 50},
        {"two in a row 400 wide", LayoutOrientation::Horizontal, 400, 2, 6.359f, 15, 15, 112, 152},
        {"five in a column 600 high", LayoutOrientation::Vertical, 600, 5, 6.359f, 15, 15, 90, 252},
        {"a half rounds down to even", LayoutOrientation::Horizontal, 205, 2, 10, 10, 0, 2, 52},
        {"a half rounds up to even", LayoutOrientation::Horizontal, 207, 2, 10, 10, 0, 4, 54},
        {"one card has none", LayoutOrientation::Horizontal, 1000, 1, 6.359f, 15, 15, 0, 452},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene for each case, so neither children nor settings carry over.
        TablePiecesScene scene;
        bool row = c.orientation == LayoutOrientation::Horizontal;
        GameObject* area = scene.Object("Area", nullptr, row ? Vector2{c.extent, 140} : Vector2{140, c.extent});
        HorizontalOrVerticalLayoutGroup* group = nullptr;
        if (row) {
            group = area->AddComponent<HorizontalLayoutGroup>();
        } else {
            group = area->AddComponent<VerticalLayoutGroup>();
        }
        auto* controller = area->AddComponent<PlayerAreaLayoutController>();
        controller->orientation = c.orientation;
        controller->cardBaseWidth = c.cardBaseWidth;
        controller->cardScale = c.cardScale;
        controller->minOverlapPercent = c.overlap;
        // Made without a size: the controller reckons with cardBaseWidth times cardScale, not with
        // the children's own rectangles.
        for (int i = 0; i < c.cards; ++i) scene.Object("c" + std::to_string(i), area);
        // A recognisable value on all four sides shows which of them the controller writes. In a
        // row top and bottom must keep their 9, in a column left and right.
        group->SetPadding(RectOffset{9, 9, 9, 9});
        controller->UpdateLayoutPadding();
        RectOffset expected = row ? RectOffset{c.padding, c.padding, 9, 9} : RectOffset{9, 9, c.padding, c.padding};
        // Below two cards nothing overlaps, and all four sides are reset, those across the axis
        // included.
        if (c.cards < 2) expected = RectOffset{};
        EXPECT_EQ(expected.left, group->Padding().left);
        EXPECT_EQ(expected.right, group->Padding().right);
        EXPECT_EQ(expected.top, group->Padding().top);
        EXPECT_EQ(expected.bottom, group->Padding().bottom);

        // Half of the area less one card, whatever the number of cards: (1000 - 95.385) / 2 =
        // 452.3 gives 452 for ten cards and for one.
        controller->SetCompressedPadding();
        EXPECT_EQ(c.compressed, row ? group->Padding().left : group->Padding().top);
        EXPECT_EQ(c.compressed, row ? group->Padding().right : group->Padding().bottom);
    }
}

TEST_F(PlayerAreaLayoutTest, ATenCardDealFansOutFromTheLeftMostSlotAndRevealsTheArea) {
    MakeArea();
    EXPECT_EQ(0, controller_->LastChildCount());
    auto cards = AddCards(10);
    // Filled card by card: hidden at the first, laid out compressed from the second.
    EXPECT_EQ(0.0f, fade_->alpha);
    EXPECT_TRUE(controller_->CardsHidden());
    // The group has to stay on while the area is hidden, as it computes the slots that the deal
    // will fan out to.
    EXPECT_TRUE(group_->Enabled());

    t_.Frame();  // the deal starts and lets the new children settle
    EXPECT_TRUE(controller_->IsAnimating());
    t_.Frame();  // the layout with the hand's own padding
    // The final padding comes before any motion, so the slots measured for the fan-out are those
    // the hand will rest in.
    EXPECT_EQ(87, group_->Padding().left);
    EXPECT_EQ(0.0f, fade_->alpha);
    t_.Frame();  // the fan-out starts: every card on the left-most slot, the area shown
    EXPECT_EQ(1.0f, fade_->alpha);
    EXPECT_FALSE(controller_->CardsHidden());
    // Off during the flight, or the group would put the cards back on their slots at each layout.
    EXPECT_FALSE(group_->Enabled());
    auto start = Positions(cards);

    // 8 frames are 0.25 s, a share of 0.4167 of the 0.6 s before easing.
    t_.Frames(8);
    auto middle = Positions(cards);
    // 19 frames in all, 0.59375 s, just short of the end.
    t_.Frames(11);
    EXPECT_TRUE(controller_->IsAnimating());
    t_.Frame();  // 0.625 s: done
    EXPECT_FALSE(controller_->IsAnimating());
    EXPECT_TRUE(group_->Enabled());
    auto final = Positions(cards);

    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        // Only x is shared in a row; each card keeps the y of its own slot.
        ExpectNear({final[0].x, final[i].y}, start[i]);
        float t = EaseInOut(8 * Frame / 0.6f);
        ExpectNear(Vector2::LerpUnclamped(start[i], final[i], t), middle[i]);
        if (i > 0) {
            EXPECT_GT(final[i].x, final[i - 1].x);
        }
    }
    // The hand spans the needed width, centred.
    EXPECT_NEAR(500 - 825.0805f / 2 + Extent / 2, final[0].x, 0.5f);
    // The last centre is 500 + 412.54 - 47.69 = 864.85, the mirror image of the first at 135.15.
    EXPECT_NEAR(500 + 825.0805f / 2 - Extent / 2, final[9].x, 0.5f);

    t_.Frame();  // at rest the layout keeps them where the deal put them
    auto rest = Positions(cards);
    for (size_t i = 0; i < cards.size(); ++i) ExpectNear(final[i], rest[i]);
    // One cached position for each card; later slides need to know where the cards stood.
    ASSERT_EQ(10u, controller_->CardPositionsCache().size());
}

TEST_F(PlayerAreaLayoutTest, AColumnStacksOnTheLargestYBeforeFanningOut) {
    MakeArea(LayoutOrientation::Vertical);
    auto cards = AddCards(4);
    // The third frame is the one that stacks the cards, so this snapshot shows them before they
    // spread.
    t_.Frames(3);
    auto start = Positions(cards);
    t_.Frames(20);
    auto final = Positions(cards);
    // Looked up over all slots instead of assuming that the first child is the top one.
    float top = final[0].y;
    for (const Vector2& p : final) top = std::max(top, p.y);
    for (size_t i = 0; i < cards.size(); ++i) ExpectNear({final[i].x, top}, start[i]);
    // Guards against a pass without motion: if all slots were equal, the checks above would hold
    // trivially.
    EXPECT_NE(final[0].y, final[3].y);
}

TEST_F(PlayerAreaLayoutTest, OneCardLeavingAHandOfTenSlidesTheOthersTogetherAndLeavesItAlone) {
    MakeArea();
    auto cards = DealHand(10);
    auto before = Positions(cards);

    RectTransform* played = cards[4];
    // Keeps its world placement, as a played card does when it goes to the table; the area only
    // notices that it has one child fewer.
    played->SetParent(&t_.canvas->Transform(), true);
    Vector2 playedAt = played->AnchoredPosition();
    // Removed from both lists so that an index still means the same card in each.
    cards.erase(cards.begin() + 4);
    before.erase(before.begin() + 4);

    // The group has already closed the gap in its own reckoning, so the controller has to set the
    // cards back to their cached positions, or they would jump first.
    t_.Frame();  // the slide starts where the cards stood
    EXPECT_TRUE(controller_->IsAnimating());
    for (size_t i = 0; i < cards.size(); ++i) ExpectNear(before[i], cards[i]->AnchoredPosition());
    // 0.15625 s of 0.3 s, a share of about 0.52.
    t_.Frames(5);
    auto middle = Positions(cards);
    // Nine frames are 0.28125 s, still inside the slide; the tenth passes 0.3 s.
    t_.Frames(4);
    EXPECT_TRUE(controller_->IsAnimating());
    t_.Frame();  // 0.3125 s: done
    EXPECT_FALSE(controller_->IsAnimating());
    auto after = Positions(cards);

    float t = EaseInOut(5 * Frame / 0.3f);
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(Vector2::LerpUnclamped(before[i], after[i], t), middle[i]);
    }
    EXPECT_GT(after[0].x, before[0].x);  // the nine close up towards the centre
    EXPECT_LT(after[8].x, before[8].x);
    // First and last centre lie equally far from the ends of the 1000 wide area, so the nine are
    // centred again.
    EXPECT_NEAR(1000 - after[8].x, after[0].x, 0.5f);
    // The slide must not touch a card that has left, since something else may be moving it by now.
    ExpectNear(playedAt, played->AnchoredPosition());
    t_.Frame();
    for (size_t i = 0; i < cards.size(); ++i) ExpectNear(after[i], cards[i]->AnchoredPosition());
}

TEST_F(PlayerAreaLayoutTest, CardsAddedToAHandJumpAloneOrReplayTheDealTogether) {
    MakeArea();
    DealHand(3);
    AddCards(1, "extra");
    // A frame between the two additions matters: the controller compares counts frame by frame and
    // sees 3 to 4, then 4 to 6.
    t_.Frame();
    EXPECT_FALSE(controller_->IsAnimating());  // one more card: into place without motion
    EXPECT_EQ(4, controller_->LastChildCount());
    AddCards(2, "more");
    t_.Frame();
    EXPECT_TRUE(controller_->IsAnimating());  // two at once: the whole hand is dealt again
}

TEST_F(PlayerAreaLayoutTest, ResizesAboveATenthInDistanceRecomputeThePaddingWithoutAnimation) {
    MakeArea();
    DealHand(10);
    // A wrong left padding serves as a marker: 5 means nothing was recomputed, 87 means it was.
    group_->SetPadding({5, group_->Padding().right, group_->Padding().top, group_->Padding().bottom});
    area_->Transform().SetSizeDelta({1000.06f, 140.06f});  // 0.085 away
    t_.Frame();
    EXPECT_EQ(5, group_->Padding().left);
    // Each axis changes by only 0.1, but the distance is the square root of 0.02, about 0.14, and
    // so above the limit. Half of 999.9 - 825.08 still rounds to 87.
    area_->Transform().SetSizeDelta({999.9f, 139.9f});  // 0.14 from the size last seen
    t_.Frame();
    EXPECT_EQ(87, group_->Padding().left);
    EXPECT_FALSE(controller_->IsAnimating());
}

TEST_F(PlayerAreaLayoutTest, AnAreaThatLosesItsLastChildResetsItsPaddingsAndForgetsThePositions) {
    MakeArea();
    for (bool animations : {false, true}) {  // at once, or through an empty reposition
        SCOPED_TRACE(animations);
        controller_->AnimationsEnabled(animations);
        // Brings the controller up to date with the empty area after the switch, before the next
        // hand arrives.
        controller_->ForceUpdateLayout();
        auto cards = DealHand(2);
        // Two cards need 95.385 * 1.85 = 176.46, leaving 411.77 on each side. In the second pass
        // the two inactive cards of the first are still children and must not change this.
        EXPECT_EQ(412, group_->Padding().left);
        for (auto* c : cards) c->GetGameObject()->SetActive(false);  // inactive children do not count
        // Enough for the 10 frames of a reposition and the frame that notices the change.
        t_.Frames(11);
        EXPECT_FALSE(controller_->IsAnimating());
        EXPECT_EQ(0, group_->Padding().left);
        EXPECT_EQ(0, group_->Padding().right);
        // Old positions would otherwise serve as starting points for cards that are no longer
        // there.
        EXPECT_TRUE(controller_->CardPositionsCache().empty());
        EXPECT_EQ(0, controller_->LastChildCount());
    }
}

TEST_F(PlayerAreaLayoutTest, ACollapseGathersTheCardsOnTheFirstSlotHidesTheAreaAndReportsOnce) {
    MakeArea();
    auto cards = DealHand(6);
    // The resting places, needed both as starting points and, through the first card, as the
    // meeting point.
    auto spread = Positions(cards);
    int reports = 0;
    controller_->PlayCollapseAnimation([&] { ++reports; });
    EXPECT_TRUE(controller_->IsAnimating());
    EXPECT_FALSE(group_->Enabled());
    t_.Frames(6);
    auto middle = Positions(cards);
    // 12 frames are 0.375 s, so the report isn't due before the 13th passes 0.4 s.
    t_.Frames(6);
    EXPECT_EQ(0, reports);
    t_.SetLayoutStage(false);  // the restored group lays the hidden cards out again at the frame's end
    t_.Frame();                // 0.40625 s
    t_.SetLayoutStage(true);
    EXPECT_EQ(1, reports);
    EXPECT_FALSE(controller_->IsAnimating());
    EXPECT_EQ(0.0f, fade_->alpha);
    EXPECT_TRUE(controller_->CardsHidden());
    EXPECT_TRUE(group_->Enabled());
    float t = EaseInOut(6 * Frame / 0.4f);
    for (size_t i = 0; i < cards.size(); ++i) {
        // Readable only because the layout stage was off in the last frame. The cards meet on the
        // first slot's x and keep their own y.
        ExpectNear({spread[0].x, spread[i].y}, cards[i]->AnchoredPosition());
        ExpectNear(Vector2::LerpUnclamped(spread[i], {spread[0].x, spread[i].y}, t), middle[i]);
        // The cache still holds the spread hand, not the gathered one, so a later animation
        // doesn't start from the pile.
        ExpectNear(spread[i], controller_->CardPositionsCache()[i].second);  // nothing captured
    }
    t_.Frames(5);
    EXPECT_EQ(1, reports);
    EXPECT_EQ(0.0f, fade_->alpha);  // hidden until the next deal

    // The next deal reveals it.
    controller_->ForceUpdateLayout();
    // The third frame is the one that starts the fan-out and shows the area again.
    t_.Frames(3);
    EXPECT_EQ(1.0f, fade_->alpha);
}

TEST_F(PlayerAreaLayoutTest, ACollapseOfAnEmptyOrInactiveAreaOrWithTheDealSwitchOffCompletesAtOnceUnhidden) {
    MakeArea();
    int reports = 0;
    // With no cards to gather, the action runs before the call returns.
    controller_->PlayCollapseAnimation([&] { ++reports; });
    EXPECT_EQ(1, reports);
    controller_->PlayCollapseAnimation(nullptr);  // no action is fine too

    DealHand(3);
    // The deal switch covers the collapse too; there is no motion and the area isn't hidden.
    controller_->DealAnimationEnabled(false);
    controller_->PlayCollapseAnimation([&] { ++reports; });
    EXPECT_EQ(2, reports);
    EXPECT_FALSE(controller_->IsAnimating());

    // Switched on again so that the inactive area is the only reason left for completing at once.
    controller_->DealAnimationEnabled(true);
    area_->SetActive(false);
    controller_->PlayCollapseAnimation([&] { ++reports; });
    EXPECT_EQ(3, reports);
    // Completing at once is not the same as collapsing: a caller that wants the cards out of sight
    // must not rely on it here.
    EXPECT_EQ(1.0f, fade_->alpha);
    EXPECT_FALSE(controller_->CardsHidden());
}

TEST_F(PlayerAreaLayoutTest, ACollapseStoppedBeforeItsEndStillReportsOnceAndLeavesTheCardsWhereTheyStood) {
    MakeArea();
    auto cards = DealHand(5);
    int reports = 0;
    controller_->PlayCollapseAnimation([&] { ++reports; });
    t_.Frames(4);
    auto stopped = Positions(cards);
    // The report comes from within this call. A caller that waits for the collapse before it goes
    // on would otherwise wait forever.
    controller_->SetEnabled(false);  // the table's area goes away mid-way
    EXPECT_EQ(1, reports);
    EXPECT_FALSE(controller_->IsAnimating());
    t_.Frames(20);
    EXPECT_EQ(1, reports);
    // Neither gathered nor spread out again: the cards stay as the interruption found them.
    for (size_t i = 0; i < cards.size(); ++i) ExpectNear(stopped[i], cards[i]->AnchoredPosition());
    EXPECT_EQ(1.0f, fade_->alpha);  // not hidden: the collapse never reached its end

    // Replaced by another collapse: the first reports as it stops, the second at its end.
    controller_->SetEnabled(true);
    t_.Frames(3 + 20);  // enabling treats the area as fresh: the hand is dealt again
    // Separate counters, to tell which of the two collapses has reported.
    int first = 0, second = 0;
    controller_->PlayCollapseAnimation([&] { ++first; });
    t_.Frames(3);
    controller_->PlayCollapseAnimation([&] { ++second; });
    // The first action runs inside the second PlayCollapseAnimation, before the new collapse has
    // moved anything.
    EXPECT_EQ(1, first);
    EXPECT_EQ(0, second);
    // The second collapse gets its full 13 frames from its own start, with nothing deducted for
    // the 3 frames of the first.
    t_.Frames(13);
    EXPECT_EQ(1, first);
    EXPECT_EQ(1, second);

    // The whole area deactivated mid-way reports too.
    area_->SetActive(true);
    int third = 0;
    // The finished collapse left the area hidden, so the hand has to be dealt again before another
    // collapse can be watched.
    controller_->ForceUpdateLayout();
    t_.Frames(3 + 20);
    controller_->PlayCollapseAnimation([&] { ++third; });
    t_.Frame();
    // Deactivating the object takes the same way out as disabling the controller, and reports
    // before SetActive returns.
    area_->SetActive(false);
    EXPECT_EQ(1, third);
}

TEST_F(PlayerAreaLayoutTest, AOneCardHandDrawnIntoAnEmptiedAreaIsVisibleAfterTheNextFrame) {
    MakeArea();
    auto cards = DealHand(4);
    for (auto* c : cards) c->SetParent(&t_.canvas->Transform(), true);  // a redraw clears the area
    // Lets the controller see the empty area and finish its reposition, so that the next card is
    // the first of a new hand.
    t_.Frames(12);
    EXPECT_EQ(0, controller_->LastChildCount());

    AddCards(1, "last");
    EXPECT_EQ(0.0f, fade_->alpha);  // hidden as the first card of an empty area
    // A single card has nothing to fan out from, so it needs no deal; the hiding that its arrival
    // caused must still be undone, or the hand would stay invisible.
    t_.Frame();
    EXPECT_EQ(1.0f, fade_->alpha);
    EXPECT_FALSE(controller_->CardsHidden());
    EXPECT_TRUE(group_->Enabled());
}

TEST_F(PlayerAreaLayoutTest, WithTheDealSwitchOffAFreshHandShowsWithoutMotion) {
    MakeArea();
    controller_->DealAnimationEnabled(false);
    // Applied while the area is still empty, so the ten cards that follow are treated as a fresh
    // hand.
    controller_->ForceUpdateLayout();
    auto cards = AddCards(10);
    EXPECT_EQ(0.0f, fade_->alpha);
    // One frame is enough here, against three with the deal, yet the padding is the same 87.
    t_.Frame();
    EXPECT_FALSE(controller_->IsAnimating());
    EXPECT_EQ(1.0f, fade_->alpha);
    EXPECT_EQ(87, group_->Padding().left);
}

TEST_F(PlayerAreaLayoutTest, ACollapsedAreaStaysHiddenWhileItsCardsLeaveUntilTheNextDeal) {
    MakeArea();
    auto cards = DealHand(5);
    controller_->PlayCollapseAnimation(nullptr);
    // The full length of the collapse, 0.40625 s; stopping sooner would leave the area visible.
    t_.Frames(13);
    ASSERT_TRUE(controller_->CardsHidden());
    controller_->AnimationsEnabled(false);
    // Two ways for a card to leave, deactivation and a new parent; both lower the count the
    // controller watches, and neither may reveal the area.
    cards[4]->GetGameObject()->SetActive(false);
    cards[3]->SetParent(&t_.canvas->Transform(), true);
    t_.Frames(2);
    EXPECT_FALSE(controller_->IsAnimating());
    EXPECT_EQ(0.0f, fade_->alpha);
    // An explicit new layout ends the hidden state, even with the other animations switched off.
    controller_->ForceUpdateLayout();
    t_.Frames(3);
    EXPECT_EQ(1.0f, fade_->alpha);
}

TEST_F(PlayerAreaLayoutTest, StartWithAHandDealsItInTheFirstFrameAndSettingsKeepTheirFloor) {
    GameObject* area = t_.Object("LeftArea", nullptr, {1000, 140});
    area->AddComponent<HorizontalLayoutGroup>();
    // The cards are there before the controller, so its first count is already 3 and must be taken
    // as a hand to deal.
    for (int i = 0; i < 3; ++i) t_.Object("c" + std::to_string(i), area, {Extent, 140});
    auto* controller = area->AddComponent<PlayerAreaLayoutController>();
    t_.Frame();
    EXPECT_TRUE(controller->IsAnimating());

    // Zero, a negative value and one below the limit all end up at 0.01 s, which keeps the
    // duration usable as a divisor.
    controller->AnimationDuration(0);
    controller->DealAnimationDuration(-1);
    controller->CollapseAnimationDuration(0.005f);
    EXPECT_FLOAT_EQ(0.01f, controller->AnimationDuration());
    EXPECT_FLOAT_EQ(0.01f, controller->DealAnimationDuration());
    EXPECT_FLOAT_EQ(0.01f, controller->CollapseAnimationDuration());

    LogCapture log;
    // No frame is run: the missing group is reported as soon as the component is added, and the
    // message names the object.
    t_.Object("Bare", nullptr)->AddComponent<PlayerAreaLayoutController>();
    EXPECT_EQ((std::vector<std::string>{"[PlayerAreaLayoutController] No Layout Group found on Bare"}),
              log.Messages(LogType::Error));
}

}  // namespace
