// The room event protocol: what the master takes from the other clients (cards, bids, trumps, sing
// requests, autoplay and seat requests, each only for the sender's own seat and only while it is awaited),
// what another client takes only from the master, the payload checks and the senders. Most cases are
// forged messages that must change nothing.
#include <gtest/gtest.h>

#include "game_model/events/gameplay_event_serializer.h"
#include "match/room_fixture.h"

namespace kelvo_game_logic::testing {
namespace {

using kelvo::platform::RoomArray;
using kelvo::platform::RoomBytes;

// Builds a hand from card names, a number followed by a suit letter, such as "10C". The tests name
// cards the same way in their payloads, so a card here and a card on the wire match by text.
Deck Cards(std::initializer_list<const char*> names) {
    Deck deck;
    for (const char* name : names) deck.AddCard(Card::Deserialize(name));
    return deck;
}

// Payload of code 9. The playerId is merely what the sender claims, so a test can make it differ
// from the actor number the event is delivered with.
RoomValue Bid(const std::string& move, int playerId) {
    return RoomValue(RoomTable{{"move", RoomValue(move)}, {"playerId", RoomValue(playerId)}});
}

// Fixture around the master's match. Deliver hands it an event with a code, a payload and the
// sender's actor number; a test then compares the process-wide GameData, the wait flag and the log
// with what they were before. A refusal must leave GameData::Serialize() unchanged.
class RoomEventProtocolTest : public RoomTest {
protected:
    // Actor n sits on seat n after this (Ana 1, Ben 2, Cy 3, Dan 4), so a sender number in the
    // tests can be read as a seat number. Actors such as 7 have no seat.
    void SetUp() override {
        RoomTest::SetUp();
        SeatFourHumans();
        match->SetLocalPauseState(false);
    }

    // Card play with seat 2 to lead and waited for; trump O, seat 1 holds the contract.
    void LayCardPlay() {
        // Seat 2 leads to an empty table and holds 3C and 4C. Seat 1's 1O and seat 3's 5C exist so
        // that a test can name a real card that is in the wrong hand or comes from the wrong seat.
        GameData::PlayerDecks() =
            std::vector<Deck>{Cards({"1O", "2C"}), Cards({"3C", "4C"}), Cards({"5C", "6E"}), Cards({"7B", "10C"})};
        GameData::PartFire() = 'O';
        GameData::PartValue() = 100;
        GameData::EngagedPlayer() = 1;
        GameData::PartFirstPlayer() = 2;
        GameData::CurrentPlayer() = 2;
        GameData::GamePhase() = 3;
        GameData::PartScore() = std::vector<int>{0, 0};
        GameData::TeamsDecks() = std::vector<Deck>(2);
        GameData::PlayedDeck() = Deck();
        // Set last, once the state describes seat 2's turn. Moves are taken only while this flag
        // is set, so a case that expects a refusal for another reason needs it to be true.
        match->SetWaitingForAction(true);
    }

    // The bidding's first turn, seat 2 to speak and waited for.
    void LayBidding() {
        // One card per hand is enough, because no card is played in the bidding tests.
        GameData::PlayerDecks() = std::vector<Deck>{Cards({"2O"}), Cards({"2C"}), Cards({"2E"}), Cards({"2B"})};
        GameData::PartFirstPlayer() = 2;
        GameData::CurrentPlayer() = 2;
        GameData::GamePhase() = 2;
        // Four empty entries, one for each seat, with seat n at index n - 1. EngagedPlayer and
        // PartValue are not touched here, so a test that lays the bidding again after an award has
        // to clear them itself.
        GameData::PlayerEngagement() = std::vector<std::optional<std::string>>(4);
        GameData::PlayerEngagementHistory() = std::vector<std::vector<std::string>>(4);
        match->SetWaitingForAction(true);
    }

    // Seats count from 1 and hands from 0. PlayerDecks is an optional that is dereferenced
    // unchecked, so one of the two Lay methods has to run first.
    size_t HandSize(int seat) const { return (*GameData::PlayerDecks())[static_cast<size_t>(seat - 1)].Count(); }
    // Counts the requests for a card among the decisions the bot was asked for and leaves out the
    // other kinds. The count covers the whole test, so a second request would show as 2.
    size_t CardDecisions() const {
        size_t count = 0;
        for (const auto& asked : bot.AskedDecisions()) count += asked.kind == BotDecision::Kind::Card ? 1 : 0;
        return count;
    }
};

// --- Cards (code 3) ----------------------------------------------------------------------------------------

TEST_F(RoomEventProtocolTest, CardFromTheSeatToPlayIsAppliedAndEndsTheWait) {
    LayCardPlay();
    // Seat 2's hand goes from two cards to one, the table from none to one, and the turn passes to
    // seat 3. The wait must end with the accepted card, or the same seat could answer twice.
    Deliver(3, RoomValue("3C"), 2);
    EXPECT_EQ(HandSize(2), 1u);
    EXPECT_EQ(GameData::PlayedDeck().Count(), 1u);
    EXPECT_EQ(GameData::CurrentPlayer(), 3);
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_TRUE(log.Contains("Master client received move '3C' from player 2"));
}

// A rejected card used to end the wait anyway, so that the next frame ran the step again: during the trick
// or the round pause this counted the trick's points or the round a second time.
TEST_F(RoomEventProtocolTest, RejectedCardsLeaveTheWaitAsItWas) {
    // One refused card: the phase it arrives in, the actor who sends it and the card's text.
    struct Case {
        const char* name;
        int phase;
        int sender;
        const char* card;
    };
    // In the trick pause, seat 2 is still the current player and does hold 3C, so the phase alone
    // has to refuse it. "1O" is a real card, but it lies in seat 1's hand, while "banana" is not a
    // card name at all.
    const std::vector<Case> cases{
        {"another seat's turn", 3, 3, "5C"},           {"a card not in the hand", 3, 2, "1O"},
        {"a card that is not a card", 3, 2, "banana"}, {"during the trick pause", 4, 2, "3C"},
        {"during the round pause", 5, 3, "5C"},        {"from a member without a seat", 3, 7, "3C"},
    };
    for (const Case& c : cases) {
        // Laid again for each case, so that an effect of one case cannot hide in the next one's
        // starting state.
        LayCardPlay();
        GameData::GamePhase() = c.phase;
        // Taken after the phase is changed, so the comparison covers nothing but the delivery.
        const std::string before = GameData::Serialize();
        Deliver(3, RoomValue(c.card), c.sender);
        EXPECT_TRUE(match->isWaitingForAction()) << c.name;
        EXPECT_EQ(GameData::Serialize(), before) << c.name;
    }
    // The card that is not in the hand gets as far as the check of the move and is reported with
    // player and card. The member without a seat is turned away before the line about a received
    // move.
    EXPECT_EQ(CountLines("Invalid move by player 2 with card '1O'"), 1);
    EXPECT_FALSE(log.Contains("Master client received move '3C' from player 7"));
    EXPECT_TRUE(match->steps.empty());
}

// The text "A" or "a" in place of a card name asks the master to let the bot choose this one card.
// The seat stays a human's; its own later cards are refused only while that decision is in flight.
TEST_F(RoomEventProtocolTest, PlayForMeOnlyForTheSeatsOwnAwaitedCard) {
    LayCardPlay();
    Deliver(3, RoomValue("A"), 3);  // not seat 3's turn
    EXPECT_EQ(CardDecisions(), 0u);

    // Lower case is taken as well, and the request reaches the bot for seat 2, the sender's seat.
    Deliver(3, RoomValue("a"), 2);
    ASSERT_EQ(CardDecisions(), 1u);
    EXPECT_EQ(bot.AskedDecisions().back().seat, 2);
    // The wait stays set while the bot decides; neither a second request nor a card of the player's own is
    // a second answer to the same turn.
    EXPECT_TRUE(match->isWaitingForAction());
    // Both messages come from the right seat in the right phase with the wait still set, so the
    // decision in flight is what must refuse them. Otherwise the bot's card and the player's own
    // would both be played for one turn.
    Deliver(3, RoomValue("A"), 2);
    Deliver(3, RoomValue("3C"), 2);
    EXPECT_EQ(CardDecisions(), 1u);
    EXPECT_EQ(HandSize(2), 2u);

    // The bot's card ends the turn.
    bot.HandBack([](IBotMatch& m) { m.ProcessPlayerMove("4C", 2); });
    RunFrame();
    // From two cards to one: the bot's 4C left the hand, and the 3C sent in the meantime was not
    // kept for later.
    EXPECT_EQ(HandSize(2), 1u);
    EXPECT_FALSE(match->isWaitingForAction());
}

TEST_F(RoomEventProtocolTest, SeatOnAutoplaySendsNoCardWhileItsBotDecides) {
    LayCardPlay();
    // Index 1 is seat 2. The seat keeps its player, who can still send events while the bot plays
    // for it.
    GameData::PlayerAssignments()[1].IsBot = true;
    // Puts the bot's decision in flight before the player's messages arrive. The count below
    // therefore stays at 1, the request made here, and the hand keeps both cards.
    match->BotPlayCard();
    Deliver(3, RoomValue("A"), 2);
    Deliver(3, RoomValue("3C"), 2);
    EXPECT_EQ(CardDecisions(), 1u);
    EXPECT_EQ(HandSize(2), 2u);
    EXPECT_TRUE(match->isWaitingForAction());
}

// --- Bids (code 9) -----------------------------------------------------------------------------------------

TEST_F(RoomEventProtocolTest, OfferedBidOfTheSeatToSpeakIsAppliedWhateverPlayerIdItNames) {
    LayBidding();
    const auto offers = NetworkKelvo::PossibleEngagementMoves();
    // The test bids offers[1], so a shorter list has to stop it here.
    ASSERT_GE(offers.size(), 2u);
    // Actor 2 sends a bid that names seat 4. It has to land at index 1, seat 2's entry, because
    // the seat comes from the sender and not from the payload; otherwise a member could bid for
    // someone else.
    Deliver(9, Bid(offers[1], 4), 2);
    EXPECT_EQ((*GameData::PlayerEngagement())[1], offers[1]);
    EXPECT_EQ(GameData::CurrentPlayer(), 3);
    EXPECT_FALSE(match->isWaitingForAction());
    EXPECT_TRUE(log.Contains("Master client received engagement move '" + offers[1] + "' from player 2"));
}

// Runs one bid against several situations, each with one thing wrong: the sender, the phase, an
// award already made, a bot on the seat, or a wait that has not begun.
TEST_F(RoomEventProtocolTest, BidsNotAwaitedFromThatSeatChangeNothing) {
    struct Case {
        const char* name;
        int sender;
        std::function<void()> arrange;
    };
    // The cases with an empty arrange differ in the sender alone; the others keep seat 2 as sender
    // and change the state.
    const std::vector<Case> cases{
        {"another seat", 3, [] {}},
        {"outside the bidding", 2, [] { GameData::GamePhase() = 3; }},
        // After the award the engaged seat is still current in phase 2 and waits for its trump.
        {"after the award", 2,
         [] {
             GameData::EngagedPlayer() = 2;
             GameData::PartValue() = 80;
         }},
        {"a seat on autoplay", 2, [] { GameData::PlayerAssignments()[1].IsBot = true; }},
        {"before the bidding has asked the seat", 2, [this] { match->SetWaitingForAction(false); }},
        {"a member without a seat", 7, [] {}},
    };
    for (const Case& c : cases) {
        LayBidding();
        // LayBidding leaves the award and the seats as they are, so what the cases for the award
        // and for autoplay changed is undone here. arrange comes last, or these resets would wipe
        // out its change.
        GameData::EngagedPlayer() = std::nullopt;
        GameData::PartValue() = std::nullopt;
        SeatFourHumans();
        c.arrange();
        // Recorded rather than assumed to be true, since one case turns the wait off and the bid
        // must not turn it on either.
        const bool waiting = match->isWaitingForAction();
        const std::string before = GameData::Serialize();
        // The payload names seat 2 even when actor 3 or 7 sends it, so a claimed seat does not
        // help a sender who is not that seat.
        Deliver(9, Bid("Buy 100", 2), c.sender);
        EXPECT_EQ(GameData::Serialize(), before) << c.name;
        EXPECT_EQ(match->isWaitingForAction(), waiting) << c.name;
    }
}

// Whatever the logged line says about a pass, none is entered: the serialized state stays the
// same, the turn does not move on, and seat 2 can still send a bid that is on offer.
TEST_F(RoomEventProtocolTest, BidThatIsNotOfferedLeavesTheSeatToSpeakAgain) {
    LayBidding();
    const std::string before = GameData::Serialize();
    Deliver(9, Bid("Buy 500", 2), 2);
    EXPECT_TRUE(log.Contains("Invalid engagement move 'Buy 500' from player 2. Assuming 'Pass'."));
    EXPECT_EQ(GameData::Serialize(), before);
    EXPECT_TRUE(match->isWaitingForAction());

    // A payload of another shape ends the handling.
    Deliver(9, RoomValue("Pass"), 2);
    // The first payload is a text where a table is expected, the second a table without the "move"
    // entry. Neither may throw out of the event handler or count as a bid.
    Deliver(9, RoomValue(RoomTable{{"playerId", RoomValue(2)}}), 2);
    EXPECT_EQ(GameData::Serialize(), before);
}

// --- Trump (code 11), sing requests (code 12) -------------------------------------------------------------------

TEST_F(RoomEventProtocolTest, TrumpOnlyFromTheEngagedSeat) {
    LayBidding();
    // An engaged player and a value without a trump: the contract is awarded, the phase is still
    // 2, and the engaged seat owes the suit.
    GameData::EngagedPlayer() = 2;
    GameData::PartValue() = 90;
    Deliver(11, RoomValue("O"), 3);
    EXPECT_TRUE(log.Contains("Received fire selection from unexpected player."));
    EXPECT_FALSE(GameData::PartFire());

    // The same kind of message from the engaged seat sets the trump and opens the card play, phase
    // 3. The suit travels as a text of one letter and is stored as a character.
    Deliver(11, RoomValue("E"), 2);
    EXPECT_EQ(GameData::PartFire(), 'E');
    EXPECT_EQ(GameData::GamePhase(), 3);
}

TEST_F(RoomEventProtocolTest, TrumpFromASeatWhoseBotIsChoosingIsIgnored) {
    LayBidding();
    GameData::EngagedPlayer() = 2;
    GameData::PartValue() = 90;
    GameData::PlayerAssignments()[1].IsBot = true;  // autoplay: the bot chooses the trump
    // Starts the bot's choice before the player's own arrives. Taking 'E' now would open the card
    // play while the bot's answer is still to come, so trump and phase must stay as they are,
    // although the sender is the engaged seat.
    match->BotDecideFire();
    Deliver(11, RoomValue("E"), 2);
    EXPECT_TRUE(log.Contains("Ignoring fire selection 'E' from player 2 - a bot decision is in flight"));
    EXPECT_FALSE(GameData::PartFire());
    EXPECT_EQ(GameData::GamePhase(), 2);
}

TEST_F(RoomEventProtocolTest, SingRequestIsHandedOnForTheSendersSeatAndPublished) {
    LayCardPlay();
    // Actor 7 has no seat. The sequence still being 0 shows that nothing was published for it.
    Deliver(12, RoomValue("11E"), 7);
    EXPECT_EQ(GameData::StateSequence(), 0);
    // Seat 3 is not the current player and does not hold 11E in this layout. The test covers the
    // hand-over under the sender's seat and the publishing, which takes the sequence from 0 to 1,
    // not whether a sing is granted.
    Deliver(12, RoomValue("11E"), 3);
    EXPECT_TRUE(log.Contains("Master client received sing request from player 3 for card '11E'"));
    EXPECT_TRUE(log.Contains("Processing sing request from player 3 for card '11E'"));
    EXPECT_TRUE(log.Contains("PublishStateChange from OnEvent (StateSequence=1)"));
}

// --- Autoplay and seat requests (codes 13, 14, 15) -------------------------------------------------------------

TEST_F(RoomEventProtocolTest, AutoplayRequestOnlyForTheSendersOwnSeat) {
    auto request = [](int seat, bool isBot) {
        return RoomValue(RoomTable{{"isBot", RoomValue(isBot)}, {"playerId", RoomValue(seat)}});
    };
    // Ben asks for Cy's seat, then for a seat that does not exist, then sends a text instead of a
    // table. After the three of them the seats are unchanged and the sequence is still 0.
    Deliver(13, request(3, true), 2);
    Deliver(13, request(9, true), 2);
    EXPECT_TRUE(log.Contains("[Master] ERROR: No assignment found for LogicalPlayerId=9"));
    Deliver(13, RoomValue("yes"), 2);
    EXPECT_TRUE(log.Contains("[Master] Error handling bot status change request: "));
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:Cy@3 4:Dan@4");
    EXPECT_EQ(GameData::StateSequence(), 0);

    Deliver(13, request(2, true), 2);
    // "(B)" marks autoplay: the seat is played by a bot but keeps Ben and his actor number, unlike
    // a plain bot seat, so he can ask for it back.
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2(B) 3:Cy@3 4:Dan@4");
    // A single reason in the whole list, so the refused requests before it announced nothing.
    EXPECT_EQ(AnnouncedReasons(), std::vector<std::string>{"BotStatusChangedByClient"});
    EXPECT_EQ(GameData::StateSequence(), 1);
    EXPECT_TRUE(log.Contains("[Master] Updated player assignment: LogicalPlayerId=2, IsBot=True, ActorNumber=2"));
}

TEST_F(RoomEventProtocolTest, PendingPlayerMovesOnlyItsOwnEntry) {
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Bot(2), Bot(3), Bot(4)};
    // Actor 5 waits on seat 2's entry, at index 1. Actor 6 waits nowhere, so its request for seat
    // 4 has nothing to move and fails.
    GameData::PlayerAssignments()[1].PendingActorNumber = 5;
    auto target = [](int seat) { return RoomValue(RoomTable{{"targetLogicalId", RoomValue(seat)}}); };
    Deliver(14, target(4), 6);
    EXPECT_TRUE(log.Contains("[Phase 2] Pending seat swap: FAILED"));
    Deliver(14, target(4), 5);
    EXPECT_TRUE(log.Contains("[Phase 2] Pending seat swap request: actor 5 wants seat 4"));
    EXPECT_TRUE(log.Contains("[Phase 2] Pending seat swap: SUCCESS"));
    EXPECT_FALSE(GameData::PlayerAssignments()[1].HasPending());
    EXPECT_EQ(GameData::PlayerAssignments()[3].PendingActorNumber, 5);
    // A bare number instead of a table: the error is caught and logged, and actor 5's entry stays
    // where it is.
    Deliver(14, RoomValue(3), 5);
    EXPECT_TRUE(log.Contains("[Phase 2] Error processing pending seat swap: "));
}

// A seat request during a match would move the player to another hand and team.
TEST_F(RoomEventProtocolTest, SeatRequestOnlyForTheSenderAndOnlyBetweenMatches) {
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Human(2, 2, "Ben"), Bot(3), Bot(4)};
    auto request = [](int actor, int seat) {
        return RoomValue(RoomTable{{"actor", RoomValue(actor)}, {"logicalId", RoomValue(seat)}});
    };
    Deliver(15, request(1, 3), 2);  // Ben asks to move Ana
    // Phases 1 to 6 are refused although Ben asks for himself and seat 3 is held by a bot, so the
    // running match is the sole reason.
    for (int phase : {1, 2, 3, 4, 5, 6}) {
        GameData::GamePhase() = phase;
        Deliver(15, request(2, 3), 2);
    }
    EXPECT_EQ(Seats(), "1:Ana@1 2:Ben@2 3:bot 4:bot");
    EXPECT_TRUE(log.Contains("Seat swap request: actor 2 to seat 3 refused - a match is under way (phase 3)"));

    GameData::GamePhase() = 0;
    // In phase 0 the same request succeeds, and the seat he leaves becomes a bot's, so there are
    // still four seats.
    Deliver(15, request(2, 3), 2);
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:Ben@2 4:bot");
    EXPECT_TRUE(log.Contains("Seat swap request: actor 2 to seat 3 - SUCCESS"));
    // No phase at all also counts as between matches.
    GameData::GamePhase() = std::nullopt;
    Deliver(15, request(2, 4), 2);
    EXPECT_EQ(Seats(), "1:Ana@1 2:bot 3:bot 4:Ben@2");
}

// The events come from actor 2 with payloads in the shape a master reads, and the card is one that
// seat 2 may play. The receiver not being the master is what has to stop them, or two clients
// would apply the same move.
TEST_F(RoomEventProtocolTest, RequestsMeantForTheMasterDoNothingOnAnotherClient) {
    auto other = FakeRoomsClient::InRoomAs(2, false);
    other->Room()->masterClientId = 1;
    auto notMaster = OnlineMatch(other.get());
    LayCardPlay();
    // GameData is shared by both matches in this process, so this text would also show a change
    // made by the client that is not the master.
    const std::string before = GameData::Serialize();
    // Goes through the second client; the fixture's Deliver would hand the event to the master
    // instead.
    auto deliver = [&](uint8_t code, RoomValue payload) { other->Deliver(RoomEvent{code, std::move(payload), 2}); };
    deliver(3, RoomValue("3C"));
    deliver(9, Bid("Pass", 2));
    deliver(11, RoomValue("O"));
    deliver(12, RoomValue("11E"));
    deliver(13, RoomValue(RoomTable{{"isBot", RoomValue(true)}, {"playerId", RoomValue(2)}}));
    deliver(14, RoomValue(RoomTable{{"targetLogicalId", RoomValue(3)}}));
    deliver(15, RoomValue(RoomTable{{"actor", RoomValue(2)}, {"logicalId", RoomValue(3)}}));
    EXPECT_EQ(GameData::Serialize(), before);
    // The client neither answers such a request nor passes it on.
    EXPECT_TRUE(other->raised.empty());
}

// --- What only the master sends ---------------------------------------------------------------------------------

class FromTheMasterTest : public RoomEventProtocolTest {
protected:
    void SetUp() override {
        RoomEventProtocolTest::SetUp();
        other->Room()->masterClientId = 1;
        // Gives the second client the master's list of members, so that a sender such as actor 3
        // is known there too. emplace leaves an entry that already exists, so the client's own
        // player is kept.
        for (const auto& [actor, player] : client->Room()->players) other->Room()->players.emplace(actor, player);
        notMaster = OnlineMatch(other.get(), &table);
    }
    void TearDown() override {
        // The match was built on this client and the fixture's table, so it goes first, while both
        // still exist.
        notMaster.reset();
        RoomEventProtocolTest::TearDown();
    }

    // Delivers to the client that is not the master. The inherited Deliver goes to the master, so
    // the choice between the two decides which side a test is about.
    void FromActor(int sender, uint8_t code, RoomValue payload) {
        other->Deliver(RoomEvent{code, std::move(payload), sender});
    }

    // A well-formed payload for code 19 with event id 7 and state sequence 3, the numbers read
    // back when the event is taken.
    static RoomBytes Envelope() {
        return Events::GameplayEventSerializer::SerializeGameplayEvent(
            Events::ActivePlayerChangedEvent(7, 3, 2, "TurnAdvance"));
    }

    std::unique_ptr<FakeRoomsClient> other = FakeRoomsClient::InRoomAs(2, false);
    std::unique_ptr<ScriptedMatch> notMaster;
};

// Any member could forge a kick notice, bot data, table messages or a gameplay event whose snapshot replaces
// everyone's match state; they are taken from the master alone.
TEST_F(FromTheMasterTest, ForgedMastersEventsAreIgnored) {
    Recorded<Events::ActivePlayerChangedEvent> active(*notMaster->EventBus());
    const std::string before = GameData::Serialize();
    // The payloads have the shape the codes expect, so the sender is the reason for refusing them.
    // The state under code 20 carries sequence 99 and phase 6, which would show in the serialized
    // text if it were loaded.
    const std::vector<std::pair<uint8_t, RoomValue>> forged{
        {5, RoomValue("Player 3 wins the play with card 1O.")},
        {6, RoomValue("PlayedCards:1O")},
        {10, RoomValue()},
        {16, RoomValue("P2 +40 E")},
        {17, RoomValue()},
        {18, RoomValue()},
        {19, RoomValue(Envelope())},
        {20,
         RoomValue(RoomTable{{"botData", RoomValue("x")}, {"gameData", RoomValue("StateSequence:99|GamePhase:6")}})},
        {21, RoomValue(RoomArray{RoomValue("Cy"), RoomValue("Alpha"), RoomValue(0)})},
    };
    for (const auto& [code, payload] : forged) FromActor(3, code, payload);
    // A received gameplay event is published at the next drain. Without this frame the list of
    // events would be empty even if the forged one had been taken.
    RunFrame();

    EXPECT_TRUE(table.calls.empty());
    EXPECT_TRUE(bot.restoredBotData.empty());
    EXPECT_TRUE(lobby.calls.empty());
    EXPECT_TRUE(active.events.empty());
    EXPECT_EQ(GameData::Serialize(), before);
    EXPECT_EQ(CountLines("[OnEvent] Ignored event code 21 from actor 3 - not the master client"), 1);
    // Code 10 from the master sets this flag, so false means that the forged one was not acted on.
    EXPECT_FALSE(notMaster->isWaitingForAction());
}

TEST_F(FromTheMasterTest, MastersEventsAreTaken) {
    Recorded<Events::ActivePlayerChangedEvent> active(*notMaster->EventBus());
    FromActor(1, 5, RoomValue("Player 3 wins the play with card 1O."));
    FromActor(1, 6, RoomValue("PlayedCards:1O"));
    FromActor(1, 10, RoomValue());
    FromActor(1, 17, RoomValue());
    FromActor(1, 18, RoomValue());
    FromActor(1, 19, RoomValue(Envelope()));
    EXPECT_TRUE(active.events.empty());  // published at the next drain
    RunFrame();

    EXPECT_TRUE(log.Contains("Player 3 wins the play with card 1O."));
    EXPECT_EQ(bot.restoredBotData, std::vector<std::string>{"PlayedCards:1O"});
    EXPECT_EQ(bot.MyLogicalPlayerId(), 2);
    EXPECT_TRUE(notMaster->isWaitingForAction());
    // These are codes 10, 17 and 18 in the order they were sent. Code 5 ends up in the log and
    // code 6 at the bot, so neither appears here.
    EXPECT_EQ(table.calls,
              (std::vector<std::string>{"ShowFireSelector OCEB", "ClearGameMessages", "ResetIndicatorsForNewPart"}));
    ASSERT_EQ(active.events.size(), 1u);
    EXPECT_EQ(active.events[0].EventId(), 7);
    EXPECT_EQ(active.events[0].StateSequence(), 3);
    EXPECT_TRUE(log.Contains("[Net] Received gameplay event ActivePlayerChanged (EventId=7, State=3)"));
    EXPECT_TRUE(log.Contains("[Net] Dispatching ActivePlayerChangedEvent to event bus."));
}

TEST_F(FromTheMasterTest, SingMessageMarksTheSungSuitOnlyForASeatAndASuit) {
    for (const char* text : {"P2 +40 E", "Someone sang", "P7 +20 O", "P1 +20 X", "P-1 +20 O", ""})
        FromActor(1, 16, RoomValue(text));
    RunFrame();
    // The number after P counts from 0 and the seat from 1, so P2 marks seat 3. P7 would be seat
    // 8, P-1 seat 0, and X is not a suit: these texts are still shown but mark nobody. An empty
    // text is shown as well.
    EXPECT_EQ(table.calls, (std::vector<std::string>{"AppendGameMessage P2 +40 E", "OnPlayerSangColor 3 E",
                                                     "AppendGameMessage Someone sang", "AppendGameMessage P7 +20 O",
                                                     "AppendGameMessage P1 +20 X", "AppendGameMessage P-1 +20 O",
                                                     "AppendGameMessage "}));
}

TEST_F(FromTheMasterTest, GameplayEventsWithAnotherShapeAreLoggedAndTheMasterIgnoresThem) {
    FromActor(1, 19, RoomValue("not bytes"));
    EXPECT_TRUE(log.Contains("[Net] Received gameplay event with unexpected payload type."));
    // Bytes, but not an envelope that can be decoded. The error is logged instead of leaving the
    // event handler.
    FromActor(1, 19, RoomValue(RoomBytes{9, 1, 2}));
    EXPECT_TRUE(log.Contains("Error deserializing gameplay event: "));

    // The master publishes its events on its own bus itself, so one that comes in as code 19 must
    // not be published there, even with the master as sender.
    Recorded<Events::ActivePlayerChangedEvent> onMaster(*match->EventBus());
    Deliver(19, RoomValue(Envelope()), 1);
    RunFrame();
    EXPECT_TRUE(onMaster.events.empty());
}

TEST_F(FromTheMasterTest, SnapshotForOnePlayerLoadsTheStateAndRefreshesTheTable) {
    // Ben, actor 2, has seat 3 but stands second in the list. The client must find its seat by
    // actor number; going by position would give 2.
    GameData::PlayerAssignments() = {Human(1, 1, "Ana"), Human(3, 2, "Ben"), Bot(2), Bot(4)};
    const std::string text = GameData::Serialize();
    // Emptied after the text is taken, so that four seats can only come from loading the snapshot.
    // The local seat is set to 0 for the same reason, and the log then shows the change from 0 to
    // 3.
    GameData::PlayerAssignments().clear();
    bot.SetMyLogicalPlayerId(0);

    FromActor(1, 20, RoomValue(RoomTable{{"gameData", RoomValue(text)}}));
    EXPECT_TRUE(log.Contains("[Late Joiner] WARNING: Serialized bot data missing in snapshot (continuing)"));
    // Missing bot data does not stop the snapshot: the bot is handed an empty text and the state
    // is loaded all the same.
    EXPECT_EQ(bot.restoredBotData, std::vector<std::string>{""});
    EXPECT_EQ(bot.MyLogicalPlayerId(), 3);
    EXPECT_TRUE(log.Contains("[Late Joiner] MyLogicalPlayerId CHANGED: 0 -> 3 (ActorNumber=2)"));
    EXPECT_EQ(GameData::PlayerAssignments().size(), 4u);
    RunFrame();
    EXPECT_EQ(lobby.calls, std::vector<std::string>{"ShowCanvasForLateJoiner"});
    EXPECT_EQ(table.calls, std::vector<std::string>{"RefreshAllControllersFromSnapshot LateJoinerSnapshot"});

    // Without the state nothing changes.
    const std::string before = GameData::Serialize();
    // Three ways to have no state: a table without gameData, a text instead of a table, and no
    // payload. Each has its own error line, and what was loaded before stays.
    FromActor(1, 20, RoomValue(RoomTable{{"botData", RoomValue("B")}}));
    FromActor(1, 20, RoomValue("text"));
    FromActor(1, 20, RoomValue());
    EXPECT_EQ(GameData::Serialize(), before);
    EXPECT_TRUE(log.Contains("[Late Joiner] ERROR: Serialized GameData missing in snapshot"));
    EXPECT_TRUE(log.Contains("[Late Joiner] ERROR: Expected Hashtable but got String"));
    EXPECT_TRUE(log.Contains("[Late Joiner] ERROR: CustomData is null!"));
}

// The seats of a snapshot may be any number; the trick on the table still gets a leader among seats 1 to 4
// (and the arithmetic on them may not overflow).
TEST_F(FromTheMasterTest, SnapshotTrickLeaderIsASeatWhateverTheSnapshotsSeatNumbers) {
    struct Case {
        const char* gameData;
        const char* line;
    };
    // Seats wrap around in fours. 2147483647 leaves 3 when divided by 4, so it stands for seat 3;
    // -2147483648 leaves 0, which stands for seat 4. With CurrentPlayer, the leader sits as many
    // seats back as cards lie on the table: two back from 3 is 1, four back from 4 is 4 again. The
    // cards 1 and 3 make 21 points, and 12 and 7 add 4.
    const Case cases[] = {
        {"PlayedDeck:1O-3C|PartFirstPlayer:2147483647",
         "[Late Joiner] Initialized trick tracking: 2 cards, leader=3, points=21"},
        {"PlayedDeck:1O-3C|PartFirstPlayer:-2147483648",
         "[Late Joiner] Initialized trick tracking: 2 cards, leader=4, points=21"},
        {"PlayedDeck:1O-3C|CurrentPlayer:2147483647",
         "[Late Joiner] Initialized trick tracking: 2 cards, leader=1, points=21"},
        {"PlayedDeck:1O-3C-12O-7O|CurrentPlayer:-2147483648",
         "[Late Joiner] Initialized trick tracking: 4 cards, leader=4, points=25"},
    };
    for (const Case& c : cases) {
        FromActor(1, 20, RoomValue(RoomTable{{"gameData", RoomValue(c.gameData)}}));
        EXPECT_EQ(CountLines(c.line), 1) << c.gameData;
    }
}

TEST_F(FromTheMasterTest, KickNoticeIsHandedToTheLobby) {
    // The third element is the reason. Without it the kick counts as manual, 1 is a turn timeout,
    // and a list that is too short to name the room is logged as an error and does not reach the
    // lobby.
    FromActor(1, 21, RoomValue(RoomArray{RoomValue("Ana"), RoomValue("Alpha")}));
    FromActor(1, 21, RoomValue(RoomArray{RoomValue("Ana"), RoomValue("Alpha"), RoomValue(1)}));
    FromActor(1, 21, RoomValue(RoomArray{RoomValue("Ana")}));
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"SetKickedState Ana | Alpha | ManualKick",
                                                     "SetKickedState Ana | Alpha | TurnTimeout"}));
    EXPECT_TRUE(log.Contains("[Kick] Received notification: reason=TurnTimeout, by Ana in Alpha"));
    EXPECT_TRUE(log.Contains("[Kick] Error processing kick notification: "));

    // Without a lobby the notice cannot be stored; the client logs a warning and goes on.
    MatchMakingLocator::SetInstance(nullptr);
    FromActor(1, 21, RoomValue(RoomArray{RoomValue("Ana"), RoomValue("Alpha"), RoomValue(0)}));
    EXPECT_TRUE(log.Contains("[Kick] WARNING: MatchMaking.Instance is null, cannot store kick state"));
}

TEST_F(FromTheMasterTest, EveryEventIsLogged) {
    // The player number in the line is the payload, 4, not the sender, actor 3.
    FromActor(3, 2, RoomValue(4));
    EXPECT_TRUE(log.Contains("Acknowledgment received from player 4"));
    EXPECT_TRUE(log.Contains("OnEvent called with event code: 2  - Content: Event 2 from actor 3: 4"));
    FromActor(1, 6, RoomValue("secret"));
    // The bot data stays out of another client's log.
    EXPECT_EQ(CountLines("OnEvent called with event code: 6"), 1);
    // A code without a handler of its own still leaves its line, content included.
    FromActor(3, 42, RoomValue("x"));
    EXPECT_TRUE(log.Contains("OnEvent called with event code: 42  - Content: Event 42 from actor 3: x"));
}

// Any member may send acknowledgments with any numbers; each is logged and nothing else changes, on the
// master as on another client.
TEST_F(FromTheMasterTest, AFloodOfDistinctAcknowledgmentsIsOnlyLogged) {
    Recorded<Events::PlayerAssignmentsChangedEvent> onMaster(*match->EventBus());
    Recorded<Events::PlayerAssignmentsChangedEvent> onClient(*notMaster->EventBus());
    const std::string before = GameData::Serialize();
    const bool masterWaits = match->isWaitingForAction();
    // A baseline, since the setup may already have sent something. Neither client may answer an
    // acknowledgment, or a flood would be multiplied.
    const size_t raisedBefore = client->raised.size() + other->raised.size();
    constexpr int kFlood = 5000;
    for (int player = 0; player < kFlood; ++player) {
        // Distinct numbers for the master, up to 4999 * 7919 = 39587081, and negative ones for the
        // other client. The two series meet only at 0, which is why the line for player 0 is
        // expected twice.
        Deliver(2, RoomValue(player * 7919), 3);
        FromActor(3, 2, RoomValue(-player));
    }
    RunFrame();

    EXPECT_EQ(CountLines("Acknowledgment received from player 0"), 2);
    EXPECT_EQ(CountLines("Acknowledgment received from player " + std::to_string((kFlood - 1) * 7919)), 1);
    EXPECT_EQ(CountLines("Acknowledgment received from player " + std::to_string(-(kFlood - 1))), 1);
    EXPECT_EQ(GameData::Serialize(), before);
    EXPECT_EQ(match->isWaitingForAction(), masterWaits);
    EXPECT_FALSE(notMaster->isWaitingForAction());
    EXPECT_EQ(client->raised.size() + other->raised.size(), raisedBefore);
    EXPECT_TRUE(onMaster.events.empty());
    EXPECT_TRUE(onClient.events.empty());
    EXPECT_TRUE(table.calls.empty());
    EXPECT_TRUE(match->steps.empty());
}

// A member that flooded the room with large events put each one whole into every other client's log, which
// the log capture uploads under that client's account.
TEST_F(FromTheMasterTest, ReceivedPayloadsAreLoggedCutAndAForgedMastersEventNotAtAll) {
    const std::string big(20000, 'z');
    // Code 5 counts only from the master. The refusal has to come before the line with the
    // content, so the text does not get into the log even in part.
    FromActor(3, 5, RoomValue(big));
    EXPECT_TRUE(log.Contains("[OnEvent] Ignored event code 5 from actor 3 - not the master client"));
    EXPECT_FALSE(log.Contains("Event 5 from actor 3")) << "refused before its content is logged";

    FromActor(1, 5, RoomValue(big));
    // The cut applies to the whole content, its 22 characters of introduction included: 1024 bytes
    // are kept, 1002 of them from the text, and the size given is 20022. The handler's own line
    // cuts the text by itself and gives 20000.
    const std::string content = "Event 5 from actor 1: " + big;
    EXPECT_TRUE(log.Contains("OnEvent called with event code: 5  - Content: " + content.substr(0, 1024) + "... (" +
                             std::to_string(content.size()) + " bytes)"));
    EXPECT_TRUE(log.Contains(big.substr(0, 1024) + "... (20000 bytes)"));
    // To the master, from a seated member: the move and the refusal of a table where a card name belongs.
    Deliver(3, RoomValue(big), 3);
    Deliver(3, RoomValue(RoomTable{{"card", RoomValue(big)}}), 3);
    EXPECT_TRUE(log.Contains("Master client received move '" + big.substr(0, 1024) + "... (20000 bytes)' from player"));
    EXPECT_TRUE(log.Contains("Card name is not a text: {card=zzz"));
    // 1024 bytes of content plus the words around it and the size note stay below 1200, so an
    // uncut payload in some other line would fail here.
    for (const std::string& line : log.Messages()) EXPECT_LT(line.size(), 1200u) << line.substr(0, 80);
}

TEST_F(FromTheMasterTest, LinesAboutOneSendersEventsAreBoundedInEachTenSecondsButTheEventsAreHandled) {
    const std::string text(4000, 't');
    for (int i = 0; i < 1000; ++i) {
        // Two lines are logged for each event of this kind, the general one and the text itself,
        // but one for code 42. With 200 events logged for each sender this makes 600 lines.
        FromActor(1, 5, RoomValue(text));
        FromActor(4, 42, RoomValue(text));
    }
    // Actor 1 is far over its 200 events by now, so this shows that the bound limits the log and
    // not the handling.
    FromActor(1, 17, RoomValue());
    RunFrame();
    EXPECT_EQ(table.calls, std::vector<std::string>{"ClearGameMessages"}) << "an event over the bound is still handled";
    auto starting = [this](const std::string& start) {
        int count = 0;
        // rfind with position 0 can match only at the start of the line, so this counts prefixes
        // without searching the rest.
        for (const std::string& line : log.Messages()) count += line.rfind(start, 0) == 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(starting("OnEvent called with event code: 5  - Content: Event 5 from actor 1"), 200);
    EXPECT_EQ(CountLines(text.substr(0, 1024) + "... (4000 bytes)"), 200);
    EXPECT_EQ(starting("OnEvent called with event code: 42  - Content: Event 42 from actor 4"), 200);
    // The notice is written once when the bound is passed, not again for the events after it.
    EXPECT_EQ(starting("[OnEvent] Actor 4 sent over 200 events in 10 s"), 1);
    size_t bytes = 0;
    for (const std::string& line : log.Messages()) bytes += line.size();
    EXPECT_LT(bytes, 700u * 1024) << "600 lines of about 1 KiB, not 2000 of 4 KiB";

    // Moves the stepped clock past the ten seconds. Actor 4's next event first reports what was
    // left out, 1000 - 200 = 800, and is then logged as usual.
    clock.Advance(kelvo::platform::TimeSpan::FromSeconds(10));
    FromActor(4, 42, RoomValue("again"));
    EXPECT_TRUE(log.Contains("[OnEvent] 800 events from actor 4 were handled without being logged"));
    EXPECT_TRUE(log.Contains("OnEvent called with event code: 42  - Content: Event 42 from actor 4: again"));
}

// --- Senders -----------------------------------------------------------------------------------------------------

TEST_F(FromTheMasterTest, MovesGoToTheMasterClient) {
    bot.SetMyLogicalPlayerId(2);
    // Set beforehand so that the check after the calls means something: having sent its move, the
    // client no longer waits.
    notMaster->SetWaitingForAction(true);
    notMaster->SendCardNameToMaster("3C");
    notMaster->SendEngagementMoveToMaster("Buy 80");
    notMaster->SendFireSelection('C');
    notMaster->SendSingRequest("11E");
    notMaster->SendPendingSeatSwapRequest(4);
    notMaster->SendAssignmentRequest(3);
    EXPECT_FALSE(notMaster->isWaitingForAction());

    // These are the shapes the master reads in the tests above. The bid carries the local seat, 2,
    // and the seat request the local actor number, also 2; the suit character goes out as a text.
    const std::vector<std::pair<int, RoomValue>> expected{
        {3, RoomValue("3C")},
        {9, Bid("Buy 80", 2)},
        {11, RoomValue("C")},
        {12, RoomValue("11E")},
        {14, RoomValue(RoomTable{{"targetLogicalId", RoomValue(4)}})},
        {15, RoomValue(RoomTable{{"actor", RoomValue(2)}, {"logicalId", RoomValue(3)}})},
    };
    // Stops here on a different count, because the loop reads both lists by the same index.
    ASSERT_EQ(other->raised.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(other->raised[i].code, expected[i].first);
        EXPECT_EQ(other->raised[i].payload, expected[i].second) << static_cast<int>(expected[i].first);
        // Sent to the master alone and reliably: a lost move would leave the master waiting for
        // it, and the other clients have no use for it.
        EXPECT_EQ(other->raised[i].options.Receivers, kelvo::platform::ReceiverGroup::MasterClient);
        EXPECT_TRUE(other->raised[i].reliable);
    }
    EXPECT_TRUE(log.Contains("SendCardNameToMaster('3C')"));
    EXPECT_TRUE(log.Contains("SendEngagementMoveToMaster('Buy 80')"));
    EXPECT_TRUE(log.Contains("Sending selected fire color 'C' to master client."));
    EXPECT_TRUE(log.Contains("Sending sing request for card '11E' to master client."));
}

}  // namespace
}  // namespace kelvo_game_logic::testing
