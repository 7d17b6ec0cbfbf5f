// Whole online matches on every client's table: the tables follow their match states trick by trick, the
// moves of the clients that are not the master show at once and are confirmed by the master's echoes, a move
// the master refuses goes away after the time-out, autoplay switched on during one's own turn, a late
// joiner's rebuild from the master's snapshot, the turn timer across the tables, and players (the master
// too) leaving mid-deal.
#include "presentation/sounds/sound_manager.h"
#include "platform/audio/audio_sink.h"
#include "table_match_fixture.h"

namespace kelvo_ui::testing {
namespace {

namespace Commands = GameTable::Commands;

// In-process and over the rooms server on 127.0.0.1.
class WholeMatchTest : public TableMatchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeMatchTest, EveryTableFollowsItsMatchStateAndTheOtherClientsMovesShowAtOnceAndAreConfirmedOnce) {
    if (GetParam()) UseServer();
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

INSTANTIATE_TEST_SUITE_P(TableMatch, WholeMatchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OverTheServer" : "InProcess"; });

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

// A client whose table and match state are gone mid-deal gets the master's snapshot for one player: its
// match state becomes the master's, its table is rebuilt to show what the other tables show, and it plays on.
TEST_F(TableMatchTest, ALateJoinersTableIsRebuiltFromTheSnapshotAndMatchesTheOthers) {
    OpenTable();
    // Mid-deal, on Cy's turn to play, after a trick or more: the master waits for Cy.
    ASSERT_TRUE(PlayUntil(
        [&] {
            return Read(*ana, [] {
                return GameData::GamePhase() == 3 && GameData::CurrentPlayer() == 3 && CardsInHands() < 36 &&
                       GameData::PlayedDeck().Count() > 0;
            });
        },
        {ben, cy}));
    Frames(3);
    const std::string others = Read(*ben, [&] { return ViewText(*ben); });
    ASSERT_EQ(Read(*ana, [&] { return ViewText(*ana); }), others);
    As(*cy, [&] {
        GameData::Reset(true);
        GameData::Mode() = "online";
        cy->table->GameTableController()->Reset();
        cy->table->ClearAllCardViews();
    });
    ASSERT_NE(Read(*cy, [&] { return ViewText(*cy); }), others);

    const int cyActor = cy->rooms->LocalPlayer()->ActorNumber;
    As(*ana, [&] { ana->lobby->networkKelvo()->SendLateJoinerSnapshot(cyActor); });
    ASSERT_TRUE(
        RunUntil([&] { return CountContaining("[Late Joiner] Refreshing all controllers from snapshot") > 0; }, 20));
    Frames(2);
    EXPECT_EQ(CountContaining("[Late Joiner] Refreshing all controllers from snapshot"), 1);
    EXPECT_EQ(Read(*cy, [] { return GameData::Serialize(); }), Read(*ana, [] { return GameData::Serialize(); }));
    EXPECT_EQ(Read(*cy, [&] { return cy->LocalSeat(); }), 3);
    EXPECT_EQ(Read(*cy, [&] { return ViewText(*cy); }), others);
    EXPECT_EQ(Read(*cy, [&] { return Disagreement(*cy); }), "");

    // Cy plays on from the rebuilt table; the deal goes on with every table in step.
    const int left = Read(*ana, [] { return CardsInHands(); });
    ASSERT_TRUE(PlayUntil([&] { return Read(*ana, [] { return CardsInHands(); }) <= left - 8; }, {ben, cy}));
    EXPECT_GT(moves[cy].cards, 0);
    Frames(3);
    for (LobbyClient* player : Players()) {
        EXPECT_EQ(Read(*player, [&] { return Disagreement(*player); }), "") << player->nickname;
    }
    EXPECT_EQ(moves[cy].reconciliations, 0);
}

// The turn timer on every client with a short turn: a seat that does not act has its bar drained, then the
// late sound once per client and a blinking bar; the expiry on the master kicks the late human into probation
// and pauses the match, and on the other clients only logs.
TEST_F(TableMatchTest, ALateHumanIsWarnedOnEveryTableThenKickedByTheMasterAndTheMatchPauses) {
    kelvo::platform::audio::AudioOutput::SetCurrent(&sink);
    OpenTable(15);
    SoundManager* sounds = Read(*ana, [&] { return SoundManager::RuntimeInitialize(*ana->scene); });
    sounds->lateClip = std::make_shared<kelvo::platform::AudioClip>("late", 1000, 1, 2, std::vector<uint8_t>(20));
    const auto lateSounds = [&] {
        const auto names = sink.ClipNames();
        return static_cast<int>(std::count(names.begin(), names.end(), "late"));
    };
    for (LobbyClient* player : Players()) {
        EXPECT_EQ(Read(*player, [&] { return player->table->turnTimerController->TimerDurationSeconds(); }), 15.0f);
    }

    // Everyone plays until Ben's turn; from then on Ben does nothing.
    ASSERT_TRUE(PlayUntil(
        [&] {
            return Read(*ana, [] { return GameData::CurrentPlayer() == 2 && GameData::GamePhase() >= 2; }) &&
                   Read(*ben, [&] { return ben->table->turnTimerController->CurrentActivePlayerId() == 2; });
        },
        {cy}));
    EXPECT_EQ(lateSounds(), 0) << "no earlier turn came near its end";
    const int benActor = ben->rooms->LocalPlayer()->ActorNumber;
    std::map<LobbyClient*, std::set<bool>> barShown;
    std::set<LobbyClient*> flashed;
    const auto watch = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            Frame();
            PlayThroughTable(*cy);
            for (LobbyClient* player : Players()) {
                As(*player, [&] {
                    GameTable::TurnTimerController& timer = *player->table->turnTimerController;
                    auto* bar = player->table->indicators->GetBarForPlayer(2, player->LocalSeat());
                    if (!timer.IsFlashing() || !bar || !bar->progressImage) return;
                    flashed.insert(player);
                    barShown[player].insert(bar->progressImage->Enabled());
                });
            }
        }
    };
    // The master's countdown starts again 4 s into the turn (as a rebuilt table's does), so the other
    // clients' countdowns run out first.
    watch(40);
    As(*ana, [&] { ana->table->RestartTurnTimer(2); });
    watch(105);  // 14.5 s into the turn
    EXPECT_EQ(flashed.size(), 3u);
    EXPECT_EQ(lateSounds(), 3) << "once on each table";
    for (LobbyClient* player : Players()) {
        EXPECT_EQ(barShown[player], (std::set<bool>{false, true})) << player->nickname << ": the bar blinks";
    }
    EXPECT_EQ(CountContaining("[TurnTimer] Timer expired"), 0);

    ASSERT_TRUE(RunUntil([&] { return CountContaining("[TurnTimer] Timer expired") == 2; }, 10));
    EXPECT_EQ(CountLines("[TurnTimer] Timer expired for player 2, IsMasterClient=False"), 2);
    Frames(2);
    EXPECT_EQ(CountContaining("[TurnTimer] Timeout kick"), 0) << "a client that is not the master only logs";
    EXPECT_TRUE(ben->rooms->InRoom());
    EXPECT_EQ(Read(*ana, [] { return GameData::LifecycleState(); }),
              kelvo_game_logic::GameLifecycleState::GameInProgress);

    ASSERT_TRUE(RunUntil([&] { return CountContaining("[TurnTimer] Timer expired") == 3; }, 60));
    Frames(10);
    EXPECT_EQ(CountLines("[TurnTimer] Timer expired for player 2, IsMasterClient=True"), 1);
    EXPECT_EQ(CountLines("[TurnTimer] Timeout kick: SUCCESS"), 1);
    EXPECT_EQ(lateSounds(), 3) << "once per turn";
    EXPECT_EQ(CountLines("[PauseGame] Completed with reason: TurnTimeout"), 1);
    EXPECT_TRUE(ana->lobby->HasProbationTimer(2));
    for (LobbyClient* player : {ana, cy}) {
        EXPECT_EQ(Read(*player, [] { return GameData::LifecycleState(); }),
                  kelvo_game_logic::GameLifecycleState::GamePaused)
            << player->nickname;
        EXPECT_FALSE(Read(*player, [&] { return player->table->turnTimerController->IsRunning(); }))
            << player->nickname << ": stopped at the pause";
    }
    EXPECT_TRUE(RunUntil([&] { return !ben->rooms->InRoom(); }, 50)) << "Ben was sent out";
    EXPECT_EQ(ana->rooms->CurrentRoom()->GetPlayer(benActor), nullptr);
}

// A client that is not the master switches its table's autoplay on while the master waits for its bid or its
// card: the master's bot takes over that very turn.
class AutoplayOnOwnTurnTest : public TableMatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(AutoplayOnOwnTurnTest, TheMastersBotMakesTheWaitingMove) {
    const int phase = GetParam();
    OpenTable();
    ASSERT_TRUE(PlayUntil(
        [&] {
            return Read(*ben, [&] {
                return GameData::GamePhase() == phase && GameData::CurrentPlayer() == 2 &&
                       !GameData::EngagedPlayer() == (phase == 2) && moves[ben].lastSeen == GameData::StateSequence() &&
                       moves[ben].lastActed != moves[ben].lastSeen;
            });
        },
        {ben, cy}));
    const int64_t before = Read(*ana, [] { return GameData::StateSequence(); });
    As(*ben, [&] { ben->table->botToggle->SetIsOn(true); });
    ASSERT_TRUE(RunUntil(
        [&] {
            PlayThroughTable(*cy);
            return Read(*ana, [] { return GameData::CurrentPlayer() != 2; });
        },
        100))
        << "the match went on past Ben's turn";
    EXPECT_GT(Read(*ana, [] { return GameData::StateSequence(); }), before);
    EXPECT_TRUE(Read(*ana, [] {
        const auto& seats = GameData::PlayerAssignments();
        return std::any_of(seats.begin(), seats.end(), [](const auto& s) { return s.LogicalPlayerId == 2 && s.IsBot; });
    }));
}

INSTANTIATE_TEST_SUITE_P(TableMatch, AutoplayOnOwnTurnTest, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 2 ? "Bid" : "Card"; });

// The master's own seat runs out of time: the master leaves the room and another client becomes master; the
// other clients' expiries only log.
TEST_F(TableMatchTest, TheMastersOwnExpiryLeavesTheRoomAndAnotherClientBecomesMaster) {
    OpenTable(15, false);
    ASSERT_TRUE(PlayUntil(
        [&] {
            return Read(*ana, [&] {
                return GameData::CurrentPlayer() == 1 && GameData::GamePhase() >= 2 &&
                       ana->table->turnTimerController->CurrentActivePlayerId() == 1;
            });
        },
        {ben, cy}));
    ASSERT_TRUE(RunUntil([&] { return CountLines("[TurnTimer] Master timed out, leaving room") == 1; }, 170));
    EXPECT_EQ(CountLines("[TurnTimer] Timer expired for player 1, IsMasterClient=True"), 1);
    EXPECT_EQ(CountContaining("[TurnTimer] Timeout kick"), 0) << "nobody is kicked";
    ASSERT_TRUE(RunUntil(
        [&] {
            const auto isMaster = [](LobbyClient* p) {
                return p->rooms->LocalPlayer() && p->rooms->LocalPlayer()->IsMasterClient;
            };
            return !ana->rooms->InRoom() && (isMaster(ben) || isMaster(cy));
        },
        50));
    EXPECT_TRUE(ben->rooms->InRoom() && cy->rooms->InRoom());
}

// The seat that opens the deal and chooses the trump also leads the first trick, with no new active-seat
// announcement between the two: its countdown still starts again on every table once the trump is chosen.
// The first turns of a match come before the master's start rebuilds its table; their bars must still show.
TEST_F(TableMatchTest, EveryTableShowsTheCurrentSeatsBarFromTheFirstTurn) {
    OpenTable(60, false);
    const auto current = [&] { return Read(*ana, [] { return GameData::GamePhase() >= 2 ? GameData::CurrentPlayer() : std::nullopt; }); };
    ASSERT_TRUE(RunUntil([&] { return current().has_value(); }));
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        const std::optional<int> seat = current();
        ASSERT_TRUE(seat);
        for (LobbyClient* player : Players()) {
            As(*player, [&] {
                auto* bar = player->table->indicators->GetBarForPlayer(*seat, player->LocalSeat());
                ASSERT_TRUE(bar && bar->progressImage);
                EXPECT_TRUE(bar->progressImage->GetGameObject()->ActiveInHierarchy() && bar->progressImage->Enabled())
                    << player->nickname << ", seat " << *seat << ", frame " << frame;
            });
        }
    }
}

TEST_F(TableMatchTest, ATrumpChooserWhoLeadsGetsAFreshTurnOnEveryTable) {
    OpenTable(15);
    moves[ben].bidsHighAsFirstSeat = true;
    const auto chooserWaits = [&] {
        return Read(*ana, [] {
            return GameData::GamePhase() == 2 && GameData::EngagedPlayer() == 2 && GameData::PartFirstPlayer() == 2 &&
                   !GameData::PartFire();
        });
    };
    ASSERT_TRUE(PlayUntil(chooserWaits, {ben, cy}, 8000));
    // Ben takes 8 s over the trump.
    Frames(80);
    ASSERT_TRUE(chooserWaits());
    for (LobbyClient* player : Players()) {
        const auto* timer = player->table->turnTimerController.Get();
        EXPECT_EQ(timer->CurrentActivePlayerId(), 2);
        EXPECT_LT(timer->RemainingSeconds(), 8.0f) << player->nickname;
    }
    ASSERT_TRUE(PlayUntil([&] { return Read(*ana, [] { return GameData::GamePhase() == 3; }); }, {ben}, 20));
    Frames(2);
    ASSERT_EQ(Read(*ana, [] { return GameData::CurrentPlayer(); }), 2) << "Ben leads";
    for (LobbyClient* player : Players()) {
        const auto* timer = player->table->turnTimerController.Get();
        EXPECT_EQ(timer->CurrentActivePlayerId(), 2);
        EXPECT_GT(timer->RemainingSeconds(), 14.0f) << player->nickname << ": a fresh turn";
    }
    EXPECT_EQ(CountContaining("[TurnTimer] Timer expired"), 0);
}

// A player who leaves mid-deal pauses the match: every remaining table is cleared and detached from the
// match. Back in the room and resumed by the master, every table is rebuilt and the deal goes on.
// Off until the lobby pauses the match for a player who leaves mid-match and seats the player again on return.
TEST_F(TableMatchTest, APlayerWhoLeavesMidDealPausesEveryTableAndComingBackResumesAndRebuildsThem) {
    OpenTable();
    ASSERT_TRUE(PlayUntil([&] { return Read(*ana, [] { return GameData::GamePhase() == 3 && CardsInHands() < 36; }); },
                          {ben, cy}));
    As(*ben, [&] { ben->lobby->QuitGameAndLeaveRoom(); });
    ASSERT_TRUE(RunUntil([&] { return CountLines("[PauseGame] Completed with reason: PlayerLeft") == 1; }, 50));
    Frames(5);
    for (LobbyClient* player : {ana, cy}) {
        SCOPED_TRACE(player->nickname);
        EXPECT_EQ(Read(*player, [] { return GameData::LifecycleState(); }),
                  kelvo_game_logic::GameLifecycleState::GamePaused);
        EXPECT_FALSE(player->table->HasGameplayEventFeed()) << "detached";
        const auto& cards = player->tableScene->Cards();
        EXPECT_EQ(std::count_if(cards.begin(), cards.end(), [](host::GameObject* c) { return c->ActiveInHierarchy(); }),
                  0)
            << "no card shows";
        EXPECT_FALSE(player->table->turnTimerController->IsRunning());
    }
    const int leftAtPause = Read(*ana, [] { return CardsInHands(); });

    As(*ben, [&] { ben->lobby->JoinRoom("Alpha"); });
    ASSERT_TRUE(RunUntil([&] { return ben->lobby->CurrentJoinState() == JoinState::AssignedToSeat; }, 100));
    EXPECT_EQ(Read(*ben, [&] { return ben->LocalSeat(); }), 2) << "Ben takes his seat back";
    ASSERT_TRUE(RunUntil([&] { return ana->lobbyScene.startButton->Interactable(); }, 50));
    As(*ana, [&] { ana->lobbyScene.startButton->onClick.Invoke(); });
    const std::vector<LobbyClient*> players = Players();
    ASSERT_TRUE(RunUntil(
        [&] {
            return std::all_of(players.begin(), players.end(), [&](LobbyClient* p) {
                return p->OnTable() && p->table->HasGameplayEventFeed() &&
                       Read(*p, [] { return GameData::LifecycleState(); }) ==
                           kelvo_game_logic::GameLifecycleState::GameInProgress;
            });
        },
        100));
    Frames(3);
    const std::string shown = Read(*ana, [&] { return ViewText(*ana); });
    for (LobbyClient* player : Players()) {
        EXPECT_EQ(Read(*player, [&] { return Disagreement(*player); }), "") << player->nickname;
        EXPECT_EQ(Read(*player, [&] { return ViewText(*player); }), shown) << player->nickname;
    }
    // The deal goes on from where it stopped.
    const int left = Read(*ana, [] { return CardsInHands(); });
    EXPECT_EQ(left, leftAtPause);
    ASSERT_TRUE(PlayUntil([&] { return Read(*ana, [] { return CardsInHands(); }) <= left - 8; }, {ben, cy}));
    Frames(3);
    for (LobbyClient* player : Players()) {
        EXPECT_EQ(Read(*player, [&] { return Disagreement(*player); }), "") << player->nickname;
    }
}

// The master leaves mid-deal: another client becomes master, pauses and resumes the match, its table takes
// the authoritative feed, and every table follows the deal on without a doubled card.
// Off until the lobby hands the match over to the new master (its pause and its resume from the room page).
TEST_F(TableMatchTest, WhenTheMasterLeavesMidDealTheNewMastersTableLeadsTheDealOn) {
    OpenTable();
    ASSERT_TRUE(PlayUntil([&] { return Read(*ana, [] { return GameData::GamePhase() == 3 && CardsInHands() < 36; }); },
                          {ben, cy}));
    Frames(3);
    As(*ana, [&] { ana->lobby->QuitGameAndLeaveRoom(); });
    LobbyClient* master = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (LobbyClient* player : {ben, cy}) {
                if (player->rooms->LocalPlayer() && player->rooms->LocalPlayer()->IsMasterClient) master = player;
            }
            return master != nullptr;
        },
        50));
    LobbyClient* other = master == ben ? cy : ben;
    As(*master, [&] { kelvo_ai::KelvoBot::ApplyPerformanceSettings(2, 20); });
    ASSERT_TRUE(RunUntil(
        [&] {
            return Read(*other, [] { return GameData::LifecycleState(); }) ==
                       kelvo_game_logic::GameLifecycleState::GamePaused &&
                   master->lobbyScene.startButton->Interactable();
        },
        700));  // the leaver's seat may be on probation for its 60 s
    As(*master, [&] { master->lobbyScene.startButton->onClick.Invoke(); });
    ASSERT_TRUE(RunUntil(
        [&] {
            return master->OnTable() && other->OnTable() && other->table->HasGameplayEventFeed() &&
                   Read(*other, [] { return GameData::LifecycleState(); }) ==
                       kelvo_game_logic::GameLifecycleState::GameInProgress;
        },
        100));
    EXPECT_TRUE(master->table->IsAuthoritativeEventFeed());
    EXPECT_FALSE(other->table->IsAuthoritativeEventFeed());

    const int left = Read(*master, [] { return CardsInHands(); });
    std::vector<std::string> disagreements;
    ASSERT_TRUE(PlayUntil(
        [&] {
            for (LobbyClient* player : {master, other}) {
                const std::string difference = Read(*player, [&] { return Disagreement(*player); });
                if (!difference.empty() && Read(*player, [] { return GameData::PlayedDeck().Count() == 0; })) {
                    disagreements.push_back(player->nickname + ":" + difference);
                }
            }
            return Read(*master, [] { return CardsInHands(); }) <= left - 8;
        },
        {ben, cy}));
    Frames(3);
    EXPECT_TRUE(disagreements.empty()) << ::testing::PrintToString(disagreements);
    EXPECT_EQ(Read(*master, [&] { return ViewText(*master); }), Read(*other, [&] { return ViewText(*other); }));
}

}  // namespace
}  // namespace kelvo_ui::testing
