/*
 * Follows a locale file from disk through MessageProvider::SetLocale to the texts that lookups and
 * MessageFormatter return. The fixture's WriteLocale puts a file in place, which has to happen
 * before the SetLocale call that should read it, and localeChanges_ counts the change events
 * raised. A LogCapture sees what is logged during its lifetime, so where it is created decides
 * which loads a test judges. The last test leaves the provider aside and checks the parsed record
 * on its own.
 */
#include <gtest/gtest.h>

#include "presentation/localization/locale_data.h"
#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "platform/core/log.h"
#include "text_fixture.h"

namespace kelvo_ui {
namespace {

using kelvo::platform::LogCapture;
using kelvo::platform::LogType;
using testing::LocaleChangeFixture;

using LocaleLoadingTest = LocaleChangeFixture;

// Six entries that yield two messages: Room_Full appears twice, Kick_PlayerTimedOut once, and the
// other three have a key in the wrong case, no key, or are not an object at all.
constexpr const char* kFrenchSubset = R"({
  "locale": "fr", "displayName": "Français", "extra": [1, 2],
  "messages": [
    {"key": "Room_Full", "value": "La salle est pleine"},
    {"key": "Kick_PlayerTimedOut", "value": "{PlayerName} a dépassé le temps"},
    {"key": "kick_playertimedout", "value": "wrong case"},
    {"key": "Room_Full", "value": "Salle pleine"},
    {"value": "no key"},
    "not an entry"
  ]
})";

TEST_F(LocaleLoadingTest, LocaleFileGivesItsKeysAndEnglishFillsTheRest) {
    WriteLocale("fr", kFrenchSubset);
    LogCapture capture;
    MessageProvider::SetLocale("fr");

    EXPECT_EQ("fr", MessageProvider::CurrentLocale());
    EXPECT_EQ("Salle pleine", MessageProvider::GetTemplate(MessageKey::Room_Full));  // a later entry wins
    EXPECT_EQ("Ana a dépassé le temps", MessageFormatter::Format(MessageKey::Kick_PlayerTimedOut, "PlayerName", "Ana"));
    // This key is not in the French file, so the lookup falls through to English.
    EXPECT_EQ("Quitting...", MessageProvider::GetTemplate(MessageKey::App_Quitting));
    // The active map holds just the keys the file supplied; English is consulted at lookup and not
    // merged in.
    EXPECT_EQ(2u, MessageProvider::ActiveTemplates().size());
    EXPECT_EQ(1, localeChanges_);

    // Warnings come in file order. The entry without a key and the bare string both count as
    // entries with an empty key, which is why the last two lines end in nothing.
    EXPECT_EQ((std::vector<std::string>{"[MessageProvider] Unknown message key in fr: kick_playertimedout",
                                        "[MessageProvider] Unknown message key in fr: ",
                                        "[MessageProvider] Unknown message key in fr: "}),
              capture.Messages(LogType::Warning));
    EXPECT_EQ((std::vector<std::string>{"[MessageProvider] Loaded locale: fr (2 messages)"}),
              capture.Messages(LogType::Log));
}

TEST_F(LocaleLoadingTest, EveryFailureEndsOnEnglishAndStillRaisesTheEvent) {
    WriteLocale("fr", kFrenchSubset);
    MessageProvider::SetLocale("fr");
    ASSERT_EQ("fr", MessageProvider::CurrentLocale());

    struct Case {
        const char* code;
        std::optional<std::string> file;
        LogType type;
        std::string line;  // the start of the line for errors, whose end is the parser's message
    };
    // In order: no file, a document that is not an object, no messages, messages that are not a
    // list, a file cut off inside a text, and a code that leads to a path without a file. Only the
    // cut file is reported as an error; the others are warnings.
    const std::vector<Case> cases{
        {"de", std::nullopt, LogType::Warning,
         "[MessageProvider] Locale file not found: Localization/de.json, using English fallback"},
        {"x1", std::string("[1, 2]"), LogType::Warning,
         "[MessageProvider] Failed to parse locale file: x1, using English fallback"},
        {"x2", std::string(R"({"locale": "x2"})"), LogType::Warning,
         "[MessageProvider] Failed to parse locale file: x2, using English fallback"},
        {"x3", std::string(R"({"messages": {"key": "Room_Full"}})"), LogType::Warning,
         "[MessageProvider] Failed to parse locale file: x3, using English fallback"},
        {"x4", std::string(R"({"messages": [ {"key": "Room_Full", "value": "cut)"), LogType::Error,
         "[MessageProvider] Error loading locale x4: "},
        {"../fr", std::nullopt, LogType::Warning,
         "[MessageProvider] Locale file not found: Localization/../fr.json, using English fallback"},
    };
    // Starts from the current count because the French load above has already raised the event.
    int expectedChanges = localeChanges_;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.file) WriteLocale(c.code, *c.file);
        // Goes back to French first, so that ending on English is the work of the failing load and
        // not left over from the previous case. The capture starts after this line to keep the
        // French load's own messages out.
        MessageProvider::SetLocale("fr");
        LogCapture capture;
        MessageProvider::SetLocale(c.code);
        // One event for the French load and one for the failing load.
        expectedChanges += 2;

        EXPECT_EQ("en", MessageProvider::CurrentLocale());
        // Compares addresses: after a failure the active map is the English map itself, not a copy
        // of it.
        EXPECT_EQ(&MessageProvider::EnglishFallback(), &MessageProvider::ActiveTemplates());
        EXPECT_EQ("Room is full", MessageProvider::GetTemplate(MessageKey::Room_Full));
        EXPECT_EQ(expectedChanges, localeChanges_);
        auto lines = capture.Messages(c.type);
        ASSERT_FALSE(lines.empty());
        // A search from the end limited to position 0 returns 0 only if the line starts with the
        // expected text.
        EXPECT_EQ(0u, lines.back().rfind(c.line, 0)) << lines.back();
        if (c.type == LogType::Error) {
            EXPECT_GT(lines.back().size(), c.line.size());
        }
    }
}

TEST_F(LocaleLoadingTest, EnglishAndEmptyCodeNeverReadAFile) {
    // A decoy: if the English file were ever read, its text would show up in the lookup below.
    WriteLocale("en", R"({"messages": [{"key": "Room_Full", "value": "from a file"}]})");
    WriteLocale("fr", kFrenchSubset);
    for (const char* code : {"en", ""}) {
        MessageProvider::SetLocale("fr");
        LogCapture capture;
        MessageProvider::SetLocale(code);
        EXPECT_EQ("en", MessageProvider::CurrentLocale());
        EXPECT_EQ("Room is full", MessageProvider::GetTemplate(MessageKey::Room_Full));
        // Even the usual line about a loaded locale must be absent.
        EXPECT_TRUE(capture.Lines().empty());
    }
    // Two codes with two SetLocale calls each: the event is raised for English as well.
    EXPECT_EQ(4, localeChanges_);
}

TEST_F(LocaleLoadingTest, LookupIsNotCachedAcrossLocaleChanges) {
    WriteLocale("fr", kFrenchSubset);
    EXPECT_EQ("Room is full", MessageProvider::GetTemplate(MessageKey::Room_Full));
    MessageProvider::SetLocale("fr");
    EXPECT_EQ("Salle pleine", MessageProvider::GetTemplate(MessageKey::Room_Full));
    MessageProvider::SetLocale("en");
    EXPECT_EQ("Room is full", MessageProvider::GetTemplate(MessageKey::Room_Full));
}

TEST_F(LocaleLoadingTest, LocaleChangedHandlersMayRemoveThemselves) {
    auto& event = MessageProvider::OnLocaleChanged();
    int calls = 0;
    // Declared before the handler, which captures it by reference: Add returns the handle only
    // once the handler exists, and it is filled in by the time the event first runs.
    int handle = 0;
    handle = event.Add([&] {
        ++calls;
        event.Remove(handle);
    });
    MessageProvider::SetLocale("en");
    MessageProvider::SetLocale("en");
    // The handler runs for the first call and removes itself during it, so the second call no
    // longer reaches it. The fixture's count still rises both times, although the second call sets
    // the locale that is already active.
    EXPECT_EQ(1, calls);
    EXPECT_EQ(2, localeChanges_);
}

TEST(LocaleDataTest, RecordsHaveTheirDefaultsAndDictionary) {
    LocaleData empty;
    EXPECT_EQ("en", empty.locale);
    EXPECT_EQ("English", empty.displayName);
    EXPECT_TRUE(empty.messages.empty());

    auto data = LocaleData::Parse(R"({"locale": "fr", "displayName": 3,
        "messages": [{"key": "A", "value": "1"}, {"key": "", "value": "x"}, {"key": "A", "value": "2"},
                     {"key": "B", "value": null}]})");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ("fr", data->locale);
    EXPECT_EQ("English", data->displayName);  // not a text: the default stays
    // The entry with an empty key is dropped, the later "A" replaces the earlier one, and a null
    // value becomes an empty text.
    EXPECT_EQ((std::map<std::string, std::string>{{"A", "2"}, {"B", ""}}), data->ToDictionary());
}

}  // namespace
}  // namespace kelvo_ui
