// The scene's input hub: pointer presses and releases at screen points (from the window, or injected by
// tests), hit-tested through the drawing order and sent to handlers; the keyboard state of the frame
// (went down, held); typed text for the selected field; the selected object; a clipboard for pasting.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host/component.h"
#include "platform/host/engine_host.h"
#include "platform/host/ref.h"
#include "platform/ui/pointer_handlers.h"

namespace kelvo::platform::ui {

enum class Key { Tab, LeftShift, RightShift, LeftControl, RightControl, Escape, Backspace, Delete, Return, Left, Right, Home, End, V };

struct KeyboardEvent {
    std::optional<Key> key;  // a key that went down
    std::string text;        // or typed text
};

class EventSystem final : public host::Component {
public:
    // The scene's event system, made on first use as the object "EventSystem".
    static EventSystem& For(host::Scene& scene);
    // The active scene's, or none when it has none yet.
    static EventSystem* Current();

    // Queued for the next frame's input stage, in order.
    void InjectPointerDown(host::Vector2 screenPoint);
    void InjectPointerUp(host::Vector2 screenPoint);
    void InjectTap(host::Vector2 screenPoint);
    void InjectScroll(host::Vector2 screenPoint, host::Vector2 delta);
    void InjectKeyDown(Key key);
    void InjectKeyUp(Key key);
    void InjectText(std::string utf8);

    bool GetKeyDown(Key key) const { return wentDown_.count(key) > 0; }
    bool GetKey(Key key) const { return held_.count(key) > 0; }
    bool ControlHeld() const { return GetKey(Key::LeftControl) || GetKey(Key::RightControl); }
    // The keys that went down and the text typed this frame, in order.
    const std::vector<KeyboardEvent>& FrameKeyboard() const { return frameKeyboard_; }

    host::GameObject* CurrentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(host::GameObject* object);
    bool IsPointerPressed() const { return static_cast<bool>(press_); }

    std::string clipboardText;

    // Runs the queued input: the host's input stage calls it once a frame.
    void ProcessInput();

    // The first object from `object` upwards with an enabled component of the handler kind.
    template <class Handler>
    static host::GameObject* GetEventHandler(host::GameObject* object) {
        for (host::GameObject* o = object; o; o = o->Parent()) {
            for (const auto& c : o->Components()) {
                if (dynamic_cast<Handler*>(c.get()) && c->IsActiveAndEnabled()) return o;
            }
        }
        return nullptr;
    }
    template <class Handler, class F>
    static void Execute(host::GameObject* object, F&& f) {
        if (!object) return;
        for (size_t i = 0; i < object->Components().size(); ++i) {
            host::Component* c = object->Components()[i].get();
            if (auto* h = dynamic_cast<Handler*>(c); h && c->IsActiveAndEnabled()) {
                host::Scene::Invoke(*c, "pointer event", [&] { f(*h); });
            }
        }
    }

private:
    struct PointerEvent {
        enum class Kind { Down, Up, Scroll } kind;
        host::Vector2 position;
        host::Vector2 delta;
    };
    struct QueuedKey {
        std::optional<Key> down;
        std::optional<Key> up;
        std::string text;
    };
    void HandlePointer(const PointerEvent& e);

    std::vector<PointerEvent> pointerQueue_;
    std::vector<QueuedKey> keyQueue_;
    std::set<Key> held_;
    std::set<Key> wentDown_;
    std::vector<KeyboardEvent> frameKeyboard_;
    host::Ref<host::GameObject> selected_;
    host::Ref<host::GameObject> press_;       // the handler that took the press
    host::Ref<host::GameObject> clickCandidate_;
    host::Vector2 pressPosition_;
};

// The host's input stage: the scene's event system runs its queued input.
class UiInputStage final : public host::IFrameStage {
public:
    void Run(host::Scene& scene) override;
};

}  // namespace kelvo::platform::ui
