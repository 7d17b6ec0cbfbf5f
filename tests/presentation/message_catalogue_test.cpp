/*
 * Checks the way from a message key to the text on screen: the provider gives the template for a
 * key, the formatter fills its placeholders, and under da-arab the filled text is shaped for
 * display. Tokens can be given in two forms that behave differently. A list is applied pair by
 * pair over the whole text, so a later pair can fill what an earlier one inserted, while a
 * dictionary is applied in a single pass that leaves inserted values alone. GameMessage and
 * ActiveMessage hold a key with its tokens and produce their text from them.
 */
#include <gtest/gtest.h>

#include "presentation/messages/active_message.h"
#include "presentation/messages/game_message.h"
#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "text_fixture.h"

namespace kelvo_ui {
namespace {

using testing::TextFixture;

class MessageCatalogueTest : public TextFixture {};

TEST_F(MessageCatalogueTest, EveryKeyHasItsNameValueAndEnglishText) {
    const auto& english = MessageProvider::EnglishFallback();
    // The fixed size catches an entry added or lost, and the loop then ties each listed key to an
    // entry of its own.
    EXPECT_EQ(150u, english.size());
    for (MessageKey key : AllMessageKeys()) {
        EXPECT_EQ(1u, english.count(key)) << ToString(key);
        // The round trip from key to name and back also rules out two keys sharing a name, since
        // parsing could return only one of them.
        EXPECT_EQ(std::optional<MessageKey>(key), TryParseMessageKey(ToString(key)));
    }
    // Spot checks of values and texts across the table, including the two non-prose entries.
    struct Case {
        MessageKey key;
        int value;
        const char* name;
        const char* text;
    };
    // The number is pinned as well as the name, so a key whose value shifts fails here even when
    // its name and text are still right.
    const std::vector<Case> cases{
        {MessageKey::Connection_ConnectingToGameServer, 0, "Connection_ConnectingToGameServer", "Connecting to game server..."},
        {MessageKey::Disconnect_GamePausedPlayerLeft, 16, "Disconnect_GamePausedPlayerLeft", "Game paused - {PlayerName} left"},
        {MessageKey::Disconnect_WaitingForReconnect, 17, "Disconnect_WaitingForReconnect", "Waiting for {PlayerName} ({Seconds}s)"},
        {MessageKey::Disconnect_PlayerReplacedWithBot, 18, "Disconnect_PlayerReplacedWithBot", "{PlayerName} replaced by bot"},
        {MessageKey::Kick_PlayerKicked, 41, "Kick_PlayerKicked", "The host {HostName} kicked {PlayerName}"},
        {MessageKey::Kick_PlayerTimedOut, 42, "Kick_PlayerTimedOut", "{PlayerName} timed out"},
        {MessageKey::Auth_LoggedInAs, 56, "Auth_LoggedInAs", "Connecting..."},
        {MessageKey::Version_UpdateRequiredMessage, 77, "Version_UpdateRequiredMessage", "Please update to the {LinkStart}latest version{LinkEnd}."},
        {MessageKey::Game_SingDeclaration, 99, "Game_SingDeclaration", "P{PlayerIndex} +{Points} {Color}"},
        {MessageKey::Button_More, 120, "Button_More", "More \u25BC"},
        {MessageKey::Feedback_Url, 123, "Feedback_Url", "{WebsiteBaseUrl}en/pages/feedback.html"},
        {MessageKey::GameEnd_YouWon, 133, "GameEnd_YouWon", "You won this game\n{OwnScore}-{OpponentScore}"},
        {MessageKey::GameEnd_YouLost, 134, "GameEnd_YouLost", "You lost this game\n{OwnScore}-{OpponentScore}"},
        {MessageKey::RoundEnd_YourTeamWon, 135, "RoundEnd_YourTeamWon", "You won the round\n{OwnScore}-{OpponentScore}"},
        {MessageKey::RoundEnd_YourTeamLost, 136, "RoundEnd_YourTeamLost", "You lost the round\n{OwnScore}-{OpponentScore}"},
        {MessageKey::App_Quitting, 149, "App_Quitting", "Quitting..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, static_cast<int>(c.key)) << c.name;
        EXPECT_EQ(c.name, ToString(c.key));
        EXPECT_EQ(c.text, MessageProvider::GetTemplate(c.key));
    }
}

TEST_F(MessageCatalogueTest, KeyNamesAreExact) {
    // Parsing accepts the exact name and nothing near it. Case counts, a leading space is not
    // trimmed, and 99 is refused although it is the number of Game_SingDeclaration.
    for (const char* name : {"game_singdeclaration", "GAME_SINGDECLARATION", "99", " Game_SingDeclaration", ""}) {
        EXPECT_EQ(std::nullopt, TryParseMessageKey(name)) << name;
    }
}

TEST_F(MessageCatalogueTest, KeyWithoutAnyTemplateGivesMissingText) {
    // One past the last key, App_Quitting at 149, so this value has neither a name nor a template
    // and the missing text shows its number instead.
    auto unnamed = static_cast<MessageKey>(150);
    EXPECT_EQ("[MISSING: 150]", MessageProvider::GetTemplate(unnamed));
    // Tokens make no difference here: the missing text has no placeholder to fill.
    EXPECT_EQ("[MISSING: 150]", MessageFormatter::Format(unnamed, {{"X", "y"}}));
    EXPECT_FALSE(MessageProvider::HasTemplate(unnamed));
    EXPECT_TRUE(MessageProvider::HasTemplate(MessageKey::App_Quitting));
}

TEST_F(MessageCatalogueTest, ListFormReplacesPairByPairInOrder) {
    struct Case {
        const char* what;
        MessageKey key;
        // Kept in order, because the order of the pairs decides the result in two of the cases.
        std::vector<MessageToken> tokens;
        const char* expected;
    };
    // In the case with a later pair, PlayerName first gives "Waiting for {Seconds} ({Seconds}s)",
    // and the Seconds pair then fills both places with 9. With the pairs swapped, Seconds has had
    // its turn before the new placeholder appears, so that one stays. Each pair goes over the text
    // once, which is why a value that contains its own placeholder does not grow without end. An
    // absent value leaves the spaces around it, hence the double space in the kicked text.
    const std::vector<Case> cases{
        {"one pair", MessageKey::Room_WaitingForPlayersWithCount, {{"TotalPlayers", "2"}},
         "Waiting for players to join... (2/4)"},
        {"placeholder without pair stays", MessageKey::Disconnect_WaitingForReconnect, {{"PlayerName", "Ana"}},
         "Waiting for Ana ({Seconds}s)"},
        {"absent value is empty", MessageKey::Kick_PlayerKicked, {{"HostName", std::nullopt}, {"PlayerName", "Bo"}},
         "The host  kicked Bo"},
        {"a later pair fills a placeholder inside a value", MessageKey::Disconnect_WaitingForReconnect,
         {{"PlayerName", "{Seconds}"}, {"Seconds", "9"}}, "Waiting for 9 (9s)"},
        {"an earlier pair does not", MessageKey::Disconnect_WaitingForReconnect,
         {{"Seconds", "9"}, {"PlayerName", "{Seconds}"}}, "Waiting for {Seconds} (9s)"},
        {"every occurrence, a value naming itself is not looped on", MessageKey::Game_SingDeclaration,
         {{"PlayerIndex", "{PlayerIndex}{PlayerIndex}"}, {"Points", "40"}, {"Color", "O"}},
         "P{PlayerIndex}{PlayerIndex} +40 O"},
        {"names are case-sensitive", MessageKey::Kick_PlayerTimedOut, {{"playername", "x"}}, "{PlayerName} timed out"},
        {"no pairs", MessageKey::Game_SingDeclaration, {}, "P{PlayerIndex} +{Points} {Color}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, MessageFormatter::Format(c.key, c.tokens)) << c.what;
    }
    EXPECT_EQ("P2 +20 C", MessageFormatter::Format(MessageKey::Game_SingDeclaration,
                                                   {{"PlayerIndex", "2"}, {"Points", "20"}, {"Color", "C"}}));
    // The short form for one token also takes a number, and a negative one keeps its sign.
    EXPECT_EQ("Room name must be at least -3 characters",
              MessageFormatter::Format(MessageKey::RoomValidation_TooShort, "MinLength", -3));
    EXPECT_EQ("Anna timed out", MessageFormatter::Format(MessageKey::Kick_PlayerTimedOut, "PlayerName", "Anna"));
    // An absent value is written as empty text in the short form too, so the space after the
    // placeholder now leads the line.
    EXPECT_EQ(" timed out", MessageFormatter::Format(MessageKey::Kick_PlayerTimedOut, "PlayerName", std::nullopt));
}

TEST_F(MessageCatalogueTest, DictionaryFormIsOneLeftToRightPass) {
    struct Case {
        const char* what;
        std::string templateText;
        // No dictionary and an empty one are separate inputs, though both leave the template as it
        // is.
        std::optional<TokenDictionary> tokens;
        const char* expected;
    };
    // For {A}{B} the pass writes {B} for the first placeholder and moves on, so the 2 goes only
    // into the second and the result is {B}2. A hyphen or a space cannot be part of a name, so
    // {A-B} stays even though the dictionary has an entry A-B. In {{A}} the inner pair of braces
    // is the placeholder and the outer pair is plain text, which gives {1}.
    const std::vector<Case> cases{
        {"unknown names keep their braces", "{A} and {B}", TokenDictionary{{"A", "1"}}, "1 and {B}"},
        {"values are not scanned again", "{A}{B}", TokenDictionary{{"A", "{B}"}, {"B", "2"}}, "{B}2"},
        {"only word characters make a name", "{A-B} {A B} {} {A}", TokenDictionary{{"A-B", "x"}, {"A", "1"}},
         "{A-B} {A B} {} 1"},
        {"nested braces", "{{A}}", TokenDictionary{{"A", "1"}}, "{1}"},
        {"empty dictionary leaves placeholders", "{A}", TokenDictionary{}, "{A}"},
        {"no dictionary", "{A}", std::nullopt, "{A}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, MessageFormatter::FormatTemplate(c.templateText, c.tokens)) << c.what;
    }
    // The form that takes a key follows the same rules on the provider's template: Seconds has no
    // entry and keeps its braces.
    EXPECT_EQ("Waiting for Ana ({Seconds}s)",
              MessageFormatter::Format(MessageKey::Disconnect_WaitingForReconnect, TokenDictionary{{"PlayerName", "Ana"}}));
}

TEST_F(MessageCatalogueTest, GameMessageAndActiveMessageCarryTheirTokens) {
    auto message = GameMessage::Warning(MessageKey::Kick_PlayerKicked);
    // Setting HostName again replaces its value. Were both pairs kept and applied in order, Old
    // would fill the placeholder first and Ana would find nothing left to replace.
    message.WithToken("HostName", "Old").WithToken("PlayerName", "Bo").WithToken("HostName", "Ana");
    EXPECT_EQ(MessageSeverity::Warning, message.Severity());
    EXPECT_EQ("The host Ana kicked Bo", message.ToString());
    EXPECT_EQ("Room name must be at most 16 characters",
              GameMessage::Info(MessageKey::RoomValidation_TooLong).WithToken("MaxLength", 16).ToString());
    // A message starts with no tokens, so whatever it carries was added through WithToken.
    EXPECT_TRUE(GameMessage::Error(MessageKey::App_Quitting).Tokens().empty());

    // A token dictionary need not cover the template: PlayerName is left out here and stays
    // visible in the text.
    ActiveMessage withTokens(MessageKey::Disconnect_WaitingForReconnect, TokenDictionary{{"Seconds", "30"}}, 2.5f);
    EXPECT_EQ("Waiting for {PlayerName} (30s)", withTokens.GetFormattedText());
    EXPECT_EQ(2.5f, withTokens.Duration());
    ActiveMessage withoutTokens(MessageKey::Disconnect_WaitingForReconnect, std::nullopt, 0.0f);
    EXPECT_EQ("Waiting for {PlayerName} ({Seconds}s)", withoutTokens.GetFormattedText());
}

TEST_F(MessageCatalogueTest, DarijaInArabicScriptShapesFormattedTextsOnly) {
    MessageProvider::CurrentLocale("da-arab");
    // Latin runs are written reversed for the right-to-left layout; the space stays.
    EXPECT_EQ("31P +04 O", MessageFormatter::Format(MessageKey::Game_SingDeclaration,
                                                   {{"PlayerIndex", "13"}, {"Points", "40"}, {"Color", "O"}}));
    EXPECT_EQ("olleh", MessageFormatter::FormatTemplate("{A}", TokenDictionary{{"A", "hello"}}));
    EXPECT_EQ("lacoL", MessageFormatter::ApplyArabicShaping("Local"));
    EXPECT_EQ("ssaP", MessageProvider::GetShapedTemplate(MessageKey::Engagement_Pass));
    // The dictionary form without values returns the template untouched, and GetTemplate never shapes.
    EXPECT_EQ("Waiting for {PlayerName} ({Seconds}s)",
              MessageFormatter::Format(MessageKey::Disconnect_WaitingForReconnect, TokenDictionary{}));
    EXPECT_EQ("Pass", MessageProvider::GetTemplate(MessageKey::Engagement_Pass));

    MessageProvider::CurrentLocale("en");
    // Shaping depends on the locale at the time of the call, so the same request now returns the
    // text in its normal order.
    EXPECT_EQ("Pass", MessageProvider::GetShapedTemplate(MessageKey::Engagement_Pass));
}

}  // namespace
}  // namespace kelvo_ui
