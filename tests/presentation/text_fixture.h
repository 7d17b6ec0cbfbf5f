// Common ground of the text tests: over the fresh process-wide state (the catalogue, the locales, the
// settings), a memory preference store and the resources pointed at an empty temporary assets folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "presentation/localization/localization_manager.h"
#include "presentation/messages/message_provider.h"
#include "presentation/settings/player_settings.h"
#include "platform/core/process_state.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

namespace kelvo_ui::testing {

class TextFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    // Everything process-wide back to its start, then this fixture's store and assets folder again.
    void ResetAll() {
        kelvo::platform::ProcessState::ResetAll();
        kelvo::platform::Preferences::SetCurrent(store_);
        kelvo::platform::Resources::SetRoot(assets_.Path());
    }

    void WriteLocale(const std::string& code, const std::string& json) {
        assets_.Write("Localization/" + code + ".json", json);
    }

    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> store_ =
        std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    kelvo::testing_support::TempFolder assets_;
};

// A text fixture over the shipped assets (the target defines where they are), for a test run once for each shipped locale code.
class ShippedLocaleFixture : public TextFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        kelvo::platform::Resources::SetRoot(KELVO_TEST_ASSETS_DIR);
    }
};

// A text fixture that counts the locale-changed signals from its set-up on.
class LocaleChangeFixture : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        MessageProvider::OnLocaleChanged().Add([this] { ++localeChanges_; });
    }
    int localeChanges_ = 0;
};

}  // namespace kelvo_ui::testing
