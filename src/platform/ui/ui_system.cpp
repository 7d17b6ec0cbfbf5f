// Stage registration.
#include "platform/ui/ui_system.h"

namespace kelvo::platform::ui {

// Registers the input and layout stages with the host for this object's lifetime; the host must
// outlive it to remove them.
UiSystem::UiSystem(host::EngineHost& host) : host_(host) {
    host_.AddStage(host::EngineHost::Stage::InputEvents, &input_);
    host_.AddStage(host::EngineHost::Stage::Layout, &layout_);
}

UiSystem::~UiSystem() {
    host_.RemoveStage(&input_);
    host_.RemoveStage(&layout_);
}

}  // namespace kelvo::platform::ui
