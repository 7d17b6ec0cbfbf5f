// Shared test entry point: keeps the engine log off stderr so test output stays readable, and puts every
// registered process-wide context back to its start before and after each test, so no test depends on
// another's leftovers and no fixture has to list the resets. The home and configuration folders point at a
// folder of the test program's own, so code that falls back to the user's preference file or data folder
// never touches the real ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/process_state.h"

namespace {

// Before the fixture is made and after it is gone, so a fixture's SetUp sets any non-default state on top.
class ProcessStateReset final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { kelvo::platform::ProcessState::ResetAll(); }
    void OnTestEnd(const testing::TestInfo&) override { kelvo::platform::ProcessState::ResetAll(); }
};

// A fresh home folder for this run, with its configuration and data folders, removed when the run ends.
class PrivateHome {
public:
    PrivateHome() {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "kelvo-home-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = name.data();
        ::setenv("HOME", path_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path_ / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path_ / ".local" / "share").c_str(), 1);
    }
    ~PrivateHome() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
    kelvo::platform::Log::SetEcho(false);
    testing::InitGoogleTest(&argc, argv);
    PrivateHome home;
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset());
    return RUN_ALL_TESTS();
}
