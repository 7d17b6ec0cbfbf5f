// Pointer and keyboard processing.
#include "platform/ui/event_system.h"

#include "platform/host/scene.h"
#include "platform/ui/draw_list.h"

namespace kelvo::platform::ui {

// Queues injected pointer and keyboard input and plays it out once a frame through ProcessInput,
// which takes keys before pointer events. A pointer event is hit-tested on its own, and the
// handler is then sought from the hit object upwards through its parents. A press leaves behind
// the pressed object, the click candidate and the press position, and the following release reads
// and clears the two objects. Selection is shared state too: it moves through
// SetSelectedGameObject, which tells the old object before the new one.
EventSystem& EventSystem::For(host::Scene& scene) {
    if (auto* existing = scene.FindFirstObjectByType<EventSystem>(true)) return *existing;
    return *scene.CreateObject("EventSystem")->AddComponent<EventSystem>();
}

EventSystem* EventSystem::Current() {
    host::Scene* scene = host::Scene::Active();
    return scene ? scene->FindFirstObjectByType<EventSystem>(true) : nullptr;
}

void EventSystem::InjectPointerDown(host::Vector2 p) { pointerQueue_.push_back({PointerEvent::Kind::Down, p, {}}); }
void EventSystem::InjectPointerUp(host::Vector2 p) { pointerQueue_.push_back({PointerEvent::Kind::Up, p, {}}); }
void EventSystem::InjectTap(host::Vector2 p) {
    InjectPointerDown(p);
    InjectPointerUp(p);
}
void EventSystem::InjectScroll(host::Vector2 p, host::Vector2 d) { pointerQueue_.push_back({PointerEvent::Kind::Scroll, p, d}); }
void EventSystem::InjectKeyDown(Key key) { keyQueue_.push_back({key, std::nullopt, ""}); }
void EventSystem::InjectKeyUp(Key key) { keyQueue_.push_back({std::nullopt, key, ""}); }
void EventSystem::InjectText(std::string utf8) { keyQueue_.push_back({std::nullopt, std::nullopt, std::move(utf8)}); }

void EventSystem::SetSelectedGameObject(host::GameObject* object) {
    host::GameObject* old = selected_.Get();
    if (old == object) return;
    // Stored before the callbacks run, so a handler that asks for the current selection already
    // gets the new object.
    selected_ = object;
    Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::HandlePointer(const PointerEvent& e) {
    Graphic* hit = DrawList::Raycast(GetScene(), e.position);
    host::GameObject* hitObject = hit ? hit->GetGameObject() : nullptr;
    PointerEventData data;
    data.position = e.position;
    data.hitObject = hitObject;
    switch (e.kind) {
        case PointerEvent::Kind::Down: {
            pressPosition_ = e.position;
            data.pressPosition = e.position;
            // A press elsewhere than the selected object ends its selection.
            if (GetEventHandler<ISelectHandler>(hitObject) != selected_.Get()) SetSelectedGameObject(nullptr);
            host::GameObject* down = GetEventHandler<IPointerDownHandler>(hitObject);
            clickCandidate_ = GetEventHandler<IPointerClickHandler>(hitObject);
            // An object that only handles clicks still becomes the pressed object, so
            // IsPointerPressed holds for it until the release.
            press_ = down ? down : clickCandidate_.Get();
            data.pressObject = press_.Get();
            Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
            break;
        }
        case PointerEvent::Kind::Up: {
            data.pressPosition = pressPosition_;
            data.pressObject = press_.Get();
            // The release goes to the object that took the press, wherever the pointer is now.
            Execute<IPointerUpHandler>(press_.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
            host::GameObject* click = GetEventHandler<IPointerClickHandler>(hitObject);
            // A click needs press and release to resolve to the same handler. Pressing a button's
            // label and releasing on its background counts, since both climb to the button;
            // sliding off it first does not.
            if (click && click == clickCandidate_.Get()) {
                Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
            }
            press_.Reset();
            clickCandidate_.Reset();
            break;
        }
        case PointerEvent::Kind::Scroll: {
            data.scrollDelta = e.delta;
            Execute<IScrollHandler>(GetEventHandler<IScrollHandler>(hitObject), [&](IScrollHandler& h) { h.OnScroll(data); });
            break;
        }
    }
}

void EventSystem::ProcessInput() {
    wentDown_.clear();
    frameKeyboard_.clear();
    // The exchange empties the queue before the loop, so input injected meanwhile waits for the
    // next run. A key pressed and released in one batch ends up in wentDown_ but not in held_, so
    // GetKeyDown is true while GetKey is false.
    for (auto& k : std::exchange(keyQueue_, {})) {
        if (k.down) {
            held_.insert(*k.down);
            wentDown_.insert(*k.down);
            frameKeyboard_.push_back({k.down, ""});
        } else if (k.up) {
            held_.erase(*k.up);
        } else if (!k.text.empty()) {
            frameKeyboard_.push_back({std::nullopt, k.text});
        }
    }
    for (auto& e : std::exchange(pointerQueue_, {})) HandlePointer(e);
}

void UiInputStage::Run(host::Scene& scene) {
    // A scene without an event system is passed over; unlike For, this does not make one.
    if (auto* es = scene.FindFirstObjectByType<EventSystem>(true)) es->ProcessInput();
}

}  // namespace kelvo::platform::ui
