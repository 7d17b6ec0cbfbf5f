// AccountSettings: defaults that match the app's own.
#include "server/accounts/account_settings.h"

#include "platform/accounts/account_service_defaults.h"

namespace kelvo::server::accounts {

AccountSettings::AccountSettings()
    : TitleId(platform::accounts::DefaultTitleId),
      EmailTemplateId(platform::accounts::DefaultEmailTemplateId),
      RoomsApplicationId(platform::accounts::DefaultRoomsApplicationId),
      TitleData{{"MinimumBuildNumber", "1"}} {}

}  // namespace kelvo::server::accounts
