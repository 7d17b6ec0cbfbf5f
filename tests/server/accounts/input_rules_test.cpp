// The input rules where characters are not bytes, and the masking of addresses for log lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "server/accounts/input_rules.h"

namespace kelvo::server::accounts {
namespace {

TEST(InputRulesTest, LengthsCountCharactersNotBytes) {
    std::string why;
    // Six two-byte letters: a valid password; 16 of them: a valid display name.
    EXPECT_TRUE(InputRules::Password("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", why));
    std::string name;
    for (int i = 0; i < 16; ++i) name += "\xC3\xA9";
    EXPECT_TRUE(InputRules::DisplayName(name, why));
    EXPECT_FALSE(InputRules::DisplayName(name + "\xC3\xA9", why));
    // A password is never trimmed: blanks count.
    EXPECT_TRUE(InputRules::Password("  ab  ", why));
    // A no-break space inside an address is a blank.
    EXPECT_FALSE(InputRules::Email("ann\xC2\xA0lee@example.org", why));
    EXPECT_EQ(InputRules::Email("  ann@example.org\t", why), "ann@example.org");
    EXPECT_FALSE(InputRules::Email("ann@example..org", why));
    EXPECT_FALSE(InputRules::Email("ann@.example.org", why));
    // A C1 control character in a display name.
    EXPECT_FALSE(InputRules::DisplayName("Ann\xC2\x85Lee", why));
}

TEST(InputRulesTest, NamesAreNormalisedAndHiddenOrDirectionCharactersRefused) {
    struct Case {
        const char* Typed;
        std::optional<std::string> Stored;
    };
    const Case cases[] = {
        {"\uFF21\uFF4E\uFF4E", "Ann"},                             // full-width letters are the plain ones
        {"\u3000 Ann Lee\u00A0", "Ann Lee"},                       // so are other blanks, trimmed once normalised
        {"A\u030Angstr\u00F6m", "\u00C5ngstr\u00F6m"},             // a letter and its combining mark become one letter
        {"\u0410\u043D\u043D\u0430", "\u0410\u043D\u043D\u0430"},  // any script is a name
        {"An\u200Bn", std::nullopt},                               // zero-width space
        {"An\u200Dn", std::nullopt},                               // zero-width joiner
        {"\u202Ennikta", std::nullopt},                            // right-to-left override
        {"Ann\u200F", std::nullopt},                               // right-to-left mark
        {"Ann\u2066Lee", std::nullopt},                            // direction isolate
        {"Ann\uFE0F", std::nullopt},                               // variation selector
        {"Ann\u00ADLee", std::nullopt},                            // soft hyphen
        {"Ann\u2028Lee", std::nullopt},                            // line separator
        {"\u3164\u3164\u3164", std::nullopt},                      // fillers that show nothing
        {"\uFF21\uFF4E", std::nullopt},                            // two characters once normalised
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        std::string why;
        EXPECT_EQ(InputRules::DisplayName(c.Typed, why), c.Stored);
        if (!c.Stored) {
            EXPECT_FALSE(why.empty());
        }
    }
    std::string why;
    EXPECT_EQ(InputRules::PlayerName("Jo", why, 2, 8), "Jo") << "other callers choose the length";
    EXPECT_FALSE(InputRules::PlayerName("Jo\u200B", why, 2, 8));
}

TEST(InputRulesTest, NamesCompareFoldedInEveryScriptAndByTheirLookAlikeForm) {
    const std::pair<const char*, const char*> same[] = {
        {"Ann", "aNN"},
        {"\u00C9LISE", "\u00E9lise"},  // beyond ASCII
        {"STRASSE", "Stra\u00DFe"},    // full case folding
        {"\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3", "\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2"},  // final sigma
        {"Ann", "\u0410nn"},                                                                           // Cyrillic A
        {"Ann", "\uFF21\uFF4E\uFF4E"},                                                                 // full-width
        {"Bill", "Bi11"},                               // digits that read as letters
        {"\u00C5ngstr\u00F6m", "A\u030Angstr\u00F6m"},  // composed or not
    };
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        EXPECT_EQ(InputRules::PlayerNameKey(a), InputRules::PlayerNameKey(b));
    }
    const std::pair<const char*, const char*> different[] = {{"Ann", "Anna"}, {"\u00C9lise", "Elise"}, {"Bob", "Rob"}};
    for (const auto& [a, b] : different) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        EXPECT_NE(InputRules::PlayerNameKey(a), InputRules::PlayerNameKey(b));
    }
}

TEST(InputRulesTest, RefusesMarkupInAddresses) {
    std::string why;
    for (const char* email : {"<ann@example.org", "ann@example.org>", "a<b>c@example.org", "ann@exa<mple.org"}) {
        SCOPED_TRACE(email);
        EXPECT_FALSE(InputRules::Email(email, why));
    }
    EXPECT_EQ(InputRules::Email("o'brien+kelvo@example.org", why), "o'brien+kelvo@example.org");
}

TEST(InputRulesTest, MasksAddresses) {
    EXPECT_EQ(InputRules::MaskAddress("ann@example.org"), "a***@example.org");
    EXPECT_EQ(InputRules::MaskAddress("\xC3\xA9lise@example.org"), "\xC3\xA9***@example.org");
    EXPECT_EQ(InputRules::MaskAddress("nonsense"), "***");
}

}  // namespace
}  // namespace kelvo::server::accounts
