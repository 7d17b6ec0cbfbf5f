// The frame loop.
#include "platform/host/engine_host.h"

#include <algorithm>

namespace kelvo::platform::host {

namespace {
// Owns the scenes and drives them frame by frame: a tick advances the shared clock once, then
// takes the scenes in creation order through input, starts, updates, routines, destroys, layout
// and drawing. Scene work and application callbacks run between EnterContext and LeaveContext.
// Hosts can nest, each one remembering the host, clock and application state it replaced. A quit
// request waits until the end of the tick.
EngineHost*& CurrentHost() {
    static EngineHost* current = nullptr;
    return current;
}
}  // namespace

EngineHost::EngineHost() {
    previous_ = CurrentHost();
    CurrentHost() = this;
    // Both must be read before the calls below replace them, or the host would save pointers to
    // its own members.
    previousClock_ = &FrameClock::Current();
    previousApplication_ = &ApplicationState::Current();
    FrameClock::SetCurrent(&clock_);
    ApplicationState::SetCurrent(&application_);
}

EngineHost::~EngineHost() {
    // Scenes are torn down newest first, before the previous clock and application state are put
    // back.
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) {
        (*it)->EnterContext();
        (*it)->DestroyAll();
        (*it)->LeaveContext();
    }
    scenes_.clear();
    // A host that has been superseded leaves the current pointers alone.
    if (CurrentHost() == this) {
        CurrentHost() = previous_;
        FrameClock::SetCurrent(previous_ ? previousClock_ : nullptr);
        ApplicationState::SetCurrent(previous_ ? previousApplication_ : nullptr);
    }
}

EngineHost* EngineHost::Current() { return CurrentHost(); }

Scene& EngineHost::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name)));
    // Only the first scene is made active here; later ones leave that choice unchanged.
    if (scenes_.size() == 1) Scene::SetActive(scenes_.front().get());
    return *scenes_.back();
}

Scene& EngineHost::MainScene() {
    if (scenes_.empty()) CreateScene("Main");
    return *scenes_.front();
}

void EngineHost::AddStage(Stage stage, IFrameStage* runner) {
    if (runner) stages_.emplace_back(stage, runner);
}

void EngineHost::RemoveStage(IFrameStage* runner) {
    std::erase_if(stages_, [&](const auto& s) { return s.second == runner; });
}

void EngineHost::RunStages(Stage stage, Scene& scene) {
    // Loops over a copy, so a runner may add or remove stages while running; the change takes
    // effect at the next RunStages call.
    for (auto& [s, runner] : std::vector(stages_)) {
        if (s != stage) continue;
        try {
            runner->Run(scene);
        } catch (const std::exception& e) {
            Log::Write(LogType::Exception, e.what(), "in a frame stage");
        }
    }
}

void EngineHost::Tick(double unscaledDeltaSeconds) {
    // Set again each tick because a host created since may have replaced both.
    FrameClock::SetCurrent(&clock_);
    ApplicationState::SetCurrent(&application_);
    clock_.BeginFrame(unscaledDeltaSeconds);
    // Indexing with a fresh size check tolerates a scene being created mid-tick; it then runs in
    // this same tick.
    for (size_t i = 0; i < scenes_.size(); ++i) {
        Scene& scene = *scenes_[i];
        scene.EnterContext();
        RunStages(Stage::InputEvents, scene);
        scene.RunPendingStarts();
        scene.RunUpdates();
        scene.RunRoutines();
        if (auto* dispatcher = kelvo_ai::MainThreadDispatcher::Instance()) dispatcher->Update();
        scene.ProcessDestroys();
        RunStages(Stage::Layout, scene);
        RunStages(Stage::Draw, scene);
        scene.LeaveContext();
    }
    if (application_.quitRequested_ && !application_.quitting_) Shutdown();
}

double EngineHost::FrameSeconds() const {
    int fps = application_.targetFrameRate_;
    return fps > 0 ? 1.0 / fps : 1.0 / 30.0;
}

void EngineHost::RunFor(double seconds) {
    // Read once, so a target rate changed during the run does not alter its step.
    double frame = FrameSeconds();
    // A small tolerance, so 1.0 s at 30 fps is 30 frames and not 31 because of rounding.
    int frames = static_cast<int>(seconds / frame + 1e-6);
    // A partial frame is rounded up: 1.01 s at 30 fps gives 30 frames, which cover only 1.0 s, so
    // a 31st is added.
    if (frames * frame < seconds - 1e-9) ++frames;
    for (int i = 0; i < frames; ++i) Tick(frame);
}

void EngineHost::SetFocus(bool focused) {
    if (application_.focused_ == focused) return;
    application_.focused_ = focused;
    for (auto& scene : scenes_) {
        scene->EnterContext();
        scene->SendApplicationFocus(focused);
        scene->LeaveContext();
    }
}

void EngineHost::SetPaused(bool paused) {
    if (application_.paused_ == paused) return;
    application_.paused_ = paused;
    for (auto& scene : scenes_) {
        scene->EnterContext();
        scene->SendApplicationPause(paused);
        scene->LeaveContext();
    }
}

void EngineHost::Shutdown() {
    if (application_.quitting_) return;
    // Set before the callbacks, so they see IsQuitting as true and a nested Shutdown returns at
    // once.
    application_.quitting_ = true;
    for (auto& scene : scenes_) {
        scene->EnterContext();
        scene->SendApplicationQuit();
        if (auto* dispatcher = kelvo_ai::MainThreadDispatcher::Instance()) dispatcher->OnApplicationQuit();
        scene->LeaveContext();
    }
}

}  // namespace kelvo::platform::host
