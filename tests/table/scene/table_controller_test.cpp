// The table controller on the table screen: drawing from the match state (seat order, rotations, the
// trick and its stacking, the last trick, the message log, the fire lock), the queue's drain (the limit,
// the collapse before a deal), taps and their refusals, the bid drop-down, the rebuild from the match
// state (its seat rules), pause and resume, and the mends of the faults found in the table's rules.
#include <algorithm>

#include "game_model/events/game_event_bus.h"
#include "game_model/events/gameplay_events.h"
#include "match/network_kelvo.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "table/button_handler.h"
#include "table/game_table_commands.h"
#include "table/local_game_session.h"
#include "table_scene_fixture.h"

namespace kelvo_ui::testing {
namespace {

using kelvo::platform::host::GameObject;
using kelvo_game_logic::Card;
using kelvo_game_logic::Deck;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;
namespace Commands = GameTable::Commands;
namespace Events = kelvo_game_logic::Infrastructure::Events;

Deck DeckOf(const std::vector<std::string>& names) { return Deck::FromCardNames(names); }

// Lists the names of the cards a player would see in an area, in child order. The layout helper
// HandAnchor is left out, and so are inactive objects.
std::vector<std::string> ActiveChildren(const kelvo::platform::host::Ref<GameObject>& area) {
    std::vector<std::string> names;
    for (GameObject* child : area->Children()) {
        // An object marked for destruction stays among its parent's children for a while, so
        // without this test a replaced card would still be listed.
        if (child->ActiveSelf() && child->Name() != "HandAnchor" && !child->IsPendingDestroy()) names.push_back(child->Name());
    }
    return names;
}

// Gives event id and state sequence the same number, so a test can recognise a command by the
// sequence in a log line. No move id is set.
Commands::CommandMetadata Meta(int64_t id = 1) {
    Commands::CommandMetadata m;
    m.EventId = id;
    m.StateSequence = id;
    return m;
}

// Puts the started table controller on a built table scene and lets a test write the static match
// state directly. Seats and Hands fill that state, Attach creates the view model where a test
// needs one, and drawing or queue calls then bring the two to the screen.
class TableControllerTest : public TableSceneTest {
protected:
    void SetUp() override {
        TableSceneTest::SetUp();
        Frame();  // the controller starts
    }

    // A feed on a bus of the test's own (no session), so the view model exists.
    void Attach() { table->AttachPresentationAdapter(bus); }

    // Four seats, seat 1 human unless told otherwise.
    static void Seats(std::vector<bool> bots = {false, true, true, true}) {
        // The assignments are static match data, so earlier entries are cleared before the four
        // new ones are added; otherwise the list would grow with each call.
        GameData::PlayerAssignments().clear();
        for (int seat = 1; seat <= 4; ++seat) {
            kelvo_game_logic::PlayerAssignment a;
            a.LogicalPlayerId = seat;
            a.IsBot = bots[static_cast<size_t>(seat - 1)];
            GameData::PlayerAssignments().push_back(a);
        }
    }

    // Replaces all the hands at once. The position in the list is the seat less one, so the first
    // inner list belongs to seat 1.
    static void Hands(const std::vector<std::vector<std::string>>& hands) {
        std::vector<Deck> decks;
        for (const auto& hand : hands) decks.push_back(DeckOf(hand));
        GameData::PlayerDecks() = decks;
    }

    // Held by the fixture, so a test can attach a feed without starting a match.
    std::shared_ptr<Events::GameEventBus> bus = std::make_shared<Events::GameEventBus>();
};

// --- Drawing -------------------------------------------------------------------------------------------------

TEST_F(TableControllerTest, SeatOrderAndRotationsFollowTheLocalSeat) {
    // The order begins at the local seat and wraps after 4: for seat 3 it is 3, 4, 1, 2. These are
    // the seats at the bottom, right, top and left.
    struct Case {
        int me;
        std::array<int, 4> order;
    };
    for (const Case& c : std::vector<Case>{{1, {1, 2, 3, 4}}, {2, {2, 3, 4, 1}}, {3, {3, 4, 1, 2}}, {4, {4, 1, 2, 3}}}) {
        EXPECT_EQ(GameManager::GetPlayerOrder(c.me), c.order) << c.me;
    }
    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(0);  // not seated yet: drawn as seat 1
    EXPECT_EQ(GameManager::GetPlayerOrderSafe(), (std::array<int, 4>{1, 2, 3, 4}));
    // A name that is not one of the four hand areas gets no rotation.
    const std::pair<const char*, float> rotations[] = {
        {"PlayerBottomHand", 0}, {"PlayerRightHand", 90}, {"PlayerTopHand", 180}, {"PlayerLeftHand", -90}, {"Other", 0}};
    for (const auto& [name, degrees] : rotations) {
        const auto expected = kelvo::platform::host::Quaternion::Euler(0, 0, degrees);
        // A quaternion and its negative describe the same rotation, so the size of the dot product
        // is compared and not its sign.
        EXPECT_GT(std::abs(kelvo::platform::host::Quaternion::Dot(GameManager::GetSeatRotation(name), expected)), 0.9999f)
            << name;
    }

    // Local seat 3: seat 4's cards are in the right area, turned a quarter.
    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(3);
    Seats();
    GameData::GamePhase() = 3;
    Hands({{"1O"}, {"2O"}, {"3O"}, {"4O"}});
    table->DrawGameData("test", "seat 3");
    EXPECT_EQ(ActiveChildren(table->playerRightArea), std::vector<std::string>{"4O"});
    EXPECT_EQ(ActiveChildren(table->playerBottomArea), std::vector<std::string>{"3O"});
    const auto turned = scene->Card("4O")->Transform().LocalEulerAngles().z;
    // Euler angles may come back outside 0 to 360; adding a turn and taking the remainder brings
    // -270 and 90 to the same value.
    EXPECT_NEAR(std::fmod(turned + 360.0f, 360.0f), 90.0f, 0.01f);
}

TEST_F(TableControllerTest, TheMatchStateIsDrawnPhaseByPhase) {
    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(1);
    Seats();
    Hands({{"12O", "1O", "3C"}, {"2O"}, {"3O"}, {"4O"}});
    // Each row holds both sides' points, and the label shows the column sums: 120 + 0 and 40 + 90
    // give 120-130.
    GameData::MatchScoreSheet() = std::vector<std::vector<int>>{{120, 40}, {0, 90}};
    GameData::PartScore() = std::vector<int>{12, 30};

    // Dealing: the match score only, no hands.
    GameData::GamePhase() = 1;
    table->DrawGameData("test", "dealing");
    EXPECT_TRUE(ActiveChildren(table->playerBottomArea).empty());
    EXPECT_EQ(table->scoresText->GetText(), "120-130");

    // Playing: the deal's score; the hands sorted for display (also in the match state); opponents face
    // down while the show-all toggle is off.
    GameData::GamePhase() = 3;
    GameData::PartFire() = 'C';
    GameData::PartValue() = 100;
    table->DrawGameData("test", "playing");
    EXPECT_EQ(table->scoresText->GetText(), "12-30");
    EXPECT_EQ(ActiveChildren(table->playerBottomArea), (std::vector<std::string>{"12O", "1O", "3C"}));
    std::vector<std::string> stored;
    for (const Card& c : (*GameData::PlayerDecks())[0]) stored.push_back(c.CardName());
    EXPECT_EQ(stored, (std::vector<std::string>{"12O", "1O", "3C"}));
    // Whether a card is face down is told by comparing its sprite with the shared card back.
    auto back = kelvo::platform::Resources::LoadSprite("Sprites/CardsBack");
    EXPECT_EQ(scene->Card("2O")->GetComponent<kelvo::platform::ui::Image>()->GetSprite(), back);
    EXPECT_NE(scene->Card("1O")->GetComponent<kelvo::platform::ui::Image>()->GetSprite(), back);
    EXPECT_EQ(table->partValueText->GetText(), "100");
    EXPECT_TRUE(table->partFireColor->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(table->IsFireSelectionLocked());  // a drawn fire locks the choice
    table->hideOpponentsToggle->SetIsOn(true);  // no feed: a full redraw, now face up
    EXPECT_NE(scene->Card("2O")->GetComponent<kelvo::platform::ui::Image>()->GetSprite(), back);

    // A fire-less redraw unlocks it.
    GameData::PartFire().reset();
    table->DrawGameData("test", "no fire");
    EXPECT_FALSE(table->IsFireSelectionLocked());
    EXPECT_FALSE(table->partFireColor->GetGameObject()->ActiveSelf());
}

TEST_F(TableControllerTest, ATrickGoesToTheSeatsFromItsLeaderWithTheStrongestCardOnTop) {
    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(1);
    Attach();
    GameData::PartFire() = 'E';
    // The seat in every view is 0, so only the leader passed to DrawPlayedTrick can place the
    // cards. From leader 2, the four go to seats 2, 3, 4 and 1: right, top, left and bottom.
    const std::vector<Commands::TrickCardView> trick{{0, "4O"}, {0, "1O"}, {0, "2E"}, {0, "3O"}};
    table->GameTableController()->Apply(std::make_shared<Commands::TrickCardPlacedCommand>(
        Meta(), 1, "3O", 0, Commands::MakeList(trick)));
    table->DrawPlayedTrick(trick, 2);  // the seats stored in the views are not used
    EXPECT_EQ(ActiveChildren(table->playedRight), std::vector<std::string>{"4O"});
    EXPECT_EQ(ActiveChildren(table->playedTop), std::vector<std::string>{"1O"});
    EXPECT_EQ(ActiveChildren(table->playedLeft), std::vector<std::string>{"2E"});
    EXPECT_EQ(ActiveChildren(table->playedBottom), std::vector<std::string>{"3O"});
    // The trump two wins the trick: it is drawn above the others.
    EXPECT_EQ(scene->Card("2E")->GetComponent<kelvo::platform::ui::Canvas>()->SortingOrder(), 103);
    EXPECT_EQ(scene->Card("4O")->GetComponent<kelvo::platform::ui::Canvas>()->SortingOrder(), 100);

    // A leader of 0 counts back from the local seat.
    table->DrawPlayedTrick({{0, "5B"}, {0, "6B"}}, 0);
    EXPECT_EQ(ActiveChildren(table->playedTop), std::vector<std::string>{"5B"});
    EXPECT_EQ(ActiveChildren(table->playedLeft), std::vector<std::string>{"6B"});

    // The last trick is laid out in play order whatever the seats.
    table->DrawLastPlayedCards({{3, "7C"}, {4, "1C"}, {1, "2C"}, {2, "3C"}});
    std::vector<std::string> last;
    for (const auto& slot : {table->lastPlayed1, table->lastPlayed2, table->lastPlayed3, table->lastPlayed4}) {
        // The pictures are objects of their own with a prefixed name, so the real card objects are
        // not moved into these slots.
        last.push_back(slot->Child(0)->Name());
    }
    EXPECT_EQ(last, (std::vector<std::string>{"LastPlayed_7C", "LastPlayed_1C", "LastPlayed_2C", "LastPlayed_3C"}));
}

TEST_F(TableControllerTest, UnreadableCardIdsAreSkippedWithAWarningAndTheRestIsDrawn) {
    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(1);
    EXPECT_NO_THROW(table->RenderHandWithLayout(0, {"1O", "ZZ", "3C"}, true));
    EXPECT_EQ(ActiveChildren(table->playerBottomArea), (std::vector<std::string>{"1O", "3C"}));
    // The unreadable second card still uses up its turn: from leader 1, the 6B belongs to seat 3
    // and lands at the top, not on the right in place of the skipped card.
    EXPECT_NO_THROW(table->DrawPlayedTrick({{1, "5B"}, {2, "1X"}, {3, "6B"}}, 1));
    EXPECT_EQ(ActiveChildren(table->playedBottom), std::vector<std::string>{"5B"});
    EXPECT_EQ(ActiveChildren(table->playedTop), std::vector<std::string>{"6B"});
    // Here too the gap is kept, so the 2C stays in the second slot.
    EXPECT_NO_THROW(table->DrawLastPlayedCards({{1, "?"}, {2, "2C"}}));
    EXPECT_EQ(table->lastPlayed2->ChildCount(), 1);
    // One warning each for ZZ, 1X and the question mark.
    EXPECT_EQ(CountContaining("Skipping unreadable card"), 3);
}

TEST_F(TableControllerTest, TricksDrawnWithNoFrameBetweenThemLeaveOnePictureInEachSlot) {
    // Each redraw of the last trick costs the same however many came before it without a frame.
    table->DrawLastPlayedCards({{1, "7C"}, {2, "1C"}, {3, "2C"}, {4, "3C"}});
    // No frame runs between these redraws, so pictures merely marked for destruction would pile up
    // in the slots. The child count of one rules that out.
    for (int i = 0; i < 5; ++i) table->DrawLastPlayedCards({{1, "4O"}, {2, "5O"}, {3, "6O"}, {4, "7O"}});
    std::vector<std::string> last;
    for (const auto& slot : {table->lastPlayed1, table->lastPlayed2, table->lastPlayed3, table->lastPlayed4}) {
        EXPECT_EQ(slot->ChildCount(), 1) << slot->Name();
        if (slot->ChildCount() > 0) last.push_back(slot->Child(0)->Name());
    }
    EXPECT_EQ(last, (std::vector<std::string>{"LastPlayed_4O", "LastPlayed_5O", "LastPlayed_6O", "LastPlayed_7O"}));
    // A slot left without a card loses its picture, as before.
    table->DrawLastPlayedCards({{1, "1B"}, {2, "?"}});
    EXPECT_EQ(table->lastPlayed1->Child(0)->Name(), "LastPlayed_1B");
    EXPECT_TRUE(table->lastPlayed2->Child(0)->IsPendingDestroy());
    EXPECT_TRUE(table->lastPlayed3->Child(0)->IsPendingDestroy());
}

TEST_F(TableControllerTest, TheMessageLogKeepsTheLastEightLines) {
    // Nine lines against a limit of eight: the first one drops out and the order of the rest is
    // unchanged.
    for (int i = 1; i <= 9; ++i) table->AppendGameMessage("line " + std::to_string(i));
    EXPECT_EQ(table->GameMessages->GetText(), "line 2\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\nline 9");
}

TEST_F(TableControllerTest, TheMessageBoxShowsOnlyWhileTheLogHoldsALine) {
    // The backdrop belongs to the parent of the text. It is brought up to date during a frame, so
    // each change to the log is followed by one before the check.
    auto* backdrop = table->GameMessages->GetGameObject()->Parent()->GetComponent<kelvo::platform::ui::Image>();
    ASSERT_NE(backdrop, nullptr);
    Frame();
    EXPECT_FALSE(backdrop->Enabled()) << "an empty log leaves the felt bare";
    table->AppendGameMessage("P2 sings 20");
    Frame();
    EXPECT_TRUE(backdrop->Enabled());
    table->ClearGameMessages();
    Frame();
    EXPECT_FALSE(backdrop->Enabled());
}

// --- The queue -----------------------------------------------------------------------------------------------

TEST_F(TableControllerTest, PastTheLimitTheOldestCommandsGoEachWithAWarning) {
    Attach();
    // The queue holds 128 commands, so 130 push out sequences 1 and 2, the two oldest. The seat
    // cycles through 1 to 4 to make the last command recognisable.
    for (int i = 1; i <= 130; ++i) {
        table->OnPresentationCommand(std::make_shared<Commands::ActivePlayerChangedCommand>(Meta(i), (i % 4) + 1, "t"));
    }
    EXPECT_EQ(table->QueuedCommandCount(), 128u);
    EXPECT_EQ(CountContaining("[GameManager] Presentation queue full: dropped ActivePlayerChangedCommand (state sequence 1)"), 1);
    EXPECT_EQ(CountContaining("[GameManager] Presentation queue full: dropped ActivePlayerChangedCommand (state sequence 2)"), 1);
    EXPECT_EQ(CountContaining("Presentation queue full"), 2);
    // The drain must end with the newest command's seat: 130 % 4 + 1 = 3.
    table->ProcessPresentationQueue();
    EXPECT_EQ(table->GameTableController()->TurnStateController.ActivePlayerId(), (130 % 4) + 1);
}

TEST_F(TableControllerTest, ANewDealCollapsesTheShownHandsBeforeTheNewOnesAreDrawn) {
    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(1);
    Attach();
    // Builds a deal with cards for seat 1 only; the other three seats are present with empty
    // hands.
    auto deal = [](std::vector<std::string> bottom) {
        std::vector<Commands::PlayerHandView> hands;
        hands.push_back({1, Commands::MakeList(std::move(bottom))});
        for (int seat = 2; seat <= 4; ++seat) hands.push_back({seat, Commands::MakeList<std::string>({})});
        return std::make_shared<Commands::InitializeHandsCommand>(Meta(), Commands::MakeList(hands));
    };
    // No card shown yet: the hands are drawn at once.
    table->OnPresentationCommand(deal({"1O", "2O"}));
    table->ProcessPresentationQueue();
    EXPECT_FALSE(table->IsCollapseAnimationInProgress());
    // The dealt 1O and 2O are drawn in display order, where the 1 comes after the 2.
    EXPECT_EQ(ActiveChildren(table->playerBottomArea), (std::vector<std::string>{"2O", "1O"}));
    Frames(30);

    // Cards shown: the collapse first; another deal during it only waits.
    table->OnPresentationCommand(deal({"3C", "4C"}));
    table->ProcessPresentationQueue();
    EXPECT_TRUE(table->IsCollapseAnimationInProgress());
    EXPECT_EQ(ActiveChildren(table->playerBottomArea), (std::vector<std::string>{"2O", "1O"}));
    table->OnPresentationCommand(deal({"5E", "6E"}));
    table->ProcessPresentationQueue();
    // The third deal does not start another collapse; it only sets the flag for a refresh when the
    // running one ends.
    EXPECT_TRUE(table->IsPendingHandsRefresh());
    Frames(30);  // the collapse ends: the deal sound, then the newest hands
    EXPECT_FALSE(table->IsCollapseAnimationInProgress());
    EXPECT_FALSE(table->IsPendingHandsRefresh());
    // The refresh draws the latest deal, 5E and 6E, and not the 3C and 4C that set off the
    // collapse.
    EXPECT_EQ(ActiveChildren(table->playerBottomArea), (std::vector<std::string>{"5E", "6E"}));
}

TEST_F(TableControllerTest, ACollectedTrickSlidesAwayAndItsCardsAreParkedByALaterQuietDrain) {
    kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(1);
    Attach();
    GameData::GamePhase() = 3;
    const std::vector<Commands::TrickCardView> trick{{1, "1O"}, {2, "2O"}, {3, "3O"}, {4, "4O"}};
    table->DrawPlayedTrick(trick, 1);
    // The match state already counts the four cards in the first team's pile, as it would once the
    // trick is won.
    GameData::TeamsDecks() = std::vector<Deck>{DeckOf({"1O", "2O", "3O", "4O"}), Deck()};
    table->OnPresentationCommand(std::make_shared<Commands::TrickCollectedCommand>(Meta(), 1, 0, Commands::MakeList(trick), 12));
    table->ProcessPresentationQueue();
    auto* slides = table->cardAnimationController.Get();
    EXPECT_TRUE(slides->HasActiveAnimations());  // not cancelled by the redraw of the same drain
    // The card must not yet be back in the full deck while it slides, or the slide would lose the
    // object it is moving.
    EXPECT_NE(scene->Card("1O")->Parent(), table->fullCardDeck.Get());
    Frames(30);
    EXPECT_FALSE(slides->HasActiveAnimations());
    EXPECT_FALSE(scene->Card("1O")->ActiveSelf());  // hidden after the collection
    // Ending the slide only hides the cards. Their return to the full deck waits for a drain with
    // no slide running, and this command serves to cause one.
    table->OnPresentationCommand(std::make_shared<Commands::TableClearedCommand>(Meta(2)));
    table->ProcessPresentationQueue();
    for (const char* name : {"1O", "2O", "3O", "4O"}) EXPECT_EQ(scene->Card(name)->Parent(), table->fullCardDeck.Get()) << name;
}

// --- Taps ------------------------------------------------------------------------------------------------------

class TableInputTest : public TableControllerTest {
protected:
    // Starts a local match and then overwrites its state. The order matters: the match must exist
    // before Match() can reach it, and the seats and hands are set last so that they replace the
    // dealt ones. Seat 1 gets the pair 11C and 12C, which the singing test relies on.
    void SetUp() override {
        TableControllerTest::SetUp();
        table->StartGame(GameMode::Local);
        // Keeps the match waiting, so that it does not act by itself on the state written here.
        Match().SetWaitingForAction(true);  // the test sets the match state itself
        kelvo_game_logic::BotFrontLocator::Current().SetMyLogicalPlayerId(1);
        Seats();
        Hands({{"1O", "3O", "11C", "12C"}, {"2O", "4C"}, {"5O"}, {"6O"}});
    }
    // The static cast holds only because SetUp started the game in local mode; another kind of
    // session would make it invalid.
    NetworkKelvo& Match() { return *static_cast<LocalGameSession*>(table->CurrentSession())->networkKelvo(); }
    // Calls the controller's tap handler directly with the card's own button, so no pointer event
    // or hit test is involved.
    void Click(const std::string& card) { table->OnCardClicked(*scene->Card(card)->GetComponent<ButtonHandler>()); }
};

TEST_F(TableInputTest, EachRefusedTapSaysWhyAndChangesNothing) {
    // One refused tap: the phase (3 for play, 2 for choosing the fire), the seat to act, the seat
    // holding the contract, whether the fire is already chosen, the tapped card and the expected
    // warning.
    struct Case {
        const char* what;
        int phase;
        std::optional<int> current;
        std::optional<int> engaged;
        bool fireLocked;
        const char* card;
        const char* warning;
    };
    const std::vector<Case> cases{
        {"a bot seat plays", 3, 2, 1, false, "2O", "It's not your turn to play."},
        {"a card of another hand", 3, 1, 1, false, "2O", "You can only play cards from your own hand."},
        {"an illegal card", 3, 1, 1, false, "11C", "[Client] Blocked illegal move: 11C is not a legal play. Legal moves: 1O, 3O"},
        {"the trump of a bot's contract", 2, 1, 2, false, "1O", "It's not your turn to choose the fire color."},
        {"the trump from another hand", 2, 1, 1, false, "2O", "You can only select a card from your own hand."},
        {"the trump once chosen", 2, 1, 1, true, "1O", "Fire color already selected. Ignoring additional selection attempts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each warning must come from its own case and not from an earlier one.
        log.Clear();
        GameData::GamePhase() = c.phase;
        GameData::CurrentPlayer() = c.current;
        GameData::EngagedPlayer() = c.engaged;
        // Following the 7O, seat 1 may play only its 1O and 3O, which is why the third case is
        // refused and why its warning lists these two.
        GameData::PlayedDeck() = DeckOf({"7O"});  // Oros led: the Copas are not playable
        GameData::PartFire() = 'E';
        // The lock is set or released explicitly in each case, so no case depends on the one
        // before it.
        if (c.fireLocked) {
            table->CompleteFireSelection('O');
        } else {
            table->ResetIndicatorsForNewPart();
        }
        // An unchanged sequence and a full hand of four show that the tap did not reach the match.
        const int64_t sequence = GameData::StateSequence();
        Click(c.card);
        EXPECT_TRUE(log.Contains(c.warning)) << c.warning;
        EXPECT_EQ(GameData::StateSequence(), sequence);
        EXPECT_EQ((*GameData::PlayerDecks())[0].Count(), 4u);
    }
}

TEST_F(TableInputTest, SingModeEndsWhenTheSeatCanNoLongerSingAndTheTapPlays) {
    GameData::GamePhase() = 3;
    GameData::CurrentPlayer() = 1;
    GameData::EngagedPlayer() = 1;
    GameData::PartValue() = 100;
    GameData::PlayedDeck() = Deck();
    // With seat 1 to play, no card on the table and four cards in its team's pile, the sing button
    // opens sing mode.
    GameData::TeamsDecks() = std::vector<Deck>{DeckOf({"7B", "6B", "5B", "4B"}), Deck()};
    table->OnSingButtonClicked();
    ASSERT_TRUE(table->IsSelectingSingCard());
    // A tap on a card that sings nothing while singing is possible: nothing, sing mode stays.
    Click("1O");
    EXPECT_TRUE(table->IsSelectingSingCard());
    EXPECT_EQ((*GameData::PlayerDecks())[0].Count(), 4u);

    // The hand changes under it (the pair gone): the next tap is a card play.
    Hands({{"1O", "3O"}, {"2O"}, {"5O"}, {"6O"}});
    // Confirms that the new hand really cannot sing; otherwise the tap below would be ignored like
    // the one before.
    ASSERT_FALSE(table->CurrentSession()->CanPlayerSing(1));
    Click("1O");
    // The same tap leaves sing mode and plays the card, leaving one of the two; no second tap is
    // needed.
    EXPECT_FALSE(table->IsSelectingSingCard());
    EXPECT_EQ((*GameData::PlayerDecks())[0].Count(), 1u);  // played

    // A new deal ends it as well.
    Hands({{"1O", "3O", "11C", "12C"}, {"2O"}, {"5O"}, {"6O"}});
    GameData::CurrentPlayer() = 1;
    GameData::PlayedDeck() = Deck();
    table->OnSingButtonClicked();
    ASSERT_TRUE(table->IsSelectingSingCard());
    table->ResetIndicatorsForNewPart();
    EXPECT_FALSE(table->IsSelectingSingCard());
}

TEST_F(TableInputTest, TheBidDropDownShowsTheOffersAndSendsTheChosenContract) {
    GameData::GamePhase() = 2;
    GameData::CurrentPlayer() = 1;
    GameData::EngagedPlayer().reset();
    // One empty bid for each seat, so nobody has spoken yet.
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>(4);
    table->UpdateEngagementVisibility();
    auto* dropdown = table->engagementMovesScrollList.Get();
    ASSERT_TRUE(dropdown->GetGameObject()->ActiveSelf());
    const auto offered = NetworkKelvo::PossibleEngagementMoves();
    // Holds the untranslated options in the same order as the drop-down's entries. The chosen
    // index is looked up here, so both lists must stay aligned.
    const auto& shown = table->EngagementOriginalOptions();
    ASSERT_EQ(shown.size(), offered.size());
    // "Buy N" shows as N; "Pass" and "As" translated.
    for (size_t i = 0; i < offered.size(); ++i) {
        // rfind with start 0 can match only at the beginning, so Buy 80 becomes 80 while Pass
        // stays as it is.
        const std::string expected = offered[i].rfind("Buy ", 0) == 0 ? offered[i].substr(4) : offered[i];
        EXPECT_EQ(shown[i], expected);
        EXPECT_EQ(dropdown->options[i].text, GameManager::GetTranslatedEngagementOption(expected));
    }
    // Picks the first numeric offer, whatever the rules offer. The cast is needed because isdigit
    // is undefined for negative char values.
    const auto number = std::find_if(shown.begin(), shown.end(), [](const std::string& s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])); });
    ASSERT_NE(number, shown.end());
    const int index = static_cast<int>(number - shown.begin());
    const std::string chosen = *number;
    dropdown->SetValue(index);
    table->UpdateEngagementVisibility();  // shown again: the selection is kept
    EXPECT_EQ(dropdown->Value(), index);

    table->ConfirmEngagementButton();
    EXPECT_TRUE(table->IsLocalEngagementSubmitted());
    EXPECT_FALSE(dropdown->GetGameObject()->ActiveSelf());
    // The confirmed number has its Buy prefix again and is stored in the first place, which
    // belongs to seat 1.
    EXPECT_EQ((*GameData::PlayerEngagement())[0], "Buy " + chosen);
    // Spaces around a number are trimmed before the prefix is added; raises such as +20 and the
    // word As pass through unchanged.
    EXPECT_EQ(GameManager::TransformDisplayToBackendFormat(" 80 "), "Buy 80");
    EXPECT_EQ(GameManager::TransformDisplayToBackendFormat("+20"), "+20");
    EXPECT_EQ(GameManager::TransformDisplayToBackendFormat("As"), "As");
}

// --- Results ---------------------------------------------------------------------------------------------------

TEST_F(TableControllerTest, AClearedMatchResultNeverCompletesLater) {
    // Both messages count into the same variable, so the final 1 proves that only the second one's
    // callback ran and that clearing the first did not block later messages.
    int completed = 0;
    table->EnqueueEndGameMessage("result", 10, [&completed] { ++completed; });
    EXPECT_TRUE(table->EndGameMessage->GetGameObject()->ActiveSelf());
    Frames(30);
    table->ClearEndGameMessage();
    Frames(30 * 12);
    EXPECT_EQ(completed, 0);
    table->EnqueueEndGameMessage("next", 1, [&completed] { ++completed; });
    Frames(40);
    EXPECT_EQ(completed, 1);
}

// --- Rebuild ---------------------------------------------------------------------------------------------------

TEST_F(TableControllerTest, TheRebuildGivesTheTrickItsSeats) {
    struct Case {
        const char* what;
        std::vector<std::string> played;
        std::optional<int> current;
        std::optional<int> firstPlayer;
        std::vector<int> seats;
    };
    // The first seat is found by counting back. In the full trick the 1O is strongest at index 2
    // and seat 2 won, so the lead was two seats earlier, at 4. With three cards and seat 1 next,
    // it was three seats earlier, at 2. The first-player values in these two cases differ from the
    // answer, to show that they are used only when no seat is to play.
    const std::vector<Case> cases{
        {"a complete trick: the seat to play won it", {"4O", "5O", "1O", "2O"}, 2, 1, {4, 1, 2, 3}},
        {"three cards: the seat to play comes next", {"4O", "5O", "6O"}, 1, 3, {2, 3, 4}},
        {"no seat to play: the deal's first player", {"4O", "5O", "6O"}, std::nullopt, 3, {3, 4, 1}},
    };
    Attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameData::PlayedDeck() = DeckOf(c.played);
        GameData::CurrentPlayer() = c.current;
        GameData::PartFirstPlayer() = c.firstPlayer;
        // Empties the view model so that the seats read below come from this rebuild and not from
        // the previous case.
        table->GameTableController()->Reset();
        table->PopulateControllersFromSnapshot();
        std::vector<int> seats;
        for (const auto& view : table->GameTableController()->TrickHistoryController.CurrentTrick()) seats.push_back(view.PlayerId);
        EXPECT_EQ(seats, c.seats);
    }
}

TEST_F(TableControllerTest, TheRebuildReplaysTheBidsAndTheRoundAndTellsTheBotsNoSinger) {
    Attach();
    GameData::PlayerEngagement() = std::vector<std::optional<std::string>>{std::nullopt, "Pass", "80", std::nullopt};
    table->PopulateControllersFromSnapshot();
    const auto& trail = table->GameTableController()->PlayerStatusController.EngagementTrail();
    // Only seats with a stored bid enter the trail, in seat order; the empty entries of seats 1
    // and 4 are passed over.
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0], (Commands::EngagementEntryView{2, "Pass"}));
    EXPECT_EQ(trail[1], (Commands::EngagementEntryView{3, "80"}));

    // After the bidding, with a sung suit: the bar of the engaged seat shows it, the bots learn nothing.
    Hands({{"1O"}, {"2O"}, {"3O"}, {"4O"}});
    kelvo_ai::KelvoBot::InitializeBotData(*GameData::PlayerDecks());
    // A picture of the bots' knowledge before the rebuild, compared as text afterwards: any fact
    // taught to them on the way would change it.
    const std::string knowledge = kelvo_ai::KelvoBot::SerializeBotData();
    GameData::EngagedPlayer() = 4;
    GameData::PartValue() = 120;
    GameData::PartFire() = 'C';
    // The match state records only the suit that was sung, not who sang it, so the rebuild shows
    // it at the engaged seat, 4.
    GameData::AlreadySung() = {'B'};
    table->GameTableController()->Reset();
    table->PopulateControllersFromSnapshot();
    const auto& model = *table->GameTableController();
    EXPECT_EQ(model.RoundStateController.PartValue(), 120);
    EXPECT_EQ(model.RoundStateController.PartFire(), 'C');
    EXPECT_EQ(model.PlayerStatusController.SungColors(), (std::vector<std::pair<int, char>>{{4, 'B'}}));
    EXPECT_EQ(kelvo_ai::KelvoBot::SerializeBotData(), knowledge);
}

TEST_F(TableControllerTest, APauseThenAResumeLeavesOneFeedOnTheMatch) {
    table->StartGame(GameMode::Local);
    Frame();
    // Taken before the pause so that the event can be published on the same match's bus after the
    // resume.
    auto matchBus = table->CurrentSession()->EventBus();
    table->ExecutePauseCleanup();
    EXPECT_FALSE(table->HasGameplayEventFeed());
    EXPECT_EQ(table->GameTableController(), nullptr);
    table->ExecuteResumeRebuild();
    ASSERT_TRUE(table->HasGameplayEventFeed());
    // Discards whatever the rebuild may have queued, so the count below comes from the single
    // event alone. A feed left over from before the pause would add a second command.
    table->ClearPresentationBuffer();
    matchBus->Publish(Events::ActivePlayerChangedEvent(900, 900, 3, std::string("test")));
    EXPECT_EQ(table->QueuedCommandCount(), 1u);
}

TEST_F(TableControllerTest, AReconciliationRebuildsTheViewModelBeforeItRedraws) {
    Attach();
    // A predicted card the master never confirmed sits in the view model's trick.
    table->GameTableController()->Apply(std::make_shared<Commands::TrickCardPlacedCommand>(
        Meta(), 1, "1O", 0, Commands::MakeList<Commands::TrickCardView>({{1, "1O"}})));
    GameData::PlayedDeck() = Deck();
    GameData::GamePhase() = 3;
    // Redrawing first would put the stale 1O back on the table from the old view model. Rebuilding
    // first empties the trick to match the empty played deck, and the redraw then shows nothing.
    table->OnOptimisticReconciliationRequired();
    EXPECT_TRUE(table->GameTableController()->TrickHistoryController.CurrentTrick().empty());
    EXPECT_TRUE(ActiveChildren(table->playedBottom).empty());
}

}  // namespace
}  // namespace kelvo_ui::testing
