// How each kind of command changes the view model.
#include "table/game_table_controller.h"

#include "table/game_table_commands.h"

namespace kelvo_ui::GameTable {

using namespace Commands;

namespace {

// Gives the command as a T, or null when it is another kind, so one condition in Apply both tests
// and binds. The pointer is borrowed from the command and must not outlive it.
template <class T>
const T* As(const GameTableCommand* command) {
    return dynamic_cast<const T*>(command);  // every kind is final: this is the exact-kind test
}

// Makes a null list an empty trick. The result is a fresh copy, so a controller can keep or change
// it without touching the shared command.
TrickHistoryController::Trick CopyOf(const ReadOnlyList<TrickCardView>& list) {
    return list ? *list : TrickHistoryController::Trick{};
}

}  // namespace

// Tests the kinds one after another and runs the first match. As no kind derives from another, the
// order of the branches does not affect the result. A new kind needs its own branch here, or it
// falls through to the end and silently changes nothing.
void GameTableController::Apply(const GameTableCommand* command) {
    if (!command) return;
    if (const auto* hands = As<InitializeHandsCommand>(command)) {
        HandController.Apply(*hands);
    } else if (const auto* update = As<UpdateHandCardCommand>(command)) {
        HandController.Apply(*update);
    } else if (const auto* clear = As<ClearHandCommand>(command)) {
        HandController.Apply(*clear);
    } else if (const auto* placed = As<TrickCardPlacedCommand>(command)) {
        TrickController.Place(CopyOf(placed->CurrentTrick()), placed->PlayerId());
        TrickHistoryController.SetCurrentTrick(CopyOf(placed->CurrentTrick()));
        // The size is read after SetCurrentTrick, so it counts the new card. A trick of one card
        // makes its player the leader; the second and later cards leave the leader alone.
        if (TrickHistoryController.CurrentTrick().size() == 1) TrickLeaderId = placed->PlayerId();
    } else if (const auto* collected = As<TrickCollectedCommand>(command)) {
        TrickController.Collect(collected->WinnerPlayerId());
        TrickHistoryController.Complete(CopyOf(collected->CollectedCards()));
        // The winner leads next, so the leader is known before the next trick's first card
        // arrives.
        TrickLeaderId = collected->WinnerPlayerId();
    } else if (As<TableClearedCommand>(command)) {
        // The trick pile keeps what it shows; the history, the turn and the deal's bids go.
        TrickHistoryController.Reset();
        TurnStateController.Reset();
        PlayerStatusController.ClearRoundState();
        TrickLeaderId = 0;
    } else if (const auto* active = As<ActivePlayerChangedCommand>(command)) {
        TurnStateController.SetActivePlayerId(active->PlayerId());
        TurnStateController.SetReason(active->Reason());
    } else if (const auto* board = As<ScoreboardUpdatedCommand>(command)) {
        ScoreController.Apply(*board);
    } else if (const auto* summary = As<ScoreSummaryUpdatedCommand>(command)) {
        ScoreController.Apply(*summary);
    } else if (As<RoundEndedSummaryCommand>(command)) {
        // The scoreboard keeps the deal's score; only the round state goes.
        RoundStateController.SetPartFire(std::nullopt);
        // All three values are cleared before the first Notify call, so a listener told of one
        // finds the other two cleared as well.
        RoundStateController.SetPartValue(std::nullopt);
        RoundStateController.SetTrumpColor(std::nullopt);
        RoundStateController.NotifyFire();
        RoundStateController.NotifyPartValue();
        RoundStateController.NotifyTrump();
    } else if (const auto* started = As<RoundStartedCommand>(command)) {
        RoundStateController.SetPartFire(started->PartFire());
        // The trump colour starts unknown even when the command brings a fire; TrumpChosenCommand
        // fills it in later.
        RoundStateController.SetTrumpColor(std::nullopt);
        RoundStateController.SetPartValue(started->PartValue());
        RoundStateController.NotifyFire();
        RoundStateController.NotifyPartValue();
        RoundStateController.NotifyTrump();
    } else if (const auto* trump = As<TrumpChosenCommand>(command)) {
        // One colour goes into both PartFire and TrumpColor, which a started deal can hold with
        // different contents.
        RoundStateController.SetPartFire(trump->TrumpColor());
        RoundStateController.NotifyFire();
        RoundStateController.SetTrumpColor(trump->TrumpColor());
        RoundStateController.NotifyTrump();
    } else if (const auto* resolved = As<EngagementResolvedCommand>(command)) {
        RoundStateController.SetPartValue(resolved->PartValue());
        RoundStateController.NotifyPartValue();
        PlayerStatusController.ReplaceTrail(resolved->Trail());
    } else if (const auto* seats = As<PlayerAssignmentsUpdatedCommand>(command)) {
        PlayerStatusController.Apply(*seats);
    } else if (const auto* bid = As<EngagementDecisionRecordedCommand>(command)) {
        PlayerStatusController.Apply(*bid);
    } else if (const auto* sing = As<SingDeclaredCommand>(command)) {
        PlayerStatusController.Apply(*sing);
    }
}

// Goes further than TableClearedCommand, which leaves the hands, the trick pile, the scoreboard
// and the round state as they are.
void GameTableController::Reset() {
    HandController.Reset();
    TrickController.Reset();
    ScoreController.Reset();
    PlayerStatusController.Reset();
    RoundStateController.Reset();
    TrickHistoryController.Reset();
    TurnStateController.Reset();
    TrickLeaderId = 0;
}

}  // namespace kelvo_ui::GameTable
