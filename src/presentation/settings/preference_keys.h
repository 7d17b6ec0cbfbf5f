// The single values that parts of the app keep straight in the preference store, beside PlayerSettings,
// with the value a reader takes when the key is absent.
#pragma once

namespace kelvo_ui::PreferenceKeys {

inline constexpr const char* UserNickname = "UserNickname";
inline constexpr const char* DefaultUserNickname = "Player";
inline constexpr const char* DeviceCustomId = "DeviceCustomId";
inline constexpr const char* LicenseAcceptedVersion = "LicenseAcceptedVersion";
inline constexpr const char* LicenseAcceptedAtUtcMs = "LicenseAcceptedAtUtcMs";

}  // namespace kelvo_ui::PreferenceKeys
