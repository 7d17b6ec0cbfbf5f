// Whole online matches on every client's table: the tables follow their match states trick by trick, the
// moves of the clients that are not the master show at once and are confirmed by the master's echoes, and a
// move the master refuses goes away after the time-out.
#include "table_match_fixture.h"

namespace kelvo_ui::testing {
namespace {

namespace Commands = GameTable::Commands;

TEST_F(TableMatchTest, EveryTableFollowsItsMatchStateAndTheOtherClientsMovesShowAtOnceAndAreConfirmedOnce) {
    PlayerSettings::Default().ScoreLimit = 2000;
    OpenTable();
    // What each adapter raises for its own seat: nothing, every such event being the echo of a prediction.
    std::map<LobbyClient*, int> ownEchoes;
    for (LobbyClient* player : {ben, cy}) {
        As(*player, [&] {
            const int seat = player->LocalSeat();
            player->table->CurrentPresentationAdapter()->CommandGenerated.Add(
                [&ownEchoes, player, seat](const Commands::CommandPtr& c) {
                    const auto* bid = dynamic_cast<const Commands::EngagementDecisionRecordedCommand*>(c.get());
                    const auto* card = dynamic_cast<const Commands::TrickCardPlacedCommand*>(c.get());
                    const auto* trump = dynamic_cast<const Commands::TrumpChosenCommand*>(c.get());
                    const auto* sing = dynamic_cast<const Commands::SingDeclaredCommand*>(c.get());
                    if ((bid && bid->Entry().PlayerId == seat) || (card && card->PlayerId() == seat) ||
                        (trump && trump->PlayerId() == seat) || (sing && sing->PlayerId() == seat)) {
                        ++ownEchoes[player];
                    }
                });
        });
    }

    std::map<LobbyClient*, int> cardsLeft;
    int tricksCompared = 0;
    std::vector<std::string> disagreements;
    const auto allKinds = [&] {
        const Moves& b = moves[ben];
        const Moves& c = moves[cy];
        return b.cards + c.cards > 0 && b.bids + c.bids > 0 && b.trumps + c.trumps > 0 && b.sings + c.sings > 0;
    };
    int deals = 0, lastDeal = 0;
    for (int frame = 0; frame < 20000 && (!allKinds() || deals < 2); ++frame) {
        Frame();
        for (LobbyClient* player : {ben, cy}) PlayThroughTable(*player);
        for (LobbyClient* player : Players()) {
            As(*player, [&] {
                const int left = CardsInHands();
                int& before = cardsLeft[player];
                if (left % 4 == 0 && left < before) {
                    ++tricksCompared;
                    const std::string difference = Disagreement(*player);
                    if (!difference.empty()) disagreements.push_back(player->nickname + ":" + difference);
                }
                before = left;
            });
        }
        const int deal = Read(*ana, [] { return GameData::CurrentDealNumber(); });
        if (deal != lastDeal) ++deals, lastDeal = deal;
    }
    Frames(10);  // the last moves' echoes
    EXPECT_TRUE(allKinds()) << "cards, bids, a trump and a song came from the other clients";
    EXPECT_GE(tricksCompared, 3 * 10);
    EXPECT_TRUE(disagreements.empty()) << ::testing::PrintToString(disagreements);
    for (LobbyClient* player : {ben, cy}) {
        const Moves& done = moves[player];
        EXPECT_EQ(done.shownAtOnce, done.cards + done.bids + done.trumps + done.sings) << player->nickname;
        EXPECT_EQ(done.reconciliations, 0) << player->nickname << ": every prediction was confirmed";
        EXPECT_EQ(ownEchoes[player], 0) << player->nickname << ": no move shown a second time";
        EXPECT_EQ(player->table->OptimisticUpdates()->PendingCount(), 0) << player->nickname;
    }
}

// A move the master refuses: a card the client's stale view held for a moment, and a bid the master does not
// offer. No echo comes; after the time-out the table drops the prediction, shows the match state again and
// lets the seat make its move.
enum class Refused { Card, Bid };
class RefusedMoveTest : public TableMatchTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedMoveTest, IsDroppedAfterTheTimeOutAndTheSeatPlaysOn) {
    const Refused refused = GetParam();
    OpenTable();
    std::string tapped;
    for (int frame = 0; frame < 3000 && tapped.empty(); ++frame) {
        Frame();
        PlayThroughTable(*cy);
        As(*ben, [&] {
            const Moves& done = moves[ben];
            const bool settled = done.lastSeen == GameData::StateSequence() && done.lastActed != done.lastSeen;
            const bool myTurn = GameData::CurrentPlayer() == 2 && settled;
            GameManager& table = *ben->table;
            if (refused == Refused::Card && myTurn && GameData::GamePhase() == 3) {
                // For one tap the client's view holds a card of seat 3 that it may play.
                kelvo_game_logic::Deck& mine = (*GameData::PlayerDecks())[1];
                for (const kelvo_game_logic::Card& card : (*GameData::PlayerDecks())[2]) {
                    mine.AddCard(card);
                    const auto legal = NetworkKelvo::PossibleMoves();
                    const bool playable =
                        std::any_of(legal.begin(), legal.end(), [&](const auto& c) { return c.Equals(card); });
                    if (playable) {
                        tapped = card.CardName();
                        table.OnCardClicked(*CardButton(*ben, tapped));
                    }
                    mine.RemoveCard(card);
                    if (playable) break;
                }
                if (!tapped.empty()) {
                    EXPECT_TRUE(TrickShows(ViewOf(*ben), 2, tapped)) << "shown at once";
                }
            } else if (refused == Refused::Bid && myTurn && GameData::GamePhase() == 2 && !GameData::EngagedPlayer() &&
                       !table.EngagementOriginalOptions().empty()) {
                kelvo::platform::ui::Dropdown& list = *table.engagementMovesScrollList;
                list.AddOptions({"75"});
                list.SetValueWithoutNotify(static_cast<int>(list.options.size()) - 1);
                tapped = "Buy 75";
                table.ConfirmEngagementButton();
                EXPECT_TRUE(TrailShows(ViewOf(*ben), 2, tapped)) << "shown at once";
            }
        });
        if (tapped.empty()) PlayThroughTable(*ben);
    }
    ASSERT_FALSE(tapped.empty());
    // Nothing answers; the prediction stands until its time-out, then goes.
    Frames(40);
    EXPECT_EQ(CountContaining(refused == Refused::Card ? "Invalid move by player 2 with card '" + tapped + "'"
                                                       : "Invalid engagement move 'Buy 75' from player 2"),
              1);
    EXPECT_EQ(moves[ben].reconciliations, 0);
    ASSERT_TRUE(RunUntil([&] { return moves[ben].reconciliations > 0; }, 40));
    EXPECT_EQ(moves[ben].reconciliations, 1);
    As(*ben, [&] {
        EXPECT_EQ(ben->table->OptimisticUpdates()->PendingCount(), 0);
        EXPECT_EQ(Disagreement(*ben), "");
        EXPECT_FALSE(TrickShows(ViewOf(*ben), 2, tapped));
        EXPECT_FALSE(TrailShows(ViewOf(*ben), 2, tapped));
        EXPECT_EQ(GameData::CurrentPlayer(), 2) << "the master still waits for the seat";
        if (refused == Refused::Bid) {
            EXPECT_FALSE(ben->table->EngagementOriginalOptions().empty()) << "asked again";
        }
    });
    // The seat makes a move the master takes, and the match goes on.
    const int64_t before = Read(*ana, [] { return GameData::StateSequence(); });
    const int movesBefore = moves[ben].cards + moves[ben].bids;
    ASSERT_TRUE(RunUntil(
        [&] {
            PlayThroughTable(*ben);
            PlayThroughTable(*cy);
            return moves[ben].cards + moves[ben].bids > movesBefore &&
                   Read(*ana, [] { return GameData::CurrentPlayer(); }) != 2;
        },
        100));
    EXPECT_GT(Read(*ana, [] { return GameData::StateSequence(); }), before);
    EXPECT_EQ(moves[ben].reconciliations, 1);
}

INSTANTIATE_TEST_SUITE_P(TableMatch, RefusedMoveTest, ::testing::Values(Refused::Card, Refused::Bid),
                         [](const auto& info) { return info.param == Refused::Card ? "Card" : "Bid"; });

}  // namespace
}  // namespace kelvo_ui::testing
