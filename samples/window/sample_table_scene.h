// The window sample's scene: felt, a hand of ten overlapping cards that play to the middle when
// clicked, a deal button, a score-limit drop-down and a nickname field with a greeting that echoes it.
// The same scene is drawn in the window and headless, so the two pictures can be compared.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/host/component.h"
#include "platform/host/scene.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace kelvo::samples {

// What the table controller does with the application: runs in the background, 30 frames a second
// with focus and 10 without, no vertical sync, the screen kept on; Escape (the back button) quits.
class SampleAppBehaviour final : public platform::host::Component {
public:
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};

class SampleTableScene {
public:
    explicit SampleTableScene(platform::host::Scene& scene);

    void Deal();
    void Play(const std::string& card);

    platform::ui::Text* Status() const { return status_; }
    platform::ui::Text* Greeting() const { return greeting_; }
    platform::ui::InputField* Nickname() const { return nickname_; }
    platform::ui::Dropdown* ScoreLimit() const { return scoreLimit_; }

private:
    platform::host::Scene& scene_;
    platform::host::GameObject* canvas_ = nullptr;
    platform::host::GameObject* hand_ = nullptr;
    platform::host::GameObject* trick_ = nullptr;
    platform::ui::Text* status_ = nullptr;
    platform::ui::Text* greeting_ = nullptr;
    platform::ui::InputField* nickname_ = nullptr;
    platform::ui::Dropdown* scoreLimit_ = nullptr;
    platform::audio::AudioSource* sound_ = nullptr;
    int played_ = 0;
};

}  // namespace kelvo::samples
