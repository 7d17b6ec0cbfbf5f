// Playing clips through SDL2_mixer.
#include "platform/audio/mixer_audio_sink.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo::platform::audio {

// Plays clips through SDL2_mixer, or does nothing when no device opened. The constructor sets
// open_ only once the mixer is running, and Play, StopAll, PlayingChannels and the destructor test
// it before touching the mixer. Play takes a clip's converted samples from ChunkFor, which caches
// them by clip id, then picks a channel, sets its volume and starts it.
MixerAudioSink::MixerAudioSink() : MixerAudioSink(Options{}) {}

MixerAudioSink::MixerAudioSink(Options options) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(Format("[Audio] No sound device ({0}); sounds stay silent", SDL_GetError()));
        return;
    }
    if (Mix_OpenAudio(options.frequency, AUDIO_S16SYS, options.channels, options.chunkSize) != 0) {
        Log::Warning(Format("[Audio] No sound device ({0}); sounds stay silent", Mix_GetError()));
        // Balances the successful SDL_InitSubSystem above; open_ stays false, so the destructor
        // will not do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Uint16 format = 0;
    // ChunkFor converts to what the mixer reports here, not to what the options asked for.
    Mix_QuerySpec(&deviceFrequency_, &format, &deviceChannels_);
    deviceFormat_ = format;
    Mix_AllocateChannels(std::max(1, options.mixChannels));
    open_ = true;
    Log::Info(Format("[Audio] Output open: {0} Hz, {1} channels, {2} sounds at once", deviceFrequency_, deviceChannels_,
                     Mix_AllocateChannels(-1)));
}

MixerAudioSink::~MixerAudioSink() {
    if (!open_) return;
    // Playback stops first, then the chunks are freed, and only then the sample buffers they point
    // into. A clip that failed to convert has a null chunk, which Mix_FreeChunk ignores.
    Mix_HaltChannel(-1);
    for (auto& [id, converted] : chunks_) Mix_FreeChunk(converted->chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioSink::ChunkFor(const AudioClip& clip) {
    if (auto it = chunks_.find(clip.Id()); it != chunks_.end()) return it->second->chunk;
    auto converted = std::make_unique<Converted>();
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, clip.SampleFormat(), static_cast<Uint8>(clip.Channels()), clip.Frequency(),
                                  deviceFormat_, static_cast<Uint8>(deviceChannels_), deviceFrequency_);
    if (built < 0) {
        Log::Warning(Format("[Audio] Cannot play {0}: {1}", clip.Name(), SDL_GetError()));
        chunks_.emplace(clip.Id(), std::move(converted));  // remembered, so the warning is not repeated
        return nullptr;
    }
    const auto& data = clip.Data();
    cvt.len = static_cast<int>(data.size());
    // SDL_ConvertAudio works in place, so the buffer needs room for the largest intermediate size:
    // 1000 bytes with a len_mult of 4 take 4000.
    converted->samples.resize(static_cast<size_t>(cvt.len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
    if (!data.empty()) std::memcpy(converted->samples.data(), data.data(), data.size());
    // 1 means a conversion is needed, 0 that the clip already has the device's format.
    if (built == 1) {
        cvt.buf = converted->samples.data();
        if (SDL_ConvertAudio(&cvt) != 0) {
            Log::Warning(Format("[Audio] Cannot play {0}: {1}", clip.Name(), SDL_GetError()));
            chunks_.emplace(clip.Id(), std::move(converted));
            return nullptr;
        }
        converted->samples.resize(static_cast<size_t>(cvt.len_cvt));
    } else {
        converted->samples.resize(data.size());
    }
    // The chunk points into our buffer, which lives as long as the chunk.
    converted->chunk = Mix_QuickLoad_RAW(converted->samples.data(), static_cast<Uint32>(converted->samples.size()));
    Mix_Chunk* chunk = converted->chunk;
    // Moving the unique_ptr leaves the Converted object where it is, so the chunk's pointer to the
    // samples stays valid.
    chunks_.emplace(clip.Id(), std::move(converted));
    return chunk;
}

void MixerAudioSink::Play(const AudioClip& clip, float volume) {
    if (!open_ || clip.Data().empty()) return;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    // The channel is chosen here, so its volume is set before the first samples mix.
    int channel = -1;
    for (int i = 0, total = Mix_AllocateChannels(-1); i < total && channel < 0; ++i) {
        if (!Mix_Playing(i)) channel = i;
    }
    if (channel < 0) {
        channel = Mix_GroupOldest(-1);
        if (channel < 0) return;
        Mix_HaltChannel(channel);
    }
    // A channel keeps the volume of its previous sound, so it is set on each play. A volume of 0.5
    // becomes 64 of 128.
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    Mix_PlayChannel(channel, chunk, 0);
}

void MixerAudioSink::StopAll() {
    if (open_) Mix_HaltChannel(-1);
}

int MixerAudioSink::PlayingChannels() const { return open_ ? Mix_Playing(-1) : 0; }

}  // namespace kelvo::platform::audio
