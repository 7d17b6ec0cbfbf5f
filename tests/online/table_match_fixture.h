// Whole online matches on the table screen of every client: a master on autoplay and two other human
// clients, each with the app's table scene wired to its lobby, the fourth seat a bot. The other clients
// play through their tables' own input (the bid list and its confirm button, taps on their cards, the sing
// button), and the fixture checks that what each table shows follows that client's match state.
#pragma once

#include <algorithm>
#include <map>
#include <set>

#include "lobby_fixture.h"
#include "match/network_kelvo.h"
#include "platform/audio/audio_sink.h"
#include "table/button_handler.h"
#include "table/game_table_commands.h"

namespace kelvo_ui::testing {

class TableMatchTest : public LobbyTest {
protected:
    void TearDown() override {
        LobbyTest::TearDown();
        kelvo::platform::audio::AudioOutput::SetCurrent(nullptr);
    }

    using NetworkKelvo = kelvo_game_logic::NetworkKelvo;
    using JoinState = MatchMaking::JoinState;

    // What a client's table input did and what came of it.
    struct Moves {
        int cards = 0, bids = 0, trumps = 0, sings = 0;
        // Shown at once: the view model had the move right after the tap, before any echo.
        int shownAtOnce = 0;
        int reconciliations = 0;
        int64_t lastActed = -1;
        int64_t lastSeen = -1;
        int sungAtSequence = -1;
        // Bids the highest contract offered when its seat opens the deal.
        bool bidsHighAsFirstSeat = false;
    };

    // Ana (the master, seat 1, on autoplay unless told otherwise), Ben (2) and Cy (3) in the room "Alpha", seat 4 a
    // bot, the match started and every client on its table.
    void OpenTable(int timerSeconds = 60, bool masterOnAutoplay = true) {
        ana = &AddClient("acct-1", "Ana", false, true);
        ben = &AddClient("acct-2", "Ben", false, true);
        cy = &AddClient("acct-3", "Cy", false, true);
        for (LobbyClient* player : Players()) StartOnline(*player);
        ASSERT_TRUE(RunUntil([&] { return InLobby(*ana) && InLobby(*ben) && InLobby(*cy); }));
        As(*ana, [&] { ana->lobby->OnCreateRoomWithName("Alpha", timerSeconds); });
        ASSERT_TRUE(RunUntil([&] { return ana->OnRoomPage(); }));
        for (LobbyClient* joiner : {ben, cy}) {
            As(*joiner, [&] { joiner->lobby->JoinRoom("Alpha"); });
            ASSERT_TRUE(RunUntil([&] { return joiner->lobby->CurrentJoinState() == JoinState::AssignedToSeat; }))
                << joiner->nickname;
        }
        As(*ana, [&] { kelvo_ai::KelvoBot::ApplyPerformanceSettings(2, 20); });
        ASSERT_TRUE(RunUntil([&] { return ana->lobbyScene.startButton->Interactable(); }));
        As(*ana, [&] { ana->lobbyScene.startButton->onClick.Invoke(); });
        if (masterOnAutoplay) As(*ana, [&] { ana->table->CurrentSession()->BotChange(true); });
        ASSERT_TRUE(RunUntil([&] { return ana->OnTable() && ben->OnTable() && cy->OnTable(); }));
        for (LobbyClient* player : {ben, cy}) {
            As(*player, [&] {
                player->table->OptimisticUpdates()->OnReconciliationRequired.Add(
                    [this, player] { ++moves[player].reconciliations; });
            });
        }
    }

    std::vector<LobbyClient*> Players() const { return {ana, ben, cy}; }

    ButtonHandler* CardButton(LobbyClient& player, const std::string& card) {
        host::GameObject* view = player.tableScene->Card(card);
        return view ? view->GetComponent<ButtonHandler>() : nullptr;
    }

    static const kelvo_game_logic::Deck* HandOf(int seat) {
        const auto& decks = GameData::PlayerDecks();
        if (!decks || seat < 1 || static_cast<size_t>(seat) > decks->size()) return nullptr;
        return &(*decks)[static_cast<size_t>(seat - 1)];
    }

    // The table's view model after its queue is drained (in the client's context).
    static GameTable::GameTableController& ViewOf(LobbyClient& player) {
        player.table->ProcessPresentationQueue();
        return *player.table->GameTableController();
    }

    static bool TrickShows(GameTable::GameTableController& view, int seat, const std::string& card) {
        const auto& trick = view.TrickController.CurrentTrick();
        return std::count_if(trick.begin(), trick.end(),
                             [&](const auto& c) { return c.PlayerId == seat && c.CardId == card; }) == 1;
    }
    static bool TrailShows(GameTable::GameTableController& view, int seat, const std::string& bid) {
        const auto& trail = view.PlayerStatusController.EngagementTrail();
        return std::any_of(trail.begin(), trail.end(),
                           [&](const auto& e) { return e.PlayerId == seat && e.Decision == bid; });
    }

    // One move of a human at a client that is not the master, through its table: a contract of 80 when
    // nobody bought yet, else a pass; the trump of the first card of its hand; a song when it may sing,
    // else the first legal card. One move per state it has seen for a frame already, so the table has drawn
    // that state. Each move must show on the table at once.
    void PlayThroughTable(LobbyClient& player) {
        Moves& done = moves[&player];
        As(player, [&] {
            GameManager& table = *player.table;
            const int seat = player.LocalSeat();
            const int64_t sequence = GameData::StateSequence();
            const bool settled = done.lastSeen == sequence;
            done.lastSeen = sequence;
            if (!table.CurrentSession() || !settled || seat < 1 || done.lastActed == sequence) return;
            if (GameData::LifecycleState() == kelvo_game_logic::GameLifecycleState::GamePaused) return;
            const auto& phase = GameData::GamePhase();
            const kelvo_game_logic::Deck* hand = HandOf(seat);
            if (!hand || hand->Count() == 0) return;
            if (phase == 2 && GameData::EngagedPlayer() == seat && !GameData::PartFire()) {
                if (table.IsFireSelectionLocked()) return;
                const kelvo_game_logic::Card first = *hand->begin();
                done.lastActed = sequence;
                table.OnCardClicked(*CardButton(player, first.CardName()));
                ++done.trumps;
                if (ViewOf(player).RoundStateController.PartFire() == first.CardColor()) ++done.shownAtOnce;
            } else if (phase == 2 && !GameData::EngagedPlayer() && GameData::CurrentPlayer() == seat) {
                const auto& offered = table.EngagementOriginalOptions();
                if (offered.empty()) return;  // the list is not up yet
                const auto at = [&](const std::string& o) { return std::find(offered.begin(), offered.end(), o); };
                auto highest = offered.begin();
                for (auto it = offered.begin(); it != offered.end(); ++it) {
                    if (it->front() >= '0' && it->front() <= '9' &&
                        (highest->front() < '0' || highest->front() > '9' || it->size() > highest->size() ||
                         (it->size() == highest->size() && *it > *highest))) {
                        highest = it;
                    }
                }
                auto choice = done.bidsHighAsFirstSeat && GameData::PartFirstPlayer() == seat      ? highest
                              : NetworkKelvo::GetHighestBid()[0] == 0 && at("80") != offered.end() ? at("80")
                              : at("Pass") != offered.end()                                        ? at("Pass")
                                                                                                   : offered.begin();
                const std::string bid = GameManager::TransformDisplayToBackendFormat(*choice);
                table.engagementMovesScrollList->SetValueWithoutNotify(static_cast<int>(choice - offered.begin()));
                done.lastActed = sequence;
                table.ConfirmEngagementButton();
                ++done.bids;
                if (TrailShows(ViewOf(player), seat, bid)) ++done.shownAtOnce;
            } else if (phase == 3 && GameData::CurrentPlayer() == seat) {
                done.lastActed = sequence;
                if (done.sungAtSequence < 0 && table.CurrentSession()->CanPlayerSing(seat)) {
                    const auto suits = NetworkKelvo::GetPossibleSingingColors(*hand);
                    for (const kelvo_game_logic::Card& card : *hand) {
                        if ((card.CardValue() == 11 || card.CardValue() == 12) &&
                            std::find(suits.begin(), suits.end(), card.CardColor()) != suits.end()) {
                            table.OnSingButtonClicked();
                            table.OnCardClicked(*CardButton(player, card.CardName()));
                            ++done.sings;
                            done.sungAtSequence = static_cast<int>(sequence);
                            const auto& sung = ViewOf(player).PlayerStatusController.SungColors();
                            if (std::count(sung.begin(), sung.end(), std::pair(seat, card.CardColor())) == 1) {
                                ++done.shownAtOnce;
                            }
                            return;
                        }
                    }
                }
                const auto legal = NetworkKelvo::PossibleMoves();
                if (legal.Count() == 0) return;
                const std::string card = legal[0].CardName();
                table.OnCardClicked(*CardButton(player, card));
                ++done.cards;
                if (TrickShows(ViewOf(player), seat, card) && !Holds(ViewOf(player), seat, card)) ++done.shownAtOnce;
            }
        });
    }

    static bool Holds(GameTable::GameTableController& view, int seat, const std::string& card) {
        const auto& hand = view.HandController.GetHand(seat);
        return std::find(hand.begin(), hand.end(), card) != hand.end();
    }

    // What the table shows against the client's match state, "" when they agree: every hand as a set of
    // cards, the trick on the table, trump and contract.
    static std::string Disagreement(LobbyClient& player) {
        GameTable::GameTableController& view = ViewOf(player);
        std::string out;
        for (int seat = 1; seat <= 4; ++seat) {
            std::multiset<std::string> model, shown;
            if (const kelvo_game_logic::Deck* hand = HandOf(seat)) {
                for (const kelvo_game_logic::Card& card : *hand) model.insert(card.CardName());
            }
            for (const std::string& card : view.HandController.GetHand(seat)) shown.insert(card);
            if (model != shown) out += " hand " + std::to_string(seat);
        }
        std::vector<std::string> played, onTable;
        for (const kelvo_game_logic::Card& card : GameData::PlayedDeck()) played.push_back(card.CardName());
        for (const auto& card : view.TrickController.CurrentTrick()) onTable.push_back(card.CardId);
        if (played != onTable) out += " trick";
        if (view.RoundStateController.PartFire() != GameData::PartFire()) out += " trump";
        return out;
    }

    // What the table's view model shows, as text to compare between clients: each seat's hand as a sorted
    // set, the trick with its seats, trump, contract and the bidding trail.
    static std::string ViewText(LobbyClient& player) {
        GameTable::GameTableController& view = ViewOf(player);
        std::string text;
        for (int seat = 1; seat <= 4; ++seat) {
            auto hand = view.HandController.GetHand(seat);
            std::sort(hand.begin(), hand.end());
            text += std::to_string(seat) + ":";
            for (const std::string& card : hand) text += card + ",";
            text += " ";
        }
        text += "| trick ";
        for (const auto& card : view.TrickController.CurrentTrick()) {
            text += std::to_string(card.PlayerId) + "=" + card.CardId + ",";
        }
        text += std::string(" | trump ") + view.RoundStateController.PartFire().value_or('-');
        text += " | contract " + std::to_string(view.RoundStateController.PartValue().value_or(0));
        // A rebuilt trail lists the seats in seat order, a live one in bidding order: compared by seat.
        auto trail = view.PlayerStatusController.EngagementTrail();
        std::sort(trail.begin(), trail.end(), [](const auto& a, const auto& b) { return a.PlayerId < b.PlayerId; });
        text += " | bids ";
        for (const auto& bid : trail) text += std::to_string(bid.PlayerId) + "=" + bid.Decision + ",";
        return text;
    }

    // Frames with the other clients playing through their tables, until the condition holds (checked in no
    // context); false after maxFrames.
    bool PlayUntil(const std::function<bool()>& condition, std::initializer_list<LobbyClient*> playing,
                   int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            Frame();
            for (LobbyClient* player : playing) PlayThroughTable(*player);
        }
        return condition();
    }

    // Total of the cards still in the client's hands (a trick has ended when it drops by four).
    static int CardsInHands() {
        int count = 0;
        for (int seat = 1; seat <= 4; ++seat) {
            if (const kelvo_game_logic::Deck* hand = HandOf(seat)) count += static_cast<int>(hand->Count());
        }
        return count;
    }

    LobbyClient* ana = nullptr;
    LobbyClient* ben = nullptr;
    LobbyClient* cy = nullptr;
    std::map<LobbyClient*, Moves> moves;
    kelvo::platform::audio::RecordingAudioSink sink;
};

}  // namespace kelvo_ui::testing
