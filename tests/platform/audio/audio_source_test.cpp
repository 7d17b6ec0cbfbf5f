/*
 * Drives audio sources in an engine host's main scene and reads back from a recording sink which
 * clips sounded, when and how loud. Ticking the host moves the time that the sink's entries carry.
 * The current output is shared by the whole process, so the fixture sets it before each test and
 * clears it afterwards, before its own sink is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_source.h"
#include "platform/host/engine_host.h"

using namespace kelvo::platform;
using namespace kelvo::platform::audio;

namespace {

// Mono 16-bit silence at 1000 samples a second, so the sample count is the length in milliseconds:
// 250 samples last 0.25 s.
std::shared_ptr<const AudioClip> Clip(const std::string& name, int samples) {
    return std::make_shared<AudioClip>(name, 1000, 1, 2, std::vector<uint8_t>(static_cast<size_t>(samples) * 2));
}

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override { AudioOutput::SetCurrent(&sink_); }
    void TearDown() override { AudioOutput::SetCurrent(nullptr); }
    RecordingAudioSink sink_;
    host::EngineHost host_;
    host::Scene& scene_ = host_.MainScene();
};

TEST_F(AudioSourceTest, OneSourcePlaysOverlappingOneShotsRecordedOnTheFrameClock) {
    auto* source = scene_.CreateObject("__SoundManager")->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->volume = 0.5f;
    source->PlayOneShot(Clip("20", 500));
    host_.Tick(0.1);
    source->PlayOneShot(Clip("Oros", 500), 2);
    source->PlayOneShot(Clip("deal", 100));
    ASSERT_EQ(3u, sink_.Entries().size());
    EXPECT_EQ((std::vector<std::string>{"20", "Oros", "deal"}), sink_.ClipNames());
    EXPECT_DOUBLE_EQ(0.1, sink_.Entries()[1].time);
    EXPECT_EQ(1, sink_.Entries()[1].frame);
    // The source's volume times the scale of the call: 0.5 * 2 = 1.
    EXPECT_FLOAT_EQ(1.0f, sink_.Entries()[1].volume);
    EXPECT_FALSE(source->IsPlaying());  // one-shots do not make the source's own clip play
}

TEST_F(AudioSourceTest, PlayLastsTheClipAndMutedOrInactiveSourcesStaySilent) {
    auto* source = scene_.CreateObject("Music")->AddComponent<AudioSource>();
    source->clip = Clip("late", 250);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    // 0.3 s is past the end of the 0.25 s clip.
    host_.Tick(0.3);
    EXPECT_FALSE(source->IsPlaying());
    source->mute = true;
    source->Play();
    source->mute = false;
    source->GetGameObject()->SetActive(false);
    source->PlayOneShot(Clip("cardplay", 10));
    // Only the first Play got through. The second was muted when it started, and unmuting later
    // does not bring it back; the one-shot came from an inactive object.
    EXPECT_EQ(1u, sink_.Entries().size());
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysTheClipWhenTheSourceIsEnabled) {
    auto* o = scene_.CreateObject("Ambient");
    // Switched off first, so the source does not wake before it has its clip.
    o->SetActive(false);
    auto* source = o->AddComponent<AudioSource>();
    source->clip = Clip("trickend", 100);
    o->SetActive(true);
    EXPECT_EQ((std::vector<std::string>{"trickend"}), sink_.ClipNames());
}

}  // namespace
