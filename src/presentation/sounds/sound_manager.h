// The game's short sound effects (card played, deal, trick won, turn warning, the singing announcement and
// the suits' names), played once each through the one audio source of a persistent scene object that
// lives from the start of the app to its end. Every sound obeys the sounds preference.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/disposable.h"
#include "platform/host/component.h"
#include "platform/host/ref.h"
#include "platform/host/scene.h"
#include "platform/resources/audio_clip.h"

namespace kelvo_game_logic::Infrastructure::Events {
class IGameEventBus;
}

namespace kelvo_ui {

class SoundManager final : public kelvo::platform::host::Component {
public:
    using Clip = std::shared_ptr<const kelvo::platform::AudioClip>;

    static constexpr const char* ObjectName = "__SoundManager";
    // The wait between the points of a singing announcement and the suit's name, on the scaled clock.
    static constexpr double SingColorDelaySeconds = 0.8;

    // The single sound manager, or none. Callers skip their sound when it is none.
    static SoundManager* Instance();
    // The engine's start hook: makes the object "__SoundManager" with an audio source and a sound manager
    // in the scene, unless an instance exists. Returns the instance.
    static SoundManager* RuntimeInitialize(kelvo::platform::host::Scene& scene);
    // Forgets the instance record (the process-state reset; the object itself belongs to its scene).
    static void ResetInstance();

    kelvo::platform::host::Ref<kelvo::platform::audio::AudioSource> audioSource;
    Clip clickClip;  // none: the click is silent
    Clip cardPlayClip;
    Clip cardDrawClip;
    Clip trickWonClip;
    Clip sing20Clip;
    Clip sing40Clip;
    Clip lateClip;
    Clip yourTurnClip;  // none: silent
    std::map<char, Clip> colorClips;
    // Nothing subscribes; kept so that destruction has one place to let go of the bus.
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions;

    // Plays the clip once when it exists, the audio source exists and the sounds preference is on.
    void PlayClip(const Clip& clip);
    void PlayClick();
    void PlayCardPlay();
    void PlayDeal();
    void PlayTrickWon();
    void PlayYourTurn();
    void PlayLate();
    // "Audio/40" when the points are exactly 40, else "Audio/20"; then the suit's clip 0.8 s later, the
    // preference being read again at that moment.
    void PlaySing(int pointsAwarded, char singColor);
    void PlayColor(char color);
    void SetEventBus(kelvo_game_logic::Infrastructure::Events::IGameEventBus* eventBus);
    void ClearEventBus();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void LoadClips();
    kelvo::platform::host::Routine PlayAfter(double seconds, Clip clip);
};

}  // namespace kelvo_ui
