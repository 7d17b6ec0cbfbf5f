/*
 * Runs SoundManager in a small engine host with a recording sink as the audio output, and judges
 * it by the names of the clips that reach the sink. The fixture writes the same short silent WAV
 * under each clip name, so the names alone tell the clips apart. Start calls the hook that creates
 * the manager, and Frames then moves the host on in steps of a tenth of a second, without which
 * the delayed suit clip of PlaySing would never come. The sink, the resources root and the sounds
 * preference are process-wide and are reached by the manager without being passed in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/settings/player_settings.h"
#include "presentation/sounds/sound_manager.h"
#include "platform/audio/audio_sink.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/host/ref.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

using namespace kelvo::platform;
using kelvo_ui::PlayerSettings;
using kelvo_ui::SoundManager;

namespace {

// A short mono 16-bit PCM WAV file.
std::string Wav() {
    // WAV numbers are little-endian, lowest byte first, so 16 is written as the bytes 16, 0, 0, 0.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // 200 zero bytes make 100 silent samples of two bytes, or 12.5 ms at 8000 Hz.
    std::string samples(200, '\0');
    // The fields depend on each other: one channel of 16 bits gives blocks of 2 bytes, and 8000
    // blocks a second give the byte rate of 16000.
    std::string fmt = "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
    std::string data = "data" + u32(static_cast<uint32_t>(samples.size())) + samples;
    // The RIFF size counts what follows it: 4 for WAVE, 24 for the fmt chunk and 208 for the data
    // chunk, 236 in all.
    return "RIFF" + u32(static_cast<uint32_t>(4 + fmt.size() + data.size())) + "WAVE" + fmt + data;
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"cardplay", "deal", "trickend", "20", "40", "late", "Oros", "copas", "espadas", "bastos", "click"}) {
            assets_.Write(std::string("Audio/") + name + ".wav", Wav());
        }
        Resources::SetRoot(assets_.Path());
        audio::AudioOutput::SetCurrent(&sink_);
    }
    // The sink is a member of the fixture, so the process-wide pointer to it has to go before the
    // fixture does.
    void TearDown() override { audio::AudioOutput::SetCurrent(nullptr); }

    SoundManager* Start() { return SoundManager::RuntimeInitialize(scene_); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) host_.Tick(0.1);
    }

    kelvo::testing_support::TempFolder assets_;
    audio::RecordingAudioSink sink_;
    host::EngineHost host_;
    // Bound to the host declared just above, so the two must stay in this order.
    host::Scene& scene_ = host_.MainScene();
};

TEST_F(SoundManagerTest, StartHookMakesOnePersistentManagerPlayingTheTableClipsByTheirPaths) {
    SoundManager* manager = Start();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, SoundManager::Instance());
    EXPECT_EQ(manager, Start());  // the hook makes none while one exists
    host::GameObject* object = scene_.Find("__SoundManager");
    ASSERT_NE(nullptr, object);
    EXPECT_TRUE(object->IsPersistent());
    ASSERT_TRUE(manager->audioSource);
    EXPECT_FALSE(manager->audioSource->playOnAwake);

    manager->PlayClick();  // no clip, even with a file by that name
    manager->PlayYourTurn();
    manager->PlayCardPlay();
    manager->PlayDeal();
    manager->PlayTrickWon();
    manager->PlayLate();
    manager->PlayClip(manager->lateClip);  // how the turn timer plays its warning
    // X is no suit and a lower-case o is not taken for O, so these two add nothing to the list
    // below.
    for (char suit : {'O', 'C', 'E', 'B', 'X', 'o'}) manager->PlayColor(suit);
    // The clip named late stands twice, once from PlayLate and once from PlayClip. PlayYourTurn
    // leaves no entry, just like PlayClick.
    EXPECT_EQ((std::vector<std::string>{"cardplay", "deal", "trickend", "late", "late", "Oros", "copas", "espadas",
                                        "bastos"}),
              sink_.ClipNames());
    manager->SetEventBus(nullptr);  // does nothing

    scene_.DestroyAll();
    EXPECT_EQ(nullptr, SoundManager::Instance());
}

TEST_F(SoundManagerTest, SingingPlaysThePointsAtOnceAndTheSuitEightTenthsOfAScaledSecondLater) {
    struct Case {
        int points;
        char suit;
        std::vector<std::string> clips;
    };
    // Exactly 40 points select the clip 40; 20, 30 and 41 all get the clip 20. An unknown suit
    // leaves the points clip on its own.
    const std::vector<Case> cases = {
        {40, 'E', {"40", "espadas"}}, {20, 'X', {"20"}}, {30, 'O', {"20", "Oros"}}, {41, 'B', {"20", "bastos"}}};
    SoundManager* manager = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        sink_.Clear();
        double start = host_.Clock().Time();
        manager->PlaySing(c.points, c.suit);
        // The points clip is out before any frame has run.
        ASSERT_EQ(1u, sink_.Entries().size());
        Frames(7);  // 0.7 s
        EXPECT_EQ(1u, sink_.Entries().size());
        Frames(3);
        EXPECT_EQ(c.clips, sink_.ClipNames());
        if (c.clips.size() == 2) {
            // The suit plays on the first frame at or after 0.8 s. With frames of 0.1 s that is
            // less than 0.9 s from the start, and the small margin absorbs rounding in the summed
            // frame times.
            EXPECT_GE(sink_.Entries()[1].time, start + 0.8 - 1e-6);
            EXPECT_LT(sink_.Entries()[1].time, start + 0.9 + 1e-6);
        }
    }

    sink_.Clear();
    host_.Clock().SetTimeScale(2);  // the wait runs on the scaled clock
    manager->PlaySing(20, 'C');
    Frames(3);  // 0.3 real seconds, 0.6 scaled
    EXPECT_EQ(1u, sink_.Entries().size());
    // Now 0.5 real seconds have passed, 1.0 on the scaled clock, which is beyond the wait of 0.8.
    Frames(2);
    EXPECT_EQ((std::vector<std::string>{"20", "copas"}), sink_.ClipNames());
}

TEST_F(SoundManagerTest, NothingPlaysWithTheSoundsPreferenceOffIncludingASuitWhoseWaitBeganBefore) {
    SoundManager* manager = Start();
    manager->PlaySing(40, 'O');
    // The clip 40 has already played. The preference counts again when the suit falls due, so Oros
    // is held back.
    PlayerSettings::Default().SoundsEnabled = false;
    Frames(10);
    manager->PlayCardPlay();
    manager->PlayColor('C');
    manager->PlaySing(20, 'B');
    // Long enough for the suit of the second call to fall due as well, so its absence is a real
    // result and not just a wait still running.
    Frames(10);
    EXPECT_EQ((std::vector<std::string>{"40"}), sink_.ClipNames());

    PlayerSettings::Default().SoundsEnabled = true;
    manager->PlayDeal();
    EXPECT_EQ((std::vector<std::string>{"40", "deal"}), sink_.ClipNames());
}

TEST_F(SoundManagerTest, MissingClipsAreSilentWithoutAnyMessage) {
    Resources::SetRoot(assets_.Path() / "nothing-here");
    LogCapture log;
    SoundManager* manager = Start();
    manager->PlayCardPlay();
    manager->PlaySing(40, 'O');
    manager->PlayColor('E');
    Frames(10);
    EXPECT_TRUE(sink_.Entries().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SoundManagerTest, ASecondManagerDestroysItsOwnObjectWhenItWakesAndTheFirstKeepsPlaying) {
    SoundManager* first = Start();
    // Held through a Ref because the object is gone after the next tick: the Ref then tests false,
    // where a plain pointer would dangle.
    host::Ref<host::GameObject> other = scene_.CreateObject("Stray");
    other->AddComponent<SoundManager>();
    // The second manager marks its object as soon as the component is added, but the object itself
    // stays until the frame runs.
    EXPECT_TRUE(other->IsPendingDestroy());
    host_.Tick(0.1);
    EXPECT_FALSE(other);
    EXPECT_EQ(first, SoundManager::Instance());
    first->PlayTrickWon();
    EXPECT_EQ((std::vector<std::string>{"trickend"}), sink_.ClipNames());

    // A manager's object leaving takes the record with it; the hook then makes a fresh one.
    scene_.Destroy(first->GetGameObject());
    host_.Tick(0.1);
    EXPECT_EQ(nullptr, SoundManager::Instance());
    EXPECT_NE(nullptr, Start());
}

}  // namespace
