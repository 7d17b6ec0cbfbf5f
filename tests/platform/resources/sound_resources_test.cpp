#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/resources/resources.h"

using namespace kelvo::platform;

namespace {

// The sounds the build generates load through the normal lookup and fit the moments they are used in.
class SoundResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::Reset(); }
    void TearDown() override { Resources::Reset(); }
};

int16_t SampleAt(const AudioClip& clip, int i) {
    const auto& d = clip.Data();
    return static_cast<int16_t>(d[2 * static_cast<size_t>(i)] | d[2 * static_cast<size_t>(i) + 1] << 8);
}

TEST_F(SoundResourcesTest, EachSoundLoadsAndLastsWhatItsUseNeeds) {
    struct Case {
        const char* path;
        double atLeast;
        double below;  // the announcement's suit follows its points 0.8 s later
    };
    const Case cases[] = {
        {"Audio/cardplay", 0.03, 0.3}, {"Audio/deal", 0.2, 1.0},    {"Audio/trickend", 0.2, 1.0},
        {"Audio/late", 0.3, 1.0},      {"Audio/20", 0.15, 0.8},     {"Audio/40", 0.15, 0.8},
        {"Audio/Oros", 0.15, 1.0},     {"Audio/copas", 0.15, 1.0},  {"Audio/espadas", 0.15, 1.0},
        {"Audio/bastos", 0.15, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto clip = Resources::LoadAudioClip(c.path);
        ASSERT_NE(nullptr, clip);
        ASSERT_EQ(2, clip->BytesPerSample());
        EXPECT_GE(clip->Length(), c.atLeast);
        EXPECT_LT(clip->Length(), c.below);
        int n = clip->Samples();
        int peak = 0;
        for (int i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(SampleAt(*clip, i))));
        EXPECT_LT(peak, 32767 * 9 / 10) << "below full scale";
        EXPECT_GT(peak, 32767 / 4) << "loud enough to hear";
        // No click: both ends start and stop near silence.
        EXPECT_LT(std::abs(static_cast<int>(SampleAt(*clip, 0))), 300);
        EXPECT_LT(std::abs(static_cast<int>(SampleAt(*clip, n - 1))), 300);
    }
}

}  // namespace
