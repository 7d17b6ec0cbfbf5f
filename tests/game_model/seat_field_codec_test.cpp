// Escapes of the seat rows' free-text fields.
#include "game_model/seat_field_codec.h"

#include <gtest/gtest.h>

namespace kelvo_game_logic {
namespace {

TEST(SeatFieldCodecTest, EncodesTheFiveStructuralCharactersOnly) {
    EXPECT_EQ(SeatFieldCodec::Encode("a|b;c,d:e%f"), "a%7Cb%3Bc%2Cd%3Ae%25f");
    EXPECT_EQ(SeatFieldCodec::Encode("Ana Lúcia_99 (B)~"), "Ana Lúcia_99 (B)~");
    EXPECT_EQ(SeatFieldCodec::Encode(""), "");
    EXPECT_EQ(SeatFieldCodec::Decode(SeatFieldCodec::Encode("%7C already|")), "%7C already|");
}

TEST(SeatFieldCodecTest, DecodeIsLenient) {
    struct Case {
        const char* text;
        const char* decoded;
    };
    const Case cases[] = {
        {"a%7Cb%3Bc%2Cd%3Ae%25f", "a|b;c,d:e%f"},
        {"%7c%3b%2c%3a", "|;,:"},      // either letter case
        {"100%", "100%"},              // truncated escape
        {"%7", "%7"},
        {"%41%zz%", "%41%zz%"},        // other escapes stay as written
        {"%%7C", "%|"},
        {"%257C", "%7C"},              // decoded once only
        {"plain name", "plain name"},
    };
    for (const Case& c : cases) EXPECT_EQ(SeatFieldCodec::Decode(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace kelvo_game_logic
