// A writer waiting for readers to leave keeps new readers out, so that it cannot be held off for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <shared_mutex>
#include <thread>

#include "platform/core/writer_first_shared_mutex.h"

namespace kelvo::platform {
namespace {

TEST(WriterFirstSharedMutexTest, AWaitingWriterKeepsNewReadersOutAndGetsInWhenTheReadersLeave) {
    WriterFirstSharedMutex mutex;
    mutex.lock_shared();
    // Readers share it while no writer waits.
    ASSERT_TRUE(mutex.try_lock_shared());
    mutex.unlock_shared();

    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::unique_lock lock(mutex);
        written = true;
    });
    // Once the writer waits, a new reader is refused; the bound only stops a broken lock from spinning on.
    bool refused = false;
    for (long tries = 0; tries < 100'000'000 && !refused; ++tries) {
        if (mutex.try_lock_shared()) {
            mutex.unlock_shared();
        } else {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(written.load());
    mutex.unlock_shared();
    writer.join();
    EXPECT_TRUE(written.load());
    std::shared_lock reader(mutex);
}

}  // namespace
}  // namespace kelvo::platform
