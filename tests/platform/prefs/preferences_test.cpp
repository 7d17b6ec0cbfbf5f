/*
 * Checks that the memory and file preference stores keep the same value rules, that the file store
 * survives saving, rereading, damage and failed writes, and that Preferences hands out either an
 * injected store or the default file. The shared rules run through IPreferenceStore, with a bool
 * parameter choosing the implementation. The file tests work in temporary folders and often read
 * back with a second store, because values reach the disk only through Save(). Some tests replace
 * process-wide state, namely the clock, the current store and environment variables, and undo it
 * before they end so that later tests are not affected.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/prefs/file_preference_store.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "support/temp_folder.h"

using namespace kelvo::platform;
using kelvo::testing_support::ScopedEnv;
using kelvo::testing_support::TempFolder;

namespace {

// Both stores share the value rules; each test runs on a memory store and on a file store.
class PreferenceStoreRules : public ::testing::TestWithParam<bool> {
protected:
    // The parameter true picks the file store. Its folder belongs to the fixture and so outlives
    // the store, which is a local of the test body.
    std::unique_ptr<IPreferenceStore> MakeStore() {
        if (GetParam()) return std::make_unique<FilePreferenceStore>(folder_.Path() / "prefs.json");
        return std::make_unique<MemoryPreferenceStore>();
    }
    TempFolder folder_;
};

TEST_P(PreferenceStoreRules, KeyHoldsOneValueOfOneType) {
    auto store = MakeStore();
    EXPECT_FALSE(store->HasKey("A"));
    EXPECT_EQ("dflt", store->GetString("A", "dflt"));
    EXPECT_EQ(7, store->GetInt("A", 7));

    store->SetString("A", "text");
    EXPECT_TRUE(store->HasKey("A"));
    EXPECT_EQ(std::optional<std::string>("text"), store->FindString("A"));
    EXPECT_EQ(std::nullopt, store->FindInt("A"));  // the other type finds nothing
    EXPECT_EQ(5, store->GetInt("A", 5));

    store->SetInt("A", -3);  // replaces the text
    EXPECT_EQ(std::optional<int32_t>(-3), store->FindInt("A"));
    EXPECT_EQ(std::nullopt, store->FindString("A"));

    // An empty text is a value and not the same as a missing key: FindString gives an optional
    // holding "", not nullopt.
    store->SetString("Empty", "");
    EXPECT_TRUE(store->HasKey("Empty"));
    EXPECT_EQ(std::optional<std::string>(""), store->FindString("Empty"));

    store->DeleteKey("A");
    // Deleting a key that was never set is allowed and must not make the later Save() fail.
    store->DeleteKey("NeverThere");
    EXPECT_FALSE(store->HasKey("A"));
    EXPECT_TRUE(store->Save());
}

// Bool() yields false and true, and the lambda turns them into the readable suffixes Memory and
// File.
INSTANTIATE_TEST_SUITE_P(MemoryAndFile, PreferenceStoreRules, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(FilePreferenceStoreTest, NothingIsWrittenUntilSaveAndSavedValuesComeBack) {
    TempFolder folder;
    // Neither nested nor kelvo exists yet, so Save() has to create the parent folders too.
    auto path = folder.Path() / "nested" / "kelvo" / "preferences.json";
    {
        FilePreferenceStore store(path);
        // Non-ASCII letters, quotes and a line break have to survive the JSON escaping, and the
        // two numbers are the ends of the int32 range.
        store.SetString("UserNickname", "Zoé «Ø» \"q\"\n");
        store.SetInt("Min", std::numeric_limits<int32_t>::min());
        store.SetInt("Max", std::numeric_limits<int32_t>::max());
        store.SetString("Gone", "x");
        store.DeleteKey("Gone");
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_TRUE(store.Save());
    }
    // The first store is gone by now, so what this one returns can only have come from the disk.
    FilePreferenceStore reread(path);
    EXPECT_EQ("Zoé «Ø» \"q\"\n", reread.GetString("UserNickname"));
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), reread.GetInt("Min"));
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), reread.GetInt("Max"));
    EXPECT_FALSE(reread.HasKey("Gone"));

    // The temporary file is renamed over the target: nothing else is left in the folder, and only the user
    // may read what may hold a sign-in id.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        EXPECT_EQ(path, entry.path());
        ++files;
    }
    EXPECT_EQ(1, files);
    struct stat info {};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // The mask drops the file-type bits that stat() puts in the same field and leaves the nine
    // permission bits.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
}

TEST(FilePreferenceStoreTest, SecondSaveReplacesTheFileWhole) {
    TempFolder folder;
    auto path = folder.Path() / "p.json";
    FilePreferenceStore store(path);
    store.SetInt("A", 1);
    store.SetInt("B", 2);
    ASSERT_TRUE(store.Save());
    store.DeleteKey("B");
    store.SetString("A", "one");
    ASSERT_TRUE(store.Save());
    // Comparing parsed values keeps spacing and key order out of the test. The missing B and the
    // changed type of A show that nothing of the first save remains.
    EXPECT_EQ(nlohmann::json::parse(R"({"A":"one"})"), nlohmann::json::parse(TempFolder::Read(path)));
}

// Tells two kinds of damage apart: a file that is not a JSON object is moved aside whole with one
// warning, while an object is read entry by entry and each unusable entry costs one warning.
TEST(FilePreferenceStoreTest, DamagedFilesAreReadAsFarAsTheyMakeSense) {
    struct Case {
        const char* content;
        std::vector<std::string> keptKeys;
        int warnings;
        bool keptAside;  // the whole file is unusable: it is moved aside, not lost to the next save
    };
    // In the last row Float, Flag, Nested and Null have types the store does not hold, Big is 2 to
    // the power of 32, and Small is one below the int32 minimum of -2147483648. That makes six
    // warnings, with Good and Text kept.
    const std::vector<Case> cases{
        {"{\"A\": 1, \"B\": tru", {}, 1, true},  // cut off mid-write
        {"\x01\x02 not json", {}, 1, true},
        {"[1, 2, 3]", {}, 1, true},
        {"", {}, 1, true},
        {R"({"Good": 5, "Text": "t", "Float": 1.5, "Flag": true, "Nested": {}, "Null": null,
             "Big": 4294967296, "Small": -2147483649})",
         {"Good", "Text"},
         6,
         false},
    };
    // The name of a file kept aside contains the time, so a fixed clock makes it predictable:
    // 2026-05-06 07:08:09 becomes 20260506-070809.
    kelvo::platform::VirtualClock clock(
        kelvo::platform::DateTime(2026, 5, 6, 7, 8, 9, 0, kelvo::platform::DateTimeKind::Utc));
    kelvo::platform::Clock::SetCurrent(&clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        TempFolder folder;
        auto path = folder.Write("p.json", c.content);
        const auto aside = folder.Path() / "p.json.damaged-20260506-070809";
        // A second damaged file in the same second does not replace the first one kept.
        if (c.keptAside) folder.Write("p.json.damaged-20260506-070809", "kept before");
        // The capture has to exist before the store, because the file is read and the warnings are
        // logged during construction.
        LogCapture capture;
        FilePreferenceStore store(path);
        EXPECT_EQ(c.warnings, capture.Count(LogType::Warning));
        EXPECT_EQ(0, capture.Count(LogType::Error));
        if (c.keptAside) {
            // Opened as binary so that the bytes kept aside are compared exactly; one of the
            // contents has control characters.
            std::ifstream in(folder.Path() / "p.json.damaged-20260506-070809-2", std::ios::binary);
            EXPECT_EQ(c.content, std::string(std::istreambuf_iterator<char>(in), {}));
            std::ifstream first(aside);
            EXPECT_EQ("kept before", std::string(std::istreambuf_iterator<char>(first), {}));
            EXPECT_TRUE(capture.Contains("is damaged; kept it as " + aside.string() + "-2"));
        } else {
            EXPECT_FALSE(std::filesystem::exists(aside));
        }
        // A is in the list because the cut-off file has a complete A before the break; it must not
        // be salvaged from there.
        for (const char* key : {"Good", "Text", "Float", "Flag", "Nested", "Null", "Big", "Small", "A"}) {
            bool kept = std::find(c.keptKeys.begin(), c.keptKeys.end(), key) != c.keptKeys.end();
            EXPECT_EQ(kept, store.HasKey(key)) << key;
        }
        // A damaged file does not stop the store from being used and saved again.
        store.SetInt("After", 1);
        EXPECT_TRUE(store.Save());
        EXPECT_EQ(1, FilePreferenceStore(path).GetInt("After"));
    }
    // The clock is a local of this test, so the global pointer to it must be cleared before it
    // goes out of scope.
    kelvo::platform::Clock::SetCurrent(nullptr);
}

// A missing file is the normal state before the first save, so nothing may be logged at any level,
// whereas an empty file counts as damaged.
TEST(FilePreferenceStoreTest, MissingFileIsAnEmptyStoreWithoutWarning) {
    TempFolder folder;
    LogCapture capture;
    FilePreferenceStore store(folder.Path() / "none.json");
    EXPECT_FALSE(store.HasKey("A"));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(FilePreferenceStoreTest, SaveThatCannotWriteReportsFailure) {
    TempFolder folder;
    // An ordinary file stands where the folder should be, so the write fails whatever the user's
    // permissions are.
    auto blocker = folder.Write("file", "not a folder");
    FilePreferenceStore store(blocker / "p.json");
    store.SetInt("A", 1);
    // Starts after construction, so the single error counted below comes from Save() alone.
    LogCapture capture;
    EXPECT_FALSE(store.Save());
    ASSERT_EQ(1, capture.Count(LogType::Error));
    EXPECT_TRUE(capture.Contains("[Preferences] Could not save"));
    EXPECT_EQ(1, store.GetInt("A"));  // the values stay for a later try
}

TEST(FilePreferenceStoreTest, DefaultPathFollowsTheConfigurationFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::string> expected;
    };
    // An absolute XDG_CONFIG_HOME wins; when it is unset, empty or relative, the path falls back
    // to .config under HOME.
    const std::vector<Case> cases{
        {"/cfg", "/home/u", "/cfg/kelvo/preferences.json"},
        {nullptr, "/home/u", "/home/u/.config/kelvo/preferences.json"},
        {"", "/home/u", "/home/u/.config/kelvo/preferences.json"},
        // A relative XDG_CONFIG_HOME would make the file follow the working folder; it is ignored.
        {"relative/cfg", "/home/u", "/home/u/.config/kelvo/preferences.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        auto path = FilePreferenceStore::DefaultPath();
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*c.expected, path->string());
    }
}

TEST(PreferencesTest, InjectedStoreIsCurrentUntilReset) {
    auto store = std::make_shared<MemoryPreferenceStore>();
    Preferences::SetCurrent(store);
    Preferences::Current().SetInt("A", 4);
    EXPECT_EQ(4, store->GetInt("A"));
    // The same object is handed out, not a copy, which is also why the value set through Current()
    // shows up in the local store.
    EXPECT_EQ(store, Preferences::CurrentShared());

    // Without an injected store the default is the file under the configuration folder.
    TempFolder folder;
    // The variable must be set before the default store is made, since its path is derived from
    // it. The folder also keeps the test away from the user's real preferences.
    ScopedEnv xdg("XDG_CONFIG_HOME", folder.Path().c_str());
    Preferences::Reset();
    auto* file = dynamic_cast<FilePreferenceStore*>(&Preferences::Current());
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(folder.Path() / "kelvo" / "preferences.json", file->Path());
    // Drops the store that points into the temporary folder, so a later user of Preferences does
    // not get it.
    Preferences::Reset();
}

}  // namespace
