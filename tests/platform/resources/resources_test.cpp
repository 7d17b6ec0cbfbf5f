/*
 * Checks how Resources turns a path without extension into a file under its root folders. The
 * fixture makes its own temporary folder the root, so the first two tests find only what they
 * write there. The last two call Reset() to drop that root, then expect the folder named by
 * KELVO_ASSETS_DIR or, without it, the two folders given at build time.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

using namespace kelvo::platform;
using kelvo::testing_support::ScopedEnv;
using kelvo::testing_support::TempFolder;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::SetRoot(folder_.Path()); }
    TempFolder folder_;
};

TEST_F(ResourcesTest, TextAssetIsFoundByPathWithoutExtension) {
    folder_.Write("Localization/fr.json", "{\"json\": true}");
    folder_.Write("Localization/fr.txt", "text");
    folder_.Write("Notes/readme.txt", "plain\ntext");
    EXPECT_EQ(std::optional<std::string>("{\"json\": true}"), Resources::LoadText("Localization/fr"));
    EXPECT_EQ(std::optional<std::string>("plain\ntext"), Resources::LoadText("Notes/readme"));
    EXPECT_EQ(std::nullopt, Resources::LoadText("Localization/de"));
    EXPECT_EQ(std::nullopt, Resources::LoadText("Localization"));  // a folder is no asset
    EXPECT_EQ(folder_.Path() / "Localization" / "fr.json", Resources::FindTextAsset("Localization/fr"));
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheAssetsFolderNameNothing) {
    TempFolder outside;
    outside.Write("secret.json", "secret");
    auto escape = "../" + outside.Path().filename().string() + "/secret";
    // The file really is reachable through "..", which needs both temporary folders to share a
    // parent. Without this check, the empty result below could just mean a missing file.
    ASSERT_TRUE(std::filesystem::exists(folder_.Path() / (escape + ".json")));

    for (const std::string& path : {escape, std::string("/etc/hostname"), std::string("Localization/../fr"),
                                   std::string("a//b"), std::string("./a"), std::string("a/"), std::string(""),
                                   std::string("a\\b"), std::string("fr\n")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Resources::IsValidPath(path));
        // A new capture for each path, so the count of 1 belongs to that path's LoadText alone.
        LogCapture capture;
        EXPECT_EQ(std::nullopt, Resources::LoadText(path));
        EXPECT_EQ(1, capture.Count(LogType::Warning));
    }
    // A dot inside a name is allowed; only "." or ".." as a whole segment is refused.
    for (const char* path : {"Localization/fr", "Localization/da-latn", "a.b/c_d"}) {
        EXPECT_TRUE(Resources::IsValidPath(path)) << path;
    }
}

TEST_F(ResourcesTest, EnvironmentVariableGivesTheRootWhenNoneIsSet) {
    TempFolder envRoot;
    envRoot.Write("Localization/fr.json", "from env");
    ScopedEnv env("KELVO_ASSETS_DIR", envRoot.Path().c_str());
    Resources::Reset();
    EXPECT_EQ(envRoot.Path(), Resources::Root());
    EXPECT_EQ(std::optional<std::string>("from env"), Resources::LoadText("Localization/fr"));
}

TEST_F(ResourcesTest, WithoutSettingsTheBuildAssetsAndThenTheSourceTreeAreSearched) {
    ScopedEnv env("KELVO_ASSETS_DIR", nullptr);
    Resources::Reset();
    auto roots = Resources::Roots();
    ASSERT_EQ(2u, roots.size());
    EXPECT_EQ(std::filesystem::path(KELVO_TEST_BUILD_ASSETS_DIR), roots.front());
    EXPECT_EQ(std::filesystem::path(KELVO_TEST_ASSETS_DIR), roots.back());
    // Text assets still come from the source tree, the card art from the build tree.
    EXPECT_TRUE(Resources::LoadText("Localization/fr").has_value());
    EXPECT_NE(nullptr, Resources::LoadSprite("Sprites/12B"));
}

}  // namespace
