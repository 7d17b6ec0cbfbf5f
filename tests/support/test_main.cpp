// Shared test entry point: keeps the engine log off stderr so test output stays readable.
#include <gtest/gtest.h>

#include "platform/core/log.h"

int main(int argc, char** argv) {
    kelvo::platform::Log::SetEcho(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
