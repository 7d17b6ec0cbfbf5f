// A running account service for tests: started in-process on 127.0.0.1 port 0 over a temporary folder, with
// a virtual clock and the minimum hash cost, plus a small HTTP client, a reader of the outbox and row counts.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/accounts/account_service_defaults.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "server/accounts/sqlite_database.h"
#include "server/embedded/embedded_services.h"
#include "support/temp_folder.h"

namespace kelvo::server::accounts::testing {

using nlohmann::json;

// Holds one HTTP exchange as the tests read it. Status stays 0 when no answer came, and Body is a
// discarded JSON value when the answer was not JSON, so the helpers below test is_object() before
// they look inside.
struct Reply {
    int Status = 0;
    std::string Raw;
    json Body;
    std::string RetryAfter;
    // Must stay the same type as httplib's own header map, because ToReply assigns one to the
    // other. The comparator makes lookups ignore case, and a multimap keeps repeated headers.
    std::multimap<std::string, std::string, httplib::detail::ci> Headers;

    // The contains() check has to come first: on a const json object, operator[] with a missing
    // key is undefined behaviour. A missing code reads as an empty string.
    std::string Error() const { return Body.is_object() && Body.contains("error") ? Body["error"].get<std::string>() : ""; }
    bool DetailsName(const std::string& field) const {
        return Body.is_object() && Body.contains("errorDetails") && Body["errorDetails"].contains(field);
    }
};

// Every window off (a limit of 0 is no limit).
inline AccountLimits NoLimits() {
    AccountLimits l;
    // The windows are listed by hand, so a RateLimit added to AccountLimits keeps its own default
    // here until it is added to this list.
    for (RateLimit* r :
         {&l.FailedSignInsPerAddress, &l.FailedSignInsPerClient, &l.SignInsPerClient, &l.RegistrationsPerClient,
          &l.MailsPerAddress, &l.MailsPerAddressDaily, &l.MailsPerClient, &l.FailedSignInsPerAddressAndClient,
          &l.DisplayNameChangesPerAccount, &l.DisplayNameChangesPerClient}) {
        *r = {};
    }
    return l;
}

// Restarting is part of the design: SetUp starts the service with the defaults, and a test that
// needs other options calls Start again. Requests go over real HTTP through Client, while
// Service() reaches the object in-process. The clock and the folder belong to the fixture, so the
// virtual time and the stored data carry over a restart.
class AccountServiceFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { services.reset(); }

    // Starts (or restarts over the same folder) with the test defaults changed by `change`.
    void Start(const std::function<void(embedded::EmbeddedServicesOptions&)>& change = {}) {
        // The old instance must go before the new one starts, since both use the same folder.
        // Leaving it to the assignment below would keep the old one alive until the new one is
        // running.
        services.reset();
        embedded::EmbeddedServicesOptions options;
        options.DataFolder = DataFolder();
        // Only a pointer is handed over, so advancing the fixture's clock moves the service's time
        // as well.
        options.Clock = &clock;
        options.Accounts.HashCost = PasswordCost::Minimum();
        // Runs last, so a test can override any of the defaults above. The check is needed because
        // calling an empty std::function throws.
        if (change) change(options);
        services = embedded::EmbeddedServices::Start(std::move(options));
    }

    std::filesystem::path DataFolder() const { return folder.Path() / "data"; }
    // The reference is good only until the next Start, which destroys the services behind it.
    AccountService& Service() { return services->Accounts(); }

    // Built anew for each request: the port can differ after a restart, and parallel threads then
    // share no connection. The timeouts turn a hung service into a failed test.
    httplib::Client Client() {
        httplib::Client client("127.0.0.1", services->Port());
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        client.set_write_timeout(10, 0);
        return client;
    }

    static Reply ToReply(const httplib::Result& result) {
        Reply reply;
        // No HTTP answer at all is recorded as a failure without ending the test. The empty reply
        // with Status 0 then fails the caller's status check too.
        if (!result) {
            ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
            return reply;
        }
        reply.Status = result->status;
        reply.Raw = result->body;
        reply.Headers = result->headers;
        reply.RetryAfter = result->get_header_value("Retry-After");
        // With exceptions off, a body that is not JSON, such as an HTML page, gives a discarded
        // value instead of throwing.
        reply.Body = json::parse(result->body, nullptr, false);
        return reply;
    }

    // Takes the body as text, so a test can also send malformed JSON. Without a ticket the header
    // is left out, whereas an empty ticket still sends it.
    Reply PostRaw(const std::string& route, const std::string& body, const std::optional<std::string>& ticket = {}) {
        auto client = Client();
        httplib::Headers headers;
        if (ticket) headers.emplace("X-PlayFab-SessionTicket", *ticket);
        return ToReply(client.Post(("/account/v1/" + route).c_str(), headers, body, "application/json"));
    }

    Reply Post(const std::string& route, const json& body, const std::optional<std::string>& ticket = {}) {
        return PostRaw(route, body.dump(), ticket);
    }

    Reply GetPage(const std::string& pathAndQuery) { return ToReply(Client().Get(pathAndQuery.c_str())); }

    Reply PostForm(const std::string& path, const httplib::Params& form) { return ToReply(Client().Post(path.c_str(), form)); }

    static json SignInBody(const std::string& email, const std::string& password) {
        return json{{"Email", email},
                    {"Password", password},
                    {"InfoRequestParameters",
                     {{"GetPlayerProfile", true},
                      {"GetUserAccountInfo", true},
                      {"ProfileConstraints", {{"ShowDisplayName", true}, {"ShowContactEmailAddresses", true}}}}}};
    }

    // Registers and answers the session ticket (fails the test when refused).
    std::string Register(const std::string& email, const std::string& password, const std::string& displayName) {
        Reply r = Post("RegisterPlayFabUser", {{"Email", email}, {"Password", password}, {"DisplayName", displayName},
                                               {"RequireBothUsernameAndEmail", false}});
        // EXPECT is used because gtest's fatal ASSERT macros need a function returning void. On
        // refusal the caller goes on with an empty ticket.
        EXPECT_EQ(r.Status, 200) << r.Raw;
        return r.Status == 200 ? r.Body["SessionTicket"].get<std::string>() : std::string();
    }

    std::string SignIn(const std::string& email, const std::string& password) {
        Reply r = Post("LoginWithEmailAddress", SignInBody(email, password));
        EXPECT_EQ(r.Status, 200) << r.Raw;
        return r.Status == 200 ? r.Body["SessionTicket"].get<std::string>() : std::string();
    }

    // Sets the contact address and follows the mail's link, as its owner would.
    void Confirm(const std::string& email, const std::string& ticket) {
        // A failed ASSERT leaves only this method, not the calling test. The request must come
        // directly before LastMail, which simply picks the newest file.
        ASSERT_EQ(Post("AddOrUpdateContactEmail", {{"EmailAddress", email}}, ticket).Status, 200);
        std::string token = LinkToken(LastMail(), "verify");
        ASSERT_EQ(PostForm("/account/verify", {{"token", token}}).Status, 200);
    }

    std::vector<std::filesystem::path> Mails() const {
        std::vector<std::filesystem::path> files;
        auto outbox = const_cast<AccountServiceFixture*>(this)->DataFolder() / "outbox";
        // A missing outbox counts as no mails; directory_iterator would throw on it.
        if (!std::filesystem::exists(outbox)) return files;
        for (const auto& entry : std::filesystem::directory_iterator(outbox)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string LastMail() const {
        auto files = Mails();
        if (files.empty()) {
            ADD_FAILURE() << "no mail in the outbox";
            return {};
        }
        // Names start with the time; the virtual clock may not move between two mails, so take the newest file.
        auto newest = *std::max_element(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
        });
        return testing_support::TempFolder::Read(newest);
    }

    // The token of the mail's "/account/<page>?token=" link.
    static std::string LinkToken(const std::string& mail, const std::string& page) {
        std::string marker = "/account/" + page + "?token=";
        auto at = mail.find(marker);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << page << " link in: " << mail;
            return {};
        }
        auto start = at + marker.size();
        // The token runs to the next line break or space. If the marker for "verify" (22
        // characters) is found at 10 and "abc" follows, start is 32, end is 35 and the result is
        // "abc". When nothing follows the token, end is npos and substr stops at the end of the
        // mail.
        auto end = mail.find_first_of("\r\n ", start);
        return mail.substr(start, end - start);
    }

    // Reads through its own database object next to the running service, so it counts what has
    // been committed. The fallback of -1 matches no real count.
    int64_t Rows(const std::string& table) {
        SqliteDatabase db(DataFolder() / "accounts.sqlite3");
        // The table name is one of our own literals, never input.
        auto st = db.Prepare("SELECT COUNT(*) FROM " + table);
        return st.Step() ? st.Int(0) : -1;
    }

    testing_support::TempFolder folder;
    platform::VirtualClock clock;
    platform::LogCapture log;
    // Declared last so that it is destroyed first, while the folder and the clock it uses still
    // exist.
    std::unique_ptr<embedded::EmbeddedServices> services;
};

}  // namespace kelvo::server::accounts::testing
