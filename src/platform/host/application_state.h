// What the app asks of the host about itself: target frame rate, vertical sync, running in the
// background, focus, pause, the quitting flag and quit requests, and the size of the screen it draws on.
#pragma once

namespace kelvo::platform::host {

class ApplicationState {
public:
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int VSyncCount() const { return vSyncCount_; }
    void SetVSyncCount(int count) { vSyncCount_ = count; }
    bool RunInBackground() const { return runInBackground_; }
    void SetRunInBackground(bool run) { runInBackground_ = run; }
    bool IsFocused() const { return focused_; }
    bool IsPaused() const { return paused_; }
    // True from the moment the host delivers the quit callbacks.
    bool IsQuitting() const { return quitting_; }
    // Asks the host to end the app after the current frame.
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }

    // The state of the running host (or of the one made last); a process default otherwise.
    static ApplicationState& Current();
    static void SetCurrent(ApplicationState* state);

private:
    friend class EngineHost;
    int targetFrameRate_ = -1;
    int vSyncCount_ = 1;
    bool runInBackground_ = false;
    bool focused_ = true;
    bool paused_ = false;
    bool quitting_ = false;
    bool quitRequested_ = false;
    int screenWidth_ = 1080;
    int screenHeight_ = 1920;
};

}  // namespace kelvo::platform::host
