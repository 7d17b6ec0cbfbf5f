// The sound manager: its single instance, clip loading and playback.
#include "presentation/sounds/sound_manager.h"

#include "presentation/settings/player_settings.h"
#include "platform/core/process_state.h"
#include "platform/host/game_object.h"
#include "platform/resources/resources.h"

namespace kelvo_ui {

using kelvo::platform::Resources;
using kelvo::platform::audio::AudioSource;
namespace host = kelvo::platform::host;

namespace {

// A plain pointer that owns nothing: Awake sets it, and OnDestroy clears it so that it does not
// outlive the component.
struct SoundManagerContext {
    SoundManager* instance = nullptr;
};

SoundManagerContext& Context() {
    static SoundManagerContext context;
    return context;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("SoundManager", ProcessState::Layer::App,
                                        [] { SoundManager::ResetInstance(); });

}  // namespace

SoundManager* SoundManager::Instance() { return Context().instance; }

void SoundManager::ResetInstance() { Context().instance = nullptr; }

SoundManager* SoundManager::RuntimeInitialize(host::Scene& scene) {
    // Calling this again returns the existing manager and creates no second object.
    if (Instance()) return Instance();
    host::GameObject* object = scene.CreateObject(ObjectName);
    // The audio source goes on before the manager so that the manager's Awake finds it. The
    // pointer returned at the end is the one Awake records, not the result of AddComponent.
    object->AddComponent<AudioSource>();
    object->AddComponent<SoundManager>();
    return Instance();
}

void SoundManager::Awake() {
    // A second manager destroys its own game object and leaves before it records itself or loads
    // clips, so the first one stays in use.
    if (Instance() && Instance() != this) {
        GetScene().Destroy(GetGameObject());
        return;
    }
    Context().instance = this;
    GetScene().DontDestroyOnLoad(GetGameObject());
    AudioSource* source = GetComponent<AudioSource>();
    // Covers a manager that was put on an object without an audio source.
    if (!source) source = GetGameObject()->AddComponent<AudioSource>();
    source->playOnAwake = false;
    audioSource = source;
    LoadClips();
}

void SoundManager::LoadClips() {
    // No clip is loaded for the click, nor for the turn signal below. PlayClip ignores an empty
    // clip, so PlayClick and PlayYourTurn make no sound.
    clickClip = nullptr;
    cardPlayClip = Resources::LoadAudioClip("Audio/cardplay");
    cardDrawClip = Resources::LoadAudioClip("Audio/deal");
    trickWonClip = Resources::LoadAudioClip("Audio/trickend");
    sing20Clip = Resources::LoadAudioClip("Audio/20");
    sing40Clip = Resources::LoadAudioClip("Audio/40");
    lateClip = Resources::LoadAudioClip("Audio/late");
    yourTurnClip = nullptr;
    colorClips.clear();
    // The keys are the capital letters that PlaySing and PlayColor look up; a small letter finds
    // nothing.
    colorClips['O'] = Resources::LoadAudioClip("Audio/Oros");
    colorClips['C'] = Resources::LoadAudioClip("Audio/copas");
    colorClips['E'] = Resources::LoadAudioClip("Audio/espadas");
    colorClips['B'] = Resources::LoadAudioClip("Audio/bastos");
}

void SoundManager::OnDestroy() {
    ClearEventBus();
    // Only the recorded manager clears the record. When a duplicate turned away in Awake is
    // destroyed, the working one stays reachable.
    if (Instance() == this) Context().instance = nullptr;
}

void SoundManager::PlayClip(const Clip& clip) {
    AudioSource* source = audioSource.Get();
    // The sounds preference is read at each play, so switching it takes effect with the next clip.
    // An empty clip or a lost audio source is passed over silently.
    if (!clip || !source || !PlayerSettings::Default().SoundsEnabled) return;
    source->PlayOneShot(clip);
}

void SoundManager::PlayClick() { PlayClip(clickClip); }
void SoundManager::PlayCardPlay() { PlayClip(cardPlayClip); }
void SoundManager::PlayDeal() { PlayClip(cardDrawClip); }
void SoundManager::PlayTrickWon() { PlayClip(trickWonClip); }
void SoundManager::PlayYourTurn() { PlayClip(yourTurnClip); }
void SoundManager::PlayLate() { PlayClip(lateClip); }

// Plays the points clip at once and the colour clip after a delay: 40 with 'O' starts sing40Clip,
// then the "Audio/Oros" clip SingColorDelaySeconds later. Any number other than 40 uses
// sing20Clip.
void SoundManager::PlaySing(int pointsAwarded, char singColor) {
    PlayClip(pointsAwarded == 40 ? sing40Clip : sing20Clip);
    auto found = colorClips.find(singColor);
    // An unknown colour, or one whose clip did not load, leaves just the points clip.
    if (found == colorClips.end() || !found->second) return;
    if (!IsActiveAndEnabled()) return;  // no routine runs on an inactive object
    StartRoutine(PlayAfter(SingColorDelaySeconds, found->second));
}

// The clip is taken by value because the routine outlives the call that starts it; a reference
// could dangle after the wait. PlayClip checks the preference again afterwards, so sounds switched
// off meanwhile stay off.
host::Routine SoundManager::PlayAfter(double seconds, Clip clip) {
    co_await host::WaitForSeconds{seconds};
    PlayClip(clip);
}

// Unlike PlaySing, plays the colour at once; an unknown letter does nothing.
void SoundManager::PlayColor(char color) {
    auto found = colorClips.find(color);
    if (found != colorClips.end()) PlayClip(found->second);
}

void SoundManager::SetEventBus(kelvo_game_logic::Infrastructure::Events::IGameEventBus*) {}

// Disposes each subscription before dropping the list. A second call finds the list empty and does
// nothing.
void SoundManager::ClearEventBus() {
    for (auto& subscription : subscriptions) {
        if (subscription) subscription->Dispose();
    }
    subscriptions.clear();
}

}  // namespace kelvo_ui
