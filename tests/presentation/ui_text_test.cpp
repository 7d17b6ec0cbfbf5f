// Our own screens' texts: the shipped locale files hold every text once with the English placeholders, a
// text follows the catalogue's locale with English behind it, and the account client's transport failures
// read in the user's language while a message the service wrote stays as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "presentation/messages/message_provider.h"
#include "presentation/messages/ui_text.h"
#include "platform/accounts/account_service_client.h"
#include "platform/core/log.h"
#include "text_fixture.h"

namespace kelvo_ui {
namespace {

using kelvo::platform::HttpOutcome;
using kelvo::platform::HttpResponse;
using kelvo::platform::LogCapture;
using kelvo::platform::LogType;
using kelvo::platform::accounts::AccountServiceClient;
using kelvo::testing_support::TempFolder;
using testing::TextFixture;

// Collects each "{...}" with its braces, so "{0} of {1}" gives "{0}" and "{1}". A multiset ignores
// order, which lets a translation move its placeholders, but counts repeats, so one used twice in
// English must appear twice. A brace that is never closed adds nothing.
std::multiset<std::string> Placeholders(const std::string& text) {
    std::multiset<std::string> names;
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open);
        if (close != std::string::npos) names.insert(text.substr(open, close - open + 1));
    }
    return names;
}

class ShippedUiTextTest : public testing::ShippedLocaleFixture {};

// Checks the file from both ends. The raw JSON is read first, entry by entry, against the known
// keys and the English texts; then the same locale is loaded through MessageProvider, and each
// lookup must return exactly what the JSON held.
TEST_P(ShippedUiTextTest, EveryTextOnceWithTheEnglishPlaceholdersAndLoadedWhole) {
    const std::string code = GetParam();
    auto file = std::filesystem::path(KELVO_TEST_ASSETS_DIR) / "Localization" / "Interface" / (code + ".json");
    auto document = nlohmann::json::parse(TempFolder::Read(file));
    EXPECT_EQ(code, document.at("locale").get<std::string>());
    std::map<UiTextKey, std::string> texts;
    for (const auto& entry : document.at("messages")) {
        const auto name = entry.at("key").get<std::string>();
        const auto value = entry.at("value").get<std::string>();
        const auto key = UiText::TryParse(name);
        // An assertion rather than an expectation, because the key is dereferenced from here on.
        ASSERT_TRUE(key) << name;
        // emplace keeps the first value and returns false in second when the key is already there,
        // which is how a repeated entry shows.
        EXPECT_TRUE(texts.emplace(*key, value).second) << name << " twice";
        EXPECT_FALSE(value.empty()) << name;
        EXPECT_EQ(Placeholders(UiText::English().at(*key)), Placeholders(value)) << name;
    }
    // The map holds distinct keys, so a count equal to UiTextKeyCount means that none is missing.
    EXPECT_EQ(static_cast<size_t>(UiTextKeyCount), texts.size());

    // Must exist before SetLocale, so that warnings from loading are counted along with those from
    // the lookups.
    LogCapture capture;
    MessageProvider::SetLocale(code);
    for (const auto& [key, value] : texts) EXPECT_EQ(value, UiText::Get(key)) << UiText::Name(key);
    EXPECT_EQ(0, capture.Count(LogType::Warning));
    EXPECT_EQ(0, capture.Count(LogType::Error));
}

// gtest allows only letters, digits and underscores in these names, hence da_latn for da-latn. The
// lambda gives that name to everything but "fr", so a third locale needs a name of its own: gtest
// rejects duplicates.
INSTANTIATE_TEST_SUITE_P(ShippedLocales, ShippedUiTextTest, ::testing::Values("fr", "da-latn"), [](const auto& info) {
    return info.param == "fr" ? std::string("fr") : std::string("da_latn");
});

// A TEST_F has no parameter, so this test sets its locale itself and must not call GetParam.
TEST_F(ShippedUiTextTest, TransportFailuresReadInTheLanguageAndOtherMessagesStayAsWritten) {
    MessageProvider::SetLocale("fr");
    // Makes the client's own message for an outcome. The HTML body is in every response and must
    // not reach the text, as the 502 case shows. value() throws if the client sees no error in the
    // response.
    const auto transport = [](HttpOutcome outcome, int status = 0) {
        HttpResponse response;
        response.Outcome = outcome;
        response.Status = status;
        response.Body = "<html>Bad gateway</html>";
        return AccountServiceClient::TransportError(response).value().ErrorMessage;
    };
    // Pairs of a message and what the user reads. A message is translated only when it matches as
    // a whole: an extra word at the end, or a time limit without its number, leaves it untouched.
    const std::pair<std::string, std::string> cases[] = {
        {transport(HttpOutcome::ConnectionFailed), "Le service des comptes est injoignable"},
        {transport(HttpOutcome::TimedOut), "Le service des comptes n'a pas répondu à temps"},
        {transport(HttpOutcome::TlsFailed), "La connexion sécurisée au service des comptes a échoué"},
        {transport(HttpOutcome::InvalidAddress), "L'adresse du service des comptes n'est pas valide"},
        {transport(HttpOutcome::Refused), "Le service des comptes doit être joint en https"},
        {transport(HttpOutcome::Answered, 502), "Le service des comptes n'est pas disponible"},
        // The account front's own time limit carries its milliseconds over.
        {"Operation timed out after 10000ms", "Pas de réponse au bout de 10000 ms"},
        // What the service wrote, or more than one of our texts, is left as it is.
        {"Email address not available", "Email address not available"},
        {"The account service could not be reached twice", "The account service could not be reached twice"},
        {"Operation timed out after ms", "Operation timed out after ms"},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(shown, UiText::ServiceMessage(message)) << message;

    // With English set, the client's message must come back unchanged.
    MessageProvider::SetLocale("en");
    EXPECT_EQ(transport(HttpOutcome::ConnectionFailed),
              UiText::ServiceMessage(transport(HttpOutcome::ConnectionFailed)));
}

class UiTextTest : public TextFixture {};

// Walks one process through several locales in turn, so it also checks that no text of the
// previous locale lingers after a switch.
TEST_F(UiTextTest, FollowsTheCatalogueLocaleWithEnglishBehindWhatAFileLacks) {
    // Empty catalogues are enough: they make both locales known to MessageProvider, while the
    // interface texts come from a separate file, written here for fr alone.
    WriteLocale("fr", R"({"messages": []})");
    WriteLocale("da-latn", R"({"messages": []})");
    // Table_LastTrick is left out to force the English text, and the second entry differs from the
    // first only in case: it must be reported as unknown and not replace "Chanter" with "x".
    assets_.Write("Localization/Interface/fr.json",
                  R"({"messages": [{"key": "Table_Sing", "value": "Chanter"}, {"key": "table_sing", "value": "x"}]})");
    LogCapture capture;
    MessageProvider::SetLocale("fr");
    EXPECT_EQ("Chanter", UiText::Get(UiTextKey::Table_Sing));
    EXPECT_EQ("Last trick", UiText::Get(UiTextKey::Table_LastTrick));
    EXPECT_TRUE(capture.Contains("[UiText] Unknown text key in fr: table_sing"));

    MessageProvider::SetLocale("en");
    EXPECT_EQ("Sing", UiText::Get(UiTextKey::Table_Sing));
    // A locale without a file of our texts: English, said once.
    MessageProvider::SetLocale("da-latn");
    EXPECT_EQ("Sing", UiText::Get(UiTextKey::Table_Sing));
    EXPECT_EQ("Bid", UiText::Get(UiTextKey::Table_Bid));
    // Taken after two lookups in the locale without a file, so a warning repeated for each lookup
    // would make the count 2.
    const auto warnings = capture.Messages(LogType::Warning);
    EXPECT_EQ(1, std::count(warnings.begin(), warnings.end(),
                            "[UiText] Locale file not found: Localization/Interface/da-latn.json, using English"));
    // A catalogue that fell back to English takes our English texts with it.
    MessageProvider::SetLocale("xx");
    EXPECT_EQ("Sing", UiText::Get(UiTextKey::Table_Sing));
    // Going back to fr after the fallbacks must bring its own text again, not the English last
    // shown.
    MessageProvider::SetLocale("fr");
    EXPECT_EQ("Chanter", UiText::Get(UiTextKey::Table_Sing));
}

}  // namespace
}  // namespace kelvo_ui
