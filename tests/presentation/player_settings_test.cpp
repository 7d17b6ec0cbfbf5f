/*
 * Checks how five settings move between the preference store and the one shared PlayerSettings
 * instance. The instance is filled from the store on first use and is a separate copy from then
 * on: Save writes it out, Load reads it in again, and ResetDefault discards it so that the store
 * is read afresh. Stored values must therefore be in place before the instance is first asked for.
 */
#include <gtest/gtest.h>

#include "presentation/settings/player_settings.h"
#include "presentation/settings/preference_keys.h"
#include "text_fixture.h"

namespace kelvo_ui {
namespace {

using testing::TextFixture;

class PlayerSettingsTest : public TextFixture {};

TEST_F(PlayerSettingsTest, FreshInstallReadsDefaultsAndWritesNothing) {
    auto& settings = PlayerSettings::Default();
    EXPECT_TRUE(settings.SoundsEnabled);
    EXPECT_EQ("fr", settings.Language);
    EXPECT_EQ(600, settings.ScoreLimit);
    EXPECT_EQ(0, settings.BotPerformanceLevel);
    EXPECT_EQ(60, settings.TurnTimerSeconds);
    EXPECT_TRUE(store_->Values().empty());
    EXPECT_EQ(0, store_->SaveCount());
    // The nickname is no member of PlayerSettings, so its default is passed in by the reader at
    // the time of the read.
    EXPECT_EQ("Player", store_->GetString(PreferenceKeys::UserNickname, PreferenceKeys::DefaultUserNickname));
}

TEST_F(PlayerSettingsTest, StoredValuesAreReadAsStored) {
    store_->SetInt("PlayerSettings_SoundsEnabled", 2);  // only 1 means on
    store_->SetString("PlayerSettings_Language", "da-arab");
    store_->SetInt("PlayerSettings_ScoreLimit", 123);
    store_->SetInt("PlayerSettings_BotPerformanceLevel", 7);
    // Loading does not clamp: a negative timer, like the odd limit and level above, reaches the
    // reader unchanged.
    store_->SetInt("PlayerSettings_TurnTimerSeconds", -5);
    auto& settings = PlayerSettings::Default();
    EXPECT_FALSE(settings.SoundsEnabled);
    EXPECT_EQ("da-arab", settings.Language);
    EXPECT_EQ(123, settings.ScoreLimit);
    EXPECT_EQ(7, settings.BotPerformanceLevel);
    EXPECT_EQ(-5, settings.TurnTimerSeconds);

    // Loaded once: later changes of the store do not reach the shared instance until it is loaded again.
    store_->SetInt("PlayerSettings_ScoreLimit", 1000);
    EXPECT_EQ(123, PlayerSettings::Default().ScoreLimit);
    PlayerSettings::Default().Load();
    EXPECT_EQ(1000, PlayerSettings::Default().ScoreLimit);
}

TEST_F(PlayerSettingsTest, SaveAndResetWriteAllFiveKeysAtOnce) {
    auto& settings = PlayerSettings::Default();
    settings.SoundsEnabled = false;
    settings.ScoreLimit = 400;
    EXPECT_TRUE(store_->Values().empty());  // changing a value does not save it
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(1, store_->SaveCount());
    // The fallback of -1 differs from both stored forms, so a key that was never written could not
    // pass for sounds being off.
    EXPECT_EQ(0, store_->GetInt("PlayerSettings_SoundsEnabled", -1));
    EXPECT_EQ(400, store_->GetInt("PlayerSettings_ScoreLimit"));

    // A key outside the settings, put here to show that a reset leaves it alone.
    store_->SetString("UserNickname", "Ana");
    EXPECT_TRUE(settings.ResetToDefaults());
    // The reset saves by itself, which makes this the second save without another call to Save.
    EXPECT_EQ(2, store_->SaveCount());
    using V = kelvo::platform::PreferenceTable::Value;
    // Comparing the whole table also catches a key too many. The switch for sounds is stored as
    // the integer 1, not as a boolean.
    EXPECT_EQ((kelvo::platform::PreferenceTable::Values{{"PlayerSettings_BotPerformanceLevel", V(0)},
                                                        {"PlayerSettings_Language", V(std::string("fr"))},
                                                        {"PlayerSettings_ScoreLimit", V(600)},
                                                        {"PlayerSettings_SoundsEnabled", V(1)},
                                                        {"PlayerSettings_TurnTimerSeconds", V(60)},
                                                        {"UserNickname", V(std::string("Ana"))}}),
              store_->Values());
    EXPECT_EQ(600, settings.ScoreLimit);
}

TEST_F(PlayerSettingsTest, ResetDefaultLoadsFromTheStoreInjectedNext) {
    PlayerSettings::Default().ScoreLimit = 1000;
    auto other = std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    other->SetInt("PlayerSettings_ScoreLimit", 400);
    kelvo::platform::Preferences::SetCurrent(other);
    // The shared instance still holds the unsaved 1000 after the store is swapped. Discarding it
    // is what lets the 400 of the new store come through.
    PlayerSettings::ResetDefault();
    EXPECT_EQ(400, PlayerSettings::Default().ScoreLimit);
}

}  // namespace
}  // namespace kelvo_ui
