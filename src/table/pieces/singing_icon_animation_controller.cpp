// The sung-suit icon's swell and flight.
#include "table/pieces/singing_icon_animation_controller.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/host/frame_clock.h"
#include "platform/host/game_object.h"
#include "platform/host/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "table/pieces/debug_log_filters.h"

namespace kelvo_ui::GameTable {

namespace host = kelvo::platform::host;
namespace ui = kelvo::platform::ui;
using host::Ref;
using host::Vector2;
using host::Vector3;
using kelvo::platform::Log;

// Runs a sung icon's arrival as a routine spread over frames: the icon waits unseen for its place
// in the row, jumps to the selector point, swells, flies back and rejoins the row.
// AnimateSingingIcon checks the input, starts the routine and keeps its handle in
// activeAnimations_ under the icon's id. The routine removes its own entry when it finishes or
// finds its icon destroyed; a restart and CancelAll remove entries from outside. Scene objects can
// vanish between frames, so the routine holds them by Ref and tests the icon after each wait.
std::string SingingIconAnimationController::AnimationId(const RectTransform& icon) {
    return std::to_string(icon.GetInstanceID());
}

void SingingIconAnimationController::AnimateSingingIcon(RectTransform* iconTransform,
                                                        RectTransform* colorSelectorTransform,
                                                        RectTransform* finalParent, float finalSize) {
    if (animationsEnabled) {
        if (!iconTransform) {
            Log::Error("[SingingAnim] iconTransform is null!");
            return;
        }
        if (!finalParent) {
            Log::Error("[SingingAnim] finalParent is null!");
            return;
        }
        if (!colorSelectorTransform) {
            Log::Error("[SingingAnim] colorSelectorTransform is null! Wire the bar's colour selector in the scene.");
            return;
        }
        if (GetGameObject()->ActiveInHierarchy()) {
            std::string id = AnimationId(*iconTransform);
            // A second call for the same icon replaces the first flight; two routines would both
            // write its position and size in every frame.
            if (auto running = activeAnimations_.find(id); running != activeAnimations_.end()) {
                StopRoutine(running->second);
                activeAnimations_.erase(running);
            }
            host::RoutineHandle handle =
                StartRoutine(FlightRoutine(id, iconTransform, colorSelectorTransform, finalParent, finalSize));
            // A routine that is already over has no later step to erase its entry, so storing it
            // would leave ActiveCount too high.
            if (handle.IsRunning()) activeAnimations_[id] = handle;
            return;
        }
        Log::Warning("[SingingAnim] GameObject inactive - skipping animation");
    }
    if (!iconTransform) return;
    // Reached when animations are off or this object is inactive. The icon stays where it is, but
    // a flight stopped in its first frame may have left it transparent.
    if (auto* group = iconTransform->GetComponent<ui::CanvasGroup>()) group->alpha = 1;
}

host::Routine SingingIconAnimationController::FlightRoutine(std::string id, Ref<RectTransform> icon,
                                                            Ref<RectTransform> selector, Ref<RectTransform> finalParent,
                                                            float finalSize) {
    // Frame 1: invisible in the row, so that the row's layout gives it its place.
    Vector2 startSize{finalSize, finalSize};
    icon->SetSizeDelta(startSize);
    host::GameObject* object = icon->GetGameObject();
    // A flight stopped earlier may have left its components on the icon, so they are reused before
    // new ones are added.
    Ref<ui::CanvasGroup> group = object->GetComponent<ui::CanvasGroup>();
    if (!group) group = object->AddComponent<ui::CanvasGroup>();
    group->alpha = 0;
    Ref<ui::Canvas> canvas = object->GetComponent<ui::Canvas>();
    if (!canvas) canvas = object->AddComponent<ui::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(animationSortingOrder);
    co_await host::WaitForNextFrame{};

    // Frame 2: from the selector point, above everything.
    // An icon destroyed meanwhile (a new part cleared the row) ends its flight.
    auto gone = [&] {
        if (icon) return false;
        activeAnimations_.erase(id);
        return true;
    };
    if (gone()) co_return;
    // Must be read after the wait and before the icon changes parent, for it is where the flight
    // ends. The flight does not follow the row if it shifts later.
    Vector3 finalPosition = icon->Position();
    Vector2 expandedSize = startSize * expansionScaleMultiplier;
    RectTransform* parent = animationRoot.Get();
    if (!parent && selector) parent = selector->Parent();
    // Once out of the row, the icon is no longer placed by the row's layout, which would work
    // against the sizes and positions written below.
    if (parent) icon->SetParent(parent, true);
    if (selector) icon->SetPosition(selector->Position());
    // Shown only now, so it is not seen in the row before its flight.
    if (group) group->alpha = 1;

    // A setting of zero or less becomes 0.01, so the loop runs at least once and divides by a
    // positive number.
    float duration = std::max(expansionDuration, MinimumDuration);
    float elapsed = 0;
    while (elapsed < duration) {
        if (gone()) co_return;
        float t = EvaluateCurve(expansionCurve, elapsed / duration);
        icon->SetSizeDelta(Vector2::LerpUnclamped(startSize, expandedSize, t));
        co_await host::WaitForNextFrame{};
        elapsed += host::FrameClock::Current().DeltaTime();
    }
    if (gone()) co_return;
    // The loop ends without drawing the curve's end point, so the full size is set here: 32 * 1.8
    // = 57.6 with the defaults.
    icon->SetSizeDelta(expandedSize);
    Vector3 flightStart = icon->Position();
    Vector3 flightEnd = finalPosition;
    duration = std::max(slideDuration, MinimumDuration);
    elapsed = 0;
    while (elapsed < duration) {
        if (gone()) co_return;
        float t = EvaluateCurve(slideCurve, elapsed / duration);
        icon->SetPosition(Vector3::LerpUnclamped(flightStart, flightEnd, t));
        // Shrinks in step with the flight: at t = 0.5 the size is halfway between 57.6 and 32,
        // that is 44.8.
        icon->SetSizeDelta(Vector2::LerpUnclamped(expandedSize, startSize, t));
        co_await host::WaitForNextFrame{};
        elapsed += host::FrameClock::Current().DeltaTime();
    }
    if (gone()) co_return;
    icon->SetSizeDelta(startSize);
    icon->SetPosition(flightEnd);
    // If the row is gone, the icon stays under its flight parent at the end position.
    if (RectTransform* row = finalParent.Get()) {
        icon->SetParent(row, false);
        icon->SetAnchoredPosition({0, 0});
        icon->SetLocalRotation(host::Quaternion::Identity());
        icon->SetLocalScale(Vector3::One());
    }
    if (canvas) {
        // The canvas stays on the icon but no longer lifts it above the interface. The group is
        // removed, as it was needed only for the fade.
        canvas->SetSortingOrder(0);
        canvas->SetOverrideSorting(false);
    }
    if (group) icon->GetScene().Destroy(group.Get());
    activeAnimations_.erase(id);
    DebugLogFilters::LogAnimation("[SingingAnim] Animation completed for icon " + icon->Name());
}

void SingingIconAnimationController::CancelAll() {
    // Stopped routines do not reach their own erase, so the map is emptied here, after the loop
    // over it.
    for (auto& [id, handle] : activeAnimations_) StopRoutine(handle);
    activeAnimations_.clear();
}

}  // namespace kelvo_ui::GameTable
