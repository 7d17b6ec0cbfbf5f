// The account service's main path as the app walks it: register, confirm by mail, sign in, tokens, title
// data, sign-out and a password reset; and afterwards no secret in the data files or the log.
#include <fstream>
#include <iterator>

#include "server/accounts/rooms_token_verifier.h"
#include "tests/server/accounts/account_service_fixture.h"

namespace kelvo::server::accounts::testing {
namespace {

using platform::RoomsAuthOutcome;
using platform::TimeSpan;

// The fixture has a service running before a test body begins. A test that calls Start again
// restarts it on the same data folder, with changed options if it passes any.
class AccountJourneyTest : public AccountServiceFixture {};

// Binary mode keeps the bytes as they are stored, so a search sees just what the file holds. A
// file that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(AccountJourneyTest, RegisterConfirmSignInTokensSignOutAndReset) {
    const std::string email = "Ann.Lee@Example.org";
    const std::string password = "correct horse 1";
    const std::string customId = "0123456789abcdef0123456789abcdef";
    // Grows with the tickets, tokens and passwords the test meets. The end of the test looks for
    // them in the data files and the log, so a new secret in the journey belongs here too.
    std::vector<std::string> secrets = {password, customId};

    // Registration signs in; its user name is the display name.
    Reply reg = Post("RegisterPlayFabUser", {{"Email", email}, {"Password", password}, {"DisplayName", " Ann "},
                                             {"RequireBothUsernameAndEmail", false}});
    ASSERT_EQ(reg.Status, 200) << reg.Raw;
    const std::string accountId = reg.Body["PlayFabId"];
    const std::string firstTicket = reg.Body["SessionTicket"];
    EXPECT_EQ(reg.Body["Username"], "Ann");
    secrets.push_back(firstTicket);

    // Setting the contact address writes the mail; the address is Pending until its link is used.
    ASSERT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "ann.lee@example.org"}}, firstTicket).Status, 200);
    ASSERT_EQ(Mails().size(), 1u);
    std::string mail = LastMail();
    // The request gave the address in small letters, yet the mail goes to the spelling used at
    // registration.
    EXPECT_NE(mail.find("To: " + email), std::string::npos);
    EXPECT_NE(mail.find("Subject: "), std::string::npos);
    // The date comes from the fixture's virtual clock, so it can be compared as a fixed text.
    EXPECT_NE(mail.find("Date: Thu, 1 Jan 2026 12:00:00 +0000"), std::string::npos) << mail;
    EXPECT_NE(mail.find(services->BaseAddress() + "/account/verify?token="), std::string::npos);
    const std::string verifyToken = LinkToken(mail, "verify");
    secrets.push_back(verifyToken);

    Reply pending = Post("LoginWithEmailAddress", SignInBody(email, password));
    ASSERT_EQ(pending.Status, 200);
    // VerificationStatus is 1 while the address is Pending and 2 once it is Confirmed.
    EXPECT_EQ(pending.Body["InfoResultPayload"]["PlayerProfile"]["ContactEmailAddresses"][0]["VerificationStatus"], 1);
    secrets.push_back(pending.Body["SessionTicket"]);
    EXPECT_EQ(Post("GetPhotonAuthenticationToken", {{"PhotonApplicationId", Service().Settings().RoomsApplicationId}},
                   firstTicket).Error(),
              "EmailNotVerified");

    // A GET (a mail scanner) shows a button and confirms nothing; the POST confirms once.
    Reply page = GetPage("/account/verify?token=" + verifyToken);
    EXPECT_EQ(page.Status, 200);
    EXPECT_NE(page.Raw.find("<form method=\"post\" action=\"/account/verify\">"), std::string::npos);
    EXPECT_EQ(page.Raw.find("<script"), std::string::npos);
    EXPECT_EQ(page.Headers.find("Content-Security-Policy")->second, "default-src 'none'");
    // The token stands in the page's own address. With no-referrer the browser does not pass that
    // address on, and no-store keeps the page out of caches.
    EXPECT_EQ(page.Headers.find("Referrer-Policy")->second, "no-referrer");
    EXPECT_EQ(page.Headers.find("Cache-Control")->second, "no-store");
    EXPECT_EQ(page.Headers.find("X-Frame-Options")->second, "DENY");
    Reply stillPending = Post("LoginWithEmailAddress", SignInBody(email, password));
    EXPECT_EQ(stillPending.Body["InfoResultPayload"]["PlayerProfile"]["ContactEmailAddresses"][0]["VerificationStatus"], 1);
    secrets.push_back(stillPending.Body["SessionTicket"]);
    EXPECT_EQ(PostForm("/account/verify", {{"token", verifyToken}}).Status, 200);

    // Sign-in (the address in another letter case) answers Confirmed and what the profile request asks.
    Reply signIn = Post("LoginWithEmailAddress", SignInBody("  ANN.LEE@example.ORG ", password));
    ASSERT_EQ(signIn.Status, 200) << signIn.Raw;
    const std::string ticket = signIn.Body["SessionTicket"];
    secrets.push_back(ticket);
    EXPECT_EQ(signIn.Body["PlayFabId"], accountId);
    const json& payload = signIn.Body["InfoResultPayload"];
    EXPECT_EQ(payload["PlayerProfile"]["DisplayName"], "Ann");
    EXPECT_EQ(payload["PlayerProfile"]["ContactEmailAddresses"][0]["EmailAddress"], email);
    EXPECT_EQ(payload["PlayerProfile"]["ContactEmailAddresses"][0]["VerificationStatus"], 2);
    EXPECT_EQ(payload["AccountInfo"]["PrivateInfo"]["Email"], email);
    // A sign-in makes a new ticket and leaves the first one valid, which the sign-out step below
    // needs.
    EXPECT_NE(ticket, firstTicket);

    // The device id: linked, answered by the account information, and a way to sign in.
    ASSERT_EQ(Post("LinkCustomID", {{"CustomId", customId}, {"ForceLink", true}}, ticket).Status, 200);
    EXPECT_EQ(Post("GetAccountInfo", json::object(), ticket).Body["AccountInfo"]["CustomIdInfo"]["CustomId"], customId);
    Reply device = Post("LoginWithCustomID", {{"CustomId", customId}, {"CreateAccount", false}});
    ASSERT_EQ(device.Status, 200);
    EXPECT_EQ(device.Body["PlayFabId"], accountId);
    EXPECT_EQ(device.Body["NewlyCreated"], false);
    secrets.push_back(device.Body["SessionTicket"]);

    // Ticket and rooms token pass the checks our other services make.
    EXPECT_EQ(Service().AccountForTicket(ticket), accountId);
    Reply rooms = Post("GetPhotonAuthenticationToken", {{"PhotonApplicationId", Service().Settings().RoomsApplicationId}}, ticket);
    ASSERT_EQ(rooms.Status, 200) << rooms.Raw;
    const std::string roomsToken = rooms.Body["PhotonCustomAuthenticationToken"];
    secrets.push_back(roomsToken);
    RoomsTokenVerifier verifier(services->Directory());
    EXPECT_EQ(verifier.Verify(platform::RoomsAuthValues::Custom(accountId, roomsToken)).Outcome, RoomsAuthOutcome::Accepted);

    // The inner braces hold two plain strings and become a JSON array, while the outer ones hold a
    // name with its value and become an object. A key the service does not know is left out of the
    // answer; it does not make the request fail.
    Reply title = Post("GetTitleData", {{"Keys", {"MinimumBuildNumber", "Unknown"}}}, ticket);
    ASSERT_EQ(title.Status, 200);
    EXPECT_EQ(title.Body["Data"], json({{"MinimumBuildNumber", "1"}}));

    // Sign-out ends the presented ticket only.
    EXPECT_EQ(Post("SignOut", json::object(), firstTicket).Status, 200);
    EXPECT_EQ(Post("GetTitleData", json::object(), firstTicket).Error(), "NotAuthenticated");
    EXPECT_EQ(Post("GetTitleData", json::object(), ticket).Status, 200);

    // A reset ends the old password, every ticket and the rooms token (a minute on: one mail a minute).
    clock.Advance(TimeSpan::FromSeconds(60));
    ASSERT_EQ(Post("SendAccountRecoveryEmail", {{"Email", email}, {"TitleId", Service().Settings().TitleId},
                                                {"EmailTemplateId", Service().Settings().EmailTemplateId}})
                  .Status,
              200);
    ASSERT_EQ(Mails().size(), 2u);
    const std::string resetToken = LinkToken(LastMail(), "reset");
    secrets.push_back(resetToken);
    Reply form = GetPage("/account/reset?token=" + resetToken);
    EXPECT_EQ(form.Status, 200);
    EXPECT_NE(form.Raw.find("name=\"confirm\""), std::string::npos);
    const std::string newPassword = "battery staple 2";
    secrets.push_back(newPassword);
    // Two refused attempts, one with a differing confirmation and one with 5 characters where 6
    // are the minimum. Neither uses up the link, since the same token succeeds below.
    EXPECT_EQ(PostForm("/account/reset", {{"token", resetToken}, {"password", newPassword}, {"confirm", "other one"}}).Status, 400);
    EXPECT_EQ(PostForm("/account/reset", {{"token", resetToken}, {"password", "12345"}, {"confirm", "12345"}}).Status, 400);
    EXPECT_EQ(Post("GetTitleData", json::object(), ticket).Status, 200) << "a refused reset changes nothing";
    EXPECT_EQ(PostForm("/account/reset", {{"token", resetToken}, {"password", newPassword}, {"confirm", newPassword}}).Status, 200);
    EXPECT_EQ(Post("GetTitleData", json::object(), ticket).Error(), "NotAuthenticated");
    EXPECT_EQ(verifier.Verify(platform::RoomsAuthValues::Custom(accountId, roomsToken)).Outcome, RoomsAuthOutcome::Rejected);
    EXPECT_EQ(Post("LoginWithEmailAddress", SignInBody(email, password)).Error(), "InvalidEmailOrPassword");
    secrets.push_back(SignIn(email, newPassword));
    // The token has done its work once, so even an acceptable new password gets 404 here.
    EXPECT_EQ(PostForm("/account/reset", {{"token", resetToken}, {"password", "third one", }, {"confirm", "third one"}}).Status, 404);

    // No secret in the database, its WAL, or the log; addresses only masked in the log.
    std::string files;
    // With write-ahead logging, recent pages may still be in the -wal file and not in the main
    // one, so both are searched. The -wal file need not exist.
    for (const char* name : {"accounts.sqlite3", "accounts.sqlite3-wal"}) {
        if (std::filesystem::exists(DataFolder() / name)) files += ReadBytes(DataFolder() / name);
    }
    // Without this, a missing or unreadable file would let the search below succeed on nothing.
    ASSERT_FALSE(files.empty());
    std::string lines;
    for (const auto& line : log.Messages()) lines += line + "\n";
    for (const auto& secret : secrets) {
        // An empty string is found in any text at position 0, so a secret that was not obtained is
        // reported here and not as a leak.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(files.find(secret), std::string::npos) << "stored in clear: " << secret;
        EXPECT_EQ(lines.find(secret), std::string::npos) << "logged: " << secret;
    }
    EXPECT_EQ(lines.find("ann.lee@"), std::string::npos);
    EXPECT_EQ(lines.find("Ann.Lee@"), std::string::npos);
    EXPECT_NE(lines.find("A***@Example.org"), std::string::npos);
    for (const auto& file : std::filesystem::directory_iterator(DataFolder())) {
        auto perms = std::filesystem::status(file).permissions();
        // Keeps just the bits for group and others: 0600 & 0077 gives 0 and passes, 0640 & 0077
        // gives 0040 and fails.
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none)
            << file.path();
    }
}

TEST_F(AccountJourneyTest, ConfirmAtOnceMarksTheAddressConfirmedAndStillWritesTheMail) {
    Start([](embedded::EmbeddedServicesOptions& o) { o.Accounts.ConfirmAtOnce = true; });
    std::string ticket = Register("solo@example.org", "local pass", "Solo");
    ASSERT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", "solo@example.org"}}, ticket).Status, 200);
    EXPECT_EQ(Mails().size(), 1u);
    Reply signIn = Post("LoginWithEmailAddress", SignInBody("solo@example.org", "local pass"));
    // The link in the mail was not used, yet the status is already 2.
    EXPECT_EQ(signIn.Body["InfoResultPayload"]["PlayerProfile"]["ContactEmailAddresses"][0]["VerificationStatus"], 2);
}

TEST_F(AccountJourneyTest, AccountsSurviveARestartAndHashesAreRenewedWhenTheCostChanges) {
    Register("keep@example.org", "kept password", "Keeper");
    // Opens its own connection on each call and reads the first row; the test has one account, so
    // that row is Keeper's.
    auto storedHash = [&] {
        SqliteDatabase db(DataFolder() / "accounts.sqlite3");
        auto st = db.Prepare("SELECT password_hash FROM accounts");
        return st.Step() ? st.Text(0) : std::string();
    };
    std::string before = storedHash();
    Start([](embedded::EmbeddedServicesOptions& o) {
        // The library's lowest operations limit for this hash is 1, so the new cost is 2, which
        // the stored string records as "t=2".
        o.Accounts.HashCost = PasswordCost{crypto_pwhash_OPSLIMIT_MIN + 1, crypto_pwhash_MEMLIMIT_MIN};
    });
    // At sign-in the service has the password in clear and can hash it at the new cost; the
    // restart alone could not renew the hash.
    SignIn("keep@example.org", "kept password");
    std::string after = storedHash();
    EXPECT_NE(before, after);
    EXPECT_NE(after.find("t=2"), std::string::npos) << after;
    SignIn("keep@example.org", "kept password");
    EXPECT_EQ(storedHash(), after) << "no rehash at the same cost";
}

TEST_F(AccountJourneyTest, TicketsEndAfterADayUnusedOrAWeekOldAndRoomsTokensAfterADay) {
    std::string ticket = Register("time@example.org", "timely pass", "Timer");
    Confirm("time@example.org", ticket);
    std::string accountId = *Service().AccountForTicket(ticket);
    Reply rooms = Post("GetPhotonAuthenticationToken", {{"PhotonApplicationId", Service().Settings().RoomsApplicationId}}, ticket);
    std::string roomsToken = rooms.Body["PhotonCustomAuthenticationToken"];
    // A second session that is left alone from here on, to compare with ticket, which is used
    // along the way.
    std::string idle = SignIn("time@example.org", "timely pass");

    clock.Advance(TimeSpan::FromSeconds(23 * 3600));
    // The check is itself a use and starts the ticket's 24 idle hours anew. Without it, ticket
    // would end at hour 24 as idle does.
    EXPECT_TRUE(Service().AccountForTicket(ticket));
    EXPECT_EQ(Service().CheckRoomsToken(accountId, roomsToken), RoomsAuthOutcome::Accepted);
    clock.Advance(TimeSpan::FromSeconds(3600));
    EXPECT_TRUE(Service().AccountForTicket(ticket));
    // Made 24 hours ago to the second, the token has already expired: the day does not include its
    // last moment, and the accepted check at hour 23 did not extend it.
    EXPECT_EQ(Service().CheckRoomsToken(accountId, roomsToken), RoomsAuthOutcome::Expired);
    EXPECT_FALSE(Service().AccountForTicket(idle)) << "unused for 24 hours";
    // Used every 23 hours, a ticket still ends 7 days after the sign-in that made it.
    for (int i = 0; i < 6; ++i) {
        // From hour 24, six steps of 23 hours reach 24 + 138 = 162, still under the 168 hours of a
        // week.
        clock.Advance(TimeSpan::FromSeconds(23 * 3600));
        EXPECT_TRUE(Service().AccountForTicket(ticket)) << i;
    }
    // 162 + 23 = 185 hours, past 168. The ticket was idle for less than a day, so its age is what
    // ends it.
    clock.Advance(TimeSpan::FromSeconds(23 * 3600));
    EXPECT_FALSE(Service().AccountForTicket(ticket));
    EXPECT_EQ(Post("GetTitleData", json::object(), ticket).Error(), "NotAuthenticated");
}

TEST_F(AccountJourneyTest, SignOutEndsTheRoomsTokensOfItsTicketAndNoOthers) {
    std::string ticket = Register("out@example.org", "leaving pass", "Leaver");
    Confirm("out@example.org", ticket);
    std::string otherDevice = SignIn("out@example.org", "leaving pass");
    std::string accountId = *Service().AccountForTicket(ticket);
    auto roomsToken = [&](const std::string& asking) {
        Reply r = Post("GetPhotonAuthenticationToken",
                       {{"PhotonApplicationId", Service().Settings().RoomsApplicationId}}, asking);
        EXPECT_EQ(r.Status, 200) << r.Raw;
        return r.Status == 200 ? r.Body["PhotonCustomAuthenticationToken"].get<std::string>() : std::string();
    };
    RoomsTokenVerifier verifier(services->Directory());
    auto outcome = [&](const std::string& token) {
        return verifier.Verify(platform::RoomsAuthValues::Custom(accountId, token)).Outcome;
    };
    // Two tokens from one ticket show that sign-out ends both and not just the newest.
    const std::vector<std::string> mine = {roomsToken(ticket), roomsToken(ticket)};
    const std::string theirs = roomsToken(otherDevice);
    for (const auto& token : mine) ASSERT_EQ(outcome(token), RoomsAuthOutcome::Accepted);

    EXPECT_EQ(Post("SignOut", json::object(), ticket).Status, 200);
    for (const auto& token : mine) EXPECT_EQ(outcome(token), RoomsAuthOutcome::Rejected);
    EXPECT_EQ(Post("GetTitleData", json::object(), ticket).Error(), "NotAuthenticated");
    // The account's other session keeps its ticket and its token.
    EXPECT_EQ(outcome(theirs), RoomsAuthOutcome::Accepted);
    EXPECT_EQ(Post("GetTitleData", json::object(), otherDevice).Status, 200);
}

TEST_F(AccountJourneyTest, AFileOfTheFirstVersionOpensAndItsSessionsGoOn) {
    std::string ticket = Register("old@example.org", "older pass", "Elder");
    Confirm("old@example.org", ticket);
    // Closes the service and its database before the file's tables are changed by hand.
    services.reset();
    {
        // The sessions table as the first version wrote it.
        SqliteDatabase db(DataFolder() / "accounts.sqlite3");
        // The index goes first because SQLite refuses to drop a column that an index uses.
        db.Execute("DROP INDEX sessions_issued_by; ALTER TABLE sessions DROP COLUMN issued_by;");
        // The stored version has to match the older table, so that the next start sees a file to
        // upgrade.
        db.SetUserVersion(1);
    }
    Start();
    EXPECT_EQ(Post("GetTitleData", json::object(), ticket).Status, 200);
    std::string accountId = *Service().AccountForTicket(ticket);
    Reply rooms = Post("GetPhotonAuthenticationToken",
                       {{"PhotonApplicationId", Service().Settings().RoomsApplicationId}}, ticket);
    ASSERT_EQ(rooms.Status, 200) << rooms.Raw;
    EXPECT_EQ(Post("SignOut", json::object(), ticket).Status, 200);
    // Rejecting this token needs the tie between token and ticket, so it shows that the tie is
    // recorded for tokens made after the upgrade.
    EXPECT_EQ(Service().CheckRoomsToken(accountId, rooms.Body["PhotonCustomAuthenticationToken"].get<std::string>()),
              RoomsAuthOutcome::Rejected);
}

TEST_F(AccountJourneyTest, DisplayNameCheckForOtherServices) {
    Register("name@example.org", "naming pass", "Zora");
    EXPECT_FALSE(Service().IsDisplayNameFree("zORA"));
    EXPECT_FALSE(Service().IsDisplayNameFree(" Zora "));
    // Two characters are under the minimum for a name, so this one is not free although nobody
    // holds it.
    EXPECT_FALSE(Service().IsDisplayNameFree("Zo"));
    // Whole names are compared: beginning with a taken name is no clash.
    EXPECT_TRUE(Service().IsDisplayNameFree("Zorana"));
}

}  // namespace
}  // namespace kelvo::server::accounts::testing
