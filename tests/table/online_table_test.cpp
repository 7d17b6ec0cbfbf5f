// An online table of two clients in one process on the in-process rooms service, each with its own
// process-wide state, its own scene with a table controller and a stand-in for the lobby: the client that
// is not the master hands its moves to its game session, which sends them to the master; the predictions
// the test files for those moves are confirmed by the master's echoes and raise nothing, and one that no
// echo answers is rejected after the time-out with one reconciliation.
#include <algorithm>

#include "game_model/events/i_game_event_bus.h"
#include "platform/host/scene.h"
#include "platform/rooms/rooms_service.h"
#include "platform/rooms/test_rooms_auth_verifier.h"
#include "platform/rooms/in_process_rooms_client.h"
#include "support/online_table_client.h"
#include "table_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::RoomValue;
using kelvo::platform::TimeSpan;
using kelvo_game_logic::Deck;
using kelvo_game_logic::testing::OnlineTableClient;
namespace E = kelvo_game_logic::Infrastructure::Events;

// The lobby's part that the table reaches: the room's controller, servicing and leaving.
class LobbyStandIn : public ITableMatchMaking {
public:
    explicit LobbyStandIn(OnlineTableClient& client) : client_(client) {}
    void SetKickedState(const std::string&, const std::string&, kelvo_game_logic::KickReason) override {}
    void ShowCanvasForLateJoiner() override {}
    NetworkKelvo* networkKelvo() override { return client_.match.get(); }
    GameManager* gameManager() override { return table_; }
    void SetGameManager(GameManager* table) override { table_ = table; }
    void StartClient() override {}
    void ServiceClient() override { client_.rooms->Service(); }
    void QuitGameAndLeaveRoom() override { client_.rooms->LeaveRoom(); }
    void DisconnectIntentionally() override { client_.rooms->Disconnect(); }
    void LeaveRoom() override { client_.rooms->LeaveRoom(); }
    bool InRoom() const override { return client_.rooms->InRoom(); }
    bool IsConnected() const override { return client_.rooms->IsConnected(); }
    int GetTurnTimerSeconds() const override { return 60; }
    void StartProbationTimer(int) override {}

private:
    OnlineTableClient& client_;
    GameManager* table_ = nullptr;
};

struct Player {
    std::unique_ptr<OnlineTableClient> client;
    std::unique_ptr<LobbyStandIn> lobby;
    GameManager* table = nullptr;
};

class OnlineTableTest : public TableTest {
protected:
    void TearDown() override {
        host.reset();
        players.clear();
        OnlineTableClient::Deactivate();
    }

    // Signed in and in the room "Alpha", with its controller, its scene and its table (game started online,
    // the room's controller registered as the lobby does when it joins).
    Player& Join(const std::string& accountId, const std::string& nickname) {
        verifier->Allow(accountId, "token-" + accountId);
        players.push_back(Player{std::make_unique<OnlineTableClient>(
                                     std::make_unique<kelvo::platform::InProcessRoomsClient>(service), accountId, nickname), nullptr, nullptr});
        Player& player = players.back();
        OnlineTableClient& client = *player.client;
        client.CreateMatch();
        EXPECT_TRUE(client.rooms->Connect("kelvo-test-app"));
        client.Frame();
        kelvo::platform::RoomOptions options;
        options.CustomRoomProperties = {
            {"GameData", RoomValue("")}, {"EmptySeats", RoomValue(4)}, {"OccupiedSeats", RoomValue(0)}};
        EXPECT_TRUE(client.rooms->JoinOrCreateRoom("Alpha", options));
        client.Frame();
        if (players.size() == 1) client.match->InitializeRoomWithMaster(client.ActorNumber());

        auto& scene = host->CreateScene(accountId);
        scene.SetDispatcherContext(&client.dispatcher);
        scene.AddContextHooks([&client] { client.Activate(); }, [] { OnlineTableClient::Deactivate(); });
        player.lobby = std::make_unique<LobbyStandIn>(client);
        client.Activate();
        player.table = scene.CreateObject("GameManager")->AddComponent<GameManager>();
        player.table->matchMaking = player.lobby.get();
        OnlineTableClient::Deactivate();
        host->Tick(0.1);
        client.Activate();
        player.table->StartGame(GameMode::Online);
        player.table->RegisterNetworkInstance(client.match.get());
        OnlineTableClient::Deactivate();
        return player;
    }

    // One frame of 100 ms for everyone, the bots' scripted answers, then the virtual time.
    void Step() {
        host->Tick(0.1);
        for (Player& player : players) AnswerBots(player);
        runner.Advance(TimeSpan::FromMilliseconds(100));
    }

    // The master's bot seats pass, name O and play their first legal card.
    void AnswerBots(Player& player) {
        player.client->Activate();
        auto& bot = player.client->bot;
        while (bot.WaitingCount() > 0) {
            const auto asked = bot.AskedDecisions().back();
            bot.HandBack([asked](kelvo_game_logic::IBotMatch& match) {
                if (asked.kind == kelvo_game_logic::BotDecision::Kind::Fire) {
                    match.ProcessFireSelection('O');
                } else if (asked.kind == kelvo_game_logic::BotDecision::Kind::Engagement) {
                    const auto offered = NetworkKelvo::PossibleEngagementMoves();
                    const bool pass = std::find(offered.begin(), offered.end(), "Pass") != offered.end();
                    match.ProcessEngagementMove(asked.seat, pass ? "Pass" : offered.front());
                } else {
                    match.ProcessPlayerMove(NetworkKelvo::PossibleMoves()[0].CardName(), asked.seat);
                }
            });
        }
        OnlineTableClient::Deactivate();
    }

    std::shared_ptr<kelvo::platform::TestRoomsAuthVerifier> verifier =
        std::make_shared<kelvo::platform::TestRoomsAuthVerifier>();
    std::shared_ptr<kelvo::platform::RoomsService> service = std::make_shared<kelvo::platform::RoomsService>(
        kelvo::platform::RoomsServiceSettings{"kelvo-test-app", "PlayFabId", {}}, verifier);
    std::deque<Player> players;
};

TEST_F(OnlineTableTest, TheOtherClientsMovesGoToTheMasterAndTheirPredictionsAreConfirmedByTheEchoes) {
    Player& master = Join("acct-1", "Ana");
    Player& other = Join("acct-2", "Ben");
    for (int i = 0; i < 3; ++i) Step();  // the master seats Ben, Ben loads the room's state
    OnlineTableClient& ben = *other.client;
    ben.Activate();
    ASSERT_EQ(ben.bot.MyLogicalPlayerId(), 2);
    ASSERT_FALSE(ben.IsMaster());
    EXPECT_FALSE(other.table->IsAuthoritativeEventFeed());
    GameTable::OptimisticUpdateManager& predictions = *other.table->OptimisticUpdates();
    // What Ben's adapter raises for Ben's own seat: nothing, every such event being an echo.
    std::vector<std::string> ownCommands;
    other.table->CurrentPresentationAdapter()->CommandGenerated.Add(
        [&ownCommands](const GameTable::Commands::CommandPtr& c) {
            namespace C = GameTable::Commands;
            const auto* bid = dynamic_cast<const C::EngagementDecisionRecordedCommand*>(c.get());
            const auto* card = dynamic_cast<const C::TrickCardPlacedCommand*>(c.get());
            const auto* hand = dynamic_cast<const C::UpdateHandCardCommand*>(c.get());
            const auto* trump = dynamic_cast<const C::TrumpChosenCommand*>(c.get());
            if ((bid && bid->Entry().PlayerId == 2) || (card && card->PlayerId() == 2) ||
                (hand && hand->PlayerId() == 2) || (trump && trump->PlayerId() == 2)) {
                ownCommands.emplace_back(c->KindName());
            }
        });
    int reconciliations = 0;
    predictions.OnReconciliationRequired.Add([&reconciliations] { ++reconciliations; });
    OnlineTableClient::Deactivate();

    master.client->Activate();
    master.client->match->StartGameHosted();
    OnlineTableClient::Deactivate();
    for (int i = 0; i < 5; ++i) Step();
    master.client->Activate();
    EXPECT_TRUE(master.table->IsAuthoritativeEventFeed());
    OnlineTableClient::Deactivate();

    // Ben's moves: a contract of 80 when nobody bought yet, else a pass; the trump O; the first legal card.
    // Ana, on the master, bids and plays through her own session.
    int benMoves = 0;
    int64_t lastActed[2] = {-1, -1};
    std::vector<std::string> benCards;
    for (int step = 0; step < 2000 && benMoves < 8; ++step) {
        Step();
        for (int index = 0; index < 2; ++index) {
            Player& player = players[static_cast<size_t>(index)];
            player.client->Activate();
            const int seat = index + 1;
            IGameSession& session = *player.table->CurrentSession();
            const bool due = lastActed[index] != GameData::StateSequence() && GameData::CurrentPlayer() == seat &&
                             (index == 1 || player.client->match->isWaitingForAction());
            const bool trumpDue = GameData::GamePhase() == 2 && GameData::EngagedPlayer() == seat &&
                                  !GameData::PartFire() && lastActed[index] != GameData::StateSequence();
            if (trumpDue) {
                lastActed[index] = GameData::StateSequence();
                if (index == 1) predictions.TryApplyOptimisticTrumpSelection(seat, 'O');
                session.ProcessFireSelection('O');
                benMoves += index;
            } else if (due && GameData::GamePhase() == 2 && !GameData::EngagedPlayer()) {
                const auto offered = NetworkKelvo::PossibleEngagementMoves();
                const bool pass = std::find(offered.begin(), offered.end(), "Pass") != offered.end();
                const bool buy = std::find(offered.begin(), offered.end(), "Buy 80") != offered.end();
                const std::string bid = NetworkKelvo::GetHighestBid()[0] == 0 && buy ? "Buy 80"
                                        : pass                                       ? "Pass"
                                                                                     : offered.front();
                lastActed[index] = GameData::StateSequence();
                if (index == 1) predictions.TryApplyOptimisticEngagement(seat, bid);
                session.ProcessEngagementMove(seat, bid);
                benMoves += index;
            } else if (due && GameData::GamePhase() == 3) {
                const Deck legal = NetworkKelvo::PossibleMoves();
                if (legal.Count() > 0) {
                    lastActed[index] = GameData::StateSequence();
                    const std::string card = legal[0].CardName();
                    if (index == 1) {
                        predictions.TryApplyOptimisticCardPlay(seat, card);
                        benCards.push_back(card);
                    }
                    session.ProcessPlayerMove(card, seat);
                    benMoves += index;
                }
            }
            OnlineTableClient::Deactivate();
        }
    }
    for (int i = 0; i < 5; ++i) Step();

    ASSERT_GE(benMoves, 8);
    ASSERT_FALSE(benCards.empty());
    // The master took every one of Ben's moves from room events; Ben's own state came only from the master.
    EXPECT_EQ(CountContaining("Master client received move '"), static_cast<int>(benCards.size()));
    EXPECT_GE(CountContaining("Master client received engagement move '"), 1);
    // Every echo confirmed its prediction and raised nothing.
    EXPECT_EQ(CountContaining("[Optimistic] Skipping "), benMoves);
    EXPECT_EQ(CountContaining("[Optimistic] Prediction confirmed: "), benMoves);
    ben.Activate();
    const GameTable::GameTableController& model = *other.table->GameTableController();
    EXPECT_TRUE(ownCommands.empty()) << ownCommands.front();
    EXPECT_EQ(reconciliations, 0);
    const auto& hand = model.HandController.GetHand(2);
    for (const auto& card : benCards) EXPECT_NE(std::find(hand.begin(), hand.end(), card), hand.end()) << card;
    // Ana's moves reached Ben's table through the adapter as usual.
    EXPECT_LT(model.HandController.GetHand(1).size(), 10u);

    // A sing nobody declares has no echo: 5 s on the UTC clock and a sweep later, one reconciliation.
    EXPECT_EQ(predictions.PendingCount(), 0);
    predictions.TryApplyOptimisticSing(2, 'B', 20);
    OnlineTableClient::Deactivate();
    for (int i = 0; i < 70; ++i) {
        host->Tick(0.1);
        runner.Advance(TimeSpan::FromMilliseconds(100));
    }
    ben.Activate();
    EXPECT_EQ(predictions.PendingCount(), 0);
    EXPECT_EQ(reconciliations, 1);
    EXPECT_EQ(CountLines("[Optimistic] Prediction rejected: sing_2_B, reason: Timeout - no master response"), 1);
    EXPECT_EQ(CountLines("[GameManager] Optimistic reconciliation required - refreshing UI from authoritative state"),
              1);
    OnlineTableClient::Deactivate();
}

}  // namespace
}  // namespace kelvo_ui::testing
