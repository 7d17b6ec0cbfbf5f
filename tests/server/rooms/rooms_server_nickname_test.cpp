// Nicknames on the rooms server of our in-process services, with real accounts: an account with a display
// name is shown by that name whatever its hello or later requests ask for; one without may take a name
// that keeps the account service's display-name rules and that no other account holds. Raw peers send
// exactly the frames a hostile client would.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/platform/rooms/rooms_raw_peers.h"
#include "tests/server/accounts/account_service_fixture.h"

namespace kelvo::server::rooms {
namespace {

using accounts::testing::AccountServiceFixture;
using platform::testing::RawPeer;
using json = nlohmann::json;

class RoomsServerNickNameTest : public AccountServiceFixture {
protected:
    struct Account {
        std::string id;
        std::string token;
    };
    struct Member {
        std::unique_ptr<RawPeer> peer;
        int actor = 0;
    };

    void SetUp() override {
        Start([](embedded::EmbeddedServicesOptions& options) { options.RoomsPort = 0; });
    }

    // Registered (with a display name or without), confirmed, holding its rooms token.
    Account SignUp(const std::string& name, std::optional<std::string> displayName) {
        const std::string email = name + "@example.org";
        json body{{"Email", email}, {"Password", name + "'s secret"}, {"RequireBothUsernameAndEmail", false}};
        if (displayName) body["DisplayName"] = *displayName;
        const auto registered = Post("RegisterPlayFabUser", body);
        EXPECT_EQ(registered.Status, 200) << registered.Raw;
        const std::string ticket = registered.Status == 200 ? registered.Body["SessionTicket"].get<std::string>() : "";
        Confirm(email, ticket);
        const auto token = Post("GetPhotonAuthenticationToken",
                                {{"PhotonApplicationId", Service().Settings().RoomsApplicationId}}, ticket);
        EXPECT_EQ(token.Status, 200) << token.Raw;
        return {Service().AccountForTicket(ticket).value_or(""),
                token.Status == 200 ? token.Body["PhotonCustomAuthenticationToken"].get<std::string>() : ""};
    }

    // Signed in with the hello's nickname and in the room "Alpha".
    Member InAlpha(const Account& account, const std::string& nickName) {
        auto peer = std::make_unique<RawPeer>(services->RoomsServer()->Port());
        json hello{{"op", "hello"},
                   {"app_id", Service().Settings().RoomsApplicationId},
                   {"nickname", nickName},
                   {"auth", {{"username", account.id}, {"token", account.token}}}};
        peer->SendText(hello.dump());
        EXPECT_TRUE(peer->ReadUntil("connected_to_master"));
        peer->SendText(R"({"op":"join_or_create_room","name":"Alpha","options":{"visible":true,"open":true,)"
                       R"("max_players":4,"properties":{},"lobby_keys":[]}})");
        const auto joined = Next(*peer, [](const json& frame) { return frame["op"] == "joined_room"; });
        EXPECT_TRUE(joined);
        return {std::move(peer), joined ? joined->value("actor", 0) : 0};
    }

    // The next frame that matches, or none.
    template <class Match>
    static std::optional<json> Next(RawPeer& peer, Match match) {
        for (int frames = 0; frames < 50; ++frames) {
            const auto frame = peer.Read();
            if (!frame) return std::nullopt;
            json parsed = json::parse(*frame, nullptr, false);
            if (parsed.is_object() && parsed.contains("op") && match(parsed)) return parsed;
        }
        return std::nullopt;
    }

    static std::optional<json> NextOp(RawPeer& peer, const std::string& op) {
        return Next(peer, [&](const json& frame) { return frame["op"] == op; });
    }

    // What asking for the nickname ends in: "refused", or the name the room is told.
    static std::string SetNickName(const Member& member, const std::string& asked) {
        member.peer->SendText(json{{"op", "set_nickname"}, {"nickname", asked}}.dump());
        const auto answer = Next(*member.peer, [&](const json& frame) {
            return frame["op"] == "refused" ||
                   (frame["op"] == "player_changed" && frame.value("actor", 0) == member.actor);
        });
        if (!answer) return "no answer";
        if ((*answer)["op"] == "refused") return "refused";
        return answer->value("nickname", "(none)");
    }
};

TEST_F(RoomsServerNickNameTest, AnAccountIsShownByItsOwnNameOnly) {
    const Account ann = SignUp("ann", "Ann");
    const Account mallory = SignUp("mallory", "Mallory");
    const Account nameless = SignUp("zed", std::nullopt);
    const Member annMember = InAlpha(ann, "Ann");
    RawPeer& annPeer = *annMember.peer;

    // The hello asks for another player's name: the room sees the account's own.
    const Member malloryMember = InAlpha(mallory, "Ann");
    const auto entered = NextOp(annPeer, "player_entered");
    ASSERT_TRUE(entered);
    EXPECT_EQ((*entered)["player"]["nickname"], "Mallory");

    // A name that breaks the rules comes to nothing.
    const Member namelessMember = InAlpha(nameless, std::string("Ze\0d", 4));
    const auto enteredNameless = NextOp(annPeer, "player_entered");
    ASSERT_TRUE(enteredNameless);
    EXPECT_EQ((*enteredNameless)["player"]["nickname"], "");

    struct Case {
        const char* name;
        const Member* member;
        std::string asked;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"another's name", &malloryMember, "Ann", "refused"},
        {"another's name in other case", &malloryMember, "aNN", "refused"},
        {"its own name", &malloryMember, "Mallory", "Mallory"},
        {"without a name: another's name", &namelessMember, "ann", "refused"},
        {"without a name: a NUL", &namelessMember, std::string("Ze\0d", 4), "refused"},
        {"without a name: a line break", &namelessMember, "Ze\nd", "refused"},
        {"without a name: a direction control", &namelessMember, "Ze\u202Ed", "refused"},
        {"without a name: a zero-width space", &namelessMember, "Ze\u200Bd", "refused"},
        {"without a name: another's name in full-width letters", &namelessMember, "\uFF21nn", "refused"},
        {"without a name: too long", &namelessMember, std::string(17, 'z'), "refused"},
        {"without a name: a free name, trimmed", &namelessMember, "  Zed ", "Zed"},
    };
    for (const Case& c : cases) EXPECT_EQ(SetNickName(*c.member, c.asked), c.outcome) << c.name;
}

}  // namespace
}  // namespace kelvo::server::rooms
