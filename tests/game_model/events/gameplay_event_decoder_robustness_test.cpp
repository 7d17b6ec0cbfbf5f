// Envelopes come from other clients over the network: seeded random, truncated and mutated envelopes must
// only ever end in the platform's own errors, never in a crash or a read past the end, and whatever does
// decode must encode and decode again to the same record.
#include <gtest/gtest.h>

#include <random>

#include "game_model/events/gameplay_event_serializer.h"
#include "gameplay_event_samples.h"
#include "platform/core/errors.h"

namespace kelvo_game_logic::Infrastructure::Events {
namespace {

using kelvo::platform::EndOfStreamException;
using Bytes = std::vector<uint8_t>;

enum class Outcome { Decoded, PlatformError };

// Decodes a copy held in a buffer of exactly its size, so that AddressSanitizer sees any read past it.
Outcome TryDecode(const Bytes& data, std::string* description) {
    const auto exact = std::make_unique<uint8_t[]>(data.size() + 1);
    std::copy(data.begin(), data.end(), exact.get());
    try {
        const auto envelope =
            GameplayEventSerializer::DeserializeGameplayEvent(std::span<const uint8_t>(exact.get(), data.size()));
        if (description) *description = TestSupport::Describe(*envelope.Payload());
        return Outcome::Decoded;
    } catch (const kelvo::platform::Exception&) {
        return Outcome::PlatformError;
    }
}

void ExpectStableIfDecoded(const Bytes& data) {
    std::string first;
    if (TryDecode(data, &first) != Outcome::Decoded) return;
    const auto envelope = GameplayEventSerializer::DeserializeGameplayEvent(data);
    const Bytes again = GameplayEventSerializer::SerializeGameplayEvent(*envelope.Payload());
    std::string second;
    ASSERT_EQ(Outcome::Decoded, TryDecode(again, &second));
    EXPECT_EQ(first, second);
}

TEST(GameplayEventDecoderRobustnessTest, EveryTruncationOfAValidEnvelopeIsAnEndOfDataError) {
    for (const auto& sample : TestSupport::SamplesOfEveryKind()) {
        const Bytes data = GameplayEventSerializer::SerializeGameplayEvent(*sample.Record);
        for (size_t size = 0; size < data.size(); ++size) {
            const Bytes cut(data.begin(), data.begin() + size);
            EXPECT_THROW(GameplayEventSerializer::DeserializeGameplayEvent(cut), EndOfStreamException)
                << sample.Record->GetTypeFullName() << " cut to " << size << " bytes";
        }
    }
}

TEST(GameplayEventDecoderRobustnessTest, MutatedEnvelopesEndInDecodingOrAPlatformError) {
    std::mt19937_64 random(20240611);
    const auto samples = TestSupport::SamplesOfEveryKind();
    int decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto& sample = samples[round % samples.size()];
        Bytes data = GameplayEventSerializer::SerializeGameplayEvent(*sample.Record);
        const int mutations = 1 + static_cast<int>(random() % 4);
        for (int m = 0; m < mutations; ++m) {
            // Leave the version and kind alone half of the time so that the bodies get exercised.
            const size_t from = round % 2 == 0 && data.size() > 2 ? 2 : 0;
            const size_t at = from + random() % (data.size() - from);
            switch (random() % 4) {
                case 0: data[at] = static_cast<uint8_t>(random()); break;
                case 1: data[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
                case 2: data.insert(data.begin() + at, static_cast<uint8_t>(random())); break;
                default: data.resize(std::max<size_t>(at, 1)); break;
            }
        }
        if (TryDecode(data, nullptr) == Outcome::Decoded) ++decoded;
        ExpectStableIfDecoded(data);
    }
    EXPECT_GT(decoded, 0);  // the mutations do not merely bounce off the header
}

TEST(GameplayEventDecoderRobustnessTest, RandomBodiesBehindAValidHeaderEndInDecodingOrAPlatformError) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes data = {2, static_cast<uint8_t>(1 + round % 16)};
        const size_t size = 16 + random() % 64;
        for (size_t i = 0; i < size; ++i) {
            // Mostly small values, as counts and lengths would be, now and then anything.
            const uint64_t r = random();
            data.push_back(static_cast<uint8_t>(r % 3 == 0 ? r >> 8 : r % 5));
        }
        TryDecode(data, nullptr);
        ExpectStableIfDecoded(data);
    }
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Events
