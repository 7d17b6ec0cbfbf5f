// The table controller's presentation queue: table commands wait here until the frame's drain, which
// starts each command's card animation and sound, applies it to the view model, notes which parts of the
// table it touched, and then redraws those parts once. Also the hands' collapse-and-deal sequence, the
// card slides and the trick collection, and the steps that copy the view model onto the screen.
#include "presentation/sounds/sound_manager.h"
#include "game_model/game_data.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "table/game_manager.h"
#include "table/game_table_commands.h"
#include "table/pieces/debug_log_filters.h"
#include "table/pieces/player_area_layout_controller.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::host::GameObject;
using kelvo::platform::host::RectTransform;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;
namespace Commands = GameTable::Commands;

namespace {
// Null when the command is of another kind. The pointer does not own the command, so it lasts just
// as long as the CommandPtr it came from.
template <class T>
const T* As(const Commands::CommandPtr& command) {
    return dynamic_cast<const T*>(command.get());
}

// May return null, so callers test it before playing a sound.
SoundManager* Sounds() { return SoundManager::Instance(); }
}  // namespace

void GameManager::OnPresentationCommand(const Commands::CommandPtr& command) {
    if (!command) return;
    commandBuffer.push_back(command);
    // New commands join at the back and the oldest leave from the front. The loop may drop several
    // at once, since QueueOptimistic can have filled the queue past the limit. The log line reads
    // the front entry by reference, so it has to come before the pop.
    while (commandBuffer.size() > CommandBufferLimit) {
        // Kept as a limit; each loss is said, so a table that drifts can be traced to a burst.
        const Commands::CommandPtr& dropped = commandBuffer.front();
        Log::Warning(Format("[GameManager] Presentation queue full: dropped {0} (state sequence {1})",
                            std::string(dropped->KindName()), dropped->Metadata().StateSequence));
        commandBuffer.pop_front();
    }
}

void GameManager::QueueOptimistic(Commands::CommandPtr command) {
    // Predictions go straight in: the 128 limit is for the adapter's stream.
    if (command) commandBuffer.push_back(std::move(command));
}

void GameManager::ProcessPresentationQueue() {
    // Until the view model exists the commands stay queued and are not lost.
    if (!gameTableController || commandBuffer.empty()) return;
    bool handsTouched = false, handsInitialised = false, scoresTouched = false, statusTouched = false,
         roundTouched = false, sungTouched = false, trickTouched = false;
    // Stays true for the rest of the drain once an animation was running beforehand or was started
    // by one of the commands. It decides below which redraws have to wait.
    bool animating = AnimationsRunning();
    while (!commandBuffer.empty() && gameTableController) {
        // Copies the pointer before the pop, which keeps the command alive while it is animated
        // and applied.
        const Commands::CommandPtr command = commandBuffer.front();
        commandBuffer.pop_front();
        // The slide starts before the command changes the view model; the redraws come after the
        // loop.
        HandleCommandAnimations(command);
        if (!animating) animating = AnimationsRunning();
        gameTableController->Apply(command);
        if (As<Commands::InitializeHandsCommand>(command)) {
            handsTouched = handsInitialised = true;
        } else if (As<Commands::UpdateHandCardCommand>(command) || As<Commands::ClearHandCommand>(command)) {
            handsTouched = true;
        } else if (As<Commands::ScoreboardUpdatedCommand>(command) || As<Commands::RoundEndedSummaryCommand>(command) ||
                   As<Commands::ScoreSummaryUpdatedCommand>(command)) {
            scoresTouched = true;
        } else if (As<Commands::PlayerAssignmentsUpdatedCommand>(command) ||
                   As<Commands::EngagementDecisionRecordedCommand>(command)) {
            statusTouched = true;
        } else if (const auto* active = As<Commands::ActivePlayerChangedCommand>(command)) {
            // Remembered for ShouldShowEngagementOptions, which online asks for this seat before
            // it looks at the match state.
            lastCommandActivePlayerId = active->PlayerId();
            PlayLocalPlayerTurnSound(active->PlayerId());
            // The local seat bids again when the turn comes back to it.
            if (localEngagementSubmitted && !engagementResolvedThisPhase && GameData::GamePhase() == 2 &&
                IsActivePlayerLocal(active->PlayerId())) {
                localEngagementSubmitted = false;
            }
            statusTouched = true;
        } else if (As<Commands::SingDeclaredCommand>(command)) {
            sungTouched = statusTouched = true;
        } else if (As<Commands::RoundStartedCommand>(command)) {
            // A new round opens the bidding again, so the marks of the last one have to go before
            // the status step below decides on the bid list.
            localEngagementSubmitted = false;
            engagementResolvedThisPhase = false;
            trickTouched = roundTouched = statusTouched = true;
        } else if (As<Commands::EngagementResolvedCommand>(command)) {
            roundTouched = true;
            // Set before the status step at the end of the drain; otherwise that step could show
            // the list that is hidden here.
            engagementResolvedThisPhase = true;
            HideEngagementOptions();
            statusTouched = true;
        } else if (const auto* trump = As<Commands::TrumpChosenCommand>(command)) {
            if (SoundManager* sounds = Sounds()) sounds->PlayColor(trump->TrumpColor());
            roundTouched = true;
        } else if (As<Commands::TrickCollectedCommand>(command) || As<Commands::TableClearedCommand>(command)) {
            trickTouched = statusTouched = true;
        }
    }

    if (handsTouched) {
        // Hands are not redrawn while cards move or a collapse is under way, because that would
        // pull cards out of their motion.
        if (!animating && !collapseAnimationInProgress) {
            // A fresh deal onto hands that still show cards collapses those first and lays out the
            // new ones when the collapse is done.
            if (handsInitialised && AnyHandHasCards()) {
                // Has to be set before the call: with no hand to collapse, the callback runs
                // inside the call and clears the flag. Set afterwards, it would stay true and
                // block later hand redraws.
                collapseAnimationInProgress = true;
                PlayCollapseAnimationForAllHands([this] {
                    collapseAnimationInProgress = false;
                    PrepareDealAnimationForAllHands();
                    RefreshHandsFromController();
                    pendingHandsRefresh = false;
                });
            } else {
                // With no cards on show there is nothing to collapse, so the deal goes straight to
                // the layout. Changes to single cards skip the deal step and its sound.
                if (handsInitialised) PrepareDealAnimationForAllHands();
                RefreshHandsFromController();
                pendingHandsRefresh = false;
            }
        } else {
            // Leaves the redraw to a later drain that finds nothing moving.
            pendingHandsRefresh = true;
        }
    }
    // Catches up on a redraw that an earlier drain put off. One put off just above does not pass,
    // as the conditions are the same.
    if (pendingHandsRefresh && !animating && !collapseAnimationInProgress) {
        RefreshHandsFromController();
        pendingHandsRefresh = false;
    }
    if (!gameTableController) return;
    if (scoresTouched) {
        UpdateScoresFromController(gameTableController->ScoreController);
        LogScoreUpdate("events");
    }
    // Comes after the loop, when the active seat and the bidding flags hold their final values for
    // this drain, so the bid list is decided once and not command by command.
    if (statusTouched) {
        ApplyPlayerStatusFromController();
        UpdateEngagementVisibility();
    }
    if (roundTouched) ApplyRoundStateFromController(gameTableController->RoundStateController);
    if (sungTouched) {
        if (auto* bars = indicators.Get()) {
            // Hands over the whole list of sung suits and not just the newest one.
            for (const auto& [seat, suit] : gameTableController->PlayerStatusController.SungColors()) {
                bars->RegisterSungColorWithAnimation(seat, suit, LocalSeat());
            }
        }
    }
    if (trickTouched) {
        // While cards move, the trick is redrawn but the slides are not cancelled and the won
        // cards are not put away. The final redraw at the end is skipped too.
        if (animating) {
            CleanupActiveTrick(true);
            UpdatePlayerIndicators(false);
            return;
        }
        if (GameTable::CardAnimationController* animation = cardAnimationController.Get();
            animation && animation->AnimationsEnabled()) {
            // Asks the animation controller itself once more before cleaning up, because a full
            // clean-up cancels whatever is still sliding.
            const bool active = animation->HasActiveAnimations();
            CleanupActiveTrick(active);
            if (active) {
                UpdatePlayerIndicators(false);
                return;
            }
        } else {
            CleanupActiveTrick(false);
        }
    } else if (animating) {
        UpdatePlayerIndicators(false);
        return;
    }
    RedrawTricksFromController();
    UpdatePlayerIndicators(false);
}

// Throws the waiting commands away without applying them, so the view model never learns of them.
void GameManager::ClearPresentationBuffer() {
    if (commandBuffer.empty()) return;
    Log::Info(Format("[GameManager] Clearing {0} presentation commands", static_cast<int64_t>(commandBuffer.size())));
    commandBuffer.clear();
}

void GameManager::OnOptimisticReconciliationRequired() {
    Log::Warning("[GameManager] Optimistic reconciliation required - refreshing UI from authoritative state");
    // The view model holds the rejected prediction: rebuild it from the match state before the redraw,
    // or the next drain brings the predicted card and bid back.
    if (gameTableController) {
        gameTableController->Reset();
        PopulateControllersFromSnapshot();
    }
    // A refused bid leaves the seat still to bid: its list comes back, or the match would wait for a bid
    // the table no longer offers.
    if (localEngagementSubmitted && GameData::GamePhase() == 2 && !GameData::EngagedPlayer() &&
        GameData::CurrentPlayer() == LocalSeat()) {
        // Cleared just when the match still waits for the local seat's bid: phase 2, nobody
        // engaged, and the turn here. In any other case the submitted bid stands.
        localEngagementSubmitted = false;
    }
    // The redraw comes last, so that it starts from the rebuilt view model and the corrected flag.
    DrawGameData("OnOptimisticReconciliationRequired", "OptimisticReconciliation");
}

// --- Animations ----------------------------------------------------------------------------------------------

void GameManager::HandleCommandAnimations(const Commands::CommandPtr& command) {
    DebugLogFilters::LogAnimation("[Anim] HandleCommandAnimations called with command type: " +
                                  (command ? std::string(command->KindName()) : std::string("null")));
    GameTable::CardAnimationController* animation = cardAnimationController.Get();
    if (!animation) {
        Log::Warning("[Anim] cardAnimationController is NULL!");
        return;
    }
    if (!command) return;
    // Two kinds of command move cards: a collected trick, handled apart, and a placed card,
    // handled below. Others return without effect.
    if (const auto* collected = As<Commands::TrickCollectedCommand>(command)) {
        DebugLogFilters::LogAnimation("[Anim] TrickCollectedCommand detected, calling HandleTrickCollectionAnimation");
        HandleTrickCollectionAnimation(*collected);
        return;
    }
    const auto* placed = As<Commands::TrickCardPlacedCommand>(command);
    if (!placed || placed->CardId().empty()) return;
    // A card without an object gets no slide, but the drain still applies the command, so the view
    // model keeps the card.
    auto it = cardDictionary.find(placed->CardId());
    if (it == cardDictionary.end() || !it->second) {
        Log::Error(Format("[Anim] CARD NOT FOUND in cardDictionary: '{0}' (Player {1}). Dictionary count: {2}",
                          placed->CardId(), placed->PlayerId(), static_cast<int64_t>(cardDictionary.size())));
        return;
    }
    GameObject* card = it->second.Get();
    // Without a target the method leaves before the card's visibility, sound or layering is
    // touched.
    RectTransform* destination = GetPlayedAnchor(placed->PlayerId());
    if (!destination) return;
    // Parsing serves just the layering before the slide. If it fails, the card still slides and
    // the layering afterwards is still done.
    std::optional<kelvo_game_logic::Card> parsed;
    try {
        parsed = kelvo_game_logic::Card::Deserialize(placed->CardId());
    } catch (const std::exception&) {
        Log::Warning("[Anim] Failed to parse card: " + placed->CardId());
    }
    const bool hasTrick = !placed->CurrentTrick()->empty();
    // The order of the cards is set for the new card before it moves and settled again, without a
    // particular card, once the slides are over.
    if (hasTrick && parsed) ApplyPlayedCardLayering(parsed);
    SetCardVisibility(card, placed->CardId(), true);
    if (SoundManager* sounds = Sounds()) sounds->PlayCardPlay();
    // A card parked in the hidden deck (a view rebuilt from a snapshot) becomes visible for its slide.
    card->SetActive(true);
    animation->PlayCardSlide(placed->CardId(), &card->Transform(), destination);
    if (hasTrick) {
        // With animations off there is nothing to wait for, so the final layering is done at once
        // instead of in a routine.
        if (animation->AnimationsEnabled()) {
            StartRoutine(EnsurePlayedLayeringAfterAnimation());
        } else {
            ApplyPlayedCardLayering(std::nullopt);
        }
    }
}

kelvo::platform::host::Routine GameManager::EnsurePlayedLayeringAfterAnimation() {
    // Checks once per frame until no slide is active. The controller is fetched again on each
    // pass, since it may be gone after a wait, and each way out of the loop leads to the final
    // layering.
    while (true) {
        GameTable::CardAnimationController* animation = cardAnimationController.Get();
        if (!animation || !animation->AnimationsEnabled() || !animation->HasActiveAnimations()) break;
        co_await kelvo::platform::host::WaitForNextFrame{};
    }
    ApplyPlayedCardLayering(std::nullopt);
}

void GameManager::HandleTrickCollectionAnimation(const Commands::TrickCollectedCommand& command) {
    const auto& cards = *command.CollectedCards();
    DebugLogFilters::LogAnimation(Format("[Anim] HandleTrickCollectionAnimation called for winner {0}, cards: {1}",
                                         command.WinnerPlayerId(), static_cast<int64_t>(cards.size())));
    if (cards.empty()) {
        Log::Warning("[Anim] TrickCollectedCommand has no cards to animate");
        return;
    }
    // The cards slide to the winner's hand. Without an anchor there is no slide, sound or hiding
    // here, and the drain still applies the collection.
    RectTransform* anchor = GetHandAnchorForPlayer(command.WinnerPlayerId());
    if (!anchor) {
        Log::Warning(Format(
            "[Anim] No hand anchor found for winner player {0} - make sure handAnchors array is populated in Inspector!",
            command.WinnerPlayerId()));
        return;
    }
    // Two lists for the same cards: the transforms are what the slide moves, the references are
    // what the callback hides later.
    std::vector<RectTransform*> moving;
    std::vector<kelvo::platform::host::Ref<GameObject>> objects;
    for (const auto& view : cards) {
        // A card without an id or an object is skipped and the rest still slide; of four cards
        // with one missing, three move.
        if (view.CardId.empty()) continue;
        auto it = cardDictionary.find(view.CardId);
        if (it == cardDictionary.end() || !it->second) {
            Log::Warning("[Anim] Card " + view.CardId + " not found in cardDictionary");
            continue;
        }
        moving.push_back(&it->second->Transform());
        objects.emplace_back(it->second.Get());
        DebugLogFilters::LogAnimation("[Anim] Added card " + view.CardId + " to collection animation");
    }
    if (moving.empty()) {
        Log::Warning("[Anim] No card transforms found for trick collection");
        return;
    }
    DebugLogFilters::LogAnimation(Format("[Anim] Starting trick collection animation: {0} cards -> Player {1} anchor {2}",
                                         static_cast<int64_t>(moving.size()), command.WinnerPlayerId(), anchor->Name()));
    if (SoundManager* sounds = Sounds()) sounds->PlayTrickWon();
    // The references are captured by value because the local list is gone when the slide ends.
    // Each is tested before use, as its object may have been destroyed by then.
    cardAnimationController->PlayTrickCollectionSlide(moving, anchor, [objects] {
        DebugLogFilters::LogAnimation("[Anim] Hiding cards after collection");
        for (const auto& object : objects) {
            if (object) object->SetActive(false);
        }
    });
}

// --- Hands -----------------------------------------------------------------------------------------------------

void GameManager::RefreshHandsFromController() {
    if (!UsingPresentationHands()) return;
    const auto order = GetPlayerOrderSafe();
    const int me = LocalSeat();
    for (int i = 0; i < 4; ++i) {
        // The index is the place on the screen and the order list says which seat sits there. The
        // last argument is true for the local player's own hand.
        const int seat = order[static_cast<size_t>(i)];
        RenderHandWithLayout(i, gameTableController->HandController.GetHand(seat), seat == me);
    }
}

void GameManager::PlayCollapseAnimationForAllHands(std::function<void()> onComplete) {
    FillPlayerAreas();
    // The counters are shared with the callbacks, so they outlive this method when the collapses
    // finish later.
    struct Pending {
        int started = 0;
        int completed = 0;
        bool launching = true;
        bool reported = false;
        std::function<void()> done;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(onComplete);
    auto report = [pending] {
        // Reports once, when as many collapses have ended as were started. With three hands, the
        // first two completions do nothing and the third reports. While hands are still being
        // started nothing is reported, or a first hand that ends at once would count as 1 of 1.
        if (!pending->reported && !pending->launching && pending->completed >= pending->started) {
            pending->reported = true;
            if (pending->done) pending->done();
        }
    };
    for (const auto& area : playerAreas) {
        if (!area) continue;
        auto* layout = area->GetComponent<GameTable::PlayerAreaLayoutController>();
        // A hand that is already animating is neither started again nor waited for.
        if (!layout || layout->IsAnimating()) continue;
        bool hasCard = false;
        for (GameObject* child : area->Children()) {
            // The anchor is a child of the area too but is not a card, so it must not make an
            // empty hand look full.
            if (child->Name() != "HandAnchor" && child->ActiveSelf()) hasCard = true;
        }
        if (!hasCard) continue;
        // Counted before the start, because the completion may come back during the call.
        ++pending->started;
        layout->PlayCollapseAnimation([pending, report] {
            ++pending->completed;
            report();
        });
    }
    // Completions that arrived while the collapses were being started count; the last one reports.
    pending->launching = false;
    // If no hand had cards, 0 of 0 are done and the callback runs right here, before this method
    // returns.
    report();
}

void GameManager::PrepareDealAnimationForAllHands() {
    // One sound for the whole deal, not one per hand.
    if (SoundManager* sounds = Sounds()) sounds->PlayDeal();
    FillPlayerAreas();
    for (const auto& area : playerAreas) {
        if (!area) continue;
        if (auto* layout = area->GetComponent<GameTable::PlayerAreaLayoutController>()) layout->ForceUpdateLayout();
    }
}

bool GameManager::AnyHandHasCards() const {
    // While playerAreas is still empty, the four area fields are used in its place, so the answer
    // does not depend on the list having been filled.
    std::vector<kelvo::platform::host::Ref<GameObject>> areas =
        playerAreas.empty() ? std::vector<kelvo::platform::host::Ref<GameObject>>{playerBottomArea, playerRightArea,
                                                                               playerTopArea, playerLeftArea}
                            : playerAreas;
    for (const auto& area : areas) {
        if (!area) continue;
        for (GameObject* child : area->Children()) {
            // The same test for a card as in the collapse, so the two agree on which hands have
            // something to collapse.
            if (child->Name() != "HandAnchor" && child->ActiveSelf()) return true;
        }
    }
    return false;
}

// --- Copy steps ------------------------------------------------------------------------------------------------

void GameManager::UpdateScoresFromController(const GameTable::ScoreboardController& scoreboard) {
    kelvo::platform::ui::Text* text = scoresText.Get();
    if (!text) return;
    std::vector<int32_t> shown;
    // The scoreboard's mode decides between the points of the current part and the match totals.
    if (scoreboard.DisplayMode() == Commands::ScoreDisplayMode::PartTotals) {
        shown = scoreboard.PartScore();
    } else {
        shown.assign(scoreboard.MatchTotals().begin(), scoreboard.MatchTotals().end());
    }
    // A local seat outside 1 to 4 is treated as seat 1, so the team index stays in range.
    const int team = NetworkKelvo::GetTeamId(LocalSeat() >= 1 && LocalSeat() <= 4 ? LocalSeat() : 1);
    // The local team's score comes first. With scores 30 and 50, team 1 reads "30-50" and team 2
    // reads "50-30", since team 2 takes index 1 and then index 0. Fewer than two scores show
    // "0-0".
    text->SetText(shown.size() >= 2 ? Format("{0}-{1}", shown[static_cast<size_t>(team - 1)],
                                             shown[static_cast<size_t>(2 - team)])
                                    : std::string("0-0"));
    text->SetEnabled(true);
}

void GameManager::ApplyPlayerStatusFromController() {
    if (!gameTableController) return;
    const auto& status = gameTableController->PlayerStatusController;
    const int me = LocalSeat();
    // Without assignments the bars stay as they are instead of being set up from an empty list.
    if (auto* bars = indicators.Get(); bars && !status.GetAssignments().empty()) {
        bars->InitializeFromAssignments(&status.GetAssignments(), me);
    }
    // One slot per seat, empty while the seat has not bid. The trail is read from front to back,
    // so a later entry replaces an earlier one: "Buy 70" followed by "Pass" leaves "Pass". Entries
    // for seats outside 1 to 4 are dropped.
    std::vector<std::optional<std::string>> bids(4);
    for (const auto& entry : status.EngagementTrail()) {
        if (entry.PlayerId >= 1 && entry.PlayerId <= 4) bids[static_cast<size_t>(entry.PlayerId - 1)] = entry.Decision;
    }
    ApplyEngagementArray(bids);
}

void GameManager::ApplyRoundStateFromController(const GameTable::RoundStateController& roundState) {
    UpdatePartFire(roundState.PartFire());
    UpdatePartValue(roundState.PartValue());
    UpdateTrump(roundState.TrumpColor());
}

void GameManager::CleanupActiveTrick(bool animationActive) {
    // With nothing to preserve, slides are cancelled before the redraw, so none goes on moving a
    // card that has just been placed.
    if (GameTable::CardAnimationController* animation = cardAnimationController.Get(); animation && !animationActive) {
        animation->CancelAll();
    }
    RedrawTricksFromController();
    // Won cards go to the full deck just when no animation is active; otherwise they would vanish
    // in the middle of their slide.
    if (!animationActive) MoveWonCardsToFullDeck();
}

void GameManager::UpdatePlayerIndicators(bool) {
    GameTable::PlayerIndicatorsController* bars = indicators.Get();
    if (!bars) return;
    // The view model's active seat comes before the match state, so the highlight keeps pace with
    // the commands shown. If neither has a seat, -1 is passed on.
    int seat = -1;
    if (gameTableController && gameTableController->TurnStateController.ActivePlayerId()) {
        seat = *gameTableController->TurnStateController.ActivePlayerId();
    } else if (GameData::CurrentPlayer()) {
        seat = *GameData::CurrentPlayer();
    }
    bars->HighlightCurrentPlayer(seat, LocalSeat());
}

void GameManager::PlayLocalPlayerTurnSound(int playerId) {
    bool human = false;
    // Offline the sound plays for any human seat, as they share this table, and bots get none.
    // Online, or without a session, it plays for the local seat alone.
    if (currentSession && !currentSession->IsOnline()) {
        human = IsHumanSeat(playerId);
    } else {
        human = playerId == LocalSeat();
    }
    if (human) {
        if (SoundManager* sounds = Sounds()) sounds->PlayYourTurn();
    }
}

}  // namespace kelvo_ui
