/*
 * Checks guid text and byte forms, SHA-256 digests, and random sources that repeat when their seed
 * does. RandomSeeds is shared by the whole process, so the tests that fix it release it with
 * nullopt at the end; otherwise later tests would keep drawing from the fixed sequence.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/guid.h"
#include "platform/core/hashing.h"
#include "platform/core/random.h"

using namespace kelvo::platform;

TEST(GuidTest, NewGuidIsVersion4AndTextFormsRoundTrip) {
    Guid g = Guid::NewGuid();
    std::string d = g.ToString();
    ASSERT_EQ(36u, d.size());
    // Position 14 is the first digit of the third group (8 + 1 + 4 + 1 characters before it) and
    // holds the version. Position 19 opens the fourth group, where the variant bits 10 allow only
    // 8, 9, a or b.
    EXPECT_EQ('4', d[14]);
    EXPECT_NE(std::string::npos, std::string("89ab").find(d[19]));
    EXPECT_EQ(32u, g.ToString("N").size());
    Guid back;
    ASSERT_TRUE(Guid::TryParse(d, back));
    EXPECT_EQ(g, back);
    ASSERT_TRUE(Guid::TryParse(g.ToString("N"), back));
    EXPECT_EQ(g, back);
    EXPECT_TRUE(Guid::Empty().IsEmpty());
    EXPECT_FALSE(Guid::TryParse("not-a-guid", back));
}

TEST(GuidTest, PlatformByteLayoutSwapsTheFirstThreeGroups) {
    Guid g;
    ASSERT_TRUE(Guid::TryParse("00112233-4455-6677-8899-aabbccddeeff", g));
    auto b = g.ToByteArray();
    // The first three groups, of 4, 2 and 2 bytes, are stored low byte first, so 00112233 becomes
    // 33 22 11 00. The last eight bytes keep their text order.
    const uint8_t expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                  0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(expected[i], b[i]) << i;
    EXPECT_EQ(g, Guid::FromByteArray(b));
}

TEST(HashingTest, Sha256KnownValues) {
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", ToHex(Sha256("")));
    EXPECT_EQ("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", ToHex(Sha256("abc"), true));
}

TEST(RandomTest, SeedsReproduceAndBoundsHold) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextUInt64(), b.NextUInt64());
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Next(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(v);
        double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        int w = r.Next(-3, 3);
        ASSERT_GE(w, -3);
        ASSERT_LT(w, 3);
    }
    // Each of 0 to 4 must have come up in the 2000 draws. The seed is fixed, so the result is the
    // same on every run.
    EXPECT_EQ(5u, seen.size());
    // An empty range gives its lower bound instead of raising.
    EXPECT_EQ(0, r.Next(0));
    EXPECT_EQ(4, r.Next(4, 4));
}

TEST(RandomTest, FixedSeedsMakeFreshSourcesReproducible) {
    RandomSeeds::SetFixed(99);
    uint64_t first = NewRandom().NextUInt64();
    uint64_t second = NewRandom().NextUInt64();
    // Fixing the same seed again restarts the sequence, so the same two sources come back in the
    // same order.
    RandomSeeds::SetFixed(99);
    EXPECT_EQ(first, NewRandom().NextUInt64());
    EXPECT_EQ(second, NewRandom().NextUInt64());
    RandomSeeds::SetFixed(std::nullopt);
    EXPECT_NE(NewRandom().NextUInt64(), NewRandom().NextUInt64());
}

TEST(RandomTest, TheInlineDrawIsTheInterfaceDrawForEveryBound) {
    // Includes powers of two, their neighbours and the largest int, where two ways of reducing a
    // raw number to a bound would most easily differ.
    for (const int bound : {1, 2, 3, 7, 10, 40, 63, 64, 65, 1000, 123456789, 0x7FFFFFFF}) {
        Random inlined(99);
        Random reference(99);
        for (int i = 0; i < 200; ++i) {
            // The qualified name bypasses virtual dispatch and runs the interface's own version.
            // Over 200 draws, both must also use up the same amount of raw numbers, or they would
            // drift apart.
            ASSERT_EQ(inlined.NextBelow(bound), reference.IRandom::Next(bound)) << bound;
        }
    }
    Random random(5);
    EXPECT_EQ(random.NextBelow(0), 0);
    EXPECT_EQ(random.NextBelow(-3), 0);
}

TEST(RandomTest, SeedsTakenOnFirstUseLeaveTheFixedSequenceAlone) {
    RandomSeeds::SetFixed(42);
    const uint64_t first = RandomSeeds::Next();
    const uint64_t second = RandomSeeds::Next();
    RandomSeeds::SetFixed(42);
    uint64_t early = 0;
    {
        // While this object lives, Next draws from a separate sequence. When its scope ends the
        // main one goes on untouched, so the next seed is still first.
        const RandomSeeds::FirstUse firstUse;
        early = RandomSeeds::Next();
    }
    EXPECT_EQ(RandomSeeds::Next(), first);
    EXPECT_EQ(RandomSeeds::Next(), second);
    EXPECT_NE(early, first);
    RandomSeeds::SetFixed(42);
    {
        const RandomSeeds::FirstUse firstUse;
        EXPECT_EQ(RandomSeeds::Next(), early);  // the first-use sequence is fixed by the seed too
    }
    RandomSeeds::SetFixed(std::nullopt);
}
