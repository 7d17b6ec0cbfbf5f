// Play slides, trick collections, snaps and cancellation of the table's card views.
#include "table/pieces/card_animation_controller.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/frame_clock.h"
#include "platform/host/game_object.h"
#include "table/pieces/debug_log_filters.h"

namespace kelvo_ui::GameTable {

namespace host = kelvo::platform::host;
using host::Quaternion;
using host::Ref;
using host::Vector3;
using kelvo::platform::Format;
using kelvo::platform::Log;

namespace {

// Moves card views across the table over several frames. PlayCardSlide flies one card to its
// anchor and ends by parenting it there through SnapCard; PlayTrickCollectionSlide flies a whole
// trick to one spot and then calls back. Slides are tracked by card id in activeAnimations_ and
// the single collection in collection_; routines clear their own entry when they finish, and
// whoever stops one early must clear it instead. When animation is off or the object is inactive,
// cards are snapped and the collection's callback runs at once.
std::string VectorText(const Vector3& v) { return Format("({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z); }

std::string NameOf(const host::RectTransform* t) { return t ? t->Name() : std::string(); }

bool Present(const host::RectTransform* t) { return t != nullptr; }

}  // namespace

bool CardAnimationController::HasActiveAnimations() const {
    return !activeAnimations_.empty() || collection_.IsRunning();
}

// Without an animation root, cards fly under the destination's parent. The result is null when
// there is neither, and callers then leave the card under its present parent.
host::RectTransform* CardAnimationController::AnimationParent(RectTransform* destination) const {
    if (RectTransform* root = animationRoot.Get()) return root;
    return destination ? destination->Parent() : nullptr;
}

// Needs no running routine, so it also serves as the fallback when a slide cannot run. A null card
// or destination makes it do nothing, which callers rely on. The card's scale is left as it is.
void CardAnimationController::SnapCard(const std::string&, RectTransform* cardTransform, RectTransform* destination) {
    if (!cardTransform || !destination) return;
    cardTransform->SetParent(destination, false);
    cardTransform->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    cardTransform->SetPivot({0.5f, 0.5f});
    // With anchors and pivot all at 0.5, an offset of zero puts the centre of the card on the
    // centre of the destination.
    cardTransform->SetAnchoredPosition({0, 0});
    cardTransform->SetLocalRotation(Quaternion::Identity());
}

void CardAnimationController::PlayCardSlide(const std::string& cardId, RectTransform* cardTransform,
                                            RectTransform* destination) {
    // This comes before the argument checks because SnapCard tests both pointers itself and does
    // not use the id.
    if (!animationsEnabled) {
        SnapCard(cardId, cardTransform, destination);
        return;
    }
    if (cardId.empty() || !cardTransform || !destination) {
        DebugLogFilters::LogAnimation(
            Format("[Anim] PlayCardSlide aborted (cardId: {0}, cardTransform null? {1}, destination null? {2})", cardId,
                   !Present(cardTransform), !Present(destination)));
        return;
    }
    DebugLogFilters::LogAnimation("[Anim] PlayCardSlide start (card=" + cardId + ", source=" + NameOf(cardTransform) +
                                  ", destination=" + NameOf(destination) + ")");
    // A card has at most one slide. The stopped routine no longer reaches the erase at its own
    // end, so the entry is removed here, and the card is snapped so that it is not left in
    // mid-flight.
    if (auto running = activeAnimations_.find(cardId); running != activeAnimations_.end()) {
        StopRoutine(running->second);
        activeAnimations_.erase(running);
        SnapCard(cardId, cardTransform, destination);
    }
    if (GetGameObject()->ActiveInHierarchy()) {
        host::RoutineHandle handle = StartRoutine(SlideRoutine(cardId, cardTransform, destination));
        // Only a running handle is stored. An entry for a finished routine would never be erased
        // by it, and HasActiveAnimations would go on reporting true.
        if (handle.IsRunning()) activeAnimations_[cardId] = handle;
        return;
    }
    DebugLogFilters::LogAnimation("[Anim] Canvas inactive - snapping card " + cardId +
                                  " immediately instead of animating");
    SnapCard(cardId, cardTransform, destination);
}

// The id is taken by value because the routine outlives the call that started it, and the views
// are held as Ref because they can be destroyed between frames. PlayCardSlide has checked that
// both exist at the start.
host::Routine CardAnimationController::SlideRoutine(std::string cardId, Ref<RectTransform> card,
                                                    Ref<RectTransform> destination) {
    Vector3 startPosition = card->Position();
    Quaternion startRotation = card->Rotation();
    Vector3 startScale = card->LocalScale();
    if (RectTransform* parent = AnimationParent(destination.Get())) {
        card->SetParent(parent, true);
        card->SetAsLastSibling();  // drawn above everything else there
    }
    // The goal is read once, so the flight itself no longer needs the destination. If that moves
    // meanwhile, the closing SnapCard still puts the card at its place of that moment.
    Vector3 endPosition = destination->Position();
    Quaternion endRotation = destination->Rotation();
    Vector3 endScale = startScale;
    // A configured duration below MinimumDuration is raised to it, which keeps a duration of 0 out
    // of the division below.
    float duration = std::max(defaultPlayDuration, MinimumDuration);
    float elapsed = 0;
    while (elapsed < duration) {
        // Tested on each pass, since the card may have been destroyed during the wait; the loop
        // then ends and only the bookkeeping is left.
        if (!card) break;
        // The curve is read at the fraction of time gone: 0.1 s into a 0.4 s slide reads it at
        // 0.25. The unclamped interpolation lets a curve that leaves the range 0 to 1 carry the
        // card past either end.
        float t = EvaluateCurve(playCurve, elapsed / duration);
        card->SetPosition(Vector3::LerpUnclamped(startPosition, endPosition, t));
        card->SetRotation(Quaternion::LerpUnclamped(startRotation, endRotation, t));
        card->SetLocalScale(Vector3::LerpUnclamped(startScale, endScale, t));
        co_await host::WaitForNextFrame{};
        elapsed += host::FrameClock::Current().DeltaTime();
    }
    // The last pass of the loop ran before the full duration, so the exact end pose is set here.
    if (card) {
        card->SetPosition(endPosition);
        card->SetRotation(endRotation);
        card->SetLocalScale(endScale);
        // The anchor may be gone by now; the card then stays where the flight ended.
        SnapCard(cardId, card.Get(), destination.Get());
    }
    // Runs even when the card is gone; otherwise the controller would report an active animation
    // for good.
    activeAnimations_.erase(cardId);
    DebugLogFilters::LogAnimation("[Anim] PlayCardSlide completed (card=" + cardId + ")");
}

// The early exits call onComplete before returning, so a caller that waits for it goes on even
// when nothing is animated. The cards are not moved in those cases.
void CardAnimationController::PlayTrickCollectionSlide(const std::vector<RectTransform*>& cards,
                                                       RectTransform* destination, std::function<void()> onComplete) {
    if (!animationsEnabled) {
        if (onComplete) onComplete();
        return;
    }
    if (cards.empty() || !destination) {
        DebugLogFilters::LogAnimation(
            Format("[Anim] PlayTrickCollectionSlide aborted (cards null/empty? {0}, destination null? {1})",
                   cards.empty(), !Present(destination)));
        if (onComplete) onComplete();
        return;
    }
    if (!GetGameObject()->ActiveInHierarchy()) {
        DebugLogFilters::LogAnimation("[Anim] Canvas inactive - skipping trick collection animation");
        if (onComplete) onComplete();
        return;
    }
    // Only one collection runs at a time. The earlier one is stopped, and its onComplete is not
    // called here.
    if (collection_.IsRunning()) StopRoutine(collection_);
    collection_ = {};
    DebugLogFilters::LogAnimation(Format("[Anim] PlayTrickCollectionSlide start ({0} cards -> {1})",
                                         static_cast<int>(cards.size()), destination->Name()));
    // The caller's list holds bare pointers and may be gone by the next frame, so the routine gets
    // its own list of Refs.
    std::vector<Ref<RectTransform>> refs(cards.begin(), cards.end());
    collection_ = StartRoutine(CollectionRoutine(std::move(refs), destination, std::move(onComplete)));
}

// Takes the starting pose of each card, then moves them all to the same position and rotation with
// a shared time value, so they arrive together. Scale is not animated.
host::Routine CardAnimationController::CollectionRoutine(std::vector<Ref<RectTransform>> cards,
                                                         Ref<RectTransform> destination,
                                                         std::function<void()> onComplete) {
    DebugLogFilters::LogAnimation(
        Format("[Anim] TrickCollectionSlideRoutine START - cards count: {0}, destination: {1}",
               static_cast<int>(cards.size()), NameOf(destination.Get())));
    RectTransform* parent = AnimationParent(destination.Get());
    std::vector<CardAnimationState> states;
    for (const Ref<RectTransform>& ref : cards) {
        RectTransform* card = ref.Get();
        if (!card) {
            Log::Warning("[Anim] Skipping null card in collection");
            continue;
        }
        CardAnimationState state;
        state.cardTransform = card;
        state.startPosition = card->Position();
        state.startRotation = card->Rotation();
        state.startScale = card->LocalScale();
        state.originalParent = card->Parent();
        state.originalSiblingIndex = card->GetSiblingIndex();
        DebugLogFilters::LogAnimation(Format("[Anim] Card {0}: startPos={1}, active={2}", card->Name(),
                                             VectorText(state.startPosition),
                                             card->GetGameObject()->ActiveInHierarchy()));
        if (parent) {
            card->SetParent(parent, true);
            card->SetAsLastSibling();  // later cards of the trick lie above earlier ones
        }
        states.push_back(state);
    }
    if (states.empty()) {
        Log::Warning("[Anim] TrickCollectionSlide: No valid cards to animate");
        // The handle is cleared before the callback here too, so the callback does not see this
        // collection as still running.
        collection_ = {};
        if (onComplete) onComplete();
        co_return;
    }
    DebugLogFilters::LogAnimation(
        Format("[Anim] TrickCollectionSlide: {0} cards ready to animate", static_cast<int>(states.size())));
    Vector3 targetPosition = destination ? destination->Position() : Vector3{};
    Quaternion targetRotation = destination ? destination->Rotation() : Quaternion::Identity();
    DebugLogFilters::LogAnimation(Format("[Anim] Target position: {0}, Target rotation: {1}",
                                         VectorText(targetPosition), VectorText(targetRotation.EulerAngles())));
    float duration = std::max(trickCollectionDuration, MinimumDuration);
    DebugLogFilters::LogAnimation(Format("[Anim] Starting animation loop, duration={0}s", duration));
    float elapsed = 0;
    while (elapsed < duration) {
        // Going inactive ends the flight but not the routine: the cards still jump to the target
        // and onComplete is still called.
        if (!GetGameObject()->ActiveInHierarchy()) {
            Log::Warning(
                Format("[Anim] GameObject became inactive during animation! Aborting at elapsed={0}s", elapsed));
            break;
        }
        float t = EvaluateCurve(collectionCurve, elapsed / duration);
        for (const CardAnimationState& state : states) {
            // A card that vanishes in flight is passed over, and the others fly on.
            RectTransform* card = state.cardTransform.Get();
            if (!card) {
                Log::Warning("[Anim] Card transform became null during animation!");
                continue;
            }
            card->SetPosition(Vector3::LerpUnclamped(state.startPosition, targetPosition, t));
            card->SetRotation(Quaternion::LerpUnclamped(state.startRotation, targetRotation, t));
        }
        co_await host::WaitForNextFrame{};
        elapsed += host::FrameClock::Current().DeltaTime();
    }
    DebugLogFilters::LogAnimation(Format("[Anim] Animation loop completed after {0}s", elapsed));
    // Counts the cards that survived the flight, for the log only.
    int remaining = 0;
    for (const CardAnimationState& state : states) {
        if (RectTransform* card = state.cardTransform.Get()) {
            card->SetPosition(targetPosition);
            card->SetRotation(targetRotation);
            ++remaining;
        }
    }
    // Cleared before onComplete, so that HasActiveAnimations no longer counts this collection and
    // a collection started from the callback does not have its handle wiped afterwards.
    collection_ = {};
    DebugLogFilters::LogAnimation(Format("[Anim] TrickCollectionSlide completed ({0} cards)", remaining));
    if (onComplete) onComplete();
}

// Stops everything without snapping a card or calling onComplete, so cards stay where the last
// frame put them and the caller has to place them. Afterwards HasActiveAnimations is false.
void CardAnimationController::CancelAll() {
    DebugLogFilters::LogAnimation(
        Format("[Anim] CancelAll() called! Stopping {0} card animations and collection animation: {1}",
               static_cast<int>(activeAnimations_.size()), collection_.IsRunning()));
    for (auto& [id, handle] : activeAnimations_) StopRoutine(handle);
    activeAnimations_.clear();
    if (collection_.IsRunning()) {
        DebugLogFilters::LogAnimation("[Anim] Stopping collection animation coroutine!");
        StopRoutine(collection_);
    }
    collection_ = {};
}

// Clearing the handles here keeps stale entries from being taken for running slides when the
// controller is enabled again.
void CardAnimationController::OnDisable() {
    DebugLogFilters::LogAnimation("[Anim] CardAnimationController disabled - cancelling all animations");
    CancelAll();
}

}  // namespace kelvo_ui::GameTable
