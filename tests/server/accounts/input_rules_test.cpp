// The input rules where characters are not bytes, and the masking of addresses for log lines.
#include <gtest/gtest.h>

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

TEST(InputRulesTest, MasksAddresses) {
    EXPECT_EQ(InputRules::MaskAddress("ann@example.org"), "a***@example.org");
    EXPECT_EQ(InputRules::MaskAddress("\xC3\xA9lise@example.org"), "\xC3\xA9***@example.org");
    EXPECT_EQ(InputRules::MaskAddress("nonsense"), "***");
}

}  // namespace
}  // namespace kelvo::server::accounts
