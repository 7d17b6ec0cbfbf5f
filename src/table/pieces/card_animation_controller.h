// Moves card views across the table screen: the play slide of one card from its hand to the played-card
// anchor of its seat (then fixed inside the anchor), and the trick collection of a finished trick's cards
// to the winner's hand anchor. Slides run per card, any number at once; one collection at a time.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host/component.h"
#include "platform/host/quaternion.h"
#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/host/routine.h"
#include "platform/host/vector3.h"
#include "table/pieces/easing_curve.h"

namespace kelvo_ui::GameTable {

// What a collection keeps of each card it moves.
struct CardAnimationState {
    kelvo::platform::host::Ref<kelvo::platform::host::RectTransform> cardTransform;
    kelvo::platform::host::Vector3 startPosition;
    kelvo::platform::host::Quaternion startRotation;
    kelvo::platform::host::Vector3 startScale;
    kelvo::platform::host::Ref<kelvo::platform::host::RectTransform> originalParent;
    int originalSiblingIndex = 0;
};

class CardAnimationController final : public kelvo::platform::host::Component {
public:
    using RectTransform = kelvo::platform::host::RectTransform;

    static constexpr float MinimumDuration = 0.01f;

    // Settings.
    bool animationsEnabled = true;
    float defaultPlayDuration = 0.25f;
    float trickCollectionDuration = 0.5f;
    EasingCurve playCurve = EaseInOutCurve();
    EasingCurve collectionCurve = EaseInOutCurve();
    // Parent of cards in flight; none: the destination's parent.
    kelvo::platform::host::Ref<RectTransform> animationRoot;

    bool AnimationsEnabled() const { return animationsEnabled; }
    void AnimationsEnabled(bool enabled) { animationsEnabled = enabled; }
    float DefaultPlayDuration() const { return defaultPlayDuration; }
    void DefaultPlayDuration(float seconds) {
        defaultPlayDuration = seconds < MinimumDuration ? MinimumDuration : seconds;
    }
    const EasingCurve& PlayCurve() const { return playCurve; }
    // None stores the linear curve.
    void PlayCurve(EasingCurve curve) { playCurve = curve ? std::move(curve) : LinearCurve(); }

    // A play slide registered or a collection running.
    bool HasActiveAnimations() const;
    int ActiveSlideCount() const { return static_cast<int>(activeAnimations_.size()); }

    // cardId is the card's name (12B); destination the played-card anchor of the seat.
    void PlayCardSlide(const std::string& cardId, RectTransform* cardTransform, RectTransform* destination);
    // cards in trick order; destination the winner's hand anchor; onComplete hides the cards.
    void PlayTrickCollectionSlide(const std::vector<RectTransform*>& cards, RectTransform* destination,
                                  std::function<void()> onComplete);
    // Into the destination at once: centred, turned as the destination. cardId is not used.
    void SnapCard(const std::string& cardId, RectTransform* cardTransform, RectTransform* destination);
    // Stops every slide and the collection where they stand; no snap, no completion.
    void CancelAll();

protected:
    void OnDisable() override;

private:
    using Routine = kelvo::platform::host::Routine;
    RectTransform* AnimationParent(RectTransform* destination) const;
    Routine SlideRoutine(std::string cardId, kelvo::platform::host::Ref<RectTransform> card,
                         kelvo::platform::host::Ref<RectTransform> destination);
    Routine CollectionRoutine(std::vector<kelvo::platform::host::Ref<RectTransform>> cards,
                              kelvo::platform::host::Ref<RectTransform> destination, std::function<void()> onComplete);

    std::map<std::string, kelvo::platform::host::RoutineHandle> activeAnimations_;
    kelvo::platform::host::RoutineHandle collection_;
};

}  // namespace kelvo_ui::GameTable
