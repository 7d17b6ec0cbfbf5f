// The app's default settings for the account service: the rooms service's application id under which rooms
// tokens are issued, the title id and the recovery-mail template id. Our own service starts with the same
// values, so an app with no settings of its own and the service agree.
#pragma once

namespace kelvo::platform::accounts {

inline constexpr const char* DefaultRoomsApplicationId = "6b1f3c2e-94d7-4a8e-b5c0-2f7e8d1a9c34";
inline constexpr const char* DefaultTitleId = "4C7E9";
inline constexpr const char* DefaultEmailTemplateId = "9E2B47D1C05A3F68";

}  // namespace kelvo::platform::accounts
