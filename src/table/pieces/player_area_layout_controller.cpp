// The seat area's paddings, its children-changed and every-frame rules, and its three animations.
#include "table/pieces/player_area_layout_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/host/frame_clock.h"
#include "platform/host/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_rebuilder.h"

namespace kelvo_ui::GameTable {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using host::Ref;
using host::WaitForNextFrame;

namespace {

// Halves to even, as the layout's integer paddings are rounded.
int RoundHalfToEven(float value) { return static_cast<int>(std::nearbyint(value)); }

// The settings are public fields, so a value can bypass the clamping setters; the floor is applied
// again here. A configured 0 becomes 0.01 s.
float Duration(float configured) { return std::max(configured, PlayerAreaLayoutController::MinimumDuration); }

// One card's path. With hasFrom false there is no known start, and the card is put on its end from
// the first step.
struct Slide {
    Ref<host::RectTransform> card;
    host::Vector2 from;
    host::Vector2 to;
    bool hasFrom = true;
};

// Where a hand gathers across the area, read from each slide's end given: the first slot's line, the
// leftmost x of a row or the topmost y of a column.
float GatherLine(const std::vector<Slide>& slides, bool row, host::Vector2 Slide::*end) {
    // Needs at least one slide, so callers return early on an empty list. In a row, x values -80,
    // 0 and 80 give -80; in a column, the same values as y give 80.
    float line = row ? (slides.front().*end).x : (slides.front().*end).y;
    for (const Slide& slide : slides) line = row ? std::min(line, (slide.*end).x) : std::max(line, (slide.*end).y);
    return line;
}

// Replaces only the coordinate along the layout and keeps the other: in a row, (80, 5) on line -80
// becomes (-80, 5).
host::Vector2 OnGatherLine(host::Vector2 position, bool row, float line) {
    return row ? host::Vector2{line, position.y} : host::Vector2{position.x, line};
}

// Moves every slide along the curve over the duration, then sets it on its end; a slide keep turns down
// (its card gone, or no longer in the area) is left alone from then on. The caller's curve outlives this.
host::Routine SlideCards(std::vector<Slide> slides, const EasingCurve* curve, float duration,
                         std::function<bool(const Slide&)> keep) {
    float elapsed = 0;
    // The first pass runs at ratio 0, before any waiting. With a duration of 0.4 s and frames of
    // 0.15 s the ratios are 0, 0.375 and 0.75; at 0.45 s the loop ends.
    while (elapsed < duration) {
        float t = EvaluateCurve(*curve, elapsed / duration);
        for (const Slide& slide : slides) {
            if (!keep(slide)) continue;
            slide.card->SetAnchoredPosition(slide.hasFrom ? host::Vector2::LerpUnclamped(slide.from, slide.to, t)
                                                          : slide.to);
        }
        co_await WaitForNextFrame{};
        elapsed += host::FrameClock::Current().DeltaTime();
    }
    // The loop never evaluates ratio 1, so this last pass puts the cards exactly on their ends,
    // whatever the curve returns.
    for (const Slide& slide : slides) {
        if (keep(slide)) slide.card->SetAnchoredPosition(slide.to);
    }
}

}  // namespace

// ---- scene callbacks ----

void PlayerAreaLayoutController::Awake() {
    host::GameObject* object = GetGameObject();
    rectTransform_ = Transform();
    horizontalLayoutGroup_ = object->GetComponent<ui::HorizontalLayoutGroup>();
    verticalLayoutGroup_ = object->GetComponent<ui::VerticalLayoutGroup>();
    ui::CanvasGroup* group = object->GetComponent<ui::CanvasGroup>();
    // Hiding and showing the area works through this group's alpha, so one is added when the
    // object has none.
    if (!group) group = object->AddComponent<ui::CanvasGroup>();
    canvasGroup_ = group;
    cardPositionsCache_.clear();
    if (!horizontalLayoutGroup_ && !verticalLayoutGroup_) {
        kelvo::platform::Log::Error("[PlayerAreaLayoutController] No Layout Group found on " + object->Name());
    }
}

void PlayerAreaLayoutController::OnEnable() {
    pendingChildChangeCheck_ = false;
    cardsHidden_ = false;
    hiddenByCollapse_ = false;
    // With -1 the next Update sees a changed count, and two or more children then count as a new
    // hand to deal.
    lastChildCount_ = -1;
    SetAlpha(1);
}

void PlayerAreaLayoutController::Start() {
    int n = ActiveChildCount();
    // Returning here leaves lastChildCount_ at -1, which is what makes the first Update take the
    // deal branch.
    if (n >= 2) return;  // the first frame deals them
    UpdateLayoutPadding();
    CapturePositions();
    lastChildCount_ = n;
}

void PlayerAreaLayoutController::OnTransformChildrenChanged() {
    // Set before the early return, so the next idle Update gets past its own early return even if
    // count and size are as before.
    pendingChildChangeCheck_ = true;
    int n = ActiveChildCount();
    if (n <= 0 || lastChildCount_ > 0 || isAnimating_) return;
    // An empty area being filled card by card: hidden at the first card, compressed at the second, and
    // left alone after that until the next frame deals the hand.
    if (n == 2) {
        // The first card switched the groups off. They come back on once the padding is written,
        // so the rebuild works with the compressed padding.
        SetCompressedPadding();
        SetGroupsEnabled(true);
        RebuildNow();
    } else if (n == 1) {
        if (canvasGroup_) {
            SetAlpha(0);
            cardsHidden_ = true;
            // Marks the hiding as one that Update may undo when no deal starts, for example for a
            // hand of one card.
            hiddenByCollapse_ = false;
        }
        SetGroupsEnabled(false);
    }
}

void PlayerAreaLayoutController::Update() {
    // lastChildCount_ stays untouched while a routine runs, so a change during it is handled on
    // the first idle frame. If a hand of 6 drops to 5 and another card leaves during the slide,
    // Update later sees 4 against 5 and repositions again.
    if (isAnimating_) return;
    int n = ActiveChildCount();
    Vector2 size = rectTransform_ ? rectTransform_->RectSize() : Vector2{};
    bool countChanged = n != lastChildCount_;
    bool resized = Vector2::Distance(size, lastCanvasSize_) > 0.1f;
    if (!countChanged && !resized && !pendingChildChangeCheck_) {
        // Refreshed on idle frames because RepositionRoutine needs the positions from before a
        // card left; by the time the change is seen, the layout may have moved the rest.
        if (n >= 2) CapturePositions();
        return;
    }
    pendingChildChangeCheck_ = false;
    bool started = false;
    if (countChanged && GetGameObject()->ActiveInHierarchy()) {
        // Examples with both switches on: 5 to 4 repositions, 0 or -1 to 13 deals, and 5 to 7
        // deals again. Going from 5 to 6 starts nothing and only gets new paddings below.
        if (n < lastChildCount_ && lastChildCount_ >= 1 && animationsEnabled) {
            StartAnimation(RepositionRoutine());
            started = true;
        } else if (lastChildCount_ <= 0 && n >= 2 && dealAnimationEnabled) {
            StartAnimation(DealRoutine());
            started = true;
        } else if (n - lastChildCount_ >= 2 && lastChildCount_ >= 1 && dealAnimationEnabled) {
            StartAnimation(DealRoutine());
            started = true;
        }
    }
    if (!started) {
        // Only a deal reveals an area, and a hand of one card (or any hand with the deal switch off)
        // starts none: show such an area here, or it would stay hidden for good. A collapse's hiding
        // waits for the next deal.
        if (cardsHidden_ && !hiddenByCollapse_ && n > 0) {
            SetAlpha(1);
            cardsHidden_ = false;
            SetGroupsEnabled(true);
        }
        // With animationsEnabled on and the object active, an emptied area went to
        // RepositionRoutine instead, where UpdateLayoutPadding resets the paddings and the cache
        // ends up empty.
        if (n == 0 && lastChildCount_ >= 1) {
            ResetAllPaddings();
            cardPositionsCache_.clear();
        } else if (countChanged || resized) {
            UpdateLayoutPadding();
            CapturePositions();
        }
    }
    // Recorded even when an animation has just started, so the same change does not start it again
    // afterwards.
    lastChildCount_ = n;
    lastCanvasSize_ = size;
}

// StopAnimation also clears isAnimating_, which OnEnable does not; left set, it would make every
// Update return at once after re-enabling.
void PlayerAreaLayoutController::OnDisable() {
    // The host has stopped the routine already; what it leaves stays as it stood.
    StopAnimation();
}

// ---- public operations ----

void PlayerAreaLayoutController::PlayCollapseAnimation(std::function<void()> onComplete) {
    if (dealAnimationEnabled && GetGameObject()->ActiveInHierarchy() && ActiveChildCount() >= 1) {
        // Must come before the new completion is stored. It reports the completion of a collapse
        // still in flight, and in the other order it would fire the new one immediately.
        StopAnimation();
        pendingCollapseComplete_ = std::move(onComplete);
        // Started directly rather than through StartAnimation, whose StopAnimation call would use
        // up the completion just stored.
        routine_ = StartRoutine(CollapseRoutine());
        return;
    }
    if (onComplete) onComplete();
}

void PlayerAreaLayoutController::UpdateLayoutPadding() {
    if (!rectTransform_) return;
    int n = ActiveChildCount();
    if (n < 2) {
        ResetAllPaddings();
        return;
    }
    float extent = cardBaseWidth * cardScale;
    float available = AvailableExtent();
    // Each card but one needs only its part not overlapped. By default a card is 6.359 * 15 =
    // 95.385 wide, so five need 4 * 95.385 * 0.85 + 95.385, about 419.7. In 800 the padding is 190
    // a side; in 400 it is 0.
    float needed = static_cast<float>(n - 1) * extent * (1 - minOverlapPercent / 100) + extent;
    WriteOrientationPadding(available > needed ? RoundHalfToEven((available - needed) / 2) : 0);
}

void PlayerAreaLayoutController::SetCompressedPadding() {
    if (!rectTransform_) return;
    float extent = cardBaseWidth * cardScale;
    // Leaves one card's extent between the paddings: with the defaults and 800 available, (800 -
    // 95.385) / 2 rounds to 352.
    WriteOrientationPadding(RoundHalfToEven((AvailableExtent() - extent) / 2));
}

// ---- helpers ----

bool PlayerAreaLayoutController::Usable(RectTransform* card) {
    // Accepts null, so the result of a Ref's Get can be passed straight in.
    return card && card->GetGameObject() && card->GetGameObject()->ActiveInHierarchy();
}

int PlayerAreaLayoutController::ActiveChildCount() const {
    int n = 0;
    for (host::GameObject* child : GetGameObject()->Children()) {
        if (child->ActiveInHierarchy()) ++n;
    }
    return n;
}

std::vector<host::RectTransform*> PlayerAreaLayoutController::ActiveChildren() const {
    std::vector<RectTransform*> out;
    for (host::GameObject* child : GetGameObject()->Children()) {
        if (child->ActiveInHierarchy()) out.push_back(&child->Transform());
    }
    return out;
}

void PlayerAreaLayoutController::CapturePositions() {
    cardPositionsCache_.clear();
    for (RectTransform* card : ActiveChildren()) cardPositionsCache_.emplace_back(card, card->AnchoredPosition());
}

void PlayerAreaLayoutController::ResetAllPaddings() {
    // Clears all four sides on both groups, whatever the orientation; the casts give the list one
    // common element type.
    for (ui::HorizontalOrVerticalLayoutGroup* group : {static_cast<LayoutGroup*>(horizontalLayoutGroup_.Get()),
                                                       static_cast<LayoutGroup*>(verticalLayoutGroup_.Get())}) {
        if (group) group->SetPadding(ui::RectOffset{});
    }
}

void PlayerAreaLayoutController::WriteOrientationPadding(int each) {
    if (orientation == LayoutOrientation::Horizontal) {
        if (auto* group = horizontalLayoutGroup_.Get()) {
            // The padding is read, changed and written back so that the two sides across the
            // layout keep their values.
            ui::RectOffset padding = group->Padding();
            padding.left = padding.right = each;
            group->SetPadding(padding);
        }
    } else if (auto* group = verticalLayoutGroup_.Get()) {
        ui::RectOffset padding = group->Padding();
        padding.top = padding.bottom = each;
        group->SetPadding(padding);
    }
}

float PlayerAreaLayoutController::AvailableExtent() const {
    Vector2 size = rectTransform_->RectSize();
    return orientation == LayoutOrientation::Horizontal ? size.x : size.y;
}

void PlayerAreaLayoutController::SetAlpha(float alpha) {
    if (auto* group = canvasGroup_.Get()) group->alpha = alpha;
}

void PlayerAreaLayoutController::SetGroupsEnabled(bool enabled) {
    if (auto* group = horizontalLayoutGroup_.Get()) group->SetEnabled(enabled);
    if (auto* group = verticalLayoutGroup_.Get()) group->SetEnabled(enabled);
}

void PlayerAreaLayoutController::RebuildNow() {
    ui::Canvas::ForceUpdateCanvases();
    if (auto* rect = rectTransform_.Get()) ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
}

// Leaves the group enabled whatever its state before, so the routines read Enabled first and
// restore it at their end.
void PlayerAreaLayoutController::LayOutAfresh(const Ref<LayoutGroup>& group) {
    if (group) group->SetEnabled(false);
    UpdateLayoutPadding();
    if (group) {
        group->SetEnabled(true);
        RebuildNow();
    }
}

PlayerAreaLayoutController::LayoutGroup* PlayerAreaLayoutController::ControlledGroup() const {
    if (auto* row = horizontalLayoutGroup_.Get()) return row;
    return verticalLayoutGroup_.Get();
}

void PlayerAreaLayoutController::StopAnimation() {
    if (routine_.IsRunning()) StopRoutine(routine_);
    routine_ = {};
    isAnimating_ = false;
    // Comes last, when the handle and flag are already clear, so the completion may itself start a
    // new animation.
    CompleteCollapse();
}

void PlayerAreaLayoutController::StartAnimation(Routine routine) {
    StopAnimation();
    routine_ = StartRoutine(std::move(routine));
}

// Called from within the routine as it finishes, so it only forgets the handle and stops nothing.
// A collapse must still call CompleteCollapse itself.
void PlayerAreaLayoutController::EndAnimation() {
    routine_ = {};
    isAnimating_ = false;
}

void PlayerAreaLayoutController::CompleteCollapse() {
    // The exchange empties the member before the call, so a completion runs once and may store a
    // new one while running.
    if (auto done = std::exchange(pendingCollapseComplete_, nullptr)) done();
}

// ---- animations ----

host::Routine PlayerAreaLayoutController::RepositionRoutine() {
    isAnimating_ = true;
    Ref<LayoutGroup> group = ControlledGroup();
    std::vector<std::pair<Ref<RectTransform>, Vector2>> old;
    // Copied before LayOutAfresh moves the cards, and limited to usable cards that are still
    // direct children of this area.
    for (const auto& [card, position] : cardPositionsCache_) {
        RectTransform* t = card.Get();
        if (Usable(t) && t->GetGameObject()->Parent() == GetGameObject()) old.emplace_back(t, position);
    }
    bool wasEnabled = group && group->Enabled();
    LayOutAfresh(group);
    std::vector<Slide> slides;
    for (RectTransform* card : ActiveChildren()) {
        // Starts without a known origin; a match among the old positions supplies one. If cards
        // stood at x -80, 0 and 80 and the middle one left, new slots at -40 and 40 give slides
        // from -80 to -40 and from 80 to 40.
        Slide slide{card, card->AnchoredPosition(), card->AnchoredPosition(), false};
        for (const auto& [oldCard, position] : old) {
            if (oldCard.Get() == card) {
                slide.from = position;
                slide.hasFrom = true;
            }
        }
        slides.push_back(slide);
    }
    // The group must be off during the slide, or a layout pass could put the cards back on their
    // slots.
    if (group) group->SetEnabled(false);
    for (const Slide& slide : slides) {
        if (slide.hasFrom) slide.card->SetAnchoredPosition(slide.from);
    }
    // A card that left the area meanwhile (a play slide took it) is no longer ours to move.
    auto stillHere = [this](const Slide& slide) {
        RectTransform* t = slide.card.Get();
        return Usable(t) && t->GetGameObject()->Parent() == GetGameObject();
    };
    // The curve is passed by address and read each frame, so replacing animationCurve takes effect
    // mid-slide; the duration is fixed here.
    co_await SlideCards(std::move(slides), &animationCurve, Duration(animationDuration), stillHere);
    if (group) group->SetEnabled(wasEnabled);
    CapturePositions();
    EndAnimation();
}

host::Routine PlayerAreaLayoutController::DealRoutine() {
    isAnimating_ = true;
    co_await WaitForNextFrame{};  // the new children settle
    Ref<LayoutGroup> group = ControlledGroup();
    bool wasEnabled = group && group->Enabled();
    LayOutAfresh(group);
    co_await WaitForNextFrame{};
    std::vector<Slide> slides;
    // Only the ends are known yet. The starts are filled in below, because the gather line depends
    // on all the ends.
    for (RectTransform* card : ActiveChildren()) slides.push_back({card, {}, card->AnchoredPosition(), true});
    // Cards can leave during the two frames waited, and GatherLine needs at least one slide.
    if (slides.empty()) {
        EndAnimation();
        co_return;
    }
    bool row = orientation == LayoutOrientation::Horizontal;
    float stack = GatherLine(slides, row, &Slide::to);
    if (group) group->SetEnabled(false);
    for (Slide& slide : slides) {
        slide.from = OnGatherLine(slide.to, row, stack);
        slide.card->SetAnchoredPosition(slide.from);
    }
    // Shown only once the cards are stacked, so the finished hand is not seen before it fans out.
    // This also lifts a collapse's hiding.
    if (cardsHidden_) {
        SetAlpha(1);
        cardsHidden_ = false;
        hiddenByCollapse_ = false;
    }
    auto usable = [](const Slide& slide) { return Usable(slide.card.Get()); };
    co_await SlideCards(std::move(slides), &dealAnimationCurve, Duration(dealAnimationDuration), usable);
    if (group) group->SetEnabled(wasEnabled);
    CapturePositions();
    EndAnimation();
}

host::Routine PlayerAreaLayoutController::CollapseRoutine() {
    isAnimating_ = true;
    std::vector<Slide> slides;
    for (RectTransform* card : ActiveChildren()) slides.push_back({card, card->AnchoredPosition(), {}, true});
    // The completion is due even with nothing to gather, or a caller waiting on it would hang.
    if (slides.empty()) {
        EndAnimation();
        CompleteCollapse();
        co_return;
    }
    bool row = orientation == LayoutOrientation::Horizontal;
    // The deal in reverse: the line comes from where the cards stand now, and they move onto it.
    float stack = GatherLine(slides, row, &Slide::from);
    for (Slide& slide : slides) slide.to = OnGatherLine(slide.from, row, stack);
    Ref<LayoutGroup> group = ControlledGroup();
    bool wasEnabled = group && group->Enabled();
    if (group) group->SetEnabled(false);
    auto usable = [](const Slide& slide) { return Usable(slide.card.Get()); };
    co_await SlideCards(std::move(slides), &collapseAnimationCurve, Duration(collapseAnimationDuration), usable);
    if (canvasGroup_) {
        SetAlpha(0);
        cardsHidden_ = true;
        // Keeps Update from revealing the area while the old cards are being replaced; DealRoutine
        // clears it.
        hiddenByCollapse_ = true;
    }
    if (group) group->SetEnabled(wasEnabled);
    // EndAnimation must precede the completion: if the callback started another animation, a later
    // EndAnimation would wipe that one's handle.
    EndAnimation();
    CompleteCollapse();
}

}  // namespace kelvo_ui::GameTable
