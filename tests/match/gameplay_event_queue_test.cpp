// The controller's gameplay event queue: capture at queuing, event ids and state sequences at publication,
// move ids, the drain and its re-entry, the seat-change filter and the active-seat events.
#include <gtest/gtest.h>

#include <limits>
#include <typeindex>

#include "match/match_fixture.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::testing::FakeRoomsClient;

// Calls its handlers in the order they subscribed, so the controller's own history recorder, subscribed in
// its constructor, always runs before a test's subscriber: what a refusal of the recorder could cost the
// handlers after it shows on every run instead of on some.
class SubscriptionOrderBus final : public Events::IGameEventBus {
public:
    // The scope argument is ignored and every entry goes. Handles given out earlier stay harmless:
    // their Dispose looks for an id that is no longer in the list.
    void Clear(const std::optional<std::string>&) override { entries_->clear(); }

protected:
    // Appends the entry under a fresh id, starting at 1, so the list order is the subscription
    // order. The returned handle has no destructor that unsubscribes: dropping it without calling
    // Dispose leaves the handler in place, which is why Recorded disposes its subscription
    // explicitly.
    std::unique_ptr<kelvo::platform::IDisposable> SubscribeErased(std::type_index type,
                                                                  std::optional<std::string> scope,
                                                                  std::shared_ptr<const void> handler) override {
        const int id = ++lastId_;
        entries_->push_back({id, type, std::move(scope), std::move(handler)});
        return std::make_unique<Handle>(entries_, id);
    }
    // Walks the list front to back, which is what gives the bus its fixed order. Scopes must be
    // equal, so a lookup without a scope finds just the handlers subscribed without one. The
    // result is a separate vector of shared pointers, so a handler may subscribe or dispose during
    // a publication without disturbing the list being walked.
    std::vector<std::shared_ptr<const void>> MatchingHandlers(std::type_index type,
                                                              const std::optional<std::string>& scope) override {
        std::vector<std::shared_ptr<const void>> handlers;
        for (const Entry& e : *entries_) {
            if (e.type == type && e.scope == scope) handlers.push_back(e.handler);
        }
        return handlers;
    }

private:
    struct Entry {
        int id;
        std::type_index type;
        std::optional<std::string> scope;
        std::shared_ptr<const void> handler;
    };
    using Entries = std::vector<Entry>;
    // Removes one subscription by id. It holds the entry list weakly, so a handle that outlives
    // its bus finds nothing to lock and does nothing, and a second Dispose finds no matching id.
    class Handle final : public kelvo::platform::IDisposable {
    public:
        Handle(std::weak_ptr<Entries> entries, int id) : entries_(std::move(entries)), id_(id) {}
        void Dispose() override {
            if (auto entries = entries_.lock()) std::erase_if(*entries, [this](const Entry& e) { return e.id == id_; });
        }

    private:
        std::weak_ptr<Entries> entries_;
        int id_;
    };
    // Shared only so that handles can watch it through a weak_ptr; the bus is the sole lasting
    // owner, and the list dies with it.
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
    int lastId_ = 0;
};

// Each test starts with an offline controller whose queue has already published one event, the
// seating announcement. That event took id 1, so the first event a test queues on this match gets
// id 2.
class GameplayEventQueueTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        // Past the first publication, as every drain of a running match is: the history refuses sequence 0.
        GameData::StateSequence() = 1;
        match = LocalMatch();
        // The offline seating's announcement is out of the way.
        match->DispatchStateEvents("Setup");
        // Lines logged while the match was set up must not satisfy or upset a test's checks on the
        // log.
        log.Clear();
    }

    // Queues a publisher that notes what it was given as name#id@sequence, for example "a#2@7".
    // The journal is captured by reference and has to outlive the drain, while the name is copied.
    void Queue(std::vector<std::string>& journal, const std::string& name) {
        match->EnqueueEvent([&journal, name](int64_t eventId, int64_t sequence) {
            journal.push_back(name + "#" + std::to_string(eventId) + "@" + std::to_string(sequence));
        });
    }

    std::unique_ptr<ScriptedMatch> match;
};

// With id 1 spent in SetUp, "a" gets 2, the throwing publisher uses up 3 and "c" gets 4, so a
// failure leaves a gap instead of a reused id. It also neither stops the drain nor stays in the
// queue.
TEST_F(GameplayEventQueueTest, IdsRiseByOnePerPublisherAFailingOneIncluded) {
    std::vector<std::string> journal;
    Queue(journal, "a");
    match->EnqueueEvent([](int64_t, int64_t) { throw std::runtime_error("boom"); });
    Queue(journal, "c");
    // Set after all three were queued, yet both journal entries show 7: the sequence is read at
    // the drain, not at queuing.
    GameData::StateSequence() = 7;
    // Without a caller name the error line falls back to "unknown".
    match->DispatchStateEvents(std::nullopt);

    EXPECT_EQ(journal, (std::vector<std::string>{"a#2@7", "c#4@7"}));
    EXPECT_TRUE(log.Contains("Error publishing game event (caller: unknown): boom"));
    EXPECT_TRUE(match->EventQueue().PendingEventCount() == 0);
}

TEST_F(GameplayEventQueueTest, FirstEventOfAControllerHasId1) {
    // A second controller is needed because the fixture's match has already spent id 1. Ids are
    // counted per controller, so this one starts afresh.
    auto online = OnlineMatch(nullptr);
    Recorded<Events::MatchStartedEvent> started(*online->EventBus());
    online->EnqueueMatchStartedEvent();
    online->DispatchStateEvents("Test");
    ASSERT_EQ(started.events.size(), 1u);
    EXPECT_EQ(started.events[0].EventId(), 1);
    EXPECT_EQ(started.events[0].SessionId(), online->CurrentSessionId());
}

// DispatchStateEvents drains at the sequence in force, 4, and leaves it alone. PublishStateChange
// raises it to 5 before it drains, so an event queued just ahead of a publication carries the
// number of the state being published, not of the one before.
TEST_F(GameplayEventQueueTest, PublicationNumbersQueuedEventsWithTheNewSequence) {
    std::vector<std::string> journal;
    GameData::StateSequence() = 4;
    Queue(journal, "drainedFirst");
    match->DispatchStateEvents("Step");
    Queue(journal, "published");
    match->PublishStateChange("Step");
    EXPECT_EQ(journal, (std::vector<std::string>{"drainedFirst#2@4", "published#3@5"}));
}

// The outer publisher already holds id 2 when it drains again. The queue is first in, first out,
// so the nested drain publishes "alreadyQueued" as 3 before "queuedBySubscriber" as 4, and no
// event is published twice or lost.
TEST_F(GameplayEventQueueTest, SubscribersMayQueueAndDrainAgainDuringADrain) {
    std::vector<std::string> journal;
    match->EnqueueEvent([&](int64_t eventId, int64_t) {
        journal.push_back("outer#" + std::to_string(eventId));
        Queue(journal, "queuedBySubscriber");
        match->DispatchStateEvents("Nested");
        // Queued once the nested drain has finished, so it falls to the outer drain, which has to
        // look at the queue again after each publisher returns instead of working through a count
        // taken at the start.
        Queue(journal, "queuedAfterNestedDrain");
    });
    Queue(journal, "alreadyQueued");
    match->DispatchStateEvents("Outer");
    EXPECT_EQ(journal, (std::vector<std::string>{"outer#2", "alreadyQueued#3@1", "queuedBySubscriber#4@1",
                                                 "queuedAfterNestedDrain#5@1"}));
}

TEST_F(GameplayEventQueueTest, MoveIdsRestartAtEachDealAndSkipTheLargestValue) {
    Recorded<Events::CardsDealtEvent> dealt(*match->EventBus());
    Recorded<Events::EngagementDeclaredEvent> bids(*match->EventBus());
    // Any value other than 0 would do: it shows that ResetRoundTracking really restarts the
    // counter, after which the deal takes move 1 and the first bid move 2.
    match->EventQueue().SetMoveSequence(41);
    match->ResetRoundTracking();
    match->EnqueueCardsDealtEvent();
    match->EnqueueEngagementDeclaredEvent(2, "Pass", 0, 1);
    match->DispatchStateEvents("Deal");
    EXPECT_EQ(dealt.events.at(0).MoveId(), 1);
    EXPECT_EQ(bids.events.at(0).MoveId(), 2);

    // From max - 2 the next id is max - 1; the one after would be max, and the counter starts
    // again at 1 instead. Stopping one short keeps the increment away from signed overflow, which
    // is undefined behaviour in C++.
    match->EventQueue().SetMoveSequence(std::numeric_limits<int64_t>::max() - 2);
    EXPECT_EQ(match->NextMoveId(), std::numeric_limits<int64_t>::max() - 1);
    EXPECT_EQ(match->NextMoveId(), 1);
}

// Queues three events, then changes the state they describe before draining. Publishers must
// therefore hold copies: one that read GameData at the drain would report the later values.
TEST_F(GameplayEventQueueTest, EventsCarryWhatHeldWhenTheyWereQueued) {
    Recorded<Events::RoundScoreUpdatedEvent> scores(*match->EventBus());
    Recorded<Events::ScoreSummaryUpdatedEvent> summaries(*match->EventBus());
    Recorded<Events::RoundStartedEvent> rounds(*match->EventBus());
    GameData::PartScore() = std::vector<int>{10, 0};
    GameData::TotalSungPoints() = 20;
    GameData::HasSungThisTurn() = true;
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{90, 0}};
    GameData::PartFirstPlayer() = 3;
    GameData::PartFire() = 'E';
    match->Trick().currentTrickIndex = 4;
    match->EnqueueRoundScoreUpdatedEvent();
    match->EnqueueScoreboardSummaryEvent();
    match->EnqueueRoundStartedEvent();

    GameData::PartScore() = std::vector<int>{99, 99};
    // With this second row, a part number worked out at the drain would be 3. The event says 2,
    // which is the one row present at queuing plus one.
    GameData::MatchScoreSheet()->push_back({0, 120});
    GameData::PlayerAssignments().clear();
    match->DispatchStateEvents("Later");

    const auto& score = scores.events.at(0);
    EXPECT_EQ(score.TrickIndex(), 4);
    EXPECT_EQ(score.PartScore(), (std::vector<int32_t>{10, 0}));
    EXPECT_EQ(score.TotalSungPoints(), 20);
    EXPECT_TRUE(score.HasSungThisTurn());
    EXPECT_EQ(summaries.events.at(0).MatchScores(), (std::vector<std::vector<int32_t>>{{90, 0}}));
    const auto& round = rounds.events.at(0);
    EXPECT_EQ(round.PartNumber(), 2);
    EXPECT_EQ(round.PartFirstPlayer(), 3);
    // The state holds the colour as a char and the event as a char16_t, hence the widened literal.
    EXPECT_EQ(round.PartFire(), std::optional<char16_t>(u'E'));
    // The test sets no part value, and the event passes that on as absent instead of turning it
    // into 0.
    EXPECT_FALSE(round.PartValue());
    EXPECT_EQ(round.Assignments().size(), 4u);
}

// Nothing is set here, so the events have to cope with absent values: no score sheet counts as
// zero finished parts and gives part number 1, a missing first player becomes seat 1, and a
// missing score becomes an empty list.
TEST_F(GameplayEventQueueTest, AbsentStateGivesEmptyListsAndDefaultSeats) {
    Recorded<Events::RoundStartedEvent> rounds(*match->EventBus());
    Recorded<Events::RoundScoreUpdatedEvent> scores(*match->EventBus());
    match->EnqueueRoundStartedEvent();
    match->EnqueueRoundScoreUpdatedEvent();
    match->DispatchStateEvents("Test");
    EXPECT_EQ(rounds.events.at(0).PartNumber(), 1);
    EXPECT_EQ(rounds.events.at(0).PartFirstPlayer(), 1);
    EXPECT_TRUE(scores.events.at(0).PartScore().empty());
}

// All three plays are queued before the drain, yet the first event lists one card and the third
// lists three: each holds its own copy of the trick as it stood at that play. Cards are listed in
// playing order, here seats 3, 4 and 1, not in seat order.
TEST_F(GameplayEventQueueTest, TrickEventsFollowTheCurrentTrick) {
    Recorded<Events::CardPlayedEvent> played(*match->EventBus());
    Recorded<Events::TrickWonEvent> won(*match->EventBus());
    GameData::CurrentPlayer() = 3;
    match->ResetTrickTracking();
    match->EnqueueCardPlayedEvent(3, "7E", 9);
    match->EnqueueCardPlayedEvent(4, "1E", 9);
    match->EnqueueCardPlayedEvent(1, "3O", 9);
    match->Trick().currentTrickPoints = 21;
    match->EnqueueTrickWonEvent(1);
    match->DispatchStateEvents("Trick");

    ASSERT_EQ(played.events.size(), 3u);
    const auto& third = played.events[2];
    ASSERT_EQ(third.CardsInTrick().size(), 3u);
    EXPECT_EQ(third.CardsInTrick()[0].PlayerId(), 3);
    EXPECT_EQ(third.CardsInTrick()[0].CardId(), "7E");
    EXPECT_EQ(third.CardsInTrick()[2].CardId(), "3O");
    EXPECT_EQ(played.events[0].CardsInTrick().size(), 1u);
    // Seat 1 is the local human, seat 4 a bot.
    EXPECT_EQ(third.UserId(), "LocalUser1");
    EXPECT_FALSE(third.IsBot());
    EXPECT_EQ(played.events[1].DisplayName(), "Bot 4");
    // The hand count is the caller's argument passed through; no hands are dealt in this test.
    EXPECT_EQ(third.RemainingHandCount(), 9);

    const auto& trick = won.events.at(0);
    EXPECT_EQ(trick.WinnerPlayerId(), 1);
    // The event keeps the index and points of the trick just won, 0 and 21, although the
    // controller's own tracking has moved on to index 1 with 0 points.
    EXPECT_EQ(trick.TrickIndex(), 0);
    EXPECT_EQ(trick.Cards().size(), 3u);
    EXPECT_EQ(trick.TrickPoints(), 21);
    EXPECT_EQ(match->Trick().currentTrickIndex, 1);
    EXPECT_EQ(match->Trick().currentTrickPoints, 0);
}

// The award takes a copy of the bids made so far. The fourth seat's pass comes after it and is
// missing from the event's trail of two, while the queue's own trail goes on growing to three.
TEST_F(GameplayEventQueueTest, BidsBuildTheTrailThatTheAwardCarries) {
    Recorded<Events::EngagementDeclaredEvent> bids(*match->EventBus());
    Recorded<Events::EngagementResolvedEvent> resolved(*match->EventBus());
    match->EnqueueEngagementDeclaredEvent(2, "Buy 90", 90, 1);
    match->EnqueueEngagementDeclaredEvent(3, "Pass", 90, 2);
    match->EnqueueEngagementResolvedEvent(2, 90);
    match->EnqueueEngagementDeclaredEvent(4, "Pass", 90, 3);
    match->DispatchStateEvents("Bidding");

    ASSERT_EQ(bids.events.size(), 3u);
    EXPECT_EQ(bids.events[0].Decision(), "Buy 90");
    EXPECT_EQ(bids.events[0].CurrentHighestBid(), 90);
    EXPECT_EQ(bids.events[0].BiddingOrderIndex(), 1);
    EXPECT_EQ(bids.events[0].UserId(), "Bot");
    EXPECT_TRUE(bids.events[0].IsBot());
    const auto& trail = resolved.events.at(0).Trail();
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].PlayerId(), 2);
    EXPECT_EQ(trail[1].Decision(), "Pass");
    EXPECT_EQ(match->EventQueue().EngagementTrail().size(), 3u);
}

// Seats run from 1 to 4, so 5 has no record. The lookup does not fail: it answers with an empty
// user id, counts the seat as a bot and builds a name from the number.
TEST_F(GameplayEventQueueTest, IdentityOfASeatWithoutRecord) {
    const auto [userId, isBot, displayName] = match->GetPlayerIdentity(5);
    EXPECT_EQ(userId, "");
    EXPECT_TRUE(isBot);
    EXPECT_EQ(displayName, "Player 5");
}

// Trump choice and sing draw on the same move counter: after the reset the trump is move 1 and the
// sing move 2.
TEST_F(GameplayEventQueueTest, TrumpAndSingCarryTheirSeatAndMoveId) {
    Recorded<Events::TrumpChosenEvent> trumps(*match->EventBus());
    Recorded<Events::SingDeclaredEvent> sings(*match->EventBus());
    match->ResetRoundTracking();
    match->EnqueueTrumpChosenEvent(1, 'C');
    GameData::TotalSungPoints() = 40;
    match->EnqueueSingDeclaredEvent(3, 'C', 40);
    match->DispatchStateEvents("Play");
    EXPECT_EQ(trumps.events.at(0).TrumpColor(), u'C');
    EXPECT_EQ(trumps.events.at(0).MoveId(), 1);
    EXPECT_EQ(trumps.events.at(0).DisplayName(), "Player");
    const auto& sing = sings.events.at(0);
    EXPECT_EQ(sing.MoveId(), 2);
    EXPECT_EQ(sing.PlayerId(), 3);
    EXPECT_EQ(sing.SingColor(), u'C');
    EXPECT_EQ(sing.PointsAwarded(), 40);
    EXPECT_EQ(sing.TotalSungPoints(), 40);
}

TEST_F(GameplayEventQueueTest, RoundWinnerIsTheEngagedTeamWhenItMadeTheContract) {
    struct Case {
        std::optional<int> engaged;
        std::vector<int> score;
        std::optional<int> contract;
        int winner;
    };
    // Seats 1 and 3 form team 1, seats 2 and 4 team 2. The engaged team wins by reaching the
    // contract exactly or passing it: 90 against 90 wins, 99 against 100 loses. Without a contract
    // it loses even with 130 points. In the last case the list has no entry for team 2, which
    // counts as 0 against 70, so team 1 wins.
    const std::vector<Case> cases{
        {3, {90, 72}, 90, 1}, {3, {80, 82}, 90, 2}, {2, {30, 100}, 100, 2},
        {2, {31, 99}, 100, 1}, {1, {130, 0}, std::nullopt, 2}, {4, {130}, 70, 1},
    };
    Recorded<Events::RoundEndedEvent> ended(*match->EventBus());
    for (const Case& c : cases) {
        GameData::EngagedPlayer() = c.engaged;
        GameData::PartScore() = c.score;
        GameData::PartValue() = c.contract;
        // A value other than 0, so that the check below can see queuing the round's end reset the
        // counter at once, without waiting for the drain.
        match->EventQueue().SetMoveSequence(12);
        match->EnqueueRoundEndedEvent();
        EXPECT_EQ(match->EventQueue().MoveSequence(), 0);
    }
    // One drain publishes all six, after GameData has been overwritten by the later cases, so each
    // event must have settled its winner when it was queued.
    match->DispatchStateEvents("Rounds");
    ASSERT_EQ(ended.events.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ended.events[i].WinnerTeamId(), cases[i].winner) << i;
}

// Team 1 needs strictly more points than team 2: 610 against 190 wins, 600 against 600 does not.
TEST_F(GameplayEventQueueTest, MatchEndTieGoesToTeamTwo) {
    Recorded<Events::MatchEndedEvent> ended(*match->EventBus());
    match->EnqueueMatchEndedEvent({600, 600});
    match->EnqueueMatchEndedEvent({610, 190});
    match->DispatchStateEvents("End");
    EXPECT_EQ(ended.events.at(0).WinningTeamId(), 2);
    EXPECT_EQ(ended.events.at(1).WinningTeamId(), 1);
    EXPECT_EQ(ended.events.at(1).Team1Total(), 610);
    EXPECT_EQ(ended.events.at(1).Team2Total(), 190);
}

// The deal is queued at sequence 5 and published at 6. The event is numbered 6, but the game data
// serialized inside it still says 5, so a reader must not expect the two numbers to match.
TEST_F(GameplayEventQueueTest, CardsDealtCarriesTheHandsAndThePreviousSnapshot) {
    Recorded<Events::CardsDealtEvent> dealt(*match->EventBus());
    GameData::StateSequence() = 5;
    // Decks are stored by seat from index 0, and the event turns that into player ids from 1. An
    // empty deck still yields a hand, with an empty card list, so there are four hands in all.
    GameData::PlayerDecks() = std::vector<Deck>{Deck::FromCardNames({"1O", "12B"}), Deck(), Deck(), Deck()};
    match->EnqueueCardsDealtEvent();
    match->PublishStateChange("StartNewRound");
    const auto& event = dealt.events.at(0);
    EXPECT_EQ(event.StateSequence(), 6);
    EXPECT_EQ(GameData::ExtractStateSequence(event.SerializedGameData()), 5);
    ASSERT_EQ(event.Hands().size(), 4u);
    EXPECT_EQ(event.Hands()[0].PlayerId(), 1);
    EXPECT_EQ(event.Hands()[0].CardIds(), (std::vector<std::string>{"1O", "12B"}));
    EXPECT_TRUE(event.Hands()[3].CardIds().empty());
    EXPECT_EQ(event.SerializedHeader(), "");
}

// SetUp has already announced the offline seating, so a refresh with the same records is dropped
// and logged. The comparison is with the last seating queued, not the last one published: the
// second BotStatusChanged is dropped although the first is still waiting for the drain.
TEST_F(GameplayEventQueueTest, UnchangedSeatingIsAnnouncedOnce) {
    Recorded<Events::PlayerAssignmentsChangedEvent> changes(*match->EventBus());
    match->EnqueuePlayerAssignmentsChangedEvent("ManualRefresh");
    EXPECT_TRUE(log.Contains("[Net] Skipping PlayerAssignmentsChangedEvent (no actual changes, reason=ManualRefresh)"));

    GameData::PlayerAssignments()[1].IsBot = false;
    match->EnqueuePlayerAssignmentsChangedEvent("BotStatusChanged");
    match->EnqueuePlayerAssignmentsChangedEvent("BotStatusChanged");
    match->DispatchStateEvents("Seats");
    ASSERT_EQ(changes.events.size(), 1u);
    EXPECT_EQ(changes.events[0].Reason(), "BotStatusChanged");
    EXPECT_EQ(CountLines("[Net] Skipping PlayerAssignmentsChangedEvent (no actual changes, reason=BotStatusChanged)"), 1);
}

// A new controller has announced no seating, which is not the same as having announced an empty
// one. Its first empty list therefore goes out, and the identical second one is dropped. Treating
// the two as equal would swallow that first announcement.
TEST_F(GameplayEventQueueTest, AnAbsentSeatingDiffersFromAnEmptyOne) {
    auto online = OnlineMatch(nullptr);
    Recorded<Events::PlayerAssignmentsChangedEvent> changes(*online->EventBus());
    GameData::PlayerAssignments().clear();
    online->EnqueuePlayerAssignmentsChangedEvent("RoomInitialized");
    online->EnqueuePlayerAssignmentsChangedEvent("RoomInitialized");
    online->DispatchStateEvents("Seats");
    ASSERT_EQ(changes.events.size(), 1u);
    EXPECT_TRUE(changes.events[0].Assignments().empty());
    EXPECT_TRUE(log.Contains("[Net] Publishing PlayerAssignmentsChangedEvent reason=RoomInitialized, assignments=[]"));

    EXPECT_TRUE(NetworkKelvo::AreAssignmentsEqual(std::nullopt, std::nullopt));
    EXPECT_FALSE(NetworkKelvo::AreAssignmentsEqual(std::nullopt, std::vector<Events::PlayerAssignmentSnapshot>{}));
}

TEST_F(GameplayEventQueueTest, SeatingIsAnnouncedInSeatOrderWithTheRecordsFields) {
    Recorded<Events::PlayerAssignmentsChangedEvent> changes(*match->EventBus());
    auto& seats = GameData::PlayerAssignments();
    // Puts the stored records in the order 3, 2, 1, 4, so only an event that sorts by seat passes.
    // From here seats[0] is the record of seat 3, and its changes are expected at index 2 of the
    // announcement.
    std::swap(seats[0], seats[2]);
    seats[0].ActorNumber = 7;
    seats[0].BotStatus = BotStatus::Locked;
    match->EnqueuePlayerAssignmentsChangedEvent("PlayerSwapped");
    match->DispatchStateEvents("Seats");
    const auto& announced = changes.events.at(0).Assignments();
    ASSERT_EQ(announced.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(announced[static_cast<size_t>(i)].LogicalPlayerId(), i + 1);
    EXPECT_EQ(announced[2].ActorNumber(), std::optional<int32_t>(7));
    EXPECT_EQ(announced[2].BotStatus(), BotStatus::Locked);
    EXPECT_EQ(announced[2].DisplayName(), "Bot 3 (B)");
    EXPECT_TRUE(log.Contains("{P3,Actor=7,Bot=True,User=Bot}"));
}

// SetCurrentPlayer compares the new seat with the last one it announced, not with GameData. Of the
// five calls that name a seat, three are announced: 3, then 3 again after the clearing, then 4.
TEST_F(GameplayEventQueueTest, SeatToActIsAnnouncedOnlyWhenItChanges) {
    Recorded<Events::ActivePlayerChangedEvent> active(*match->EventBus());
    match->SetCurrentPlayer(3, "TurnAdvance");
    match->SetCurrentPlayer(3, "TurnAdvance");
    // Clearing the seat forgets the last announcement, so the same seat is announced again.
    match->SetCurrentPlayer(std::nullopt, "TrickCollected");
    EXPECT_FALSE(GameData::CurrentPlayer());
    match->SetCurrentPlayer(3, "TrickCollected");
    // A seat changed behind the controller's back is not announced again when it comes back.
    GameData::CurrentPlayer() = 2;
    match->SetCurrentPlayer(3, "TurnAdvance");
    // Leaving out the reason gives an event with an empty one.
    match->SetCurrentPlayer(4);
    match->DispatchStateEvents("Turns");

    ASSERT_EQ(active.events.size(), 3u);
    EXPECT_EQ(active.events[0].PlayerId(), 3);
    EXPECT_EQ(active.events[0].Reason(), "TurnAdvance");
    EXPECT_EQ(active.events[1].Reason(), "TrickCollected");
    EXPECT_EQ(active.events[2].PlayerId(), 4);
    EXPECT_EQ(active.events[2].Reason(), "");
    EXPECT_EQ(GameData::CurrentPlayer(), 4);
}

TEST_F(GameplayEventQueueTest, OnlyAnOnlineTableKeepsEventsForTheWire) {
    match->EnqueueMatchStartedEvent();
    match->DispatchStateEvents("Local");
    EXPECT_TRUE(match->EventQueue().PendingNetworkEvents().empty());

    // Another client keeps them until it has become the master.
    auto client = FakeRoomsClient::InRoomAs(2, false);
    auto online = OnlineMatch(client.get());
    online->EnqueueMatchStartedEvent();
    online->SetCurrentPlayer(2, "NewGameStart");
    online->DispatchStateEvents("Online");
    ASSERT_EQ(online->EventQueue().PendingNetworkEvents().size(), 2u);
    EXPECT_EQ(online->EventQueue().PendingNetworkEvents()[0]->GetTypeFullName(), Events::MatchStartedEvent::TypeFullName);
    EXPECT_EQ(online->EventQueue().PendingNetworkEvents()[1]->EventId(), 2);
    // A null event is dropped rather than kept as an empty entry.
    online->EnqueueNetworkEvent(nullptr);
    EXPECT_EQ(online->EventQueue().PendingNetworkEvents().size(), 2u);
}

// The history recorder throws at sequence 0. The test pins that this costs nobody else the event:
// later subscribers still get it, and it still goes on the wire or is kept for it. The ordered bus
// puts the recorder first, so a lost delivery would show on each run.
TEST_F(GameplayEventQueueTest, EventsAtSequence0ReachEverySubscriberAndTheWireThoughTheHistoryRefusesThem) {
    const std::string refusal = " delivered an invalid StateSequence. StateSequence must be positive.";

    // A late joiner that has loaded no snapshot yet announces its seats at sequence 0.
    auto joinerClient = FakeRoomsClient::InRoomAs(5, false);
    auto joinerBus = std::make_shared<SubscriptionOrderBus>();
    auto joiner = OnlineMatch(joinerClient.get(), nullptr, joinerBus);
    GameData::StateSequence() = 0;
    PlayerAssignment waiting;
    waiting.LogicalPlayerId = 2;
    waiting.IsBot = true;
    waiting.PendingActorNumber = 5;
    GameData::PlayerAssignments() = {waiting};
    Recorded<Events::PlayerAssignmentsChangedEvent> seatings(*joinerBus);
    log.Clear();
    // Queues the announcement and drains it by itself, so no DispatchStateEvents call follows, and
    // the error line names this method as the caller.
    joiner->RefreshPlayerAssignments();
    ASSERT_EQ(seatings.events.size(), 1u);
    EXPECT_EQ(seatings.events[0].StateSequence(), 0);
    EXPECT_EQ(joiner->EventQueue().PendingNetworkEvents().size(), 1u) << "kept for the wire all the same";
    EXPECT_TRUE(log.Contains(
        "Error publishing game event (caller: RefreshPlayerAssignments): PlayerAssignmentsChangedEvent" + refusal));

    // The master's first event of a match, before its first state publication, goes out to the others.
    auto masterClient = FakeRoomsClient::InRoomAs(1, true);
    auto masterBus = std::make_shared<SubscriptionOrderBus>();
    // This replaces the joiner's client in the locator, so the joiner should not be used from here
    // on. The state sequence is still the 0 set above.
    auto master = OnlineMatch(masterClient.get(), nullptr, masterBus);
    Recorded<Events::MatchStartedEvent> starts(*masterBus);
    log.Clear();
    master->EnqueueMatchStartedEvent();
    master->DispatchStateEvents("InitializeNewGame");
    EXPECT_EQ(starts.events.size(), 1u);
    int sent = 0;
    // Counts gameplay events alone, so that anything else the controller raises does not upset the
    // result.
    for (const auto& raised : masterClient->raised)
        sent += raised.code == static_cast<uint8_t>(RoomEventCode::GameplayEvent) ? 1 : 0;
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(log.Contains("Error publishing game event (caller: InitializeNewGame): MatchStartedEvent" + refusal));
}

}  // namespace
}  // namespace kelvo_game_logic::testing
