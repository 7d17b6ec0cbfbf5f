// A whole local match of one scripted human and three bots, run through the table controller's frame loop
// on the engine host: the human's moves go in through the game session, and whenever the table has caught
// up with the match (nothing queued at the end of a frame) its view model agrees with GameData.
#include <algorithm>
#include <set>

#include "table/local_game_session.h"
#include "table_fixture.h"

namespace kelvo_ui::testing {
namespace {

using namespace GameTable;
using kelvo_game_logic::Deck;

std::vector<std::string> Names(const Deck& deck) {
    std::vector<std::string> names;
    for (const auto& card : deck.GetCards()) names.push_back(card.CardName());
    return names;
}

std::vector<std::string> Ids(const std::vector<Commands::TrickCardView>& trick) {
    std::vector<std::string> ids;
    for (const auto& card : trick) ids.push_back(card.CardId);
    return ids;
}

class LocalMatchTest : public TableTest {
protected:
    NetworkKelvo& Match() { return *static_cast<LocalGameSession*>(table->CurrentSession())->networkKelvo(); }

    // The scripted human of seat 1, through the session: passes (else the first offer), names O, plays its
    // first legal card. It acts only once the table has shown everything so far.
    bool HumanActs() {
        IGameSession& session = *table->CurrentSession();
        if (table->QueuedCommandCount() > 0 || !session.IsWaitingForAction() || Match().IsBotDecisionInFlight()) {
            return false;
        }
        const auto phase = GameData::GamePhase();
        if (phase == 2 && GameData::EngagedPlayer() == 1 && !GameData::PartFire()) {
            session.ProcessFireSelection('O');
            return true;
        }
        if (GameData::CurrentPlayer() != 1) return false;
        if (phase == 2 && !GameData::EngagedPlayer()) {
            const auto offered = NetworkKelvo::PossibleEngagementMoves();
            if (offered.empty()) return false;
            const bool canPass = std::find(offered.begin(), offered.end(), "Pass") != offered.end();
            session.ProcessEngagementMove(1, canPass ? "Pass" : offered.front());
            return true;
        }
        if (phase == 3) {
            const Deck legal = NetworkKelvo::PossibleMoves();
            if (legal.Count() == 0) return false;
            session.ProcessPlayerMove(legal[0].CardName(), 1);
            return true;
        }
        return false;
    }

    // The view model against GameData; a failure names what differs.
    void ExpectViewModelAgrees(const std::string& when) {
        const GameTableController& model = *table->GameTableController();
        const auto& decks = GameData::PlayerDecks();
        for (int seat = 1; seat <= 4; ++seat) {
            const auto& hand = model.HandController.GetHand(seat);
            const std::set<std::string> shown(hand.begin(), hand.end());
            std::set<std::string> held;
            if (decks && decks->size() >= static_cast<size_t>(seat)) {
                for (const auto& name : Names((*decks)[static_cast<size_t>(seat - 1)])) held.insert(name);
            }
            EXPECT_EQ(shown, held) << when << ": hand of seat " << seat;
            EXPECT_EQ(shown.size(), hand.size()) << when << ": a card twice in the hand of seat " << seat;
        }
        EXPECT_EQ(Ids(model.TrickHistoryController.CurrentTrick()), Names(GameData::PlayedDeck())) << when;
        // Latest bid of each seat.
        std::vector<std::string> latest(4);
        for (const auto& entry : model.PlayerStatusController.EngagementTrail()) {
            if (entry.PlayerId >= 1 && entry.PlayerId <= 4)
                latest[static_cast<size_t>(entry.PlayerId - 1)] = entry.Decision;
        }
        const auto& bids = GameData::PlayerEngagement();
        for (size_t i = 0; i < 4; ++i) {
            const std::string expected = bids && bids->size() > i ? (*bids)[i].value_or("") : "";
            EXPECT_EQ(latest[i], expected) << when << ": bid of seat " << i + 1;
        }
        const int phase = GameData::GamePhase().value_or(-1);
        if (phase == 3 || phase == 4) {
            EXPECT_EQ(model.RoundStateController.PartValue(), GameData::PartValue()) << when;
            EXPECT_EQ(model.RoundStateController.TrumpColor(), GameData::PartFire()) << when;
            EXPECT_EQ(model.RoundStateController.PartFire(), GameData::PartFire()) << when;
        }
        const auto totals = GameData::GetMatchTotals().value_or(std::array<int, 2>{0, 0});
        EXPECT_EQ(model.ScoreController.MatchTotals()[0], totals[0]) << when;
        EXPECT_EQ(model.ScoreController.MatchTotals()[1], totals[1]) << when;
    }

    // After a trick's collection: the last trick and the deal's score as well.
    void ExpectTrickShown(const std::string& when) {
        const GameTableController& model = *table->GameTableController();
        EXPECT_EQ(Ids(model.TrickHistoryController.LastCompletedTrick()), Names(GameData::LastPlayedDeck())) << when;
        EXPECT_EQ(model.ScoreController.PartScore(), GameData::PartScore().value_or(std::vector<int>{})) << when;
        EXPECT_EQ(model.ScoreController.DisplayMode(), Commands::ScoreDisplayMode::PartTotals) << when;
    }
};

TEST_F(LocalMatchTest, OneHumanAndThreeBotsPlayFromTheFirstDealToTheMatchEnd) {
    // With a result text the match result shows for its 10 s before the match is cleared.
    auto* result = host->MainScene().CreateObject("EndGameMessage")->AddComponent<kelvo::platform::ui::Text>();
    table->EndGameMessage = result;
    Frame();  // the controller starts
    table->StartGame(GameMode::Local);
    KelvoBot::ApplyPerformanceSettings(4, 40);
    Match().SetTrickEndDelayMs(0);
    Match().SetRoundEndDelayMs(0);

    // Every command the adapter raises, in order, against what the queue hands the view model.
    auto& adapter = *table->CurrentPresentationAdapter();
    std::vector<int64_t> raisedIds;
    adapter.CommandGenerated.Add(
        [&raisedIds](const Commands::CommandPtr& command) { raisedIds.push_back(command->Metadata().EventId); });
    int matchEnded = 0;
    auto ended = Match().EventBus()->Subscribe<kelvo_game_logic::Infrastructure::Events::MatchEndedEvent>(
        [&matchEnded](auto) { ++matchEnded; });
    int tricksWon = 0;
    auto won = Match().EventBus()->Subscribe<kelvo_game_logic::Infrastructure::Events::TrickWonEvent>(
        [&tricksWon](auto) { ++tricksWon; });

    int tricksChecked = 0;
    std::vector<std::string> lastTrickSeen;
    int caughtUpFrames = 0;
    for (int step = 0; step < 400000 && matchEnded == 0; ++step) {
        if (HumanActs()) continue;
        Frame();
        if (table->QueuedCommandCount() == 0 && !Match().IsBotDecisionInFlight()) {
            ++caughtUpFrames;
            const std::string when = "frame " + std::to_string(step);
            ExpectViewModelAgrees(when);
            const auto last = Ids(table->GameTableController()->TrickHistoryController.LastCompletedTrick());
            if (!last.empty() && last != lastTrickSeen && GameData::GamePhase() != 5) {
                ExpectTrickShown(when);
                ++tricksChecked;
            }
            lastTrickSeen = last;
            if (HasFailure()) break;
        }
        if (runner.RunPending() > 0) continue;
        if (kelvo_ai::MainThreadDispatcher::PendingCount() > 0) continue;
        if (table->CurrentSession()->IsWaitingForAction())
            runner.Advance(kelvo::platform::TimeSpan::FromMilliseconds(250));
    }
    ended->Dispose();
    won->Dispose();

    ASSERT_EQ(matchEnded, 1);
    EXPECT_EQ(GameData::GamePhase(), 6);
    // The round's result, then the match's for 10 s, then the match is cleared for the next one.
    for (int i = 0; i < 30 * 3 + 15; ++i) Frame();
    EXPECT_EQ(GameData::GamePhase(), 6);
    EXPECT_NE(result->GetText().find("this game"), std::string::npos);
    EXPECT_EQ(CountLines("[GameManager] Match end popup complete"), 0);
    for (int i = 0; i < 30 * 10; ++i) Frame();
    EXPECT_EQ(CountLines("[GameManager] Match end popup complete"), 1);
    EXPECT_EQ(CountLines("HandleMatchEndComplete() - Resetting for new game"), 1);
    EXPECT_EQ(tricksWon % 10, 0);
    EXPECT_GE(tricksWon, 20);
    // Most tricks are checked right after their collection; the tenth of a deal moves on to the scoring.
    EXPECT_GE(tricksChecked, tricksWon * 8 / 10);
    EXPECT_GT(caughtUpFrames, 0);
    // Nothing dropped, nothing out of order: the ids the adapter raised never go back (rebuilt and
    // predicted commands would carry 0; there are none in a local game).
    EXPECT_TRUE(std::is_sorted(raisedIds.begin(), raisedIds.end()));
    EXPECT_EQ(CountContaining("Invalid move"), 0);
    EXPECT_EQ(CountLines("[GameManager] Cannot show fire selector because PlayerIndicatorsController is null."),
              CountContaining("[GameManager] Cannot show fire selector"));
}

}  // namespace
}  // namespace kelvo_ui::testing
