// Moves the keyboard focus through an ordered list of controls with Tab (backwards with Shift+Tab),
// skipping those that are missing, switched off or hidden, and puts a text field straight into typing.
#pragma once

#include <vector>

#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/ui/selectable.h"

namespace kelvo_ui::UI {

class TabNavigation final : public kelvo::platform::host::Component {
public:
    std::vector<kelvo::platform::host::Ref<kelvo::platform::ui::Selectable>> tabOrder;
    bool wrapAround = true;
    bool reverseWithShift = true;

protected:
    void Update() override;
};

}  // namespace kelvo_ui::UI
