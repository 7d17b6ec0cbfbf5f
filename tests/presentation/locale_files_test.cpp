// The locale files shipped in assets/Localization: each loads whole, holds every key once, keeps every
// placeholder and line break of the English text, and keeps the two entries that are not prose.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "presentation/messages/message_formatter.h"
#include "presentation/messages/message_provider.h"
#include "platform/core/log.h"
#include "text_fixture.h"

namespace kelvo_ui {
namespace {

using kelvo::platform::LogCapture;
using kelvo::platform::LogType;
using kelvo::testing_support::TempFolder;

// Returns the {Name} marks of a text with their braces, sorted and with repeats kept. Two texts
// thus compare equal when they use the same placeholders equally often, in whatever order the
// translation needs them.
std::vector<std::string> Placeholders(const std::string& text) {
    std::vector<std::string> names;
    size_t open = 0;
    while ((open = text.find('{', open)) != std::string::npos) {
        // Finds the first character that cannot be part of a name. It must be the closing brace
        // with at least one character before it, so "{}" and "{a b}" are not placeholders.
        size_t close = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", open + 1);
        if (close != std::string::npos && close > open + 1 && text[close] == '}') {
            names.push_back(text.substr(open, close - open + 1));
        }
        // Moves on by one character only, so that in "{{Name}" the second brace is still tried.
        ++open;
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LocaleFilesTest : public testing::ShippedLocaleFixture {};

TEST_P(LocaleFilesTest, LoadsWholeWithEveryKeyOnceAndTheEnglishShapes) {
    const std::string code = GetParam();
    auto file = std::filesystem::path(KELVO_TEST_ASSETS_DIR) / "Localization" / (code + ".json");
    // Parsed here directly rather than through MessageProvider, whose map would hide a key that
    // occurs twice.
    auto document = nlohmann::json::parse(TempFolder::Read(file));
    EXPECT_EQ(code, document.at("locale").get<std::string>());
    EXPECT_FALSE(document.at("displayName").get<std::string>().empty());

    std::map<std::string, int> seen;
    for (const auto& entry : document.at("messages")) {
        const auto key = entry.at("key").get<std::string>();
        const auto value = entry.at("value").get<std::string>();
        ++seen[key];
        auto parsed = TryParseMessageKey(key);
        // Must stop the test on an unknown key, since the parsed value is dereferenced next.
        ASSERT_TRUE(parsed.has_value()) << key;
        const std::string english = MessageProvider::EnglishFallback().at(*parsed);
        EXPECT_EQ(Placeholders(english), Placeholders(value)) << key;
        EXPECT_EQ(std::count(english.begin(), english.end(), '\n'), std::count(value.begin(), value.end(), '\n')) << key;
        EXPECT_FALSE(value.empty()) << key;
    }
    // As each key was recognised above, reaching the full count means none is missing. A repeated
    // key would not change this size, hence the separate check of the counts below.
    EXPECT_EQ(static_cast<size_t>(MessageKeyCount), seen.size());
    for (const auto& [key, count] : seen) EXPECT_EQ(1, count) << key;

    // Starts only now, so the log checks below concern this one load.
    LogCapture capture;
    MessageProvider::SetLocale(code);
    EXPECT_EQ(code, MessageProvider::CurrentLocale());
    EXPECT_EQ(static_cast<size_t>(MessageKeyCount), MessageProvider::ActiveTemplates().size());
    EXPECT_EQ(0, capture.Count(LogType::Warning));
    EXPECT_EQ(0, capture.Count(LogType::Error));
    // The number is written out, so it has to change together with MessageKeyCount.
    EXPECT_TRUE(capture.Contains("[MessageProvider] Loaded locale: " + code + " (150 messages)"));

    // Other clients read the seat after the first "P" and the suit as the last character.
    EXPECT_EQ("P{PlayerIndex} +{Points} {Color}", MessageProvider::GetTemplate(MessageKey::Game_SingDeclaration));
    EXPECT_EQ("P2 +40 B", MessageFormatter::Format(MessageKey::Game_SingDeclaration,
                                                  {{"PlayerIndex", "2"}, {"Points", "40"}, {"Color", "B"}}));
    // The address is the site's base followed by the page; only English has the "en/" folder.
    EXPECT_EQ("{WebsiteBaseUrl}pages/feedback.html", MessageProvider::GetTemplate(MessageKey::Feedback_Url));
    // The template puts no slash between base and page, so the base address must bring its own.
    EXPECT_EQ("https://kelvo.example/pages/feedback.html",
              MessageFormatter::Format(MessageKey::Feedback_Url, {{"WebsiteBaseUrl", "https://kelvo.example/"}}));
}

// GoogleTest accepts only letters, digits and underscores in these names, so "da-latn" needs
// another spelling. The lambda gives that name to anything but "fr": a third locale needs its own
// branch, or two tests would share a name.
INSTANTIATE_TEST_SUITE_P(ShippedLocales, LocaleFilesTest, ::testing::Values("fr", "da-latn"),
                         [](const auto& info) { return info.param == "fr" ? std::string("fr") : std::string("da_latn"); });

}  // namespace
}  // namespace kelvo_ui
