// Audio sources and sinks.
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_sink.h"
#include "platform/host/frame_clock.h"

namespace kelvo::platform::audio {

namespace {
// Routes the sounds of scene objects to one process-wide sink pointer. A source checks its clip
// and active state, then Send drops the sound if muted or hands it to the current sink, which is
// the recording sink while the pointer is null. SetCurrent takes no ownership, so a sink must be
// replaced or unset before it is destroyed.
IAudioSink*& CurrentSink() {
    static IAudioSink* sink = nullptr;
    return sink;
}
}  // namespace

void RecordingAudioSink::Play(const AudioClip& clip, float volume) {
    auto& clock = host::FrameClock::Current();
    entries_.push_back({clip.Name(), clock.Time(), clock.FrameCount(), volume});
}

std::vector<std::string> RecordingAudioSink::ClipNames() const {
    std::vector<std::string> names;
    for (const auto& e : entries_) names.push_back(e.clip);
    return names;
}

IAudioSink& AudioOutput::Current() {
    IAudioSink* s = CurrentSink();
    return s ? *s : DefaultRecording();
}

void AudioOutput::SetCurrent(IAudioSink* sink) { CurrentSink() = sink; }

RecordingAudioSink& AudioOutput::DefaultRecording() {
    static RecordingAudioSink recording;
    return recording;
}

void AudioSource::Send(const AudioClip& c, float v) const {
    if (mute) return;
    AudioOutput::Current().Play(c, v);
}

void AudioSource::Play() {
    if (!clip || !IsActiveAndEnabled()) return;
    // Set before Send, which may drop the sound: a muted source still counts as playing for the
    // clip's length.
    playingUntil_ = host::FrameClock::Current().Time() + clip->Length();
    Send(*clip, volume);
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale) {
    if (!oneShot || !IsActiveAndEnabled()) return;
    Send(*oneShot, volume * volumeScale);
}

bool AudioSource::IsPlaying() const { return host::FrameClock::Current().Time() < playingUntil_; }

}  // namespace kelvo::platform::audio
