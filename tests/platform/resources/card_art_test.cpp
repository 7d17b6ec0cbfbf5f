#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "support/temp_folder.h"

using namespace kelvo::platform;

namespace {

// The art the build generates is found through the normal lookup, with the sizes the table relies on.
class CardArtTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::Reset(); }
    void TearDown() override { Resources::Reset(); }
};

TEST_F(CardArtTest, EveryCardFaceAndTheBackAreTwoByThree) {
    std::vector<std::string> names{"CardsBack"};
    for (char suit : {'O', 'C', 'E', 'B'}) {
        for (int value : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12}) names.push_back(std::to_string(value) + suit);
    }
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto sprite = Resources::LoadSprite("Sprites/" + name);
        ASSERT_NE(nullptr, sprite);
        EXPECT_EQ(192, sprite->PixelWidth());  // about twice the table's 95-unit card
        EXPECT_EQ(sprite->PixelWidth() * 3, sprite->PixelHeight() * 2);
    }
}

TEST_F(CardArtTest, SuitIconsAndTextLogosExist) {
    for (const char* name : {"OrosSmallEnhanced", "CopasSmallEnhanced", "EspadasSmallEnhanced", "BastosSmallEnhanced"}) {
        SCOPED_TRACE(name);
        auto sprite = Resources::LoadSprite(std::string("Sprites/") + name);
        ASSERT_NE(nullptr, sprite);
        EXPECT_EQ(sprite->PixelWidth(), sprite->PixelHeight());
        EXPECT_GE(sprite->PixelWidth(), 64);
    }
    for (const char* name : {"Logo_text_french", "Logo_text_arabic"}) {
        SCOPED_TRACE(name);
        auto sprite = Resources::LoadSprite(std::string("Sprites/") + name);
        ASSERT_NE(nullptr, sprite);
        EXPECT_GT(sprite->PixelWidth(), 2 * sprite->PixelHeight());
    }
}

TEST_F(CardArtTest, FacesShowTheirSuitColourAndAWhiteGround) {
    // The ace of coins has the gold coin at its centre and the card's light ground near its edge.
    auto sprite = Resources::LoadSprite("Sprites/1O");
    ASSERT_NE(nullptr, sprite);
    SDL_Surface* s = sprite->GetTexture()->Surface();
    auto pixel = [&](int x, int y) {
        const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    auto centre = pixel(96, 144 - 38);  // on the coin's rim area, inside the gold
    EXPECT_GT(centre[0], 150);
    EXPECT_GT(centre[1], 100);
    EXPECT_LT(centre[2], 80);
    auto ground = pixel(160, 140);
    EXPECT_GT(ground[0], 240);
    EXPECT_GT(ground[2], 230);
    EXPECT_EQ(0, pixel(0, 0)[3]);  // rounded corners are transparent
}

}  // namespace
