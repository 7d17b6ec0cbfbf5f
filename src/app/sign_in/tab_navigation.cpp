// The Tab step: the candidates of this frame, where the focus stands among them, and the next one.
#include "app/sign_in/tab_navigation.h"

#include "platform/host/game_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"

namespace kelvo_ui::UI {

using kelvo::platform::ui::EventSystem;
using kelvo::platform::ui::InputField;
using kelvo::platform::ui::Key;
using kelvo::platform::ui::Selectable;

// On a frame where Tab goes down, this moves the focus one step through the usable controls of
// tabOrder. Unusable controls are filtered out first, so both the step and the wrap-around count
// only controls that can take the focus now. With nothing usable the focus stays where it is.
void TabNavigation::Update() {
    EventSystem* events = EventSystem::Current();
    if (!events || !events->GetKeyDown(Key::Tab)) return;
    const bool backwards = reverseWithShift && (events->GetKey(Key::LeftShift) || events->GetKey(Key::RightShift));

    std::vector<Selectable*> candidates;
    for (const auto& control : tabOrder) {
        if (control && control->IsInteractable() && control->IsActiveAndEnabled()) {
            candidates.push_back(control.Get());
        }
    }
    if (candidates.empty()) return;
    const int n = static_cast<int>(candidates.size());

    int current = -1;
    if (auto* selected = events->CurrentSelectedGameObject()) {
        if (auto* control = selected->GetComponent<Selectable>()) {
            for (int i = 0; i < n; ++i) {
                if (candidates[static_cast<size_t>(i)] == control) current = i;
            }
        }
    }
    int next = 0;
    if (current >= 0) {
        next = backwards ? current - 1 : current + 1;
        // A C++ remainder keeps the sign of its left side, so n is added before the second one:
        // with n = 3, stepping back from 0 gives -1, then 2.
        if (wrapAround) next = ((next % n) + n) % n;
    } else {
        // Focus outside the candidates enters the list at the near end for the direction.
        next = backwards ? n - 1 : 0;
    }
    if (next < 0 || next >= n) return;  // the end of the list, without wrapping

    Selectable* target = candidates[static_cast<size_t>(next)];
    target->Select();
    if (auto* field = dynamic_cast<InputField*>(target)) field->ActivateInputField();
}

}  // namespace kelvo_ui::UI
