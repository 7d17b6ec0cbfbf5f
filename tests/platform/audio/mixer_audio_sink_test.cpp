/*
 * Plays generated tones through the mixer sink, once on SDL's dummy driver and once with a driver
 * name that does not exist. The driver is chosen by an environment variable, which must be set
 * before a sink is built. It applies to the whole process, so the second test sets it back to
 * dummy at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/mixer_audio_sink.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"

using namespace kelvo::platform;
using namespace kelvo::platform::audio;

namespace {

// A mono 16-bit tone at 22 050 Hz, long enough to be still playing when the test looks.
std::shared_ptr<const AudioClip> Tone(const std::string& name, double seconds, double hz) {
    int samples = static_cast<int>(seconds * 22050);
    std::vector<uint8_t> data(static_cast<size_t>(samples) * 2);
    for (int i = 0; i < samples; ++i) {
        // A peak of 8000 leaves headroom: three tones at once reach at most 24000, below the
        // 16-bit limit of 32767.
        auto v = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * hz * i / 22050));
        // Low byte first, then high byte: -2 is 0xFFFE and is stored as FE, FF.
        data[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(v & 0xFF);
        data[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    return std::make_shared<AudioClip>(name, 22050, 1, 2, std::move(data));
}

TEST(MixerAudioSinkTest, OnTheDummyDeviceClipsPlayOnceEachAndOverlap) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MixerAudioSink::Options options;
    // Three channels are few enough for the fourth one-shot to find them all busy. The 30 s tones
    // cannot end in the meantime.
    options.mixChannels = 3;
    MixerAudioSink sink(options);
    ASSERT_TRUE(sink.IsOpen());
    auto deal = Tone("deal", 30, 440), card = Tone("cardplay", 30, 660);

    host::EngineHost host;
    auto* source = host.MainScene().CreateObject("__SoundManager")->AddComponent<AudioSource>();
    source->playOnAwake = false;
    AudioOutput::SetCurrent(&sink);
    source->PlayOneShot(deal);
    source->PlayOneShot(card);
    EXPECT_EQ(2, sink.PlayingChannels()) << "a deal and a card sound at once";
    EXPECT_EQ(2u, sink.ConvertedClips());
    source->PlayOneShot(card);
    EXPECT_EQ(3, sink.PlayingChannels());
    EXPECT_EQ(2u, sink.ConvertedClips()) << "each clip is converted once";
    source->PlayOneShot(deal);  // all channels busy: the oldest gives way
    EXPECT_EQ(3, sink.PlayingChannels());
    sink.StopAll();
    EXPECT_EQ(0, sink.PlayingChannels());
    // The sink is a local, so the shared output must let go of its address before the test
    // returns.
    AudioOutput::SetCurrent(nullptr);
}

TEST(MixerAudioSinkTest, WithoutADeviceSoundsAreSilentAndSaidOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture capture;
    {
        MixerAudioSink sink;
        EXPECT_FALSE(sink.IsOpen());
        auto clip = Tone("late", 0.5, 880);
        sink.Play(*clip, 1);
        sink.Play(*clip, 0.5f);
        EXPECT_EQ(0, sink.PlayingChannels());
    }
    // Counted after the sink is destroyed, so the one warning covers opening, both Play calls and
    // closing.
    EXPECT_EQ(1, capture.Count(LogType::Warning));
    EXPECT_EQ(0, capture.Count(LogType::Error));
    EXPECT_TRUE(capture.Contains("sounds stay silent"));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
