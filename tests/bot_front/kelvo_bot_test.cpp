// The bot front's decisions against the real match controller: the pacing of each kind, singing before the
// card, the noted trumps, the state copy, the budgets, one decision at a time over a private copy of the
// information set, and the fallback moves of a decision that fails.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "bot_front_fixture.h"
#include "online/room_settings_controller.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/standard_output.h"

namespace kelvo_bot_front_tests {
namespace {

using kelvo::platform::TimeSpan;
using MCTS2_Standalone::InformationSet::InformationSetManager;
using ConstraintType = MCTS2_Standalone::InformationSet::CardConstraint::ConstraintType;
using Logging = kelvo_infrastructure::Logging::GameLogExporter;

TimeSpan Ms(double ms) { return TimeSpan::FromMilliseconds(ms); }

InformationSetManager& Shared() { return KelvoBot::GetInformationSetManager().Inner(); }

// A clock over the test's virtual clock that moves it on by a fixed step after every read: a search read
// twice by its stopwatch seems to take that step.
class SteppingClock final : public kelvo::platform::IClock {
public:
    SteppingClock(kelvo::platform::VirtualClock& clock, double stepMs) : clock_(clock), step_(Ms(stepMs)) {}
    kelvo::platform::DateTime UtcNow() const override {
        const kelvo::platform::DateTime now = clock_.UtcNow();
        clock_.Advance(step_);
        return now;
    }

private:
    kelvo::platform::VirtualClock& clock_;
    TimeSpan step_;
};

// A runner that refuses to start work; its delays go to the test's virtual runner.
class RefusingRunner final : public kelvo::platform::ITaskRunner {
public:
    explicit RefusingRunner(kelvo::platform::ITaskRunner& delays) : delays_(delays) {}
    void Run(std::function<void()>) override { throw kelvo::platform::InvalidOperationException("pool shut down"); }
    void RunAfter(TimeSpan delay, std::function<void()> work) override { delays_.RunAfter(delay, std::move(work)); }

private:
    kelvo::platform::ITaskRunner& delays_;
};

// A runner whose work runs on a thread of its own, announced once it has begun; its delays go to the test's
// virtual runner.
class ThreadRunner final : public kelvo::platform::ITaskRunner {
public:
    explicit ThreadRunner(kelvo::platform::ITaskRunner& delays) : delays_(delays) {}
    ~ThreadRunner() override { Join(); }
    void Run(std::function<void()> work) override {
        thread_ = std::thread([this, work = std::move(work)] {
            {
                std::lock_guard lock(mutex_);
                started_ = true;
            }
            startedCv_.notify_all();
            work();
        });
    }
    void RunAfter(TimeSpan delay, std::function<void()> work) override { delays_.RunAfter(delay, std::move(work)); }
    void WaitUntilStarted() {
        std::unique_lock lock(mutex_);
        startedCv_.wait(lock, [this] { return started_; });
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    kelvo::platform::ITaskRunner& delays_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable startedCv_;
    bool started_ = false;
};

int Markers() {
    int count = 0;
    for (const std::string& line : Logging::BufferedLines()) count += line.find("[MARKER] Play: ") != std::string::npos;
    return count;
}

int BidsMade() {
    int count = 0;
    if (const auto& histories = GameData::PlayerEngagementHistory()) {
        for (const auto& seat : *histories) count += static_cast<int>(seat.size());
    }
    return count;
}

class KelvoBotTest : public BotFrontTest {
protected:
    enum class Kind { Card, Bid, Trump };

    // A four-bot table played up to the point where a decision of that kind has started and its worker has
    // not run yet.
    void ReachDecision(Kind kind) {
        StartLocal(0);
        const auto started = [this, kind] {
            if (!match->IsBotDecisionInFlight() || runner.PendingCount() == 0) return false;
            const auto phase = GameData::GamePhase();
            if (kind == Kind::Card) return phase == 3;
            if (kind == Kind::Trump) return phase == 2 && GameData::EngagedPlayer().has_value();
            return phase == 2 && !GameData::EngagedPlayer();
        };
        ASSERT_TRUE(RunUntil(started, false));
    }

    // What a handed-back move of that kind changes.
    static int Progress(Kind kind) {
        if (kind == Kind::Card) return Markers();
        if (kind == Kind::Bid) return BidsMade();
        return GameData::PartFire().has_value() ? 1 : 0;
    }

    // A hand-built deal: seat s holds the given cards, phase and seat to act as given, the bots dealt in.
    void HandBuiltDeal(int phase, std::optional<int> current, const std::vector<std::string>& hands) {
        StartLocal(0);
        std::vector<Deck> decks;
        for (const std::string& hand : hands) decks.push_back(Hand(hand));
        GameData::PlayerDecks() = decks;
        GameData::GamePhase() = phase;
        GameData::CurrentPlayer() = current;
        GameData::PartFirstPlayer() = 1;
        KelvoBot::InitializeBotData(decks);
    }

    static const std::vector<std::string>& DealtHands() {
        static const std::vector<std::string> hands{"1O 3O 12O 11O 10O 7C 6C 5C 4C 2C", "7O 6O 5O 4O 2O 1C 3C 12C 11C 10C",
                                                    "1E 3E 12E 11E 10E 7B 6B 5B 4B 2B", "7E 6E 5E 4E 2E 1B 3B 12B 11B 10B"};
        return hands;
    }
};

// A card waits out what is left of the think time since its search began; a bid or a trump waits the full
// think time after its computation, however long that took.
TEST_F(KelvoBotTest, EveryMoveReachesTheMatchNoSoonerThanTheThinkTime) {
    struct Case {
        const char* name;
        Kind kind;
        double searchMs;
        double waitMs;
    };
    const std::vector<Case> cases{
        {"card searched in 300 ms", Kind::Card, 300, 700},
        {"card searched in 1500 ms", Kind::Card, 1500, 0},
        {"bid", Kind::Bid, 300, 1000},
        {"noted trump", Kind::Trump, 300, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProcessState(kSeed);
        ReachDecision(c.kind);
        if (c.kind == Kind::Trump) {
            ASSERT_TRUE(KelvoBot::EngagementBuffer::GetChosenTrump(*GameData::EngagedPlayer() - 1).has_value());
        }
        const int before = Progress(c.kind);

        SteppingClock searching(clock, c.searchMs);
        kelvo::platform::Clock::SetCurrent(&searching);
        ASSERT_EQ(runner.RunPending(), 1);
        kelvo::platform::Clock::SetCurrent(&clock);

        if (c.waitMs > 0) {
            runner.Advance(Ms(c.waitMs - 1));
            RunFrame();
            EXPECT_EQ(Progress(c.kind), before);
            runner.Advance(Ms(1));
        }
        RunFrame();
        EXPECT_EQ(Progress(c.kind), before + 1);
        // (The trump chains into the first card's decision.)
        if (c.kind != Kind::Trump) {
            EXPECT_FALSE(KelvoBot::IsDecisionInFlight());
        }
        if (c.kind == Kind::Card) {
            const std::string last = Logging::BufferedLines().back();
            EXPECT_NE(last.find(kelvo::platform::Format("] [MARKER] Play: ISMCTS(4x40), Card=")), std::string::npos);
            EXPECT_NE(last.find(kelvo::platform::Format(", ElapsedMs={0}", c.searchMs)), std::string::npos) << last;
        }
        if (c.kind == Kind::Trump) {
            EXPECT_TRUE(log.Contains("[Fire] processed: " + std::string(1, *GameData::PartFire())));
        }
    }
}

TEST_F(KelvoBotTest, ASingReachesTheMatchBeforeTheCard) {
    struct Case {
        KelvoBot::SingingChoice singing;
        std::optional<char> trump;
        std::optional<std::string> request;
    };
    const std::vector<Case> cases{
        {{20, std::nullopt}, 'C', "11C"},
        {{20, std::nullopt}, std::nullopt, "11O"},
        {{40, 'E'}, 'C', "11E"},
        {{0, std::nullopt}, 'C', std::nullopt},
    };
    StartLocal(0);
    for (const Case& c : cases) {
        log.Clear();
        GameData::PartFire() = c.trump;
        KelvoBot::ProcessCardPlay(*match, Card::Deserialize("3E"), c.singing, 2, "ISMCTS(4x40)", 12);
        const std::vector<std::string> lines = log.Messages();
        const auto at = [&lines](const std::string& text) {
            return std::find(lines.begin(), lines.end(), text) - lines.begin();
        };
        EXPECT_EQ(Logging::BufferedLines().back().substr(15), "[MARKER] Play: ISMCTS(4x40), Card=3E, ElapsedMs=12");
        if (!c.request) {
            EXPECT_FALSE(log.Contains("Processing sing request"));
            continue;
        }
        const auto request = at(kelvo::platform::Format("Processing sing request from player 2 for card '{0}'", *c.request));
        const auto sung = at(kelvo::platform::Format("Bot singing {0} with suit {1} before playing 3E", c.singing.first,
                                                     c.request->back()));
        EXPECT_LT(request, sung);
        EXPECT_LT(sung, static_cast<std::ptrdiff_t>(lines.size()));
    }
}

TEST_F(KelvoBotTest, ABidNotesTheTrumpItHadInMind) {
    struct Case {
        std::string move;
        std::optional<char> trump;
        std::optional<char> noted;
    };
    const std::vector<Case> cases{
        {"Buy 100", 'E', 'E'},
        {"Buy 100", std::nullopt, std::nullopt},  // erases what the seat had noted
        {"Buy 100 B", std::nullopt, 'B'},
    };
    StartLocal(0);
    for (const Case& c : cases) {
        KelvoBot::EngagementBuffer::SetChosenTrump(1, 'O');
        kelvo_ai::EngagementDecision decision;
        decision.Move = c.move;
        decision.TrumpSuit = c.trump;
        KelvoBot::ApplyEngagementDecision(*match, decision, 2, 1);
        EXPECT_EQ(KelvoBot::EngagementBuffer::GetChosenTrump(1), c.noted) << c.move;
    }

    const std::vector<std::pair<std::string, std::optional<char>>> moves{
        {"", std::nullopt},     {"   ", std::nullopt}, {"Pass", std::nullopt}, {"As", std::nullopt},
        {"Buy 90", std::nullopt}, {" Buy 90 E ", 'E'}, {"Buy 90 c", std::nullopt}};
    for (const auto& [move, trump] : moves) EXPECT_EQ(KelvoBot::GetBufferedTrumpFromMove(move), trump) << move;
}

TEST_F(KelvoBotTest, TheStateCopyFindsTheTrickLeaderAndTheLastTrickWinner) {
    struct Case {
        std::string trick;
        std::vector<int> scores;
        int leader;
        std::optional<int> lastWinner;
    };
    const std::vector<Case> cases{
        {"1O 3O", {0, 0}, 2, std::nullopt},
        {"1O 3O", {10, 0}, 2, 2},
        {"", {10, 0}, 0, 0},
        {"7E", {0, 4}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trick);
        GameData::ResetContext();
        GameData::CurrentPlayer() = 1;
        GameData::PlayedDeck() = Hand(c.trick);
        GameData::PartScore() = c.scores;
        const auto copy = KelvoBot::CreateGameStateFromGameData();
        EXPECT_EQ(copy->CurrentPlayer, 0);
        EXPECT_EQ(copy->TrickStartPlayer, c.leader);
        EXPECT_EQ(copy->LastTrickWinner, c.lastWinner);
        EXPECT_EQ(copy->PlayedCards->Count(), static_cast<int>(Hand(c.trick).Count()));
    }

    // The rest of the copy, from a match state with most values unset.
    GameData::ResetContext();
    GameData::PlayerDecks() = std::vector<Deck>{Hand("1O 2C"), Hand(""), Hand("12B"), Hand("3E 4E")};
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>{"Pass", std::nullopt, "Buy 80", std::nullopt};
    GameData::PartFirstPlayer() = 3;
    GameData::GamePhase().reset();
    GameData::AlreadySung() = {'E'};
    const auto copy = KelvoBot::CreateGameStateFromGameData();
    EXPECT_EQ(copy->PartFire(), 'O');
    EXPECT_EQ(copy->EngagedPlayer(), -1);
    EXPECT_EQ(copy->MyTeam(), -1);  // nobody seated on this device yet
    EXPECT_EQ(copy->Context->GamePhase, 3);
    EXPECT_EQ(copy->Context->PartFirstPlayer, 2);
    EXPECT_EQ(copy->CurrentPlayer, 0);
    EXPECT_EQ(copy->PlayerEngagement(), (std::vector<std::string>{"Pass", "", "Buy 80", ""}));
    EXPECT_EQ(copy->AlreadySung(), std::vector<char>{'E'});
    EXPECT_EQ(copy->PlayerDecks[3]->ToString(), mcts_kelvo_core::Deck::FromCardNames({"3E", "4E"}).ToString());
    EXPECT_EQ(copy->PlayerDecks[1]->Count(), 0);
    EXPECT_FALSE(copy->LastTrickWinner.has_value());
}

TEST_F(KelvoBotTest, BotLevelsGiveTheirBudgetToBothEngines) {
    const std::vector<std::pair<int, std::pair<int32_t, int32_t>>> levels{
        {0, {35, 350}}, {1, {50, 500}}, {2, {75, 750}}, {7, {35, 350}}, {-1, {35, 350}}};
    for (const auto& [level, budget] : levels) {
        EXPECT_EQ(kelvo_ui::RoomSettingsController::GetBotPerformanceForLevel(level), budget) << level;
    }
    const auto [determinizations, iterations] = kelvo_ui::RoomSettingsController::GetBotPerformanceForLevel(1);
    KelvoBot::ApplyPerformanceSettings(determinizations, iterations);
    EXPECT_TRUE(log.Contains("[KelvoBot] Applied performance settings: 50x500"));
    EXPECT_EQ(KelvoBot::Determinizations(), 50);
    EXPECT_EQ(KelvoBot::IterationsPerDeterminization(), 500);
    EXPECT_EQ(KelvoBot::EngagementDeterminizations(), 50);
    EXPECT_EQ(KelvoBot::EngagementIterationsPerDeterminization(), 500);
    EXPECT_EQ(KelvoBot::BotPlayWaitingTime(), 1000);
}

// The bid's constraint pass reads the bidding history; with nothing offered there is no pass at all.
TEST_F(KelvoBotTest, TheBidsConstraintPassAndTheBidWithNothingOffered) {
    HandBuiltDeal(2, 4, DealtHands());
    GameData::PlayerEngagementHistory() =
        std::vector<std::vector<std::string>>{{"pass"}, {"As", "Buy 90"}, {"Buy 80", "Pass"}, {}};
    const auto state = KelvoBot::CreateGameStateFromGameData();

    const kelvo_ai::EngagementDecision none = KelvoBot::ComputeEngagementDecision(*state, 4, {});
    EXPECT_EQ(none.Move, "Pass");
    EXPECT_EQ(none.Strategy, "ISMCTS (no moves)");
    EXPECT_EQ(Shared().Constraints().Serialize(), "");

    KelvoBot::ComputeEngagementDecision(*state, 4, {"Pass", "Buy 100"});
    // Seat 2 called its ace, so its contract adds no bidder constraint.
    EXPECT_EQ(Shared().Constraints().Serialize(), "P1:1:0;P2:0:0;P3:2:0");
}

TEST_F(KelvoBotTest, WithNoSeatToActTheDecisionsActForSeatOne) {
    HandBuiltDeal(3, std::nullopt, DealtHands());
    GameData::PartFire() = 'O';
    KelvoBot::SetVerbose(true);
    match->BotPlayCard();
    runner.RunPending();
    EXPECT_TRUE(log.Contains("=== IS-MCTS Entry: CardPlay ==="));
    EXPECT_TRUE(log.Contains("Perspective: P0 | Team: 0 | IsAttacker: "));
    runner.Advance(Ms(1000));
    RunFrame();

    // With no seat to act nothing is offered: the bid is "Pass" for seat 1, which keeps what it had noted.
    GameData::GamePhase() = 2;
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>(4);
    KelvoBot::EngagementBuffer::SetChosenTrump(0, 'E');
    match->BotDecideEngagement();
    runner.RunPending();
    runner.Advance(Ms(1000));
    RunFrame();
    EXPECT_EQ((*GameData::PlayerEngagement())[0], "Pass");
    EXPECT_EQ(KelvoBot::EngagementBuffer::GetChosenTrump(0), 'E');
}

// The controller's wait flag can be cleared by others and a second start can arrive: the front refuses it,
// and only the first decision searches and answers.
TEST_F(KelvoBotTest, OneDecisionIsInFlightAtATime) {
    ReachDecision(Kind::Bid);
    const int before = BidsMade();
    match->BotDecideEngagement();
    EXPECT_TRUE(log.Contains("[KelvoBot] Bid decision for seat"));
    EXPECT_EQ(CountLog("refused: another bot decision is still in flight", kelvo::platform::LogType::Warning), 1);
    EXPECT_EQ(runner.PendingCount(), 1u);
    runner.RunPending();
    runner.Advance(Ms(1000));
    RunFrame();
    EXPECT_EQ(BidsMade(), before + 1);
    EXPECT_EQ(runner.PendingCount(), 0u);
}

// The worker searches its own copy of the information set: knowledge replaced while it searches (here by a
// bot data text that empties every possible set) does not reach it.
TEST_F(KelvoBotTest, TheSearchReadsAPrivateCopyOfTheInformationSet) {
    ReachDecision(Kind::Card);
    const int before = Markers();
    const kelvo::platform::StandardOutputCapture dumps;  // the emptied set complains on the next card
    KelvoBot::DeserializeBotData("");
    runner.RunPending();
    runner.Advance(Ms(1000));
    RunFrame();
    EXPECT_EQ(Markers(), before + 1);
    // Deals drawn from the emptied sets would not fit the hand sizes, and the sampler would say so.
    EXPECT_FALSE(log.Contains("[BATCH ERROR]"));
    EXPECT_EQ(CountLog("[KelvoBot]", kelvo::platform::LogType::Error), 0);
}

// A search that fails on the worker (here: a budget of no deal at all cannot sample one) still answers: the
// seat plays its first legal card when the think time is over.
TEST_F(KelvoBotTest, AFailedCardSearchPlaysTheFirstLegalCard) {
    HandBuiltDeal(3, 2, DealtHands());
    GameData::PartFire() = 'C';
    KelvoBot::SetDeterminizations(0);
    match->BotPlayCard();
    runner.RunPending();
    EXPECT_EQ(CountLog("[KelvoBot] Card decision for seat 2 failed: FATAL", kelvo::platform::LogType::Error), 1);
    runner.Advance(Ms(999));
    RunFrame();
    EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
    runner.Advance(Ms(1));
    RunFrame();
    EXPECT_EQ(GameData::PlayedDeck().GetCards(), Hand("7O").GetCards());
    EXPECT_NE(Logging::BufferedLines().back().find("[MARKER] Play: Fallback, Card=7O, ElapsedMs=0"), std::string::npos);
    EXPECT_FALSE(KelvoBot::IsDecisionInFlight());
}

// A decision whose worker cannot even start still answers, after the think time, with the fallback move.
TEST_F(KelvoBotTest, ADecisionThatCannotStartAnswersWithItsFallback) {
    RefusingRunner refusing(runner);

    // A card: the first legal one.
    HandBuiltDeal(3, 2, DealtHands());
    GameData::PartFire() = 'C';
    kelvo::platform::TaskPool::SetCurrent(&refusing);
    match->BotPlayCard();
    runner.Advance(Ms(999));
    RunFrame();
    EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
    runner.Advance(Ms(1));
    RunFrame();
    EXPECT_EQ(GameData::PlayedDeck().GetCards(), Hand("7O").GetCards());
    EXPECT_EQ(CountLog("[KelvoBot] Could not start the bot worker: pool shut down", kelvo::platform::LogType::Error), 1);

    // A bid: "Pass", offered at the first bid of a deal.
    kelvo::platform::TaskPool::SetCurrent(&runner);
    ResetProcessState(kSeed);
    StartLocal(0);
    kelvo::platform::TaskPool::SetCurrent(&refusing);
    HostFrame();
    ASSERT_TRUE(match->IsBotDecisionInFlight());
    const int bidder = *GameData::CurrentPlayer();
    runner.Advance(Ms(1000));
    RunFrame();
    ASSERT_EQ(BidsMade(), 1);
    EXPECT_EQ((*GameData::PlayerEngagementHistory())[static_cast<std::size_t>(bidder - 1)].front(), "Pass");
    EXPECT_TRUE(log.Contains(kelvo::platform::Format("[KelvoBot] Bid decision for seat {0} failed", bidder)));
    kelvo::platform::TaskPool::SetCurrent(&runner);
}

// The trump of an engaged bot with nothing noted, when its search cannot run: the suit it holds most of,
// ties in the order O, C, E, B.
TEST_F(KelvoBotTest, AFailedTrumpChoiceNamesTheSuitHeldMost) {
    const std::vector<std::pair<std::string, char>> cases{
        {"1C 3C 7C 1E 3E 7E 2O 4O 2B 4B", 'C'},
        {"1O 3O 7O 1B 3B 7B 2C 4C 2E 4E", 'O'},
        {"1B 3B 7B 6B 1E 3E 7E 1C 3C 7C", 'B'},
    };
    RefusingRunner refusing(runner);
    for (const auto& [hand, suit] : cases) {
        SCOPED_TRACE(hand);
        kelvo::platform::TaskPool::SetCurrent(&runner);
        ResetProcessState(kSeed);
        HandBuiltDeal(2, 3, {"", "", hand, ""});
        GameData::EngagedPlayer() = 3;
        GameData::PartValue() = 100;
        kelvo::platform::TaskPool::SetCurrent(&refusing);
        match->BotDecideFire();
        runner.Advance(Ms(1000));
        RunFrame();
        EXPECT_EQ(GameData::PartFire(), suit);
        EXPECT_TRUE(log.Contains(kelvo::platform::Format("[Fire] processed: {0}", suit)));
    }
    kelvo::platform::TaskPool::SetCurrent(&runner);
}

// An answer queued after its controller has gone does nothing, and it does not hold up the next table: a
// decision that table asks for meanwhile goes ahead.
TEST_F(KelvoBotTest, AnAnswerOutlivingItsControllerDoesNotHoldUpTheNextTable) {
    ReachDecision(Kind::Bid);
    const int before = BidsMade();
    feed.Dispose();
    match.reset();
    runner.RunPending();

    StartLocal(0);  // over the same deal
    HostFrame();
    ASSERT_TRUE(match->IsBotDecisionInFlight());
    EXPECT_EQ(CountLog("Abandoned the bot decision of a controller that has gone", kelvo::platform::LogType::Warning), 1);
    EXPECT_EQ(CountLog("refused"), 0);
    runner.RunPending();
    runner.Advance(Ms(1000));
    RunFrame();
    EXPECT_EQ(BidsMade(), before + 1);
    EXPECT_FALSE(match->IsBotDecisionInFlight());
    EXPECT_FALSE(KelvoBot::IsDecisionInFlight());
}


// A reset waits for a worker that is searching; a worker that had not begun does nothing. Either way no move
// of the abandoned decision reaches the match afterwards.
TEST_F(KelvoBotTest, AResetWaitsForARunningWorker) {
    HandBuiltDeal(3, 2, DealtHands());
    GameData::PartFire() = 'C';
    KelvoBot::SetVerbose(true);
    KelvoBot::ApplyPerformanceSettings(8, 200);
    ThreadRunner threads(runner);
    kelvo::platform::TaskPool::SetCurrent(&threads);
    match->BotPlayCard();
    threads.WaitUntilStarted();
    KelvoBot::Reset();
    const bool began = log.Contains("[Pre-ISMCTS LOG 1]");
    const bool finished = log.Contains("═══ ISMCTS Player 1:");
    EXPECT_EQ(began, finished);
    EXPECT_FALSE(KelvoBot::IsDecisionInFlight());
    threads.Join();
    kelvo::platform::TaskPool::SetCurrent(&runner);
    runner.Advance(Ms(2000));
    RunFrame();
    EXPECT_EQ(GameData::PlayedDeck().Count(), 0u);
    EXPECT_EQ(Markers(), 0);
}

}  // namespace
}  // namespace kelvo_bot_front_tests
