// Resets the catalogue, the locales and the settings before each test, injects a memory preference store
// and points the resources at an empty temporary assets folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/localization/localization_manager.h"
#include "app/messages/message_provider.h"
#include "app/settings/player_settings.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

namespace kelvo_ui::testing {

class TextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        store_ = std::make_shared<kelvo::platform::MemoryPreferenceStore>();
        kelvo::platform::Preferences::SetCurrent(store_);
        kelvo::platform::Resources::SetRoot(assets_.Path());
    }
    void TearDown() override {
        ResetAll();
        kelvo::platform::Preferences::Reset();
        kelvo::platform::Resources::Reset();
    }
    static void ResetAll() {
        MessageProvider::Reset();
        LocalizationManager::Reset();
        PlayerSettings::ResetDefault();
    }

    void WriteLocale(const std::string& code, const std::string& json) {
        assets_.Write("Localization/" + code + ".json", json);
    }

    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> store_;
    kelvo::testing_support::TempFolder assets_;
};

}  // namespace kelvo_ui::testing
