// Names of the message keys, in value order.
#include "presentation/messages/message_key.h"

#include <unordered_map>

namespace kelvo_ui {

namespace {

// Converts message keys to their names and back, and lists all the keys. The table is indexed by a
// key's numeric value, so a key added to or moved in the enum needs the same change at the same
// place here. A surplus name does not compile, but a shortage does: the last entries are then
// empty, and names after the gap belong to the wrong keys. Parsing uses a map built from this
// table, so both directions agree as long as the names are distinct. The code counts from 0 to
// MessageKeyCount and therefore relies on enum values without gaps.
constexpr std::array<std::string_view, MessageKeyCount> kNames{
    "Connection_ConnectingToGameServer",
    "Connection_Timeout",
    "Connection_LostReturningToMenu",
    "Connection_Disconnecting",
    "Connection_ConnectingToLobby",
    "Connection_ReturningToLobby",
    "Connection_LeavingRoom",
    "Connection_JoiningRoom",
    "Disconnect_ConnectionError",
    "Disconnect_Timeout",
    "Disconnect_ByServer",
    "Disconnect_AuthFailed",
    "Disconnect_ServerFull",
    "Disconnect_InvalidRegion",
    "Disconnect_Generic",
    "Disconnect_PlayerDisconnected",
    "Disconnect_GamePausedPlayerLeft",
    "Disconnect_WaitingForReconnect",
    "Disconnect_PlayerReplacedWithBot",
    "Disconnect_PlayerReconnected",
    "Disconnect_WelcomeBack",
    "Disconnect_PlayerLeftRoom",
    "Master_HostDisconnected",
    "Master_YouAreNowHost",
    "Pause_CannotResumeProbation",
    "Pause_CannotResumePendingPlayers",
    "Pause_CannotResumeNewHumans",
    "Pause_CannotStartMinHumans",
    "Room_Full",
    "Room_PlayerJoined",
    "Room_WaitingForPlayersWithCount",
    "Room_WaitingForHostToStart",
    "Room_WaitingForPlayers",
    "Room_WaitingForMasterToResume",
    "Room_WaitingForMasterToStart",
    "Room_ReadyToStart",
    "Room_ReadyToResume",
    "Room_WaitingForDealToEnd",
    "Room_PersistentRoomLabel",
    "Kick_ByPlayer",
    "Kick_ForTimeout",
    "Kick_PlayerKicked",
    "Kick_PlayerTimedOut",
    "Room_NameAlreadyExists",
    "Room_FailedToCreate",
    "Room_FailedToJoin",
    "RoomValidation_EnterName",
    "RoomValidation_TooShort",
    "RoomValidation_TooLong",
    "RoomValidation_NameReserved",
    "Auth_Initializing",
    "Auth_CheckingSession",
    "Auth_SignedInPreparingMenu",
    "Auth_PleaseSignInToContinue",
    "Auth_TestModeLogin",
    "Auth_TestLoginFailed",
    "Auth_LoggedInAs",
    "Auth_SignedInAs",
    "Auth_CreateAnAccount",
    "Auth_SignInToAccount",
    "Auth_CheckingNickname",
    "Auth_CreatingAccount",
    "Auth_SigningIn",
    "Auth_AccountCreatedVerifyEmail",
    "Auth_PleaseSignInFirst",
    "AuthValidation_InvalidEmail",
    "AuthValidation_PasswordTooShort",
    "AuthValidation_NicknameTooShort",
    "AuthValidation_NicknameTooLong",
    "AuthError_TooManyRequests",
    "AuthError_NicknameAlreadyTaken",
    "AuthError_InvalidCredentials",
    "AuthError_EmailAlreadyRegistered",
    "AuthError_PleaseTryAgain",
    "AuthError_Generic",
    "Version_Checking",
    "Version_UpdateRequired",
    "Version_UpdateRequiredMessage",
    "Version_UpdateNow",
    "Email_PleaseVerify",
    "Email_PleaseVerifyCheckInbox",
    "Email_EnterFirst",
    "Email_SendingPasswordReset",
    "Email_PasswordResetSent",
    "Email_PasswordResetFailed",
    "Email_ResendingVerification",
    "Email_VerificationResent",
    "Email_VerificationResendFailed",
    "Menu_AcceptLicenseToPlay",
    "Menu_AcceptLicenseToPlayOnline",
    "Menu_GameManagerMissing",
    "Menu_AcceptLegalTerms",
    "Menu_LicenseNotConfigured",
    "Pending_YouWillJoinNextRound",
    "Pending_PlayerWaiting",
    "Pending_YouHaveBeenAdded",
    "Pending_PlayerAdded",
    "Game_Starting",
    "Game_Resuming",
    "Game_SingDeclaration",
    "Button_ResumeGame",
    "Button_StartGame",
    "Button_NewGame",
    "Button_Solo",
    "Button_Multiplayer",
    "Button_LogOut",
    "Button_Legal",
    "Button_Leaderboards",
    "Button_SignIn",
    "Button_SignUp",
    "Button_CreateAccount",
    "Button_BackToSignIn",
    "Button_TryAgain",
    "Button_ResendVerification",
    "Button_CreateTableFormat",
    "Button_ResetPassword",
    "Button_SaveSettings",
    "Button_Settings",
    "Button_Tutorial",
    "Button_Feedback",
    "Button_More",
    "Button_Less",
    "Button_DeleteAccount",
    "Feedback_Url",
    "Placeholder_Email",
    "Placeholder_Password",
    "Placeholder_Nickname",
    "Engagement_Ace",
    "Engagement_Pass",
    "Label_TimerFormat",
    "Label_Player",
    "Label_Lock",
    "Label_Unlock",
    "GameEnd_YouWon",
    "GameEnd_YouLost",
    "RoundEnd_YourTeamWon",
    "RoundEnd_YourTeamLost",
    "BotPerformance_Label",
    "BotPerformance_Fast",
    "BotPerformance_Medium",
    "BotPerformance_Smart",
    "Settings_Title",
    "Settings_DefaultTitle",
    "Settings_RoomName",
    "Settings_Timer",
    "Settings_ScoreLimit",
    "Legal_CloseButton",
    "Legal_AcceptTerms",
    "Legal_ImplicitAcceptance",
    "App_Quitting",
};

}  // namespace

// A value outside the table, which a cast from an integer can produce, comes back as its decimal
// digits instead of reading past the array. Such text is meant for display: TryParseMessageKey
// does not turn it back into a key, because no name in the table is a number.
std::string ToString(MessageKey key) {
    auto value = static_cast<int>(key);
    if (value >= 0 && value < MessageKeyCount) return std::string(kNames[static_cast<size_t>(value)]);
    return std::to_string(value);
}

// The match is exact and case-sensitive: "Room_Full" gives its key, while "room_full", a name with
// spaces around it and an unknown name give nullopt.
std::optional<MessageKey> TryParseMessageKey(std::string_view name) {
    // Built on the first call and then shared by later ones. The views used as map keys point at
    // string literals, which live as long as the process, so no text is copied and none can
    // dangle.
    static const std::unordered_map<std::string_view, MessageKey> byName = [] {
        std::unordered_map<std::string_view, MessageKey> map;
        // The emplace call keeps the first entry for a name, so a name repeated in the table would
        // parse to the lower of its two values.
        for (int i = 0; i < MessageKeyCount; ++i) map.emplace(kNames[static_cast<size_t>(i)], static_cast<MessageKey>(i));
        return map;
    }();
    auto it = byName.find(name);
    if (it == byName.end()) return std::nullopt;
    return it->second;
}

// The array is filled once, and each call returns the same object, so the reference stays valid
// and the order is that of the enum values.
const std::array<MessageKey, MessageKeyCount>& AllMessageKeys() {
    static const std::array<MessageKey, MessageKeyCount> keys = [] {
        std::array<MessageKey, MessageKeyCount> all{};
        // Position and value are the same number here: element 0 is the key with value 0, and the
        // last element has the value MessageKeyCount - 1.
        for (int i = 0; i < MessageKeyCount; ++i) all[static_cast<size_t>(i)] = static_cast<MessageKey>(i);
        return all;
    }();
    return keys;
}

}  // namespace kelvo_ui
