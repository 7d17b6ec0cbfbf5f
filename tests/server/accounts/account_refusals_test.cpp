// Requests the account service must refuse: one row per rule, each answered with its status and error name
// and changing nothing (row counts, outbox). Also: an unknown address and a wrong password look the same, and
// names stored under the older letter-case rule still refuse their look-alikes after a restart.
#include "tests/server/accounts/account_service_fixture.h"

namespace kelvo::server::accounts::testing {
namespace {

// The kind of ticket a row sends. The rows live in one static table, while tickets are issued anew
// for each test, so a row names a kind and TicketFor turns it into the text.
enum class TicketUse { None, Ann, Bob, Unknown, Altered };

// One request and the refusal it must get. The table fills the fields by position, so a field
// inserted in the middle means a change in every row.
struct RefusalCase {
    const char* Name;
    const char* Route;
    // A function that gives raw text and not a json value, because some bodies are broken JSON or
    // invalid UTF-8 and must go out as they are.
    std::function<std::string()> Body;
    TicketUse Ticket;
    int Status;
    const char* Error;
    const char* Field;  // the field errorDetails must name, or nullptr
};

// The closure keeps its own copy, so a row does not depend on the caller's value. dump throws on
// invalid UTF-8, which is why the row with a broken byte uses Text instead.
std::function<std::string()> Body(json body) {
    return [body] { return body.dump(); };
}
// Sends the text untouched, for bodies such as a cut-off object that dump would not produce.
std::function<std::string()> Text(std::string text) {
    return [text] { return text; };
}

// name is a json so that nullptr can mean no DisplayName at all, which is a different request from
// one with an empty name.
json Registration(const std::string& email, const std::string& password, const json& name) {
    json body{{"Email", email}, {"Password", password}};
    if (!name.is_null()) body["DisplayName"] = name;
    return body;
}

// Held by Bob from SetUp on, so that a link by Ann meets an id that is already claimed.
constexpr const char* BobCustomId = "bob-device-0000000000000000000000";

// The rows also pin an order of checks: an oversized body on an unknown path gets 413 and not 404,
// so size is tested before the route. Since a refused request changes nothing, the order of the
// rows is free and a new one can stand beside its rule. It should break that rule alone and be
// valid otherwise, or another rule may answer first.
const std::vector<RefusalCase>& Cases() {
    const std::string ok = "good password";
    static const std::vector<RefusalCase> cases = {
        // Size and shape of the body.
        {"body over the bound", "RegisterPlayFabUser",
         [] { return json{{"Email", "big@example.org"}, {"Password", std::string(16 * 1024, 'p')}}.dump(); },
         TicketUse::None, 413, "RequestTooLarge", nullptr},
        {"body over the bound, unknown path", "NoSuchRoute", Text(std::string(16 * 1024 + 1, ' ')), TicketUse::None, 413,
         "RequestTooLarge", nullptr},
        {"unknown path", "NoSuchRoute", Body(json::object()), TicketUse::None, 404, "NotFound", nullptr},
        {"not JSON", "RegisterPlayFabUser", Text("{\"Email\":"), TicketUse::None, 400, "InvalidParams", "Request"},
        {"JSON but not an object", "RegisterPlayFabUser", Text("[1,2]"), TicketUse::None, 400, "InvalidParams", "Request"},
        {"not UTF-8", "RegisterPlayFabUser", Text("{\"Email\":\"a\xff@example.org\",\"Password\":\"good password\"}"),
         TicketUse::None, 400, "InvalidParams", "Request"},
        {"e-mail of the wrong type", "RegisterPlayFabUser", Body({{"Email", 42}, {"Password", ok}}), TicketUse::None, 400,
         "InvalidParams", "Email"},
        {"e-mail missing", "LoginWithEmailAddress", Body({{"Password", ok}}), TicketUse::None, 400, "InvalidParams", "Email"},
        // The e-mail rule.
        {"e-mail without @", "RegisterPlayFabUser", Body(Registration("no.at.example.org", ok, nullptr)), TicketUse::None,
         400, "InvalidParams", "Email"},
        {"e-mail with two @", "RegisterPlayFabUser", Body(Registration("a@b@example.org", ok, nullptr)), TicketUse::None, 400,
         "InvalidParams", "Email"},
        {"e-mail domain without a dot", "RegisterPlayFabUser", Body(Registration("someone@localhost", ok, nullptr)),
         TicketUse::None, 400, "InvalidParams", "Email"},
        {"e-mail with a blank", "RegisterPlayFabUser", Body(Registration("some one@example.org", ok, nullptr)),
         TicketUse::None, 400, "InvalidParams", "Email"},
        {"e-mail with a control character", "RegisterPlayFabUser", Body(Registration("some\tone@example.org", ok, nullptr)),
         TicketUse::None, 400, "InvalidParams", "Email"},
        {"e-mail with markup", "RegisterPlayFabUser", Body(Registration("<b>ann</b>@example.org", ok, nullptr)),
         TicketUse::None, 400, "InvalidParams", "Email"},
        {"e-mail with markup at sign-in", "LoginWithEmailAddress", Body({{"Email", "ann@example.org>"}, {"Password", ok}}),
         TicketUse::None, 400, "InvalidParams", "Email"},
        {"e-mail with markup for a recovery mail", "SendAccountRecoveryEmail",
         Body({{"Email", "<ann@example.org"}, {"TitleId", platform::accounts::DefaultTitleId},
               {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}}),
         TicketUse::None, 400, "InvalidParams", "Email"},
        {"e-mail of 4 characters", "RegisterPlayFabUser", Body(Registration("a@b.", ok, nullptr)), TicketUse::None, 400,
         "InvalidParams", "Email"},
        {"e-mail of 255 characters", "RegisterPlayFabUser",
         Body(Registration(std::string(243, 'a') + "@example.org", ok, nullptr)), TicketUse::None, 400, "InvalidParams", "Email"},
        // The password rule: 6 to 128 characters.
        {"password of 5 characters", "RegisterPlayFabUser", Body(Registration("new@example.org", "12345", nullptr)),
         TicketUse::None, 400, "InvalidParams", "Password"},
        {"password of 129 characters", "RegisterPlayFabUser",
         Body(Registration("new@example.org", std::string(129, 'x'), nullptr)), TicketUse::None, 400, "InvalidParams", "Password"},
        {"password of 5 characters at sign-in", "LoginWithEmailAddress", Body({{"Email", "ann@example.org"}, {"Password", "12345"}}),
         TicketUse::None, 400, "InvalidParams", "Password"},
        // The display-name rule, at registration and update alike.
        {"display name of 2 characters once trimmed", "RegisterPlayFabUser", Body(Registration("new@example.org", ok, "  Ab  ")),
         TicketUse::None, 400, "InvalidParams", "DisplayName"},
        {"display name of 17 characters", "RegisterPlayFabUser",
         Body(Registration("new@example.org", ok, std::string(17, 'n'))), TicketUse::None, 400, "InvalidParams", "DisplayName"},
        {"display name with a control character", "UpdateUserTitleDisplayName", Body({{"DisplayName", "Ann\x01Lee"}}),
         TicketUse::Ann, 400, "InvalidParams", "DisplayName"},
        {"display name with a zero-width space", "RegisterPlayFabUser",
         Body(Registration("new@example.org", ok, "An\u200Bn")), TicketUse::None, 400, "InvalidParams", "DisplayName"},
        {"display name with a right-to-left override", "UpdateUserTitleDisplayName", Body({{"DisplayName", "\u202Ennikta"}}),
         TicketUse::Ann, 400, "InvalidParams", "DisplayName"},
        {"display name with a direction isolate", "UpdateUserTitleDisplayName", Body({{"DisplayName", "Ann\u2067Lee"}}),
         TicketUse::Ann, 400, "InvalidParams", "DisplayName"},
        {"display name with a soft hyphen", "RegisterPlayFabUser",
         Body(Registration("new@example.org", ok, "Ann\u00ADLee")), TicketUse::None, 400, "InvalidParams", "DisplayName"},
        {"display name of the wrong type", "UpdateUserTitleDisplayName", Body({{"DisplayName", true}}), TicketUse::Ann, 400,
         "InvalidParams", "DisplayName"},
        // Unique keys ignore letter case; taken never answers 409.
        {"address taken in another letter case", "RegisterPlayFabUser", Body(Registration("ANN@Example.ORG", ok, nullptr)),
         TicketUse::None, 400, "EmailAddressNotAvailable", nullptr},
        {"display name taken in another letter case", "RegisterPlayFabUser", Body(Registration("new@example.org", ok, "aNN")),
         TicketUse::None, 400, "NameNotAvailable", nullptr},
        {"display name taken in look-alike letters", "RegisterPlayFabUser",
         Body(Registration("new@example.org", ok, "\u0410nn")), TicketUse::None, 400, "NameNotAvailable", nullptr},
        {"display name taken in full-width letters", "RegisterPlayFabUser",
         Body(Registration("new@example.org", ok, "\uFF21\uFF4E\uFF4E")), TicketUse::None, 400, "NameNotAvailable", nullptr},
        {"update to a name another account holds, in look-alike letters", "UpdateUserTitleDisplayName",
         Body({{"DisplayName", "B\u043Eb"}}), TicketUse::Ann, 400, "NameNotAvailable", nullptr},
        {"update to a name another account holds", "UpdateUserTitleDisplayName", Body({{"DisplayName", "BOB"}}), TicketUse::Ann,
         400, "NameNotAvailable", nullptr},
        {"a user name asked for", "RegisterPlayFabUser",
         Body({{"Email", "new@example.org"}, {"Password", ok}, {"RequireBothUsernameAndEmail", true}}), TicketUse::None, 400,
         "InvalidParams", "Username"},
        // Contact address: only the account's own sign-in address.
        {"another account's contact address", "AddOrUpdateContactEmail", Body({{"EmailAddress", "bob@example.org"}}),
         TicketUse::Ann, 400, "InvalidParams", "EmailAddress"},
        // Tickets.
        {"no ticket", "GetTitleData", Body(json::object()), TicketUse::None, 401, "NotAuthenticated", nullptr},
        {"unknown ticket", "GetAccountInfo", Body(json::object()), TicketUse::Unknown, 401, "NotAuthenticated", nullptr},
        {"altered ticket", "AddOrUpdateContactEmail", Body({{"EmailAddress", "ann@example.org"}}), TicketUse::Altered, 401,
         "NotAuthenticated", nullptr},
        {"sign-out with an unknown ticket", "SignOut", Body(json::object()), TicketUse::Unknown, 401, "NotAuthenticated", nullptr},
        // Rooms tokens: the configured application id and a confirmed address only.
        {"rooms token for another application id", "GetPhotonAuthenticationToken",
         Body({{"PhotonApplicationId", "00000000-0000-0000-0000-000000000000"}}), TicketUse::Ann, 400, "InvalidParams",
         "PhotonApplicationId"},
        {"rooms token without a confirmed address", "GetPhotonAuthenticationToken",
         Body({{"PhotonApplicationId", platform::accounts::DefaultRoomsApplicationId}}), TicketUse::Bob, 403,
         "EmailNotVerified", nullptr},
        // Custom ids.
        {"custom id of 15 characters", "LoginWithCustomID", Body({{"CustomId", "0123456789abcde"}, {"CreateAccount", true}}),
         TicketUse::None, 400, "InvalidParams", "CustomId"},
        {"custom id with a blank", "LoginWithCustomID", Body({{"CustomId", "0123456789 abcdef"}, {"CreateAccount", true}}),
         TicketUse::None, 400, "InvalidParams", "CustomId"},
        {"CreateAccount of the wrong type", "LoginWithCustomID", Body({{"CustomId", "0123456789abcdef"}, {"CreateAccount", "yes"}}),
         TicketUse::None, 400, "InvalidParams", "CreateAccount"},
        {"unknown custom id without CreateAccount", "LoginWithCustomID", Body({{"CustomId", "0123456789abcdef"}}),
         TicketUse::None, 400, "AccountNotFound", nullptr},
        {"unknown custom id with CreateAccount false", "LoginWithCustomID",
         Body({{"CustomId", "0123456789abcdef"}, {"CreateAccount", false}}), TicketUse::None, 400, "AccountNotFound", nullptr},
        {"a claimed custom id without ForceLink", "LinkCustomID", Body({{"CustomId", BobCustomId}}), TicketUse::Ann, 400,
         "CustomIdNotAvailable", nullptr},
        // The recovery mail names this service's title and template.
        {"recovery mail for another title", "SendAccountRecoveryEmail",
         Body({{"Email", "ann@example.org"}, {"TitleId", "FFFF"}, {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}}),
         TicketUse::None, 400, "InvalidParams", "TitleId"},
        {"recovery mail with another template", "SendAccountRecoveryEmail",
         Body({{"Email", "ann@example.org"}, {"TitleId", platform::accounts::DefaultTitleId}, {"EmailTemplateId", "0000000000000000"}}),
         TicketUse::None, 400, "InvalidParams", "EmailTemplateId"},
        {"profile request of the wrong type", "LoginWithEmailAddress",
         Body({{"Email", "ann@example.org"}, {"Password", ok}, {"InfoRequestParameters", "all"}}), TicketUse::None, 400,
         "InvalidParams", "InfoRequestParameters"},
    };
    return cases;
}

// Two accounts in different states: Ann has a confirmed address and no custom id, Bob has a custom
// id and no confirmed address. A row picks the one whose state leaves a single rule to break.
class AccountRefusalsTest : public AccountServiceFixture {
protected:
    void SetUp() override {
        // No throttling here: every row must reach its own rule.
        Start([](embedded::EmbeddedServicesOptions& o) { o.Accounts.Limits = NoLimits(); });
        annTicket = Register("ann@example.org", "good password", "Ann");
        Confirm("ann@example.org", annTicket);
        // Bob's address stays unconfirmed on purpose: the rooms-token row with his ticket needs
        // that to get EmailNotVerified.
        bobTicket = Register("bob@example.org", "good password", "Bob");
        ASSERT_EQ(Post("LinkCustomID", {{"CustomId", BobCustomId}}, bobTicket).Status, 200);
    }

    // nullopt means that the request carries no ticket, which is a different case from a ticket
    // the service does not know.
    std::optional<std::string> TicketFor(TicketUse use) {
        switch (use) {
            case TicketUse::None: return std::nullopt;
            case TicketUse::Ann: return annTicket;
            case TicketUse::Bob: return bobTicket;
            case TicketUse::Unknown: return std::string("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
            // Changes the last character only: an A becomes B and anything else becomes A, so the
            // result differs from annTicket whatever it ends in.
            case TicketUse::Altered: {
                std::string t = annTicket;
                t.back() = t.back() == 'A' ? 'B' : 'A';
                return t;
            }
        }
        return std::nullopt;
    }

    std::string annTicket;
    std::string bobTicket;
};

TEST_F(AccountRefusalsTest, EachRuleRefusesWithItsErrorAndChangesNothing) {
    // Counted once before the loop, so each row is held against the same starting state, and a row
    // that added something also shows in the rows after it.
    const int64_t accounts = Rows("accounts");
    const int64_t sessions = Rows("sessions");
    const int64_t links = Rows("links");
    const size_t mails = Mails().size();
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // Cleared for each row, so that the single line expected below belongs to this request and
        // not to the setup or an earlier row.
        log.Clear();
        Reply r = PostRaw(c.Route, c.Body(), TicketFor(c.Ticket));
        EXPECT_EQ(r.Status, c.Status) << r.Raw;
        EXPECT_EQ(r.Error(), c.Error);
        EXPECT_EQ(r.Body["httpCode"], c.Status);
        EXPECT_TRUE(r.Body["errorCode"].is_number_integer());
        EXPECT_TRUE(r.Body["errorMessage"].is_string());
        EXPECT_TRUE(r.Body["errorDetails"].is_object());
        // Rows with nullptr, such as a taken name or a missing ticket, blame no field, so the
        // details are not searched for one.
        if (c.Field) {
            EXPECT_TRUE(r.DetailsName(c.Field)) << r.Raw;
        }
        // Fixed messages: the input is never echoed.
        EXPECT_EQ(r.Raw.find("example.org"), std::string::npos);
        // A taken address or name is refused with 400, and the number 409 must not turn up in the
        // body either.
        EXPECT_EQ(r.Raw.find("409"), std::string::npos);
        // One log line naming client, route and error.
        auto lines = log.Messages();
        // An ASSERT because lines[0] is read next. It ends the whole test, so the rows after a
        // failing one are not tried.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("127.0.0.1"), std::string::npos);
        EXPECT_NE(lines[0].find(c.Error), std::string::npos);
        // A refused request must leave no half-done work behind: no account, no session, no link
        // row and no mail.
        EXPECT_EQ(Rows("accounts"), accounts);
        EXPECT_EQ(Rows("sessions"), sessions);
        EXPECT_EQ(Rows("links"), links);
        EXPECT_EQ(Mails().size(), mails);
    }
}

TEST_F(AccountRefusalsTest, ForceLinkMovesAClaimedCustomId) {
    ASSERT_EQ(Post("LinkCustomID", {{"CustomId", BobCustomId}, {"ForceLink", true}}, annTicket).Status, 200);
    // Sent without CreateAccount, so an id that got lost in the move would answer AccountNotFound
    // and not quietly make a new account.
    Reply device = Post("LoginWithCustomID", {{"CustomId", BobCustomId}});
    ASSERT_EQ(device.Status, 200);
    EXPECT_EQ(device.Body["PlayFabId"], *Service().AccountForTicket(annTicket));
    // The id has moved and was not copied: Bob's account information no longer has the entry.
    EXPECT_FALSE(Post("GetAccountInfo", json::object(), bobTicket).Body["AccountInfo"].contains("CustomIdInfo"));
}

TEST_F(AccountRefusalsTest, CreateAccountMakesAnAccountWithoutAddressOnce) {
    // The same body is sent twice. CreateAccount allows a new account but does not demand one, so
    // the second call signs in to the account made by the first.
    json body{{"CustomId", "fresh-device-000000000000000000"}, {"CreateAccount", true}};
    Reply first = Post("LoginWithCustomID", body);
    ASSERT_EQ(first.Status, 200);
    EXPECT_EQ(first.Body["NewlyCreated"], true);
    Reply again = Post("LoginWithCustomID", body);
    EXPECT_EQ(again.Body["NewlyCreated"], false);
    EXPECT_EQ(again.Body["PlayFabId"], first.Body["PlayFabId"]);
    EXPECT_EQ(Rows("accounts"), 3);
    // Without an address there is no contact address to set.
    EXPECT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "ann@example.org"}}, first.Body["SessionTicket"]).Error(),
              "InvalidParams");
}

TEST_F(AccountRefusalsTest, UnknownAddressAndWrongPasswordGetTheSameAnswer) {
    Reply wrong = Post("LoginWithEmailAddress", SignInBody("ann@example.org", "wrong password"));
    Reply unknown = Post("LoginWithEmailAddress", SignInBody("nobody@example.org", "wrong password"));
    EXPECT_EQ(wrong.Status, 401);
    EXPECT_EQ(wrong.Error(), "InvalidEmailOrPassword");
    EXPECT_EQ(unknown.Status, wrong.Status);
    // The bodies are compared as whole texts, so a difference in wording, error code or details
    // would show.
    EXPECT_EQ(unknown.Raw, wrong.Raw);
}

TEST_F(AccountRefusalsTest, RecoveryMailAnswersTheSameForAnUnknownAddressAndSendsNothing) {
    auto recovery = [&](const std::string& email) {
        return Post("SendAccountRecoveryEmail", {{"Email", email}, {"TitleId", platform::accounts::DefaultTitleId},
                                                 {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}});
    };
    const size_t before = Mails().size();
    Reply unknown = recovery("nobody@example.org");
    EXPECT_EQ(Mails().size(), before);
    Reply known = recovery("Ann@example.org");
    EXPECT_EQ(Mails().size(), before + 1);
    EXPECT_EQ(unknown.Status, 200);
    EXPECT_EQ(unknown.Raw, known.Raw);
}

TEST_F(AccountRefusalsTest, UsedExpiredAndUnknownLinksGetOnePage) {
    ASSERT_EQ(Post("SendAccountRecoveryEmail", {{"Email", "bob@example.org"}, {"TitleId", platform::accounts::DefaultTitleId},
                                                {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}})
                  .Status,
              200);
    // Read before the next mail is asked for, since LastMail returns the newest one.
    std::string reset = LinkToken(LastMail(), "reset");
    ASSERT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "bob@example.org"}}, bobTicket).Status, 200);
    std::string verify = LinkToken(LastMail(), "verify");

    // This page is the yardstick. The later checks compare their whole text with it, so a used, an
    // expired and an invented link cannot be told apart.
    Reply unknown = GetPage("/account/verify?token=nothing-like-a-token");
    EXPECT_EQ(unknown.Status, 404);
    // The two passwords match and are long enough, so the token alone causes the refusal.
    EXPECT_EQ(PostForm("/account/reset", {{"token", "nothing"}, {"password", "new pass 1"}, {"confirm", "new pass 1"}}).Raw,
              unknown.Raw);
    EXPECT_EQ(unknown.Headers.find("Content-Security-Policy")->second, "default-src 'none'");

    // A reset link lasts an hour, a verification link a day.
    clock.Advance(platform::TimeSpan::FromSeconds(3601));
    // At 3601 seconds the reset link is one second past its hour, while the verification link,
    // made at the same virtual time, still has most of its day.
    EXPECT_EQ(GetPage("/account/reset?token=" + reset).Raw, unknown.Raw);
    EXPECT_EQ(GetPage("/account/verify?token=" + verify).Status, 200);
    ASSERT_EQ(PostForm("/account/verify", {{"token", verify}}).Status, 200);
    Reply used = PostForm("/account/verify", {{"token", verify}});
    EXPECT_EQ(used.Status, 404);
    EXPECT_EQ(used.Raw, unknown.Raw);

    ASSERT_EQ(Post("SendAccountRecoveryEmail", {{"Email", "bob@example.org"}, {"TitleId", platform::accounts::DefaultTitleId},
                                                {"EmailTemplateId", platform::accounts::DefaultEmailTemplateId}})
                  .Status,
              200);
    std::string late = LinkToken(LastMail(), "reset");
    // Exactly 3600 seconds after it was made the link has already ended, so the hour does not
    // include its last moment.
    clock.Advance(platform::TimeSpan::FromSeconds(3600));
    Reply expired = PostForm("/account/reset", {{"token", late}, {"password", "new pass 1"}, {"confirm", "new pass 1"}});
    EXPECT_EQ(expired.Status, 404);
    EXPECT_EQ(expired.Raw, unknown.Raw);
    // The old password still works, so none of the refused resets took effect.
    SignIn("bob@example.org", "good password");
}

TEST_F(AccountRefusalsTest, AVerificationLinkIsBoundToItsAddress) {
    // Bob's link was made for his address; it confirms nothing once the account's address is another.
    ASSERT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "bob@example.org"}}, bobTicket).Status, 200);
    std::string verify = LinkToken(LastMail(), "verify");
    {
        // The address is changed in the file directly, beside the running service. The block
        // closes this second connection before the service is asked again.
        SqliteDatabase db(DataFolder() / "accounts.sqlite3");
        // ?1 stands in both places, so one Bind sets the address and its lookup key to the same
        // text. That fits because the new address is in small letters already.
        db.Prepare("UPDATE accounts SET email = ?1, email_key = ?1 WHERE display_name = 'Bob'").Bind(1, "bob2@example.org").Run();
    }
    // The token is unused and still in its time, so the changed address is the one reason for the
    // 404.
    EXPECT_EQ(PostForm("/account/verify", {{"token", verify}}).Status, 404);
}

class StoredNamesTest : public AccountServiceFixture {};

TEST_F(StoredNamesTest, NamesStoredUnderTheAsciiRuleAreMatchedByTheirFoldedFormAfterARestart) {
    Register("ann@example.org", "good password", "Ann");
    Register("bob@example.org", "good password", "Bob");
    Register("carol@example.org", "good password", "Carol");
    services.reset();
    {
        // As the older rule stored them: only ASCII letters lowered. Bob's and Carol's now fold to one key.
        SqliteDatabase db(DataFolder() / "accounts.sqlite3");
        // The key is given apart from the name because the older rule's result has to be on disk.
        // \xC3\x89 is É in UTF-8: lowering ASCII alone turns "\xC3\x89LISE" into "\xC3\x89lise"
        // and leaves the É a capital. \xEF\xBC\xA2 is a full-width B, which that rule left as it
        // was. A hex escape ends at the first character that is no hex digit, here L, l or o.
        auto set = [&](const char* email, const char* name, const char* key) {
            db.Prepare("UPDATE accounts SET display_name = ?1, display_name_key = ?2 WHERE email = ?3")
                .Bind(1, std::string(name))
                .Bind(2, std::string(key))
                .Bind(3, std::string(email))
                .Run();
        };
        set("ann@example.org", "\xC3\x89LISE", "\xC3\x89lise");
        set("bob@example.org", "\xEF\xBC\xA2ob", "\xEF\xBC\xA2ob");
        set("carol@example.org", "bob", "bob");
    }
    // Start has to accept a file in which two accounts, the full-width "Bob" and the plain "bob",
    // fold alike.
    Start();
    for (const char* email : {"ann@example.org", "bob@example.org", "carol@example.org"})
        SignIn(email, "good password");
    auto registration = [&](const std::string& email, const std::string& name) {
        return Post("RegisterPlayFabUser", {{"Email", email}, {"Password", "good password"}, {"DisplayName", name}});
    };
    // A small é against the stored capital É. Lowering ASCII alone would keep them apart; their
    // folded forms match.
    EXPECT_EQ(registration("dan@example.org", "\xC3\xA9lise").Error(), "NameNotAvailable");
    EXPECT_EQ(registration("dan@example.org", "BOB").Error(), "NameNotAvailable");
    // The address that was refused twice registers once its name is free, so the refusals left
    // nothing behind.
    EXPECT_EQ(registration("dan@example.org", "Dan").Status, 200);
    Reply info = Post("GetAccountInfo", json::object(), SignIn("bob@example.org", "good password"));
    EXPECT_EQ(info.Body["AccountInfo"]["TitleInfo"]["DisplayName"], "\xEF\xBC\xA2ob")
        << "stored names stay as they are";
}

}  // namespace
}  // namespace kelvo::server::accounts::testing
