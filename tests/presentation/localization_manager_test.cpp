/*
 * Follows a language choice from the preference store through LocalizationManager into the message
 * catalogue, and checks what each side holds after every step. The fixture writes small fr and
 * da-latn files into a temporary assets folder on top of freshly reset process-wide state. A
 * stored language has to be in place before Initialize, because that call reads it and a second
 * call changes nothing. Results are read from the two current locales, the store's value and save
 * count, the captured log and the count of locale-changed signals.
 */
#include <gtest/gtest.h>

#include "presentation/localization/arabic_text_shaper.h"
#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_provider.h"
#include "platform/core/log.h"
#include "text_fixture.h"

namespace kelvo_ui {
namespace {

using kelvo::platform::LogCapture;
using kelvo::platform::LogType;
using testing::LocaleChangeFixture;

// The locale files hold Room_Full alone, so a test can tell a text loaded from a file from one
// that falls back to English.
class LocalizationManagerTest : public LocaleChangeFixture {
protected:
    void SetUp() override {
        LocaleChangeFixture::SetUp();
        WriteLocale("fr", R"({"messages": [{"key": "Room_Full", "value": "La salle est pleine"}]})");
        WriteLocale("da-latn", R"({"messages": [{"key": "Room_Full", "value": "Room 3amra"}]})");
    }
};

TEST_F(LocalizationManagerTest, FirstStartWithoutStoredLanguageIsFrench) {
    EXPECT_EQ("fr", LocalizationManager::CurrentLocale());
    // Before Initialize the two sides differ: the manager already answers with its default, fr,
    // while the catalogue still stands on en.
    EXPECT_EQ("en", MessageProvider::CurrentLocale());
    LogCapture capture;
    LocalizationManager::Initialize();
    EXPECT_TRUE(LocalizationManager::IsInitialized());
    EXPECT_EQ("fr", LocalizationManager::CurrentLocale());
    EXPECT_EQ("fr", MessageProvider::CurrentLocale());
    EXPECT_EQ("La salle est pleine", MessageProvider::GetTemplate(MessageKey::Room_Full));
    // The fr file has no entry for this key, so the English text shows through.
    EXPECT_EQ("Waiting for players to join...", MessageProvider::GetTemplate(MessageKey::Room_WaitingForPlayers));
    EXPECT_TRUE(capture.Contains("[Localization] Initialized with locale: fr"));
    EXPECT_FALSE(store_->HasKey(PlayerSettings::LanguageKey));  // reading writes nothing
    EXPECT_EQ(0, store_->SaveCount());

    LocalizationManager::Initialize();  // once per process
    // The count covers both calls: the first moved the catalogue from en to fr and signalled once,
    // the second added nothing.
    EXPECT_EQ(1, localeChanges_);
}

TEST_F(LocalizationManagerTest, StoredLanguageIsUsedOnlyWhenAccepted) {
    struct Case {
        const char* stored;
        const char* expected;
    };
    // Codes are compared exactly, so FR is refused although fr is accepted. da-arab has a display
    // name but is not among the available locales, so it falls back to fr as well.
    for (const Case& c : {Case{"da-latn", "da-latn"}, Case{"en", "en"}, Case{"da-arab", "fr"}, Case{"FR", "fr"},
                          Case{"", "fr"}}) {
        SCOPED_TRACE(c.stored);
        // Initialize works once per process, so without this reset the later cases would still see
        // the language of the first.
        ResetAll();
        store_->SetString(PlayerSettings::LanguageKey, c.stored);
        LocalizationManager::Initialize();
        EXPECT_EQ(c.expected, LocalizationManager::CurrentLocale());
        EXPECT_EQ(c.expected, MessageProvider::CurrentLocale());
        EXPECT_EQ(c.stored, store_->GetString(PlayerSettings::LanguageKey));  // not rewritten
        EXPECT_FALSE(LocalizationManager::IsRTL());
    }
}

TEST_F(LocalizationManagerTest, UnacceptedStoredLanguageMovesToEnglishOnFirstTapAndSavesIt) {
    store_->SetString(PlayerSettings::LanguageKey, "da-arab");
    LocalizationManager::Initialize();
    LogCapture capture;
    // The refused da-arab left fr as the current language, and one step on from fr is en.
    LocalizationManager::CycleLanguage();
    EXPECT_EQ("en", LocalizationManager::CurrentLocale());
    EXPECT_EQ("en", store_->GetString(PlayerSettings::LanguageKey));
    EXPECT_EQ("en", PlayerSettings::Default().Language);
    EXPECT_EQ(1, store_->SaveCount());
    EXPECT_TRUE(capture.Contains("[Localization] Language changed to: en"));
}

TEST_F(LocalizationManagerTest, CyclingThreeTimesReturnsToFrenchWithThreeEvents) {
    LocalizationManager::Initialize();
    // Initialize has already signalled once; clearing the count leaves just the three taps to be
    // counted.
    localeChanges_ = 0;
    std::vector<std::string> visited;
    for (int i = 0; i < 3; ++i) {
        LocalizationManager::CycleLanguage();
        visited.push_back(LocalizationManager::CurrentLocale());
    }
    EXPECT_EQ((std::vector<std::string>{"en", "da-latn", "fr"}), visited);
    EXPECT_EQ(3, localeChanges_);
    EXPECT_EQ(3, store_->SaveCount());
    EXPECT_EQ("fr", store_->GetString(PlayerSettings::LanguageKey));
}

TEST_F(LocalizationManagerTest, SameOrUnknownLanguageChangesNothing) {
    LocalizationManager::Initialize();
    localeChanges_ = 0;
    LogCapture capture;
    LocalizationManager::SetLanguage("fr");
    // Asking for the language already in use is no error: it leaves no log line, unlike the
    // unknown codes below.
    EXPECT_TRUE(capture.Lines().empty());
    for (const char* code : {"da-arab", "de", "FR", ""}) {
        LocalizationManager::SetLanguage(code);
    }
    EXPECT_EQ((std::vector<std::string>{"[Localization] Unknown locale: da-arab", "[Localization] Unknown locale: de",
                                        "[Localization] Unknown locale: FR", "[Localization] Unknown locale: "}),
              capture.Messages(LogType::Warning));
    EXPECT_EQ("fr", LocalizationManager::CurrentLocale());
    EXPECT_EQ(0, localeChanges_);
    EXPECT_EQ(0, store_->SaveCount());
}

TEST_F(LocalizationManagerTest, ChosenLanguageStaysWhenItsFileFailsToLoad) {
    std::filesystem::remove(assets_.Path() / "Localization" / "da-latn.json");
    LocalizationManager::Initialize();
    LocalizationManager::SetLanguage("da-latn");
    // Here the two sides part: the manager and the store keep the player's choice, while the
    // catalogue drops to en and answers with its English text.
    EXPECT_EQ("da-latn", LocalizationManager::CurrentLocale());
    EXPECT_EQ("en", MessageProvider::CurrentLocale());
    EXPECT_EQ("Room is full", MessageProvider::GetTemplate(MessageKey::Room_Full));
    EXPECT_EQ("da-latn", store_->GetString(PlayerSettings::LanguageKey));
}

TEST_F(LocalizationManagerTest, DisplayNames) {
    EXPECT_EQ((std::vector<std::string>{"fr", "en", "da-latn"}), LocalizationManager::GetAvailableLocales());
    // With no argument the name is that of the current locale, which is fr even before Initialize.
    EXPECT_EQ("Fr", LocalizationManager::GetDisplayName());
    EXPECT_EQ("En", LocalizationManager::GetDisplayName("en"));
    EXPECT_EQ("Da", LocalizationManager::GetDisplayName("da-latn"));
    // A code without a display name comes back as it is.
    EXPECT_EQ("xx", LocalizationManager::GetDisplayName("xx"));
    // Dal, alef, reh, jeem, teh marbuta: the first three never join the next letter, so they stand isolated,
    // jeem starts a join and teh marbuta ends it.
    EXPECT_EQ("\uFEA9\uFE8D\uFEAD\uFE9F\uFE94", LocalizationManager::GetDisplayName("da-arab"));
    EXPECT_EQ(ArabicTextShaper::Shape(LocalizationManager::DisplayNames().at("da-arab")),
              LocalizationManager::GetDisplayName("da-arab"));
}

}  // namespace
}  // namespace kelvo_ui
