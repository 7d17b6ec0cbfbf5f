// The table controller's snapshot rebuild: when the stream of match events cannot be trusted or was
// missed, the view model is rebuilt from the match state by making the commands the events would have
// made, and the whole table is redrawn. Also the clean-up of an online pause and the rebuild at a resume.
#include <algorithm>

#include "bot_front/kelvo_bot.h"
#include "game_model/game_data.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/time.h"
#include "table/game_manager.h"
#include "table/game_table_commands.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo_game_logic::Card;
using kelvo_game_logic::GameData;
namespace Commands = GameTable::Commands;

namespace {

// Rebuilds the table from the static match state when events were missed, feeding the table model
// the same kinds of command that live events would produce. The model is reset, then filled in a
// fixed order of bids, round state, sung suits, hands, last trick and current trick, and finally
// drawn. Pausing empties the table and detaches it from the events; resuming attaches it again,
// runs this rebuild, and then restores the highlight and the countdown. A lighter path redraws
// directly from the match data for tables that receive no gameplay events. Seats are numbered from
// 1, while list positions and the computed trick leader count from 0.
Commands::CommandMetadata SnapshotMetadata() {
    Commands::CommandMetadata metadata;
    // No bus event stands behind a snapshot command, so the event id is 0, while the sequence
    // number is that of the match state being copied.
    metadata.EventId = 0;
    metadata.StateSequence = GameData::StateSequence();
    metadata.CreatedAtUtc = kelvo::platform::Clock::UtcNow();
    metadata.Scope = "LateJoinerSnapshot";
    return metadata;
}

// The remainder of a negative number is negative or zero in C++, so 4 is added before the second
// remainder: -2 gives 2 and -1 gives 3. The seat arithmetic for the current trick depends on this
// when it counts backwards past seat 1.
int Mod4(int value) { return ((value % 4) + 4) % 4; }

std::vector<std::string> Names(const kelvo_game_logic::Deck& deck) {
    std::vector<std::string> names;
    for (const Card& card : deck) names.push_back(card.CardName());
    return names;
}

}  // namespace

// The order matters: the model is emptied so that old tricks and bids don't mix with the snapshot,
// then filled, and drawn last so that the drawing sees the rebuilt state. Missing parts are logged
// and skipped, and the redraw still takes place.
void GameManager::RefreshAllControllersFromSnapshot(const std::string& reason) {
    Log::Info("[Controller Refresh] Starting universal refresh (reason: " + reason + ")");
    if (gameTableController) {
        Log::Info("[Controller Refresh] Flushing all controllers");
        gameTableController->Reset();
    } else {
        Log::Warning("[Controller Refresh] gameTableController is null - skipping flush");
    }
    PopulateControllersFromSnapshot();
    if (currentNetworkBinding) {
        Log::Info("[Controller Refresh] Refreshing player assignments");
        currentNetworkBinding->RefreshPlayerAssignments();
    } else {
        Log::Warning("[Controller Refresh] Cannot refresh player assignments - NetworkKelvo not available");
    }
    DrawGameData("RefreshAllControllersFromSnapshot", "RefreshAllControllers." + reason);
    Log::Info("[Controller Refresh] Universal refresh complete");
}

void GameManager::PopulateControllersFromSnapshot() {
    GameTable::GameTableController* model = gameTableController.get();
    if (!model) {
        Log::Warning("[Late Joiner] gameTableController is null - cannot populate controllers");
        return;
    }
    Log::Info("[Late Joiner] Populating event controllers from GameData snapshot");

    // 1. The bid trail.
    std::vector<Commands::EngagementEntryView> trail;
    if (const auto& bids = GameData::PlayerEngagement(); bids) {
        // Seats without a bid are left out, but the seat number still comes from the position in
        // the list: bids at positions 0 and 2 give entries for seats 1 and 3.
        for (size_t i = 0; i < bids->size() && i < 4; ++i) {
            const auto& bid = (*bids)[i];
            if (bid && !bid->empty()) trail.push_back({static_cast<int32_t>(i + 1), *bid});
        }
    }
    if (!trail.empty()) {
        // A settled engagement needs one command that carries the whole trail. While the bidding
        // is open, the decisions are replayed one at a time, as they would have arrived from
        // events.
        if (const auto& engaged = GameData::EngagedPlayer(); engaged) {
            model->Apply(std::make_shared<Commands::EngagementResolvedCommand>(
                SnapshotMetadata(), *engaged, GameData::PartValue().value_or(0), Commands::MakeList(trail)));
            Log::Info(Format("[Late Joiner] Added EngagementResolvedCommand (engaged P{0})", *engaged));
        } else {
            int highest = 0;
            for (size_t i = 0; i < trail.size(); ++i) {
                // Only plain numbers count: "Pass", "As", the "Buy " bids and the pushes do not.
                int32_t value = 0;
                // The highest bid is a running value, so each command holds what stood at that
                // point: "Pass", "80", "90" gives 0, 80 and 90.
                if (kelvo::platform::TryParseInt32(trail[i].Decision, value)) highest = std::max(highest, value);
                model->Apply(std::make_shared<Commands::EngagementDecisionRecordedCommand>(
                    SnapshotMetadata(), trail[i], highest, static_cast<int32_t>(i)));
            }
            Log::Info(Format("[Late Joiner] Added {0} EngagementDecisionRecordedCommand(s)",
                             static_cast<int64_t>(trail.size())));
        }
    }

    // 2. The round state.
    if (GameData::PartFire() || GameData::PartValue()) {
        model->Apply(std::make_shared<Commands::RoundStartedCommand>(
            SnapshotMetadata(), 1, GameData::PartFirstPlayer().value_or(1), GameData::PartValue(), GameData::PartFire()));
        Log::Info("[Late Joiner] Added RoundStartedCommand");
    }

    // 3. The sung suits, on the engaged seat's bar: the match state keeps no singer. The bots' information
    // set is not told (the bot data text carries what the bots know, and crediting the engaged seat would
    // be false when the partner sang).
    if (!GameData::AlreadySung().empty() && GameData::EngagedPlayer()) {
        const int engaged = *GameData::EngagedPlayer();
        for (char suit : GameData::AlreadySung()) {
            // Each command carries the full total of sung points and not a running sum, so the
            // total is already right after the first suit and the later ones don't change it.
            model->Apply(std::make_shared<Commands::SingDeclaredCommand>(SnapshotMetadata(), engaged, suit, 0,
                                                                        GameData::TotalSungPoints()));
        }
        Log::Info(Format("[Late Joiner] Added {0} SingDeclaredCommand(s)", static_cast<int64_t>(GameData::AlreadySung().size())));
    }

    // 4. The hands.
    if (const auto& decks = GameData::PlayerDecks(); decks) {
        std::vector<Commands::PlayerHandView> hands;
        for (size_t i = 0; i < decks->size(); ++i) {
            hands.push_back({static_cast<int32_t>(i + 1), Commands::MakeList(Names((*decks)[i]))});
        }
        model->Apply(std::make_shared<Commands::InitializeHandsCommand>(SnapshotMetadata(), Commands::MakeList(hands)));
        auto& infoSet = kelvo_ai::KelvoBot::GetInformationSetManager();
        for (size_t i = 0; i < decks->size(); ++i) {
            // The bots' information set is told about seats that hold no cards, which the hands
            // command to the table model would not tell it.
            if ((*decks)[i].Count() == 0) infoSet.UpdateAfterHandEmpty(static_cast<int>(i + 1));
        }
        Log::Info(Format("[Late Joiner] Added InitializeHandsCommand ({0} hands)", static_cast<int64_t>(hands.size())));
    } else {
        Log::Warning(Format("[Late Joiner] Cannot populate HandController: PlayerDecks null={0}, HandController null={1}",
                            true, false));
    }

    // 5. The last trick, before the current one: a collected trick empties the current trick.
    const kelvo_game_logic::Deck& last = GameData::LastPlayedDeck();
    if (last.Count() > 0) {
        std::vector<Commands::TrickCardView> collected;
        const auto& first = GameData::PartFirstPlayer();
        for (size_t i = 0; i < last.Count() && i < 4; ++i) {
            const int index = static_cast<int>(i);
            const int seat = first ? Mod4(*first - 1 + index) + 1 : (index % 4) + 1;
            collected.push_back({seat, last[i].CardName()});
        }
        model->Apply(std::make_shared<Commands::TrickCollectedCommand>(SnapshotMetadata(), 0, 0,
                                                                      Commands::MakeList(collected), 0));
        Log::Info("[Late Joiner] Added TrickCollectedCommand (last trick)");
    } else {
        Log::Info("[Late Joiner] No cards in LastPlayedDeck - LastCompletedTrick left empty");
    }

    // 6. The current trick.
    const kelvo_game_logic::Deck& played = GameData::PlayedDeck();
    // The trick is stored as bare cards in playing order, without seats. The leader is therefore
    // worked out backwards from the seat to play, as a number from 0 to 3.
    const int n = static_cast<int>(played.Count());
    if (n > 0) {
        const auto& current = GameData::CurrentPlayer();
        int leader = 0;
        if (n == 4 && current) {
            // A complete trick: the seat to play is its winner, who played the highest card.
            size_t best = 0;
            for (size_t i = 1; i < played.Count(); ++i) {
                // The comparison is strict, so of two cards that compare as equal the one played
                // earlier stays the best.
                if (played[i].CompareTo(played[best]) > 0) best = i;
            }
            // If seat 2 is to play and the best card is at index 3, the result is Mod4(2 - 3 - 1)
            // = 2, which is seat 3. Counting on from there, the cards belong to seats 3, 4, 1 and
            // 2, and the best one falls to seat 2 as it must.
            leader = Mod4(*current - static_cast<int>(best) - 1);
        } else if (current) {
            // The leader sits n seats before the seat to play. With seat 1 to play and two cards
            // down, Mod4(1 + 3 - 2) = 2, so seat 3 led and seat 4 followed.
            leader = Mod4(*current + 3 - n);
        } else {
            // With no seat to play, the round's first seat is taken as the leader, or seat 1 if
            // that is unknown too.
            leader = GameData::PartFirstPlayer() ? Mod4(*GameData::PartFirstPlayer() - 1) : 0;
        }
        std::vector<Commands::TrickCardView> trick;
        for (int i = 0; i < n; ++i) trick.push_back({Mod4(leader + i) + 1, played[static_cast<size_t>(i)].CardName()});
        // One command is enough for the trick: it names the last card as the one just placed and
        // carries the full list. The test for n above 0 guarantees that there is a last card.
        const Commands::TrickCardView lastCard = trick.back();
        model->Apply(std::make_shared<Commands::TrickCardPlacedCommand>(SnapshotMetadata(), lastCard.PlayerId,
                                                                       lastCard.CardId, 0, Commands::MakeList(trick)));
        Log::Info(Format("[Late Joiner] Added TrickCardPlacedCommand ({0} cards, leader P{1})", static_cast<int64_t>(n),
                         leader + 1));
    } else {
        Log::Info("[Late Joiner] No cards in PlayedDeck - TrickController left empty");
    }
    Log::Info(
        "[Late Joiner] PopulateControllersFromSnapshot complete (EngagementTrail, RoundState, SungColors, "
        "HandController, LastCompletedTrick, TrickController populated)");
}

// Serves tables without an event feed. A table that gets gameplay events or is the authoritative
// source is left alone, as is an inactive one.
void GameManager::RequestSnapshotRefresh(const std::optional<std::string>& reason) {
    if (isAuthoritativeEventFeed || hasGameplayEventFeed || snapshotRefreshPending || !IsActiveAndEnabled()) return;
    // Drawing may lead back into this method; the flag makes such a nested request return at once
    // instead of starting another redraw.
    snapshotRefreshPending = true;
    // The destructor clears the flag on every way out, including an exception from the drawing. A
    // flag left set would block all later refreshes.
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{snapshotRefreshPending};
    DrawGameData("RequestSnapshotRefresh", reason.value_or("RequestSnapshotRefresh"));
    LogScoreUpdate("snapshot");
}

void GameManager::HandleExternalGameDataUpdate(const std::optional<std::string>& reason) {
    // Fills in its own reason only when none was given; a reason that is present but empty is
    // passed on as it is.
    RequestSnapshotRefresh(reason.has_value() ? reason : std::optional<std::string>("ExternalGameDataUpdate"));
}

void GameManager::LogScoreUpdate(const std::string& source) {
    if (GameData::StateSequence() == lastScoreLogStateSequence && source == lastScoreLogSource) return;
    lastScoreLogStateSequence = GameData::StateSequence();
    lastScoreLogSource = source;
}

// The countdown stops before the table is emptied, so that no turn runs on during the pause. The
// model is reset as well as the views, since cards left in it could otherwise be drawn again.
void GameManager::ExecutePauseCleanup() {
    Log::Info("[GameManager] ExecutePauseCleanup: Cleaning up game state for pause");
    StopTurnTimer();
    ClearAllCardViews();
    ClearPlayedAreas();
    ClearLastPlayedCards();
    ClearPlayerIndicators();
    EndSingSelection();
    if (gameTableController) gameTableController->Reset();
    DetachPresentationAdapter(true);
    Log::Info("[GameManager] ExecutePauseCleanup: Complete");
}

void GameManager::ExecuteResumeRebuild() {
    Log::Info("[GameManager] ExecuteResumeRebuild: Rebuilding game state for resume");
    if (currentNetworkBinding && currentNetworkBinding->EventBus()) {
        // Attached again before the rebuild, undoing the detachment made at the pause. Without a
        // binding the table is still rebuilt from the snapshot.
        AttachPresentationAdapter(currentNetworkBinding->EventBus());
    } else {
        Log::Warning("[GameManager] ExecuteResumeRebuild: No network binding available, skipping adapter attachment");
    }
    // These marks belong to the turn that was interrupted. If they were kept, a bid sent before
    // the pause could still count as submitted after it.
    localEngagementSubmitted = false;
    lastCommandActivePlayerId.reset();
    fireSelectionLocked = false;
    // Taken from the match state because the engagement may have been settled before the pause: a
    // known engaged seat means that this phase is over.
    engagementResolvedThisPhase = GameData::EngagedPlayer().has_value();
    EndSingSelection();
    RefreshAllControllersFromSnapshot("Resume");
    // The announcements of the seat that is playing may have come before this table was attached (the
    // master's start rebuilds after the first turn began), so the highlight follows the snapshot: the
    // restarted countdown drains the bar of the seat that is playing.
    UpdatePlayerIndicators(false);
    // A missing phase or seat reads as 0 and fails the test, so the countdown is not started
    // between deals or for a seat that does not exist.
    if (GameData::GamePhase().value_or(0) >= 1 && GameData::CurrentPlayer().value_or(0) >= 1) {
        RestartTurnTimer(*GameData::CurrentPlayer());
    }
    Log::Info("[GameManager] ExecuteResumeRebuild: Complete");
}

}  // namespace kelvo_ui
