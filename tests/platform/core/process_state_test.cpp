// The list of process-wide state: its reset order, replacement by name, and the reset of the core contexts
// with and without a fixed seed.
#include "platform/core/process_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/thread_pool.h"
#include "platform/core/time.h"

using namespace kelvo::platform;

namespace {

using Layer = ProcessState::Layer;

TEST(ProcessStateTest, ResetsRunFromTheLowestLayerUpAndByNameWithinALayer) {
    ProcessState list;
    std::vector<std::string> ran;
    const auto add = [&](const std::string& name, Layer layer) {
        list.Add(name, layer, [&ran, name] { ran.push_back(name); });
    };
    add("Zeta", Layer::Match);
    add("KelvoBot", Layer::BotFront);
    add("Alpha", Layer::Match);
    add("GameData", Layer::GameModel);
    add("Clock", Layer::Core);
    add("RandomSeeds", Layer::Seeds);
    list.ResetEach();
    const std::vector<std::string> order{"RandomSeeds", "Clock", "GameData", "Alpha", "Zeta", "KelvoBot"};
    EXPECT_EQ(ran, order);
    EXPECT_EQ(list.Names(), order);

    // Registered again under the same name: one entry, the new reset, the new layer.
    ran.clear();
    list.Add("Alpha", Layer::Core, [&ran] { ran.push_back("Alpha again"); });
    list.ResetEach();
    EXPECT_EQ(ran, (std::vector<std::string>{"RandomSeeds", "Alpha again", "Clock", "GameData", "Zeta", "KelvoBot"}));
}

TEST(ProcessStateTest, ResetAllPutsTheCoreContextsBackAndSeedsFirst) {
    const std::vector<std::string> names = ProcessState::RegisteredNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "RandomSeeds");
    for (const char* name : {"Clock", "TaskPool"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }

    VirtualClock clock;
    VirtualTaskRunner runner(clock);
    Clock::SetCurrent(&clock);
    TaskPool::SetCurrent(&runner);
    RandomSeeds::SetFixed(5);
    ProcessState::ResetAll();
    EXPECT_NE(&Clock::Current(), &clock);
    EXPECT_NE(&TaskPool::Current(), &runner);
    EXPECT_NE(RandomSeeds::Next(), RandomSeeds::Next());  // the secure source again

    // With a seed, the seeds are fixed before anything else resets, and stay fixed afterwards.
    RandomSeeds::SetFixed(99);
    const uint64_t first = RandomSeeds::Next();
    const uint64_t second = RandomSeeds::Next();
    ProcessState::ResetAll(99);
    EXPECT_EQ(RandomSeeds::Next(), first);
    EXPECT_EQ(RandomSeeds::Next(), second);
}

}  // namespace
