// The engine host's frame loop over one or more scenes. Each frame, for each scene with its context
// switched in: input events, pending starts, updates, routine resumptions, the main-thread queue's
// drain, deferred destroys, layout, draw. Input, layout and draw are stages that other layers plug in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/application_state.h"
#include "platform/host/frame_clock.h"
#include "platform/host/scene.h"

namespace kelvo::platform::host {

class IFrameStage {
public:
    virtual ~IFrameStage() = default;
    virtual void Run(Scene& scene) = 0;
};

class EngineHost {
public:
    enum class Stage { InputEvents, Layout, Draw };

    // Becomes the current host: its clock and application state are what scene code reads.
    EngineHost();
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    Scene& CreateScene(std::string name = "Scene");
    Scene& MainScene();  // the first scene, made on first use
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }

    FrameClock& Clock() { return clock_; }
    ApplicationState& Application() { return application_; }

    // Stages run in the order added within their slot; the host does not own them.
    void AddStage(Stage stage, IFrameStage* runner);
    void RemoveStage(IFrameStage* runner);

    // One frame that lasted the given real seconds.
    void Tick(double unscaledDeltaSeconds);
    // Frames of the target frame rate's length (1/30 s when none is set) until the given seconds passed.
    void RunFor(double seconds);
    double FrameSeconds() const;

    void SetFocus(bool focused);
    void SetPaused(bool paused);
    // Delivers the quit callbacks once and stops the main-thread queues; what a quit request leads to.
    void Shutdown();

    static EngineHost* Current();

private:
    void RunStages(Stage stage, Scene& scene);

    FrameClock clock_;
    ApplicationState application_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::vector<std::pair<Stage, IFrameStage*>> stages_;
    EngineHost* previous_ = nullptr;
    FrameClock* previousClock_ = nullptr;
    ApplicationState* previousApplication_ = nullptr;
};

}  // namespace kelvo::platform::host
