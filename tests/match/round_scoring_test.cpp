// Round scoring and match end: the row a round adds, the score limit and where it comes from, the round
// pause and the next deal, the wait for the table and the reset after it; then whole local matches played
// by a scripted player that picks legal moves, with the match's invariants checked after every step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "match/card_play_fixture.h"
#include "platform/core/random.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::RoomValue;
using kelvo::platform::TimeSpan;
using kelvo::platform::testing::FakeRoomsClient;

class RoundScoringTest : public PlayTest {
protected:
    // The tenth trick has been collected: every card is in a pile, and the round is to be scored.
    static void RoundPlayed(int engaged, int contract, std::vector<int> partScore) {
        GameData::EngagedPlayer() = engaged;
        GameData::PartValue() = contract;
        GameData::PartFire() = 'O';
        GameData::PartScore() = std::move(partScore);
        GameData::PartFirstPlayer() = 2;
        GameData::CurrentPlayer() = 1;
        GameData::PlayerDecks() = std::vector<Deck>(4);
        Deck all = Deck::CreateNewDeck();
        std::vector<Deck> piles(2);
        for (size_t i = 0; i < all.Count(); ++i) piles[i % 2].AddCard(all[i]);
        GameData::TeamsDecks() = piles;
        GameData::LastPlayedDeck() = Cards({"1O", "2O", "3O", "4O"});
        GameData::GamePhase() = 5;
    }
};

// One round and the row it should add. Index 0 of partScore and row belongs to seats 1 and 3,
// index 1 to seats 2 and 4, and engaged is a seat number from 1 to 4.
struct RowCase {
    int engaged;
    int contract;
    std::vector<int> partScore;
    std::vector<int> row;
};

TEST_F(RoundScoringTest, RoundScoresOnlyItsContractToTheTeamThatEarnedIt) {
    // The engaged team is compared with its contract, and the contract is what gets written. In
    // the first row seat 2 plays for index 1, and 100 of 100 is enough. In the second, 99 falls
    // short, so index 0 receives 100 and not its own 31 points.
    const std::vector<RowCase> cases{
        {2, 100, {30, 100}, {0, 100}},   // made exactly
        {2, 100, {31, 99}, {100, 0}},    // one short: the defenders score it
        {3, 160, {170, 30}, {160, 0}},   // the defenders' points do not count
        {1, 90, {40, 90}, {0, 90}},
    };
    for (const auto& c : cases) {
        // The cases share one fixture and static data. Without the reset the second case would
        // find the first one's row, and the check for exactly one row would fail.
        GameData::ResetContext();
        GameData::StateSequence() = 1;
        auto match = LocalTable();
        RoundPlayed(c.engaged, c.contract, c.partScore);
        // Subscribed before the phase advances, as the summary is published during that call.
        Recorded<Events::ScoreSummaryUpdatedEvent> summaries(*match->EventBus());

        match->AdvanceGamePhase();

        EXPECT_TRUE(log.Contains("CountRoundScoresPhase()"));
        ASSERT_EQ(GameData::MatchScoreSheet()->size(), 1u);
        EXPECT_EQ(GameData::MatchScoreSheet()->back(), c.row) << c.engaged << " " << c.contract;
        ASSERT_EQ(summaries.events.size(), 1u);
        EXPECT_EQ(summaries.events[0].MatchScores(), (std::vector<std::vector<int32_t>>{{c.row[0], c.row[1]}}));
        // The trick is emptied, never dropped, and the table pauses before the next deal.
        EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
        EXPECT_EQ(GameData::GamePhase(), 5);
        EXPECT_TRUE(match->isWaitingForAction());
        EXPECT_TRUE(match->IsTablePauseInFlight());
    }
}

TEST_F(RoundScoringTest, ReachingTheLimitEndsTheMatch) {
    auto match = LocalTable();
    // The rows add up to 330 for team 1 and 190 for team 2. A made contract of 120 brings team 1
    // to 450, below the limit; the 160 that follows makes it 610.
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{170, 0}, {0, 90}, {160, 0}, {0, 100}};
    RoundPlayed(1, 120, {125, 5});
    match->AdvanceGamePhase();
    // 450 to 190: no end yet.
    EXPECT_EQ(GameData::GamePhase(), 5);
    EXPECT_FALSE(log.Contains("Score limit reached!"));

    match->SetRoundEndDelayMs(0);
    Recorded<Events::MatchEndedEvent> ended(*match->EventBus());
    RoundPlayed(3, 160, {165, 0});
    // The first round left the match waiting in its round pause. The wait is lifted by hand and
    // the scoring step called directly, so the second round does not depend on that pause running
    // out.
    match->SetWaitingForAction(false);
    match->CountRoundScoresPhase();

    EXPECT_TRUE(log.Contains("Score limit reached! Team1: 610, Team2: 190, Limit: 600"));
    EXPECT_EQ(GameData::GamePhase(), 6);
    ASSERT_EQ(ended.events.size(), 1u);
    EXPECT_EQ(ended.events[0].Team1Total(), 610);
    EXPECT_EQ(ended.events[0].Team2Total(), 190);
    EXPECT_EQ(ended.events[0].WinningTeamId(), 1);
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_EQ(match->steps, std::vector<std::string>{});  // no next deal

    // The next step only waits for the table.
    match->AdvanceGamePhase();
    EXPECT_TRUE(log.Contains("MatchEndPhase() - Score limit reached, waiting for UI to complete"));
    EXPECT_TRUE(match->isWaitingForAction());
}

TEST_F(RoundScoringTest, TieAtTheLimitGoesToTeamTwo) {
    auto match = LocalTable();
    // Team 1 makes its 70 and reaches 530 + 70 = 600, level with team 2. Team 1 needs strictly
    // more points to win, so equal totals name team 2.
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{530, 600}};
    Recorded<Events::MatchEndedEvent> ended(*match->EventBus());
    RoundPlayed(1, 70, {80, 50});
    match->AdvanceGamePhase();
    ASSERT_EQ(ended.events.size(), 1u);
    EXPECT_EQ(ended.events[0].Team1Total(), 600);
    EXPECT_EQ(ended.events[0].Team2Total(), 600);
    EXPECT_EQ(ended.events[0].WinningTeamId(), 2);
}

TEST_F(RoundScoringTest, LimitComesFromThePreferenceOfflineAndFromTheRoomOnline) {
    preferences->SetInt(kelvo_ui::PlayerSettings::ScoreLimitKey, 400);
    EXPECT_EQ(LocalTable()->GetScoreLimit(), 400);

    auto client = FakeRoomsClient::InRoomAs(1, true);
    auto online = OnlineTable(client.get());
    // The online match uses the default of 600 although the preference is 400, so a player's own
    // setting does not change a shared match. Leaving the room brings back 600 as well, and not
    // the preference.
    EXPECT_EQ(online->GetScoreLimit(), 600);  // no such property
    client->Room()->properties.insert_or_assign("ScoreLimit", RoomValue(1000));
    EXPECT_EQ(online->GetScoreLimit(), 1000);
    client->LeaveRoom();
    EXPECT_EQ(online->GetScoreLimit(), 600);

    // With the preference at 400 a local match ends as soon as a team has 400.
    kelvo::platform::RoomsClientLocator::SetCurrent(nullptr);
    auto match = LocalTable();
    // 300 + 100 is exactly 400, which shows that reaching the limit is enough and that it need not
    // be passed.
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{300, 0}};
    RoundPlayed(1, 100, {100, 30});
    match->AdvanceGamePhase();
    EXPECT_TRUE(log.Contains("Score limit reached! Team1: 400, Team2: 0, Limit: 400"));
}

TEST_F(RoundScoringTest, NextDealFollowsTheRoundPause) {
    auto match = LocalTable();
    // Dispatched before the recording starts, so the turn events found later come from the round's
    // end and not from the setup.
    match->DispatchStateEvents("Setup");
    RoundPlayed(2, 100, {30, 100});
    Recorded<Events::ActivePlayerChangedEvent> turns(*match->EventBus());

    match->AdvanceGamePhase();
    // The pause lasts 3000 ms. One millisecond earlier a frame changes nothing; after the last
    // millisecond the next frame continues the round.
    runner.Advance(TimeSpan::FromMilliseconds(2999));
    RunFrame();
    EXPECT_TRUE(match->steps.empty());
    EXPECT_TRUE(match->isWaitingForAction());

    runner.Advance(TimeSpan::FromMilliseconds(1));
    RunFrame();
    EXPECT_TRUE(log.Contains("[OnDealCompleted] Deal #1 completed"));
    EXPECT_EQ(GameData::CurrentDealNumber(), 1);
    // One row and first seat 2: seat 3 resumes.
    ASSERT_FALSE(turns.events.empty());
    // The first seat of the next deal is worked out from the score sheet: first seat 2 advanced by
    // one row gives seat 3.
    EXPECT_EQ(turns.events.back().PlayerId(), 3);
    EXPECT_EQ(turns.events.back().Reason(), "RoundResumedFromMatchScore");
    EXPECT_EQ(GameData::CurrentPlayer(), 3);
    // All cards are back in one undealt deck and the piles have no value any more. If both were
    // kept, cards would exist twice when the next deal starts.
    ASSERT_TRUE(GameData::FullCardDeck());
    EXPECT_EQ(GameData::FullCardDeck()->Count(), 40u);
    EXPECT_FALSE(GameData::TeamsDecks());
    EXPECT_EQ(GameData::GamePhase(), 1);
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_TRUE(log.Contains("ContinueRoundEndProcessing complete - advancing to StartNewRound"));
    EXPECT_EQ(match->steps, std::vector<std::string>{"StartNewRound"});
}

TEST_F(RoundScoringTest, WithoutARoundPauseTheNextDealComesInTheSameCall) {
    auto match = LocalTable();
    // With a delay of 0 there is no pause to wait for, so neither the clock nor a frame has to
    // move before the next deal is reached.
    match->SetRoundEndDelayMs(0);
    RoundPlayed(1, 80, {90, 40});
    match->AdvanceGamePhase();
    EXPECT_EQ(match->steps, std::vector<std::string>{"StartNewRound"});
    EXPECT_EQ(GameData::MatchScoreSheet(), (std::vector<std::vector<int>>{{80, 0}}));
}

TEST_F(RoundScoringTest, MatchEndCompleteClearsTheMatchButKeepsSeatsAndRotation) {
    FakeGameManager table;
    GameManagerLocator::SetSceneLookup([&table] { return &table; });
    auto match = LocalTable(&table);
    RoundPlayed(1, 100, {110, 20});
    // The two rows add up to 600 for team 1, a match that has reached its limit, in line with
    // phase 6 below.
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{500, 0}, {100, 0}};
    GameData::GamePhase() = 6;
    GameData::CurrentDealNumber() = 2;
    GameData::OriginalPlayerAssignments() = GameData::PlayerAssignments();
    GameData::AlreadySung() = {'C'};
    GameData::HasSungThisTurn() = true;
    GameData::TotalSungPoints() = 20;
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>(4, std::string("Pass"));
    GameData::PlayerEngagementHistory() = std::vector<std::vector<std::string>>(4);
    GameData::PlayedDeck() = Cards({"7C"});
    GameData::LifecycleState() = GameLifecycleState::GameInProgress;
    // A running match is set up, with no pause and the lifecycle in progress, so that the paused,
    // waiting state at the end must come from the reset.
    match->SetLocalPauseState(false);
    const auto seats = GameData::PlayerAssignments();
    // Read before the last step of the old match. The check for sequence + 1 therefore covers both
    // calls, and together they may raise it by one only.
    const int64_t sequence = GameData::StateSequence();
    match->AdvanceGamePhase();
    ASSERT_TRUE(match->isWaitingForAction());

    match->HandleMatchEndComplete();

    EXPECT_TRUE(log.Contains("HandleMatchEndComplete() - Resetting for new game"));
    EXPECT_FALSE(match->isWaitingForAction());
    // The score sheet is emptied but keeps a value, while contract, trump, hands and piles lose
    // theirs. Code that reads the sheet after a match finds an empty list, not a missing one.
    EXPECT_EQ(GameData::MatchScoreSheet(), std::vector<std::vector<int>>{});
    EXPECT_EQ(GameData::GamePhase(), 0);
    EXPECT_EQ(GameData::CurrentDealNumber(), 0);
    EXPECT_TRUE(GameData::OriginalPlayerAssignments().empty());
    EXPECT_FALSE(GameData::PartScore());
    EXPECT_FALSE(GameData::PartValue());
    EXPECT_FALSE(GameData::PartFire());
    EXPECT_FALSE(GameData::EngagedPlayer());
    EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
    EXPECT_EQ(GameData::LastPlayedDeck().Count(), 0u);
    EXPECT_TRUE(GameData::AlreadySung().empty());
    EXPECT_FALSE(GameData::HasSungThisTurn());
    EXPECT_EQ(GameData::TotalSungPoints(), 0);
    EXPECT_FALSE(GameData::PlayerEngagement());
    EXPECT_FALSE(GameData::PlayerEngagementHistory());
    EXPECT_FALSE(GameData::PlayerDecks());
    EXPECT_FALSE(GameData::TeamsDecks());

    // The first seat survives the reset because the next match goes on from it instead of starting
    // the rotation afresh.
    EXPECT_EQ(GameData::PartFirstPlayer(), 2);
    EXPECT_EQ(GameData::CurrentPlayer(), 1);
    EXPECT_EQ(GameData::PlayerAssignments().size(), seats.size());
    EXPECT_EQ(GameData::StateSequence(), sequence + 1);

    EXPECT_TRUE(match->IsGamePaused());
    // A local match ends in WaitingInRoom. The online test below expects GamePaused after the same
    // call.
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::WaitingInRoom);
    // The table is asked to redraw exactly once, with the match end as its reason.
    EXPECT_EQ(table.calls, std::vector<std::string>{
                               "DrawGameData SendGameDataInternal | SendGameDataInternal.localMode.HandleMatchEndComplete"});
}

TEST_F(RoundScoringTest, OnlineMatchEndPausesTheRoom) {
    auto client = FakeRoomsClient::InRoomAs(1, true);
    auto match = OnlineTable(client.get());
    // Phase 6 is set directly, as this test looks at what the end does to the room and not at how
    // the match got there.
    GameData::GamePhase() = 6;
    match->HandleMatchEndComplete();
    EXPECT_EQ(GameData::GamePhase(), 0);
    EXPECT_TRUE(match->IsGamePaused());
    EXPECT_EQ(GameData::LifecycleState(), GameLifecycleState::GamePaused);
    const auto& properties = client->Room()->properties;
    ASSERT_TRUE(properties.count("GamePaused"));
    EXPECT_EQ(properties.at("GamePaused"), RoomValue(true));
}

TEST_F(RoundScoringTest, TeamIdsForTheTable) {
    // Odd seats form team 1 and even seats team 2, so partners sit opposite each other. These ids
    // start at 1, unlike the 0 and 1 that index the scores and piles.
    EXPECT_EQ(NetworkKelvo::GetTeamId(1), 1);
    EXPECT_EQ(NetworkKelvo::GetTeamId(2), 2);
    EXPECT_EQ(NetworkKelvo::GetTeamId(3), 1);
    EXPECT_EQ(NetworkKelvo::GetTeamId(4), 2);
}

// --- Whole matches -----------------------------------------------------------------------------------------

// Plays every seat of a local match with legal moves chosen at random (seeded): the bots through the
// scripted bot front, the human on seat 1 directly, each singing whenever it may.
class WholeMatchTest : public PlayTest {
protected:
    // The expected result of one match, collected from its events. The rows are worked out by the
    // test itself and then compared with what the match publishes.
    struct Totals {
        int rounds = 0;
        int matchesEnded = 0;
        std::vector<std::vector<int>> rows;
    };

    // Returns a reference into options, so the list must outlive the use of the result. The list
    // must not be empty: size() - 1 would wrap around to the largest size_t. How the distribution
    // maps the engine's numbers is left to the standard library, so the same seed may play a
    // different match with another one.
    template <class T>
    const T& Pick(const std::vector<T>& options) {
        std::uniform_int_distribution<size_t> pick(0, options.size() - 1);
        return options[pick(random)];
    }

    // Sings at most once per call, for the first colour the hand allows; for colour C the card
    // named is "11C". The human and the bots enter through different methods, so both ways into
    // singing are exercised. The seat is a number from 1 to 4, hence the - 1 for the hand.
    static void SingIfAllowed(NetworkKelvo& match, int seat, bool asHuman) {
        if (!match.CanPlayerSing(seat)) return;
        const auto colors = NetworkKelvo::GetPossibleSingingColors((*GameData::PlayerDecks())[static_cast<size_t>(seat - 1)]);
        const std::string eleven = "11" + std::string(1, colors.front());
        if (asHuman) {
            match.HandleSingCardSelection(Card::Deserialize(eleven));
        } else {
            match.ProcessSingRequest(seat, eleven);
        }
    }

    // Singing comes first, while the card it names is still in the hand, and the legal moves are
    // read after it. The check for an empty list also protects Pick, which needs at least one
    // option.
    void PlayCard(NetworkKelvo& match, int seat, bool asHuman) {
        SingIfAllowed(match, seat, asHuman);
        const Deck legal = NetworkKelvo::PossibleMoves();
        ASSERT_GT(legal.Count(), 0u);
        std::vector<std::string> names = Names(legal);
        match.ProcessPlayerMove(Pick(names), seat);
    }

    // Answers the bot decision that waits, with a legal move read when the answer runs.
    void AnswerBot() {
        // The kind is read from the latest question before the answer is handed back, and copied
        // into the callback. Card and engagement answers act for whoever is the current player
        // when the callback runs; any other kind is answered as a trump choice.
        const auto kind = bot.AskedDecisions().back().kind;
        bot.HandBack([this, kind](IBotMatch& match) {
            if (kind == BotDecision::Kind::Card) {
                // The answer reaches the controller this test drives.
                PlayCard(static_cast<NetworkKelvo&>(match), *GameData::CurrentPlayer(), false);
            } else if (kind == BotDecision::Kind::Engagement) {
                match.ProcessEngagementMove(*GameData::CurrentPlayer(), Pick(NetworkKelvo::PossibleEngagementMoves()));
            } else {
                match.ProcessFireSelection(Pick(Card::PossibleColors));
            }
        });
    }

    // The human's turn on seat 1, when the controller waits for it.
    bool HumanMove(NetworkKelvo& match) {
        // The trump choice is tested before the bid because both happen in phase 2. If seat 1 has
        // won the award and is also the current player, the second test would match too and send a
        // bid where a colour is expected. A false result means that the human has nothing to do.
        const auto& phase = GameData::GamePhase();
        if (phase == 2 && GameData::EngagedPlayer() == 1 && !GameData::PartFire()) {
            match.ProcessFireSelection(Pick(Card::PossibleColors));
            return true;
        }
        if (phase == 2 && GameData::CurrentPlayer() == 1) {
            match.ProcessEngagementMove(1, Pick(NetworkKelvo::PossibleEngagementMoves()));
            return true;
        }
        if (phase == 3 && GameData::CurrentPlayer() == 1) {
            PlayCard(match, 1, true);
            return true;
        }
        return false;
    }

    // Every one of the 40 cards is in exactly one hand, trick, pile or the undealt deck.
    static ::testing::AssertionResult CardsConserved() {
        // Counts by card name over hands, trick, piles and undealt deck. The last played trick is
        // left out because it shows cards that a pile already holds. Two checks are needed: a lost
        // card leaves fewer than 40 names, while an extra copy leaves 40 names but a count of 2.
        std::map<std::string, int> seen;
        auto count = [&seen](const Deck& deck) {
            for (const Card& card : deck) ++seen[card.CardName()];
        };
        if (const auto& hands = GameData::PlayerDecks()) {
            for (const Deck& hand : *hands) count(hand);
        }
        count(GameData::PlayedDeck());
        if (const auto& piles = GameData::TeamsDecks()) {
            for (const Deck& pile : *piles) count(pile);
        }
        if (const auto& undealt = GameData::FullCardDeck()) count(*undealt);
        if (seen.size() != 40) return ::testing::AssertionFailure() << seen.size() << " different cards";
        for (const auto& [name, times] : seen) {
            if (times != 1) return ::testing::AssertionFailure() << name << " held " << times << " times";
        }
        return ::testing::AssertionSuccess();
    }

    // Runs the match until it waits for the table's end-of-match message.
    void PlayToTheEnd(NetworkKelvo& match) {
        // The order of the checks matters. An open bot decision and a table pause can also leave
        // the match waiting, so they are dealt with before the wait is taken to mean the human or
        // the end. The match is advanced only when nothing is waiting. The bound turns a match
        // that hangs into a failure instead of an endless run.
        for (int step = 0; step < 100000; ++step) {
            RunFrame();
            ASSERT_TRUE(CardsConserved()) << "step " << step << "\n" << match.PrintGameData();
            // Before a contract is set the limit is asked for 0, so the check also holds during
            // the deal and the bids.
            ASSERT_LE(GameData::TotalSungPoints(), NetworkKelvo::GetMaxSingingPoints(GameData::PartValue().value_or(0)));
            if (bot.WaitingCount() > 0) {
                AnswerBot();
                continue;
            }
            if (match.IsTablePauseInFlight()) {
                // Long enough for the round pause of 3000 ms to end in one step.
                runner.Advance(TimeSpan::FromMilliseconds(3000));
                continue;
            }
            if (!match.isWaitingForAction()) {
                match.AdvanceGamePhase();
                continue;
            }
            if (GameData::GamePhase() == 6) return;
            // At this point no bot, pause or end of match explains the wait, so it must be the
            // human's turn. If it is not, the match is stuck, and its state is printed.
            ASSERT_TRUE(HumanMove(match)) << "nobody can act\n" << match.PrintGameData();
        }
        FAIL() << "the match did not end";
    }

    // Checks the match against a second calculation while it runs. It has to be called before the
    // match starts, since an event that is missed would leave the totals short.
    void WatchScores(NetworkKelvo& match) {
        auto& bus = *match.EventBus();
        subscriptions.push_back(bus.Subscribe<Events::RoundEndedEvent>([this](Events::RoundEndedEvent e) {
            ++totals.rounds;
            // Cards and the last trick make 130; singing adds its own.
            const auto& score = e.PartScore();
            ASSERT_EQ(score.size(), 2u);
            // If 20 points were sung, for example, the two teams must share 150. A trick counted
            // twice or left out breaks the sum.
            EXPECT_EQ(score[0] + score[1], 130 + GameData::TotalSungPoints());
        }));
        subscriptions.push_back(bus.Subscribe<Events::ScoreSummaryUpdatedEvent>([this](Events::ScoreSummaryUpdatedEvent e) {
            // Scores the round again from the raw values. With seat 3 engaged, a contract of 100
            // and a score of {95, 55}, index 0 misses its contract and the row becomes {0, 100}.
            // This relies on the event arriving while contract, seat and score are still set.
            const size_t engaged = *GameData::EngagedPlayer() % 2 == 1 ? 0 : 1;
            const int contract = *GameData::PartValue();
            std::vector<int> row(2, 0);
            row[(*GameData::PartScore())[engaged] >= contract ? engaged : 1 - engaged] = contract;
            totals.rows.push_back(row);
            // Equal lengths show that each round added exactly one row to the published sheet.
            ASSERT_EQ(e.MatchScores().size(), totals.rows.size());
            EXPECT_EQ(std::vector<int>(e.MatchScores().back().begin(), e.MatchScores().back().end()), row);
        }));
        subscriptions.push_back(bus.Subscribe<Events::SingDeclaredEvent>([this](Events::SingDeclaredEvent) { ++sings; }));
        subscriptions.push_back(bus.Subscribe<Events::MatchEndedEvent>([this](Events::MatchEndedEvent e) {
            ++totals.matchesEnded;
            int team1 = 0;
            int team2 = 0;
            // The totals are summed from the test's own rows, so the summary of the last round has
            // to arrive before the end of the match.
            for (const auto& row : totals.rows) {
                team1 += row[0];
                team2 += row[1];
            }
            EXPECT_EQ(e.Team1Total(), team1);
            EXPECT_EQ(e.Team2Total(), team2);
            EXPECT_TRUE(team1 >= 600 || team2 >= 600);
            EXPECT_EQ(e.WinningTeamId(), team1 > team2 ? 1 : 2);
        }));
    }

    void SetUp() override {
        PlayTest::SetUp();
        // Two sources of chance have to be fixed: this one for the match's own shuffles, and the
        // engine below for the moves the test picks.
        kelvo::platform::RandomSeeds::SetFixed(20260107);  // the shuffles too, so the run is the same every time
    }

    void TearDown() override {
        // The handlers write into this object's members, so they are cut off before the fixture is
        // taken down.
        for (auto& subscription : subscriptions) subscription->Dispose();
        PlayTest::TearDown();
    }

    std::mt19937 random{20260107};
    Totals totals;
    // Kept outside Totals, so it survives the reset between the two matches and counts the songs
    // of both.
    int sings = 0;
    std::vector<std::unique_ptr<kelvo::platform::IDisposable>> subscriptions;
};

TEST_F(WholeMatchTest, LocalMatchesRunToTheLimitAndStartAgain) {
    FakeGameManager table;
    NetworkKelvo match(true, 1, &table, nullptr);
    // Subscribed before the start, so that the first round is already included.
    WatchScores(match);

    match.StartGameHosted();
    PlayToTheEnd(match);
    // An assertion that fails inside PlayToTheEnd leaves only that function. This check stops the
    // test here if the first match was cut short.
    ASSERT_EQ(totals.matchesEnded, 1);
    EXPECT_GE(totals.rounds, 3);  // 600 points at no more than 210 a round
    EXPECT_EQ(GameData::MatchScoreSheet()->size(), totals.rows.size());
    // The deal number is one behind the rows: the last round is scored, but the match ends before
    // that deal is closed and counted.
    EXPECT_EQ(GameData::CurrentDealNumber(), static_cast<int>(totals.rows.size()) - 1);

    match.HandleMatchEndComplete();
    EXPECT_TRUE(GameData::MatchScoreSheet()->empty());
    // Copied after the reset and before the next start, because starting moves the first seat on.
    const int firstSeat = *GameData::PartFirstPlayer();

    // The next match goes on with the rotation of the first seat.
    totals = Totals();
    match.StartGameHosted();
    // Seats run from 1 to 4 and wrap around: after seat 2 comes 3, and after seat 4 comes 4 % 4 +
    // 1 = 1.
    EXPECT_EQ(GameData::PartFirstPlayer(), firstSeat % 4 + 1);
    PlayToTheEnd(match);
    EXPECT_EQ(totals.matchesEnded, 1);
    EXPECT_GE(totals.rounds, 3);
    // The seeded matches sing, so the round totals above were checked with sung points too.
    EXPECT_GT(sings, 0);
}

}  // namespace
}  // namespace kelvo_game_logic::testing
