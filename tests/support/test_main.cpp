// Shared test entry point: keeps the engine log off stderr so test output stays readable, and puts every
// registered process-wide context back to its start before and after each test, so no test depends on
// another's leftovers and no fixture has to list the resets.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/process_state.h"

namespace {

// Before the fixture is made and after it is gone, so a fixture's SetUp sets any non-default state on top.
class ProcessStateReset final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { kelvo::platform::ProcessState::ResetAll(); }
    void OnTestEnd(const testing::TestInfo&) override { kelvo::platform::ProcessState::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
    kelvo::platform::Log::SetEcho(false);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset());
    return RUN_ALL_TESTS();
}
