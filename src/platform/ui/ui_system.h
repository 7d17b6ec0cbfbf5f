// Plugs the toolkit into an engine host: the input stage (pointer and keyboard events) and the layout
// stage (canvases and layout groups, once a frame before drawing).
#pragma once

#include "platform/host/engine_host.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout_rebuilder.h"

namespace kelvo::platform::ui {

class UiSystem {
public:
    explicit UiSystem(host::EngineHost& host);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

private:
    host::EngineHost& host_;
    UiInputStage input_;
    LayoutRebuilder layout_;
};

}  // namespace kelvo::platform::ui
