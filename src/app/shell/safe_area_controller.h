// Keeps a rectangle of the interface inside the screen's safe area (away from notches and rounded corners),
// less margins of its own, and follows the safe area, the screen size and the orientation as they change.
#pragma once

#include <optional>

#include "platform/host/component.h"
#include "platform/host/rect.h"
#include "platform/services/screen_services.h"

namespace kelvo_ui {

class SafeAreaController final : public kelvo::platform::host::Component {
public:
    // Scene settings, in screen pixels.
    float additionalTopMargin = 0;
    float additionalBottomMargin = 0;
    float additionalLeftMargin = 0;
    float additionalRightMargin = 0;
    bool enableDebugLogs = false;

    void RefreshSafeArea() { ApplySafeArea(); }
    void SetMargins(float top, float bottom, float left, float right);

protected:
    void Start() override { ApplySafeArea(); }
    void Update() override;

private:
    void ApplySafeArea();

    // What was applied last; none until a real screen size was seen.
    std::optional<kelvo::platform::host::Rect> lastSafeArea_;
    int lastScreenWidth_ = 0;
    int lastScreenHeight_ = 0;
    kelvo::platform::services::ScreenOrientation lastOrientation_ =
        kelvo::platform::services::ScreenOrientation::Unknown;
};

}  // namespace kelvo_ui
