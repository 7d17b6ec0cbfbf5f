// Turns the window's SDL events into what the host and the scene's event system take: the left button
// and the first finger as pointer presses at drawable pixels (y up), the wheel to whatever is under the
// pointer, the keys the toolkit knows (Escape is the back button), typed text, resizes as the screen
// size, focus and minimise as the focus and pause callbacks, and the close button as a quit request.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/engine_host.h"
#include "platform/host/vector2.h"

union SDL_Event;

namespace kelvo::platform::window {

class DesktopWindow;

class WindowInput {
public:
    WindowInput(host::EngineHost& host, DesktopWindow& window);

    // Handles every queued SDL event; the next tick's input stage sees them.
    void PumpEvents();
    void Handle(const SDL_Event& event);
    // The host's screen size follows the drawable size (a resize, a maximise, a move to another screen).
    void SyncScreenSize();
    // SDL's text input is on exactly while a text field is selected and takes typing.
    void SyncTextInput();
    bool TextInputActive() const { return textInputActive_; }

private:
    host::Vector2 ToScreen(float windowX, float windowY) const;

    host::EngineHost& host_;
    DesktopWindow& window_;
    host::Vector2 pointer_;
    std::optional<int64_t> finger_;  // the finger that acts as the pointer
    bool textInputActive_ = false;
};

}  // namespace kelvo::platform::window
