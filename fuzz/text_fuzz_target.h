// What the targets that read one text share: a quiet log (the readers log each refusal, and only the
// fuzzer's own output matters) and the input seen as that text. Include it in the target's one source: it
// defines the fuzzer's start-up hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelvo::platform::Log::SetEcho(false);
    return 0;
}

namespace kelvo::fuzzing {

inline std::string_view InputText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kelvo::fuzzing
