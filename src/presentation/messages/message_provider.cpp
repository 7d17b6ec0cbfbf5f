// The catalogue's state and the loading of locale files.
#include "presentation/messages/message_provider.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "presentation/localization/arabic_text_shaper.h"
#include "presentation/localization/locale_data.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/resources/resources.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;

namespace {

// The English texts are built in so that every key has a text whatever happens to the locale files.
// Feedback_Url is an address, not prose: the web site's base address (a setting) is filled in by the caller.
std::shared_ptr<const TemplateDictionary> BuildEnglish() {
    // The names in braces are a contract with the code that fills them and with the locale files:
    // a translation has to spell {PlayerName} or {Seconds} exactly like this, because an unknown
    // name stays visible in the finished text. The dictionary is const, so one object can serve
    // both as the active catalogue and as the fallback without a copy. If a key were listed twice,
    // the map would keep its first text.
    return std::make_shared<const TemplateDictionary>(TemplateDictionary{
        {MessageKey::Connection_ConnectingToGameServer, "Connecting to game server..."},
        {MessageKey::Connection_Timeout, "Can't connect to online services. Please check your internet connection."},
        {MessageKey::Connection_LostReturningToMenu, "Connection lost, returning to main menu"},
        {MessageKey::Connection_Disconnecting, "Disconnecting from game server..."},
        {MessageKey::Connection_ConnectingToLobby, "Connecting to lobby..."},
        {MessageKey::Connection_ReturningToLobby, "Returning to lobby..."},
        {MessageKey::Connection_LeavingRoom, "Leaving room..."},
        {MessageKey::Connection_JoiningRoom, "Joining room..."},
        {MessageKey::Disconnect_ConnectionError, "Connection error occurred. Please check your internet connection and try again."},
        {MessageKey::Disconnect_Timeout, "Connection timed out. Please check your internet connection and try again."},
        {MessageKey::Disconnect_ByServer, "Disconnected by server. Please try again later."},
        {MessageKey::Disconnect_AuthFailed, "Authentication failed. Please sign in again."},
        {MessageKey::Disconnect_ServerFull, "Server is full. Please try again later."},
        {MessageKey::Disconnect_InvalidRegion, "Invalid region selected. Please try again."},
        {MessageKey::Disconnect_Generic, "Lost connection to online game server. Please check your internet connection and try again."},
        {MessageKey::Disconnect_PlayerDisconnected, "{PlayerName} disconnected"},
        {MessageKey::Disconnect_GamePausedPlayerLeft, "Game paused - {PlayerName} left"},
        {MessageKey::Disconnect_WaitingForReconnect, "Waiting for {PlayerName} ({Seconds}s)"},
        {MessageKey::Disconnect_PlayerReplacedWithBot, "{PlayerName} replaced by bot"},
        {MessageKey::Disconnect_PlayerReconnected, "{PlayerName} reconnected"},
        {MessageKey::Disconnect_WelcomeBack, "Welcome back!"},
        {MessageKey::Disconnect_PlayerLeftRoom, "{PlayerName} left the room"},
        {MessageKey::Master_HostDisconnected, "Host left - {NewMasterName} is now host"},
        {MessageKey::Master_YouAreNowHost, "You are now the host"},
        {MessageKey::Pause_CannotResumeProbation, "Cannot resume - waiting for {PlayerName}"},
        {MessageKey::Pause_CannotResumePendingPlayers, "New players waiting to join. Start a new game to include them."},
        {MessageKey::Pause_CannotResumeNewHumans, "Cannot resume - start a new game"},
        {MessageKey::Pause_CannotStartMinHumans, "Need at least 2 human players"},
        {MessageKey::Room_Full, "Room is full"},
        {MessageKey::Room_PlayerJoined, "{PlayerName} joined"},
        {MessageKey::Room_WaitingForPlayersWithCount, "Waiting for players to join... ({TotalPlayers}/4)"},
        {MessageKey::Room_WaitingForHostToStart, "Waiting for host to start the game"},
        {MessageKey::Room_WaitingForPlayers, "Waiting for players to join..."},
        {MessageKey::Room_WaitingForMasterToResume, "Waiting for master to resume the game..."},
        {MessageKey::Room_WaitingForMasterToStart, "Waiting for master to start the game..."},
        {MessageKey::Room_ReadyToStart, "Ready to start the game"},
        {MessageKey::Room_ReadyToResume, "Ready to resume the game"},
        {MessageKey::Room_WaitingForDealToEnd, "Waiting for current deal to end..."},
        {MessageKey::Room_PersistentRoomLabel, "Public Table"},
        {MessageKey::Kick_ByPlayer, "{KickerName} has kicked you out of {RoomName}"},
        {MessageKey::Kick_ForTimeout, "You were removed from {RoomName} for taking too long"},
        {MessageKey::Kick_PlayerKicked, "The host {HostName} kicked {PlayerName}"},
        {MessageKey::Kick_PlayerTimedOut, "{PlayerName} timed out"},
        {MessageKey::Room_NameAlreadyExists, "A room with this name already exists. Please choose a different name."},
        {MessageKey::Room_FailedToCreate, "Failed to create room: {ErrorMessage}"},
        {MessageKey::Room_FailedToJoin, "Failed to join room: {ErrorMessage}"},
        {MessageKey::RoomValidation_EnterName, "Please enter a room name"},
        {MessageKey::RoomValidation_TooShort, "Room name must be at least {MinLength} characters"},
        {MessageKey::RoomValidation_TooLong, "Room name must be at most {MaxLength} characters"},
        {MessageKey::RoomValidation_NameReserved, "This room name is not available. Please choose a different one."},
        {MessageKey::Auth_Initializing, "Initializing..."},
        {MessageKey::Auth_CheckingSession, "Checking session..."},
        {MessageKey::Auth_SignedInPreparingMenu, "Signed in. Preparing main menu..."},
        {MessageKey::Auth_PleaseSignInToContinue, "Please sign in to continue"},
        {MessageKey::Auth_TestModeLogin, "Test mode login..."},
        {MessageKey::Auth_TestLoginFailed, "Test login failed. Manual sign-in required."},
        {MessageKey::Auth_LoggedInAs, "Connecting..."},
        {MessageKey::Auth_SignedInAs, "Connecting..."},
        {MessageKey::Auth_CreateAnAccount, "Create an account"},
        {MessageKey::Auth_SignInToAccount, "Sign in to your account"},
        {MessageKey::Auth_CheckingNickname, "Checking nickname availability..."},
        {MessageKey::Auth_CreatingAccount, "Creating account..."},
        {MessageKey::Auth_SigningIn, "Signing in..."},
        {MessageKey::Auth_AccountCreatedVerifyEmail, "Account created successfully! Please check your email to verify your account, then sign in."},
        {MessageKey::Auth_PleaseSignInFirst, "Please sign in first."},
        {MessageKey::AuthValidation_InvalidEmail, "Please enter a valid email address."},
        {MessageKey::AuthValidation_PasswordTooShort, "Password must be at least 6 characters."},
        {MessageKey::AuthValidation_NicknameTooShort, "Nickname must be at least 3 characters."},
        {MessageKey::AuthValidation_NicknameTooLong, "Nickname must be at most 16 characters."},
        {MessageKey::AuthError_TooManyRequests, "Too many requests. Please wait a few seconds and try again."},
        {MessageKey::AuthError_NicknameAlreadyTaken, "This nickname is already taken. Please choose a different one."},
        {MessageKey::AuthError_InvalidCredentials, "Invalid email or password."},
        {MessageKey::AuthError_EmailAlreadyRegistered, "Email already registered. Switched to Sign In."},
        {MessageKey::AuthError_PleaseTryAgain, "Please try again."},
        {MessageKey::AuthError_Generic, "Error: {Message}"},
        {MessageKey::Version_Checking, "Checking version..."},
        {MessageKey::Version_UpdateRequired, "Update Required"},
        {MessageKey::Version_UpdateRequiredMessage, "Please update to the {LinkStart}latest version{LinkEnd}."},
        {MessageKey::Version_UpdateNow, "Update Now"},
        {MessageKey::Email_PleaseVerify, "Please verify your email before signing in."},
        {MessageKey::Email_PleaseVerifyCheckInbox, "Please verify your email before signing in. Check your inbox."},
        {MessageKey::Email_EnterFirst, "Please enter your email address first."},
        {MessageKey::Email_SendingPasswordReset, "Sending password reset email..."},
        {MessageKey::Email_PasswordResetSent, "Password reset email sent to {Email}. Check your inbox."},
        {MessageKey::Email_PasswordResetFailed, "Failed to send password reset email. Please try again."},
        {MessageKey::Email_ResendingVerification, "Resending verification email..."},
        {MessageKey::Email_VerificationResent, "Verification email resent. Check your inbox."},
        {MessageKey::Email_VerificationResendFailed, "Failed to resend verification email. Please try again."},
        {MessageKey::Menu_AcceptLicenseToPlay, "Please accept the License Terms to play."},
        {MessageKey::Menu_AcceptLicenseToPlayOnline, "Please accept the License Terms to play online."},
        {MessageKey::Menu_GameManagerMissing, "GameManager reference is missing!"},
        {MessageKey::Menu_AcceptLegalTerms, "You need to accept the legal terms before playing."},
        {MessageKey::Menu_LicenseNotConfigured, "License Terms not configured. Please assign a TextAsset in the Inspector."},
        {MessageKey::Pending_YouWillJoinNextRound, "Game in progress - you'll join next round"},
        {MessageKey::Pending_PlayerWaiting, "{PlayerName} waiting to join"},
        {MessageKey::Pending_YouHaveBeenAdded, "You've joined the game!"},
        {MessageKey::Pending_PlayerAdded, "{PlayerName} joined the game"},
        {MessageKey::Game_Starting, "Game starting..."},
        {MessageKey::Game_Resuming, "Game resuming..."},
        {MessageKey::Game_SingDeclaration, "P{PlayerIndex} +{Points} {Color}"},
        {MessageKey::Button_ResumeGame, "Resume Game"},
        {MessageKey::Button_StartGame, "Start Game"},
        {MessageKey::Button_NewGame, "New Game"},
        {MessageKey::Button_Solo, "Quick Game"},
        {MessageKey::Button_Multiplayer, "Multiplayer"},
        {MessageKey::Button_LogOut, "Log Out"},
        {MessageKey::Button_Legal, "Legal"},
        {MessageKey::Button_Leaderboards, "Leaderboards"},
        {MessageKey::Button_SignIn, "Sign In"},
        {MessageKey::Button_SignUp, "Sign Up"},
        {MessageKey::Button_CreateAccount, "Create Account"},
        {MessageKey::Button_BackToSignIn, "Back to Sign In"},
        {MessageKey::Button_TryAgain, "Try again"},
        {MessageKey::Button_ResendVerification, "Resend verification email"},
        {MessageKey::Button_CreateTableFormat, "Create {RoomName}'s Table"},
        {MessageKey::Button_ResetPassword, "Reset password"},
        {MessageKey::Button_SaveSettings, "Save Settings"},
        {MessageKey::Button_Settings, "Settings"},
        {MessageKey::Button_Tutorial, "Game Rules"},
        {MessageKey::Button_Feedback, "Feedback"},
        {MessageKey::Button_More, "More ▼"},
        {MessageKey::Button_Less, "Less ▲"},
        {MessageKey::Button_DeleteAccount, "Delete Account"},
        {MessageKey::Feedback_Url, "{WebsiteBaseUrl}en/pages/feedback.html"},
        {MessageKey::Placeholder_Email, "Enter email..."},
        {MessageKey::Placeholder_Password, "Enter password..."},
        {MessageKey::Placeholder_Nickname, "Enter nickname..."},
        {MessageKey::Engagement_Ace, "Ace"},
        {MessageKey::Engagement_Pass, "Pass"},
        {MessageKey::Label_TimerFormat, "Timer {Seconds}s"},
        {MessageKey::Label_Player, "Player"},
        {MessageKey::Label_Lock, "Lock"},
        {MessageKey::Label_Unlock, "Unlock"},
        {MessageKey::GameEnd_YouWon, "You won this game\n{OwnScore}-{OpponentScore}"},
        {MessageKey::GameEnd_YouLost, "You lost this game\n{OwnScore}-{OpponentScore}"},
        {MessageKey::RoundEnd_YourTeamWon, "You won the round\n{OwnScore}-{OpponentScore}"},
        {MessageKey::RoundEnd_YourTeamLost, "You lost the round\n{OwnScore}-{OpponentScore}"},
        {MessageKey::BotPerformance_Label, "Bots"},
        {MessageKey::BotPerformance_Fast, "Fast"},
        {MessageKey::BotPerformance_Medium, "Medium"},
        {MessageKey::BotPerformance_Smart, "Smart"},
        {MessageKey::Settings_Title, "Settings"},
        {MessageKey::Settings_DefaultTitle, "Change Player Default Settings"},
        {MessageKey::Settings_RoomName, "Table Name"},
        {MessageKey::Settings_Timer, "Timer"},
        {MessageKey::Settings_ScoreLimit, "Goal"},
        {MessageKey::Legal_CloseButton, "Close"},
        {MessageKey::Legal_AcceptTerms, "I agree to the License Terms and Privacy Policy"},
        {MessageKey::Legal_ImplicitAcceptance, "By using this app, you accept the Terms of Use and Privacy Policy."},
        {MessageKey::App_Quitting, "Quitting..."},
    });
}

// Building inside the function, on the first call, makes the texts available to code that runs
// during static initialisation too, whatever the order of the source files. Each call returns the
// same pointer, which is never null.
const std::shared_ptr<const TemplateDictionary>& English() {
    static const std::shared_ptr<const TemplateDictionary> english = BuildEnglish();
    return english;
}

// The state that all the static methods share. The active pointer is never null: it starts on
// English, and the loading code replaces it only with a finished dictionary. Dictionary and locale
// code are normally changed together, since the code also decides whether texts are shaped for
// Arabic.
struct MessageProviderContext {
    std::shared_ptr<const TemplateDictionary> active = English();
    std::string currentLocale = "en";
    LocaleChangedEvent onLocaleChanged;
};

// Created on first use, like the English texts, which its own initialiser asks for. Code that runs
// before this file's statics are set up can therefore already read a template.
MessageProviderContext& Context() {
    static MessageProviderContext context;
    return context;
}

using kelvo::platform::ProcessState;
// Registers the reset while static objects are being initialised. The lambda holds no pointer to
// the state; it reaches it through Context() when it runs, so it does not matter whether the state
// exists yet.
const ProcessState::Registrar registrar("MessageProvider", ProcessState::Layer::App, [] { MessageProvider::Reset(); });

// Goes back to English but keeps the handlers, unlike Reset, and raises nothing itself: SetLocale
// raises the event once for success and failure alike. Replacing the pointer may free the previous
// locale's dictionary.
void UseEnglish() {
    auto& context = Context();
    context.active = English();
    context.currentLocale = "en";
}

// Loads a locale other than English; every way it can fail ends on the English texts.
void LoadLocaleFile(const std::string& code) {
    // For the code "fr" the resource asked for is "Localization/fr", without an extension; ".json"
    // appears only in the warning below.
    const std::string path = "Localization/" + code;
    try {
        // A missing file is an expected case: it costs a warning and ends on English. The locale
        // code then reads "en" too, so the requested code is not kept beside texts of another
        // language.
        auto text = kelvo::platform::Resources::LoadText(path);
        if (!text) {
            Log::Warning("[MessageProvider] Locale file not found: " + path + ".json, using English fallback");
            UseEnglish();
            return;
        }
        // A text that cannot be parsed is treated like a missing file: nothing of it is used.
        auto data = LocaleData::Parse(*text);
        if (!data) {
            Log::Warning("[MessageProvider] Failed to parse locale file: " + code + ", using English fallback");
            UseEnglish();
            return;
        }
        // The entries go into a new dictionary, and the shared state is left alone until the loop
        // is done. No reader sees a half-filled catalogue, and an exception on the way cannot
        // leave one behind.
        auto dictionary = std::make_shared<TemplateDictionary>();
        for (const auto& entry : data->messages) {
            // An unknown name is skipped with a warning and the remaining entries still load, so a
            // locale file may hold keys this program does not have. When a file lists a key twice,
            // the later entry replaces the earlier one.
            auto key = TryParseMessageKey(entry.key);
            if (!key) {
                Log::Warning("[MessageProvider] Unknown message key in " + code + ": " + entry.key);
                continue;
            }
            (*dictionary)[*key] = entry.value;
        }
        auto& context = Context();
        // Counted before the move below, which leaves the local pointer null. The number covers
        // distinct known keys, not lines in the file: five entries with one unknown name and one
        // repeated key give 3.
        const size_t count = dictionary->size();
        // From here on the new texts are in use, and the old dictionary is freed if nobody else
        // holds it. Keys the file lacks are not copied in from English; GetTemplate looks them up
        // there on each request.
        context.active = std::move(dictionary);
        context.currentLocale = code;
        Log::Info(Format("[MessageProvider] Loaded locale: {0} ({1} messages)", code, count));
    } catch (const std::exception& error) {
        Log::Error("[MessageProvider] Error loading locale " + code + ": " + error.what());
        UseEnglish();
    }
}

}  // namespace

// The result is a copy, so it stays valid after a later locale change. An entry that exists with
// an empty text counts as found and comes back empty; only an absent key moves on to English.
std::string MessageProvider::GetTemplate(MessageKey key) {
    const auto& active = *Context().active;
    if (auto it = active.find(key); it != active.end()) return it->second;
    const auto& english = *English();
    if (auto it = english.find(key); it != english.end()) return it->second;
    // Reached only when neither dictionary has the key. A value outside the enum, such as 9999,
    // shows as "[MISSING: 9999]" because ToString falls back to digits.
    return Format("[MISSING: {0}]", ToString(key));
}

// Shapes the template as it stands. MessageFormatter starts from GetTemplate instead and shapes
// after filling, so text passing through it must not come from here, or it would be shaped twice.
std::string MessageProvider::GetShapedTemplate(MessageKey key) {
    auto text = GetTemplate(key);
    if (CurrentLocale() == "da-arab") return ArabicTextShaper::Shape(text);
    return text;
}

// Asks the same two dictionaries as GetTemplate, so false means exactly that GetTemplate would
// return the "[MISSING: ...]" text. True does not mean the current locale has a translation of its
// own.
bool MessageProvider::HasTemplate(MessageKey key) {
    return Context().active->count(key) > 0 || English()->count(key) > 0;
}

// The reference stays good across locale changes and resets, because this dictionary is never
// replaced.
const TemplateDictionary& MessageProvider::EnglishFallback() { return *English(); }

// Holds only what the locale file supplied, without the English entries behind it, so a lookup
// here can fail where GetTemplate succeeds. The reference must not be kept across SetLocale or
// Reset, which may free the dictionary.
const TemplateDictionary& MessageProvider::ActiveTemplates() { return *Context().active; }

// Refers to the stored string itself, so its content changes with the next locale change; copy it
// to compare before and after. After a failed load it reads "en".
const std::string& MessageProvider::CurrentLocale() { return Context().currentLocale; }

// Changes the code alone: no file is loaded and no event is raised. Setting "da-arab" this way
// turns shaping on for whatever texts are active, for example the English ones; SetLocale is the
// way to change the texts as well.
void MessageProvider::CurrentLocale(std::string localeCode) { Context().currentLocale = std::move(localeCode); }

void MessageProvider::SetLocale(std::string_view localeCode) {
    // The argument is copied before anything changes, because it may be a view of the string that
    // CurrentLocale() returns. Reloading with SetLocale(CurrentLocale()) would otherwise read a
    // string while it is being overwritten.
    std::string code = localeCode.empty() ? std::string("en") : std::string(localeCode);
    // An exact comparison: "EN" or "en-US" counts as another locale and is looked for as a file.
    if (code == "en") {
        UseEnglish();
    } else {
        LoadLocaleFile(code);
    }
    // Raised last, so a handler that reads templates or the locale code already gets the new ones.
    // It is raised even if the same locale was set again or the load fell back, so handlers have
    // to cope with a call that changes nothing.
    Context().onLocaleChanged.Raise();
}

// Gives the event itself for adding and removing handlers. Reset assigns a new value to the same
// object, so the reference stays valid but the handlers added through it are gone.
LocaleChangedEvent& MessageProvider::OnLocaleChanged() { return Context().onLocaleChanged; }

// Raises no event, so labels already filled keep their old text until something else refreshes
// them.
void MessageProvider::Reset() {
    auto& context = Context();
    context.active = English();
    context.currentLocale = "en";
    // Whoever subscribed before has to subscribe again to hear of later changes.
    context.onLocaleChanged = LocaleChangedEvent();
}

}  // namespace kelvo_ui
