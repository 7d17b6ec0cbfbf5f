// Four app clients play a seeded match through the rooms server while, in every deal, the current master's
// connection is cut without a goodbye (inside the trick pause, inside the round pause, or at a seeded
// moment): the next master takes over, the dropped player signs in again, rejoins and reclaims its seat,
// and the match resumes. After every deal every client must agree with the master and account for every
// card, every trick and every finished deal once.
#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "game_model/card.h"
#include "lobby_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo_game_logic::Card;
using kelvo_game_logic::NetworkKelvo;
using kelvo_game_logic::PlayerAssignment;
using JoinState = MatchMaking::JoinState;

class OnlineChaosTest : public LobbyTest {
protected:
    static constexpr const char* kRoom = "Chaos";
    // The phases of the pause after a trick and of the pause after a deal.
    static constexpr int kTrickPause = 4;
    static constexpr int kRoundPause = 5;

    bool IsMasterClient(LobbyClient& player) {
        return player.rooms->InRoom() && player.rooms->LocalPlayer() && player.rooms->LocalPlayer()->IsMasterClient;
    }


    static int CardCount(const std::optional<std::vector<kelvo_game_logic::Deck>>& decks) {
        int count = 0;
        if (decks) {
            for (const auto& deck : *decks) count += static_cast<int>(deck.Count());
        }
        return count;
    }
    static int Points(const std::optional<std::vector<kelvo_game_logic::Deck>>& decks) {
        int points = 0;
        if (decks) {
            for (const auto& deck : *decks)
                for (const Card& card : deck.GetCards()) points += Card::PointsOf(card.CardValue());
        }
        return points;
    }

    // The state of one client at the end of a deal (every card won, nothing on the table): a text of
    // what is wrong, empty when all is well.
    std::string CheckDealEnd(LobbyClient& player, const std::set<int>& actorsInRoom) {
        return Read(player, [&] {
            std::string wrong;
            const int inHands = CardCount(GameData::PlayerDecks());
            const int won = CardCount(GameData::TeamsDecks());
            const int onTable = static_cast<int>(GameData::PlayedDeck().Count());
            if (inHands + won + onTable != 40) {
                wrong +=
                    " cards " + std::to_string(inHands) + "+" + std::to_string(won) + "+" + std::to_string(onTable);
            }
            const auto& score = GameData::PartScore();
            const int counted = score ? std::accumulate(score->begin(), score->end(), 0) : 0;
            // Each trick's points once, the last trick's 10, and what was sung.
            const int expected = Points(GameData::TeamsDecks()) + 10 + GameData::TotalSungPoints();
            if (counted != expected) {
                wrong += " score " + std::to_string(counted) + " for " + std::to_string(expected);
            }
            std::map<int, int> seatsOfActor;
            for (const PlayerAssignment& seat : GameData::PlayerAssignments()) {
                if (seat.ActorNumber) ++seatsOfActor[*seat.ActorNumber];
            }
            for (const auto& [actor, seats] : seatsOfActor) {
                if (seats != 1) wrong += " actor " + std::to_string(actor) + " holds " + std::to_string(seats);
                if (!actorsInRoom.count(actor)) wrong += " actor " + std::to_string(actor) + " is gone";
            }
            return wrong;
        });
    }

    int ScoreRows(LobbyClient& player) {
        return Read(player, [] {
            const auto& sheet = GameData::MatchScoreSheet();
            return sheet ? static_cast<int>(sheet->size()) : 0;
        });
    }
};

TEST_F(OnlineChaosTest, TheMastersConnectionIsCutInEveryDealAndTheMatchStillAddsUp) {
    UseServer();
    PlayerSettings::Default().ScoreLimit = 600;
    LobbyClient& ana = AddClient("acct-1", "Ana");
    LobbyClient& ben = AddClient("acct-2", "Ben");
    LobbyClient& cy = AddClient("acct-3", "Cy");
    LobbyClient& dan = AddClient("acct-4", "Dan");
    std::vector<LobbyClient*> players{&ana, &ben, &cy, &dan};
    ASSERT_NO_FATAL_FAILURE(SignIn(players));
    As(ana, [&] { ana.lobby->OnCreateRoomWithName(kRoom, 60); });
    ASSERT_TRUE(RunUntil([&] { return ana.OnRoomPage(); }));
    for (LobbyClient* joiner : {&ben, &cy, &dan}) {
        As(*joiner, [&] { joiner->lobby->JoinRoom(kRoom); });
        ASSERT_TRUE(RunUntil([&] { return joiner->lobby->CurrentJoinState() == JoinState::AssignedToSeat; }))
            << joiner->nickname;
    }
    Frames(3);

    LobbyClient* master = &ana;
    auto startOrResume = [&] {
        As(*master, [&] {
            kelvo_ai::KelvoBot::ApplyPerformanceSettings(2, 20);
            master->lobbyScene.startButton->onClick.Invoke();
            // The master's own seat plays on autoplay; the others play scripted moves.
            master->table->CurrentSession()->BotChange(true);
        });
        return RunUntil(
            [&] { return std::all_of(players.begin(), players.end(), [](auto* p) { return p->OnTable(); }); });
    };
    ASSERT_TRUE(startOrResume());

    std::mt19937 rng(static_cast<uint32_t>(kSeed));
    enum class CutAt { TrickPause, RoundPause, SeededFrame };
    int deal = Read(ana, [] { return GameData::CurrentDealNumber(); });
    int dealIndex = 0;
    bool cutThisDeal = false;
    int framesIntoDeal = 0;
    int seededFrame = 20 + static_cast<int>(rng() % 150);
    int checkedDealEnd = -1;
    int rowsAtDealStart = ScoreRows(ana);
    int cuts = 0, dealsChecked = 0, framesInRoundPause = 0;
    int cutsOfKind[3] = {0, 0, 0};
    bool ended = false;

    auto cut = [&]() {
        LobbyClient& dropped = *master;
        SCOPED_TRACE("cut " + dropped.nickname + " in deal " + std::to_string(deal));
        dynamic_cast<kelvo::platform::NetworkRoomsClient&>(*dropped.rooms)
            .SimulateConnectionLoss(kelvo::platform::RoomsDisconnectCause::ClientTimeout);
        ++cuts;
        LobbyClient* next = nullptr;
        ASSERT_TRUE(RunUntil([&] {
            for (LobbyClient* p : players) {
                if (p != &dropped && IsMasterClient(*p)) next = p;
            }
            return next && !dropped.rooms->IsConnected() && next->OnRoomPage();
        }));
        master = next;
        // The dropped player signs in again and comes back for its seat.
        As(dropped, [&] { dropped.lobby->StartClient(); });
        ASSERT_TRUE(RunUntil([&] { return InLobby(dropped); }));
        As(dropped, [&] { dropped.lobby->JoinRoom(kRoom); });
        ASSERT_TRUE(RunUntil([&] { return dropped.lobby->CurrentJoinState() == JoinState::AssignedToSeat; }));
        Frames(3);
        ASSERT_TRUE(startOrResume()) << "the new master " << master->nickname << " resumes";
    };

    for (int frame = 0; frame < 60000 && !ended && !HasFatalFailure(); ++frame) {
        Frame();
        ++framesIntoDeal;
        for (LobbyClient* p : players) {
            if (p != master) Decide(*p);
        }
        const auto [nowDeal, phase, trickOnTable, handsEmpty] = Read(*master, [] {
            const auto& hands = GameData::PlayerDecks();
            const bool empty =
                !hands || std::all_of(hands->begin(), hands->end(), [](const auto& hand) { return hand.Count() == 0; });
            return std::tuple(GameData::CurrentDealNumber(), GameData::GamePhase().value_or(0),
                              static_cast<int>(GameData::PlayedDeck().Count()), empty);
        });
        // Every client in the round's pause, once what the master wrote has reached everybody.
        framesInRoundPause = phase == kRoundPause ? framesInRoundPause + 1 : 0;
        if (framesInRoundPause >= 3 && checkedDealEnd != nowDeal) {
            checkedDealEnd = nowDeal;
            Settle();
            std::set<int> actors;
            for (LobbyClient* p : players) {
                if (p->rooms->InRoom()) actors.insert(p->rooms->LocalPlayer()->ActorNumber);
            }
            const std::string reference = Read(*master, [] { return GameData::Serialize(); });
            for (LobbyClient* p : players) {
                EXPECT_EQ(CheckDealEnd(*p, actors), "") << p->nickname << " deal " << nowDeal;
                EXPECT_EQ(Read(*p, [] { return GameData::Serialize(); }), reference) << p->nickname;
            }
            ++dealsChecked;
        }
        if (nowDeal != deal) {
            if (phase != 0) {
                EXPECT_EQ(ScoreRows(*master), rowsAtDealStart + 1) << "one row per finished deal";
            }
            rowsAtDealStart = ScoreRows(*master);
            deal = nowDeal;
            ++dealIndex;
            cutThisDeal = false;
            framesIntoDeal = 0;
            seededFrame = 20 + static_cast<int>(rng() % 150);
        }
        if (!cutThisDeal && phase > 0) {
            const CutAt kind = static_cast<CutAt>(dealIndex % 3);
            const bool now = (kind == CutAt::TrickPause && phase == kTrickPause) ||
                             (kind == CutAt::RoundPause && framesInRoundPause == 6) ||
                             (kind == CutAt::SeededFrame && framesIntoDeal >= seededFrame);
            if (now) {
                cutThisDeal = true;
                ++cutsOfKind[static_cast<int>(kind)];
                cut();
                framesInRoundPause = 0;
            }
        }
        ended = dealIndex > 0 && phase == 0 && master->OnRoomPage();
    }
    ASSERT_TRUE(ended) << "the match reached its end after " << dealIndex << " deals";
    EXPECT_GE(dealIndex, 6);
    EXPECT_GE(cuts, dealIndex) << "a cut in every deal";
    for (int kind = 0; kind < 3; ++kind) EXPECT_GE(cutsOfKind[kind], 1) << "cut kind " << kind;
    // The last deal ends the match without a round pause: its end is the match's end, compared below.
    EXPECT_GE(dealsChecked, dealIndex - 1);
    ASSERT_TRUE(
        RunUntil([&] { return std::all_of(players.begin(), players.end(), [](auto* p) { return p->OnRoomPage(); }); }));
    Frames(3);
    const std::string reference = Read(*master, [] { return GameData::Serialize(); });
    for (LobbyClient* p : players) EXPECT_EQ(Read(*p, [] { return GameData::Serialize(); }), reference) << p->nickname;
}

}  // namespace
}  // namespace kelvo_ui::testing
