// Keeps one seat area's hand centred and compressed and turns changes of its children into motion: the
// remaining cards slide together when cards leave, a new hand fans out from its first slot when it
// arrives, and before a deal the cards gather on the first slot and the area hides. One timed routine at
// most per area.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/host/component.h"
#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "platform/host/vector2.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/layout_group.h"
#include "table/pieces/easing_curve.h"

namespace kelvo_ui::GameTable {

enum class LayoutOrientation { Horizontal = 0, Vertical = 1 };

class PlayerAreaLayoutController final : public kelvo::platform::host::Component {
public:
    using RectTransform = kelvo::platform::host::RectTransform;
    using Vector2 = kelvo::platform::host::Vector2;
    using PositionCache = std::vector<std::pair<kelvo::platform::host::Ref<RectTransform>, Vector2>>;

    static constexpr float MinimumDuration = 0.01f;

    // Settings (the scene may override them per area).
    float cardBaseWidth = 6.359f;
    float cardScale = 15;
    float minOverlapPercent = 15;
    LayoutOrientation orientation = LayoutOrientation::Horizontal;
    bool animationsEnabled = true;
    bool dealAnimationEnabled = true;
    float animationDuration = 0.3f;
    float dealAnimationDuration = 0.6f;
    EasingCurve animationCurve = EaseInOutCurve();
    EasingCurve dealAnimationCurve = EaseInOutCurve();
    float collapseAnimationDuration = 0.4f;
    EasingCurve collapseAnimationCurve = EaseInOutCurve();

    bool AnimationsEnabled() const { return animationsEnabled; }
    void AnimationsEnabled(bool enabled) { animationsEnabled = enabled; }
    bool DealAnimationEnabled() const { return dealAnimationEnabled; }
    void DealAnimationEnabled(bool enabled) { dealAnimationEnabled = enabled; }
    // Written values below 0.01 s are stored as 0.01 s.
    float AnimationDuration() const { return animationDuration; }
    void AnimationDuration(float seconds) { animationDuration = AtLeastMinimum(seconds); }
    float DealAnimationDuration() const { return dealAnimationDuration; }
    void DealAnimationDuration(float seconds) { dealAnimationDuration = AtLeastMinimum(seconds); }
    float CollapseAnimationDuration() const { return collapseAnimationDuration; }
    void CollapseAnimationDuration(float seconds) { collapseAnimationDuration = AtLeastMinimum(seconds); }
    bool IsAnimating() const { return isAnimating_; }

    // What the frame rule works from, for the table and for checks.
    bool CardsHidden() const { return cardsHidden_; }
    int LastChildCount() const { return lastChildCount_; }
    const PositionCache& CardPositionsCache() const { return cardPositionsCache_; }

    // The next frame treats the area as freshly filled: two or more children then play the deal.
    void ForceUpdateLayout() { lastChildCount_ = -1; }
    // Gathers the cards on the first card's slot and hides the area, then runs onComplete. On an inactive
    // or empty area, or with the deal switch off, onComplete runs at once and nothing hides. A collapse
    // stopped before its end (the area disabled, or another animation started) still reports, once, after
    // the cards are left where they stood, so a caller waiting for every area is never left waiting.
    void PlayCollapseAnimation(std::function<void()> onComplete);

    // The paddings for the current children (reset below two children).
    void UpdateLayoutPadding();
    // Room for exactly one card, centred.
    void SetCompressedPadding();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnTransformChildrenChanged() override;
    void Update() override;
    void OnDisable() override;

private:
    using LayoutGroup = kelvo::platform::ui::HorizontalOrVerticalLayoutGroup;
    using Routine = kelvo::platform::host::Routine;

    static float AtLeastMinimum(float seconds) { return seconds < MinimumDuration ? MinimumDuration : seconds; }
    static bool Usable(RectTransform* card);

    int ActiveChildCount() const;
    std::vector<RectTransform*> ActiveChildren() const;
    void CapturePositions();
    void ResetAllPaddings();
    void WriteOrientationPadding(int each);
    float AvailableExtent() const;
    void SetAlpha(float alpha);
    void SetGroupsEnabled(bool enabled);
    void RebuildNow();
    // The paddings for the current children, then the group (when there is one) lays them out at once.
    void LayOutAfresh(const kelvo::platform::host::Ref<LayoutGroup>& group);
    // The row group when present, else the column group.
    LayoutGroup* ControlledGroup() const;
    // Stops the running animation where it stands; a stopped collapse then reports its completion.
    void StopAnimation();
    void StartAnimation(Routine routine);
    void EndAnimation();
    void CompleteCollapse();

    Routine RepositionRoutine();
    Routine DealRoutine();
    Routine CollapseRoutine();

    kelvo::platform::host::Ref<RectTransform> rectTransform_;
    kelvo::platform::host::Ref<kelvo::platform::ui::HorizontalLayoutGroup> horizontalLayoutGroup_;
    kelvo::platform::host::Ref<kelvo::platform::ui::VerticalLayoutGroup> verticalLayoutGroup_;
    kelvo::platform::host::Ref<kelvo::platform::ui::CanvasGroup> canvasGroup_;
    int lastChildCount_ = -1;
    Vector2 lastCanvasSize_{};
    PositionCache cardPositionsCache_;
    kelvo::platform::host::RoutineHandle routine_;
    bool isAnimating_ = false;
    bool pendingChildChangeCheck_ = false;
    bool cardsHidden_ = false;
    // Hidden by a collapse (which only a deal reveals) rather than by the first child of an empty area.
    bool hiddenByCollapse_ = false;
    // The completion of the collapse in flight, taken by whoever ends or stops it.
    std::function<void()> pendingCollapseComplete_;
};

}  // namespace kelvo_ui::GameTable
