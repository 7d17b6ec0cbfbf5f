// Fuzzes the rooms server's wire decoder with arbitrary text, as any peer could send it: every input must
// end in a decoded request or message, or in the decoder's own error; whatever decodes must encode to a
// text that decodes and encodes to the very same text again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/rooms/rooms_wire_codec.h"

using kelvo::platform::RoomsLimits;
using kelvo::platform::RoomsWireCodec;
using kelvo::platform::RoomsWireError;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RoomsLimits limits;
    try {
        const auto request = RoomsWireCodec::DecodeRequest(text, limits);
        const std::string encoded = RoomsWireCodec::EncodeRequest(request);
        if (RoomsWireCodec::EncodeRequest(RoomsWireCodec::DecodeRequest(encoded, limits)) != encoded) std::abort();
    } catch (const RoomsWireError&) {
        // The decoder's own error is the expected answer to bad input.
    }
    try {
        const auto frame = RoomsWireCodec::DecodeFrame(text, limits);
        const std::string encoded = RoomsWireCodec::EncodeFrame(frame);
        if (RoomsWireCodec::EncodeFrame(RoomsWireCodec::DecodeFrame(encoded, limits)) != encoded) std::abort();
    } catch (const RoomsWireError&) {
    }
    return 0;
}
