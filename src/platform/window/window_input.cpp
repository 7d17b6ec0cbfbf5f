// Translating SDL events.
#include "platform/window/window_input.h"

#include <SDL.h>

#include "platform/host/scene.h"
#include "platform/services/clipboard.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/window/desktop_window.h"

namespace kelvo::platform::window {

namespace {

// Translates queued SDL events into calls on the host and on the active scene's event system,
// which is looked up again for each event because the active scene can change. Quit, size, focus
// and pause go to the host and need no event system; presses, scrolls, keys and text are dropped
// when there is none. Mouse and finger positions become drawable pixels with y up and share
// pointer_, which is also where wheel scrolls land. Screen size and text input are synced by
// comparing with the last known state, so repeated calls are cheap.
ui::EventSystem* TargetEvents() {
    host::Scene* scene = host::Scene::Active();
    return scene ? scene->FindFirstObjectByType<ui::EventSystem>(true) : nullptr;
}

// A key without a match is dropped by Handle. V is listed for pasting; typed characters arrive
// separately as SDL_TEXTINPUT.
std::optional<ui::Key> ToKey(SDL_Keycode code) {
    switch (code) {
        case SDLK_TAB: return ui::Key::Tab;
        case SDLK_LSHIFT: return ui::Key::LeftShift;
        case SDLK_RSHIFT: return ui::Key::RightShift;
        case SDLK_LCTRL: return ui::Key::LeftControl;
        case SDLK_RCTRL: return ui::Key::RightControl;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return ui::Key::Escape;
        case SDLK_BACKSPACE: return ui::Key::Backspace;
        case SDLK_DELETE: return ui::Key::Delete;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return ui::Key::Return;
        case SDLK_LEFT: return ui::Key::Left;
        case SDLK_RIGHT: return ui::Key::Right;
        case SDLK_HOME: return ui::Key::Home;
        case SDLK_END: return ui::Key::End;
        case SDLK_v: return ui::Key::V;
        default: return std::nullopt;
    }
}

}  // namespace

WindowInput::WindowInput(host::EngineHost& host, DesktopWindow& window) : host_(host), window_(window) {}

void WindowInput::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    // Compares once more after the queue is empty, so a drawable size that changed without a size
    // event is still picked up.
    SyncScreenSize();
}

host::Vector2 WindowInput::ToScreen(float windowX, float windowY) const {
    // Window points to drawable pixels (more than one per point on a high-density screen), y flipped,
    // at the middle of the pixel under the pointer.
    float w = static_cast<float>(window_.DrawableWidth()), h = static_cast<float>(window_.DrawableHeight());
    float pw = static_cast<float>(window_.PointWidth()), ph = static_cast<float>(window_.PointHeight());
    // A 1280-point window with 2560 drawable pixels gives a scale of 2; a window size of zero
    // falls back to 1 instead of dividing by it.
    float sx = pw > 0 ? w / pw : 1, sy = ph > 0 ? h / ph : 1;
    // At scale 1 in a window 720 high, the top left point (0, 0) becomes (0.5, 719.5); at scale 2
    // with 1440 pixels it becomes (1, 1439).
    return {(windowX + 0.5f) * sx, h - (windowY + 0.5f) * sy};
}

void WindowInput::Handle(const SDL_Event& event) {
    ui::EventSystem* events = TargetEvents();
    switch (event.type) {
        case SDL_QUIT: host_.Application().Quit(); break;
        case SDL_WINDOWEVENT:
            // SDL has one queue for all windows, so events of another window are left alone.
            if (event.window.windowID != window_.Id()) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: host_.Application().Quit(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: SyncScreenSize(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: host_.SetFocus(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: host_.SetFocus(false); break;
                case SDL_WINDOWEVENT_MINIMIZED: host_.SetPaused(true); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: host_.SetPaused(false); break;
                default: break;
            }
            break;
        case SDL_MOUSEMOTION:
            // Mouse motion that SDL makes up from touches is skipped, leaving pointer_ to the
            // finger events.
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                pointer_ = ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events; SDL's mouse copies of them would press twice.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            // Stored before the event system is checked, so the position stays current even when
            // the press itself is dropped.
            pointer_ = ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            if (!events) break;
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                events->InjectPointerDown(pointer_);
            } else {
                events->InjectPointerUp(pointer_);
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            if (events && event.wheel.which != SDL_TOUCH_MOUSEID) {
                // A flipped wheel reports its amounts with the opposite sign, so a flipped 1
                // becomes -1 here, and the same goes for dx.
                float dy = event.wheel.preciseY * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
                float dx = event.wheel.preciseX * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
                events->InjectScroll(pointer_, {dx, dy});
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            float w = static_cast<float>(window_.DrawableWidth()), h = static_cast<float>(window_.DrawableHeight());
            // SDL gives finger positions as fractions of the window from the top left: (0.5, 0.25)
            // on 1280 by 720 becomes (640, 540).
            host::Vector2 at{event.tfinger.x * w, h - event.tfinger.y * h};
            if (event.type == SDL_FINGERDOWN) {
                // While one finger acts as the pointer, further fingers are ignored, so presses
                // never overlap.
                if (finger_) break;
                finger_ = event.tfinger.fingerId;
                pointer_ = at;
                if (events) events->InjectPointerDown(at);
            } else if (finger_ && *finger_ == event.tfinger.fingerId) {
                // Only the tracked finger's lift gets here. It is let go even without an event
                // system, or no later touch could press.
                finger_.reset();
                pointer_ = at;
                if (events) events->InjectPointerUp(at);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            auto key = ToKey(event.key.keysym.sym);
            if (!key || !events) break;
            if (event.type == SDL_KEYUP) {
                events->InjectKeyUp(*key);
                break;
            }
            // Pasting reads the desktop's clipboard at the moment of the keystroke.
            if (*key == ui::Key::V && (event.key.keysym.mod & KMOD_CTRL)) events->clipboardText = services::Clipboard::GetText();
            events->InjectKeyDown(*key);
            break;
        }
        case SDL_TEXTINPUT:
            if (events) events->InjectText(event.text.text);
            break;
        default: break;
    }
}

void WindowInput::SyncScreenSize() {
    int w = window_.DrawableWidth(), h = window_.DrawableHeight();
    auto& app = host_.Application();
    // A size of zero is not passed on, so the host keeps its last real size; an unchanged one is
    // skipped, as this runs on each pump.
    if (w > 0 && h > 0 && (w != app.ScreenWidth() || h != app.ScreenHeight())) app.SetScreenSize(w, h);
}

void WindowInput::SyncTextInput() {
    // Stays false when the scene, event system, selection or input field is missing, so losing any
    // of them turns text input off.
    bool wanted = false;
    if (ui::EventSystem* events = TargetEvents()) {
        if (host::GameObject* selected = events->CurrentSelectedGameObject()) {
            auto* field = selected->GetComponent<ui::InputField>();
            wanted = field && field->IsFocused();
        }
    }
    // SDL is called only on a change. The flag starts false, which matches the SDL_StopTextInput
    // call in DesktopWindow's constructor.
    if (wanted == textInputActive_) return;
    textInputActive_ = wanted;
    if (wanted) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

}  // namespace kelvo::platform::window
