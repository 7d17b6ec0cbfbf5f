// The acceptance record of the legal terms.
#include "app/navigation/license_manager.h"

#include "presentation/settings/preference_keys.h"
#include "platform/core/parse.h"
#include "platform/core/time.h"
#include "platform/prefs/preferences.h"

namespace kelvo_ui {

using kelvo::platform::Preferences;

// Keeps a single acceptance record under two preference keys, with no copy in memory, so a new
// acceptance replaces the previous one.
bool LicenseManager::HasAccepted(const std::string& versionId) {
    if (kelvo::platform::IsNullOrWhiteSpace(versionId)) return false;
    // An absent entry compares unequal to the id, so nothing counts as accepted before the first
    // Accept.
    return Preferences::Current().FindString(PreferenceKeys::LicenseAcceptedVersion) == versionId;
}

void LicenseManager::Accept(const std::string& versionId) {
    // A blank id leaves the earlier record as it was, its time included.
    if (kelvo::platform::IsNullOrWhiteSpace(versionId)) return;
    auto& prefs = Preferences::Current();
    prefs.SetString(PreferenceKeys::LicenseAcceptedVersion, versionId);
    // The time is stored as decimal text, which GetAcceptedAtUtcMs parses back.
    prefs.SetString(PreferenceKeys::LicenseAcceptedAtUtcMs,
                    std::to_string(kelvo::platform::Clock::UtcNow().ToUnixMilliseconds()));
    prefs.Save();
}

std::string LicenseManager::GetAcceptedVersion() {
    return Preferences::Current().GetString(PreferenceKeys::LicenseAcceptedVersion);
}

int64_t LicenseManager::GetAcceptedAtUtcMs() {
    auto stored = Preferences::Current().FindString(PreferenceKeys::LicenseAcceptedAtUtcMs);
    if (!stored) return 0;
    return kelvo::platform::TryParseInt64(*stored).value_or(0);
}

}  // namespace kelvo_ui
