// The clipboard over SDL, or in the process.
#include "platform/services/clipboard.h"

#include <SDL.h>

#include <mutex>

#include "platform/core/process_state.h"

namespace kelvo::platform::services {

namespace {

// Text goes through SDL while its video subsystem is up, and otherwise through one string guarded
// by a mutex. Reset, also registered with ProcessState, clears that string alone.
struct ClipboardState {
    std::mutex mutex;
    std::string text;
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

const ProcessState::Registrar registrar("Clipboard", ProcessState::Layer::Platform, [] { Clipboard::Reset(); });

}  // namespace

void Clipboard::SetText(const std::string& text) {
    // SDL answers 0 on success; a failed call falls through and keeps the text in the process
    // instead.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0) return;
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.text = text;
}

std::string Clipboard::GetText() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (char* text = SDL_GetClipboardText()) {
            // The caller owns SDL's buffer, so the text is copied before SDL_free.
            std::string copy(text);
            SDL_free(text);
            return copy;
        }
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.text;
}

void Clipboard::Reset() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.text.clear();
}

}  // namespace kelvo::platform::services
