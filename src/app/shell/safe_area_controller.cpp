// The anchors of the safe area, applied when it changes.
#include "app/shell/safe_area_controller.h"

#include <algorithm>

#include "app/shell/screen_orientation_controller.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/rect_transform.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::host::Rect;
using kelvo::platform::host::Vector2;
using kelvo::platform::services::ScreenServices;

namespace {

// Keeps an anchor on the screen when a margin or the safe area reaches past an edge: -0.02 becomes
// 0 and 1.1 becomes 1.
float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

std::string Describe(Vector2 v) { return Format("({0:F2}, {1:F2})", v.x, v.y); }

std::string Describe(const Rect& r) {
    return Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", r.x, r.y, r.width, r.height);
}

}  // namespace

// Applies at once because Update compares only the screen's values, not the margins. Code that
// writes the margin fields directly has to call RefreshSafeArea for them to show.
void SafeAreaController::SetMargins(float top, float bottom, float left, float right) {
    additionalTopMargin = top;
    additionalBottomMargin = bottom;
    additionalLeftMargin = left;
    additionalRightMargin = right;
    ApplySafeArea();
}

void SafeAreaController::Update() {
    // An empty lastSafeArea_ equals no rectangle, so until a first real size has been recorded
    // this test fails and every frame tries again.
    if (lastSafeArea_ == ScreenServices::SafeArea() && lastScreenWidth_ == ScreenServices::Width() &&
        lastScreenHeight_ == ScreenServices::Height() && lastOrientation_ == ScreenServices::Orientation()) {
        return;
    }
    ApplySafeArea();
}

void SafeAreaController::ApplySafeArea() {
    const int width = ScreenServices::Width();
    const int height = ScreenServices::Height();
    // A minimised window reports no size: dividing by it would write non-numbers into the anchors. Nothing
    // is recorded either, so the next real size applies.
    if (width <= 0 || height <= 0) return;
    const Rect safe = ScreenServices::SafeArea();
    lastSafeArea_ = safe;
    lastScreenWidth_ = width;
    lastScreenHeight_ = height;
    lastOrientation_ = ScreenServices::Orientation();

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Anchors are fractions of the screen, with y counted from the bottom. On a 1000 x 2000 screen
    // with a safe area of y 100 and height 1800 and a top margin of 50, the lower anchor is 100 /
    // 2000 = 0.05 and the upper one (100 + 1800 - 50) / 2000 = 0.925.
    const Vector2 anchorMin{Clamp01((safe.x + additionalLeftMargin) / w),
                            Clamp01((safe.y + additionalBottomMargin) / h)};
    const Vector2 anchorMax{Clamp01((safe.x + safe.width - additionalRightMargin) / w),
                            Clamp01((safe.y + safe.height - additionalTopMargin) / h)};
    kelvo::platform::host::RectTransform* rect = Transform();
    rect->SetAnchors(anchorMin, anchorMax);
    // With both offsets at zero the edges lie exactly on the anchors; offsets left from the scene
    // would shift them off the safe area.
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});

    if (enableDebugLogs) {
        Log::Info(std::string("[SafeAreaController] Applied safe area: ") +
                  Format("Screen={0}, SafeArea={1}, ", Format("{0}x{1}", width, height), Describe(safe)) +
                  Format("AnchorMin={0}, AnchorMax={1}, ", Describe(anchorMin), Describe(anchorMax)) +
                  Format("Orientation={0}", ToString(lastOrientation_)));
    }
}

}  // namespace kelvo_ui
