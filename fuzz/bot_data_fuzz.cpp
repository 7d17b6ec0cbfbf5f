// Fuzzes the bot data text (the bots' knowledge of the hidden cards, with the trumps noted during the
// bidding) with arbitrary text, as the master sends it to the other clients. A text reads, or raises the
// card's argument error or the number's format error and leaves the knowledge exactly as it was; whatever
// reads writes a text that reads back to the very same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bot_front/kelvo_bot.h"
#include "platform/core/errors.h"
#include "fuzz/text_fuzz_target.h"

using kelvo_ai::KelvoBot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = kelvo::fuzzing::InputText(data, size);
    KelvoBot::Reset();
    const std::string before = KelvoBot::SerializeBotData();
    try {
        KelvoBot::DeserializeBotData(text);
    } catch (const kelvo::platform::ArgumentException&) {
        if (KelvoBot::SerializeBotData() != before) std::abort();
        return 0;
    } catch (const kelvo::platform::FormatException&) {
        if (KelvoBot::SerializeBotData() != before) std::abort();
        return 0;
    }
    const std::string written = KelvoBot::SerializeBotData();
    KelvoBot::Reset();
    KelvoBot::DeserializeBotData(written);
    if (KelvoBot::SerializeBotData() != written) std::abort();
    return 0;
}
