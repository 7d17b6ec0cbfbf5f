// The process-wide current preference store. The app's store is the preferences file, opened on first use;
// a test or the app's start-up injects another store before that, and tests reset it in their fixture.
#pragma once

#include <memory>

#include "platform/prefs/preference_store.h"

namespace kelvo::platform {

class Preferences {
public:
    // The current store; opens the default file store when none was injected.
    static IPreferenceStore& Current();
    static std::shared_ptr<IPreferenceStore> CurrentShared();
    static void SetCurrent(std::shared_ptr<IPreferenceStore> store);
    // Forgets the current store; the next Current() opens the default one again.
    static void Reset();
};

}  // namespace kelvo::platform
