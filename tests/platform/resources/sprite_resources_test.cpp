/*
 * Checks how Resources loads sprites, sliced sheets and audio clips from files the tests make
 * themselves. WritePng and WriteWav put them into the fixture's folder, which SetUp makes the
 * asset root, and the tests load them back by path without extension. TearDown drops that root
 * again, so that later tests in the same process don't search this folder.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/log.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

using namespace kelvo::platform;
using kelvo::testing_support::TempFolder;

namespace {

class SpriteResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::SetRoot(folder_.Path()); }
    void TearDown() override { Resources::Reset(); }

    void WritePng(const std::string& relative, int w, int h) {
        auto file = folder_.Path() / relative;
        // IMG_SavePNG creates no folders, so the parent must exist first.
        std::filesystem::create_directories(file.parent_path());
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
        // A failed assertion here returns from this helper only; the calling test runs on.
        ASSERT_EQ(0, IMG_SavePNG(s, file.c_str()));
        SDL_FreeSurface(s);
    }
    // A mono 16-bit WAV of the given number of samples at 8000 Hz.
    void WriteWav(const std::string& relative, uint32_t samples) {
        // Writes the low byte first whatever the host's byte order, as WAV requires: 8000 (0x1F40)
        // becomes 40 1F 00 00.
        auto le32 = [](std::string& out, uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
        auto le16 = [](std::string& out, uint16_t v) { out.push_back(static_cast<char>(v & 0xFF)); out.push_back(static_cast<char>(v >> 8)); };
        std::string w = "RIFF";
        // The RIFF size leaves out the 8 bytes up to and including itself: 4000 samples give 36 +
        // 8000 = 8036 in a file of 8044 bytes.
        le32(w, 36 + samples * 2);
        w += "WAVEfmt ";
        le32(w, 16);
        // Format 1 is plain PCM; the next 1 is the channel count.
        le16(w, 1);
        le16(w, 1);
        le32(w, 8000);
        // Bytes per second, 8000 samples of 2 bytes; it must change along with the rate or sample
        // width.
        le32(w, 16000);
        le16(w, 2);
        le16(w, 16);
        w += "data";
        le32(w, samples * 2);
        w += std::string(samples * 2, '\0');
        folder_.Write(relative, w);
    }
    TempFolder folder_;
};

TEST_F(SpriteResourcesTest, SpritesLoadByPathWithTheirPixelSizeOnce) {
    WritePng("Sprites/12B.png", 40, 60);
    auto sprite = Resources::LoadSprite("Sprites/12B");
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ("12B", sprite->Name());
    EXPECT_EQ(40, sprite->PixelWidth());
    EXPECT_EQ(60, sprite->PixelHeight());
    // Compares pointers: a second load must give the same object, not an equal copy.
    EXPECT_EQ(sprite, Resources::LoadSprite("Sprites/12B"));
    EXPECT_EQ(nullptr, Resources::LoadSprite("Sprites/13B"));
}

TEST_F(SpriteResourcesTest, ASlicedSheetIsNoSingleSpriteAndGivesItsCellsInOrder) {
    WritePng("Sprites/Logo.png", 100, 50);
    // "Outside" would end at x = 80 + 50 = 130 in a sheet 100 pixels wide, so it is left out and
    // named in the log, while the other two cells still load.
    folder_.Write("Sprites/Logo.sheet.json", R"({"sprites": [
        {"name": "Logo_0", "x": 0, "y": 0, "width": 50, "height": 50},
        {"name": "Logo_1", "x": 50, "y": 0, "width": 50, "height": 40},
        {"name": "Outside", "x": 80, "y": 0, "width": 50, "height": 50}]})");
    EXPECT_EQ(nullptr, Resources::LoadSprite("Sprites/Logo"));
    LogCapture capture;
    auto cells = Resources::LoadSpriteSheet("Sprites/Logo");
    ASSERT_EQ(2u, cells.size());
    EXPECT_EQ("Logo_0", cells[0]->Name());
    EXPECT_EQ((PixelRect{50, 0, 50, 40}), cells[1]->Rect());
    EXPECT_EQ(cells[0]->GetTexture(), cells[1]->GetTexture());
    EXPECT_TRUE(capture.Contains("Outside"));

    // A picture with no .sheet.json beside it counts as a sheet of one sprite.
    WritePng("Sprites/Plain.png", 8, 8);
    ASSERT_EQ(1u, Resources::LoadSpriteSheet("Sprites/Plain").size());
    folder_.Write("Sprites/Broken.png", "not a picture");
    folder_.Write("Sprites/Broken.sheet.json", "{");
    EXPECT_TRUE(Resources::LoadSpriteSheet("Sprites/Broken").empty());
    EXPECT_TRUE(Resources::LoadSpriteSheet("Sprites/Missing").empty());
}

TEST_F(SpriteResourcesTest, AudioClipsLoadFromWavFiles) {
    WriteWav("Audio/deal.wav", 4000);
    auto clip = Resources::LoadAudioClip("Audio/deal");
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ("deal", clip->Name());
    EXPECT_EQ(4000, clip->Samples());
    // 4000 samples at 8000 Hz last 0.5 s.
    EXPECT_DOUBLE_EQ(0.5, clip->Length());
    EXPECT_EQ(nullptr, Resources::LoadAudioClip("Audio/Oros"));
    folder_.Write("Audio/bad.wav", "RIFFjunk");
    // Starts after the load of the missing clip, so only the bad file's warning is counted.
    LogCapture capture;
    EXPECT_EQ(nullptr, Resources::LoadAudioClip("Audio/bad"));
    EXPECT_EQ(1, capture.Count(LogType::Warning));
}

TEST_F(SpriteResourcesTest, RefusedPathsNameNoSpriteSheetOrClip) {
    // The picture exists, so a lookup that tidied up these paths would find it; null must come
    // from refusing them.
    WritePng("Sprites/a.png", 2, 2);
    for (const char* path : {"Sprites/../Sprites/a", "/Sprites/a", "Sprites//a"}) {
        SCOPED_TRACE(path);
        LogCapture capture;
        EXPECT_EQ(nullptr, Resources::LoadSprite(path));
        EXPECT_TRUE(Resources::LoadSpriteSheet(path).empty());
        EXPECT_EQ(nullptr, Resources::LoadAudioClip(path));
        // One warning from each of the three loaders.
        EXPECT_EQ(3, capture.Count(LogType::Warning));
    }
}

}  // namespace
