// The table controller's input: a tap on a card (the trump by a card of its suit, the suit to sing, or the
// card to play), the bid drop-down with its confirm button, and the sing button with its suit selector.
// Each move is checked (whose turn, whose hand, legal) and handed to the session; a client that is not the
// master also shows it at once as a prediction.
#include <algorithm>

#include "presentation/messages/message_provider.h"
#include "presentation/sounds/sound_manager.h"
#include "game_model/game_data.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/time.h"
#include "table/button_handler.h"
#include "table/game_manager.h"
#include "table/game_table_commands.h"

namespace kelvo_ui {

using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo_game_logic::Card;
using kelvo_game_logic::Deck;
using kelvo_game_logic::GameData;
using kelvo_game_logic::NetworkKelvo;
namespace Commands = GameTable::Commands;

namespace {

// The seat's hand in the match state, or none.
const Deck* HandOf(int seat) {
    // Seats count from 1 and the deck list from 0, so seat 1 reads index 0 and seat 4 index 3. A
    // seat below 1 or past the end, or a match without decks, gives null, which callers have to
    // test. The result points at the deck itself, not a copy, so use it at once and do not store
    // it.
    const auto& decks = GameData::PlayerDecks();
    if (!decks || seat < 1 || static_cast<size_t>(seat) > decks->size()) return nullptr;
    return &(*decks)[static_cast<size_t>(seat - 1)];
}

// Matches on the card name, the same string the tapped button carries. A seat without a hand holds
// nothing, so its tap is refused.
bool HandHolds(int seat, const std::string& cardName) {
    const Deck* hand = HandOf(seat);
    if (!hand) return false;
    return std::any_of(hand->begin(), hand->end(), [&](const Card& c) { return c.CardName() == cardName; });
}

// A missing hand gives an empty list, and in sing mode an empty list makes the card tap do
// nothing.
std::vector<char> SingableSuits(int seat) {
    const Deck* hand = HandOf(seat);
    return hand ? NetworkKelvo::GetPossibleSingingColors(*hand) : std::vector<char>{};
}

}  // namespace

// --- Turn queries --------------------------------------------------------------------------------------------

bool GameManager::IsHumanSeat(int seat) const {
    // A seat without an assignment falls through to false, so until assignments arrive no seat
    // counts as human and offline moves are refused.
    for (const auto& assignment : GameData::PlayerAssignments()) {
        if (assignment.LogicalPlayerId == seat) return !assignment.IsBot;
    }
    return false;
}

// Offline, any human seat is played from this table, whatever LocalSeat() says. Online, or with no
// session, the seat has to be LocalSeat().
bool GameManager::IsActivePlayerLocal(int seat) const {
    if (currentSession && !currentSession->IsOnline()) return IsHumanSeat(seat);
    return seat == LocalSeat();
}

bool GameManager::IsLocalPlayersTurn() const {
    // The same rule as IsActivePlayerLocal, put to the current player. With no current player both
    // branches give false, since an empty value never equals a seat number.
    const auto& current = GameData::CurrentPlayer();
    if (currentSession && !currentSession->IsOnline()) return current && IsHumanSeat(*current);
    return current == LocalSeat();
}

// The one case in which moves are predicted: offline and master tables hand the move to the
// session without showing a guess first. No session also gives false.
bool GameManager::IsOnlineNonMaster() const {
    return currentSession && currentSession->IsOnline() && !currentSession->IsMasterPlayer();
}

// Stamps a predicted command with the state sequence known at this moment and with the
// prediction's id. Commands born of one prediction share that id: a card play queues two of them.
Commands::CommandMetadata GameManager::OptimisticMetadata(const GameTable::PredictionEntry& prediction) const {
    Commands::CommandMetadata metadata;
    metadata.EventId = 0;
    metadata.StateSequence = GameData::StateSequence();
    metadata.CreatedAtUtc = kelvo::platform::Clock::UtcNow();
    metadata.Scope = "Optimistic";
    metadata.PredictionId = prediction.PredictionId;
    return metadata;
}

// --- Card taps -----------------------------------------------------------------------------------------------

void GameManager::EndSingSelection() {
    // The guard matters because the trump choice uses the same colour selector: without it, a call
    // outside sing mode would close a trump selector that is still open.
    if (!isSelectingSingCard) return;
    isSelectingSingCard = false;
    if (auto* bars = playerIndicatorsController()) bars->HideColorSelector();
}

void GameManager::OnCardClicked(const ButtonHandler& clickedCard) {
    Log::Info("Card clicked: " + clickedCard.cardName);
    const auto& phase = GameData::GamePhase();
    const int me = LocalSeat();
    const bool online = currentSession && currentSession->IsOnline();
    GameTable::OptimisticUpdateManager* predictions = optimisticUpdateManager.get();

    // In phase 2 a card tap names the trump by its suit; the card itself is not played.
    if (phase == 2) {
        // Set by CompleteFireSelection, whether the trump came from a card tap or from the colour
        // selector, so a second pick by either route is not sent.
        if (fireSelectionLocked) {
            Log::Info("Fire color already selected. Ignoring additional selection attempts.");
            return;
        }
        // The chooser is the engaged player, not the current one. Offline any human seat will do;
        // otherwise it has to be the local seat. An empty engaged player fails both tests, so the
        // dereference below has a value.
        const auto& engaged = GameData::EngagedPlayer();
        const bool turn = currentSession && !online ? engaged && IsHumanSeat(*engaged) : engaged == me;
        if (!turn) {
            Log::Warning("It's not your turn to choose the fire color.");
            return;
        }
        // Checks the engaged seat's hand and not that of LocalSeat(), because offline the human
        // who chooses may sit elsewhere.
        if (!HandHolds(*engaged, clickedCard.cardName)) {
            Log::Warning("You can only select a card from your own hand.");
            return;
        }
        const char suit = clickedCard.cardColor;
        if (IsOnlineNonMaster() && predictions && predictions->IsEnabled) {
            // An empty result means no prediction was made; the choice is then sent below without
            // being shown early.
            if (auto prediction = predictions->TryApplyOptimisticTrumpSelection(me, suit)) {
                Log::Info(Format("[Optimistic] Applying optimistic trump selection: {0} by P{1}", suit, me));
                // The suit is put on screen directly, while the queued command waits for the next
                // drain to bring the view model into line.
                UpdatePartFire(suit);
                QueueOptimistic(std::make_shared<Commands::TrumpChosenCommand>(OptimisticMetadata(*prediction), me, suit));
            }
        }
        // Lock before handing over the choice, so that further taps stop at the check above while
        // the session deals with this one.
        CompleteFireSelection(suit);
        if (currentSession) currentSession->ProcessFireSelection(suit);
        return;
    }
    if (phase != 3) return;

    if (isSelectingSingCard) {
        // Sing mode holds only while the seat can still sing; otherwise this tap is a card play.
        if (!currentSession || !currentSession->CanPlayerSing(me)) {
            EndSingSelection();
        } else {
            const auto allowed = SingableSuits(me);
            // Either the 11 or the 12 of a singable suit names that suit. Another card is ignored
            // and sing mode stays on, so a stray tap does not play a card.
            if ((clickedCard.cardValue != 11 && clickedCard.cardValue != 12) ||
                std::find(allowed.begin(), allowed.end(), clickedCard.cardColor) == allowed.end()) {
                return;
            }
            const Card card(clickedCard.cardValue, clickedCard.cardColor);
            // Offline and on the master the session handles the sing directly; a non-master client
            // has to send a request.
            if (!IsOnlineNonMaster()) {
                currentSession->HandleSingCardSelection(card);
            } else {
                if (predictions && predictions->IsEnabled) {
                    const char suit = clickedCard.cardColor;
                    // A sing in the PartFire suit is worth 40, in another suit 20. With 20 points
                    // already sung, a sing in the PartFire suit is queued with 40 points and a new
                    // total of 60.
                    const int points = GameData::PartFire() == suit ? 40 : 20;
                    if (auto prediction = predictions->TryApplyOptimisticSing(me, suit, points)) {
                        QueueOptimistic(std::make_shared<Commands::SingDeclaredCommand>(
                            OptimisticMetadata(*prediction), me, suit, points, points + GameData::TotalSungPoints()));
                    }
                }
                // Sent whether or not a prediction was made, since the prediction changes just
                // what this client shows.
                currentSession->SendSingRequest(clickedCard.cardName);
            }
            // Ends sing mode on both routes, and the return keeps the tapped card from also being
            // played.
            EndSingSelection();
            return;
        }
    }

    const auto& current = GameData::CurrentPlayer();
    if (!current) return;
    const int seat = *current;
    bool turn = false;
    // Offline the tap plays for whichever human seat has the turn. Online, or without a session,
    // it has to be the local seat's turn.
    if (!currentSession) {
        turn = seat == me;
    } else if (online) {
        turn = seat == me;
    } else {
        turn = IsHumanSeat(seat);
    }
    if (!turn) {
        Log::Warning("It's not your turn to play.");
        return;
    }
    if (!HandHolds(seat, clickedCard.cardName)) {
        Log::Warning("You can only play cards from your own hand.");
        return;
    }
    // Holding the card is not enough, because a held card may still be barred by the state of the
    // trick. The refusal logs the legal names to make a disputed tap traceable.
    const Deck legal = NetworkKelvo::PossibleMoves();
    if (std::none_of(legal.begin(), legal.end(), [&](const Card& c) { return c.CardName() == clickedCard.cardName; })) {
        std::string names;
        for (const Card& c : legal) names += (names.empty() ? "" : ", ") + c.CardName();
        Log::Warning("[Client] Blocked illegal move: " + clickedCard.cardName +
                     " is not a legal play. Legal moves: " + names);
        return;
    }
    // Online the turn check has already made the two equal. Offline this is the human seat whose
    // turn it is, which can differ from LocalSeat().
    const int mover = online ? me : seat;
    if (IsOnlineNonMaster() && predictions && predictions->IsEnabled) {
        if (auto prediction = predictions->TryApplyOptimisticCardPlay(me, clickedCard.cardName)) {
            Log::Info(Format("[Optimistic] Applying optimistic card play: {0} by P{1}", clickedCard.cardName, me));
            // The command carries the whole trick, so the cards on the table are copied and the
            // new one added at the end. The view model keeps its own list until the drain applies
            // the command. The list is never empty here, which the slide code relies on to layer
            // the cards.
            std::vector<Commands::TrickCardView> trick;
            if (gameTableController) trick = gameTableController->TrickController.CurrentTrick();
            trick.push_back({me, clickedCard.cardName});
            QueueOptimistic(std::make_shared<Commands::TrickCardPlacedCommand>(
                OptimisticMetadata(*prediction), me, clickedCard.cardName, 0, Commands::MakeList(std::move(trick))));
            const Deck* hand = HandOf(me);
            // The count shown after the play: a hand of 10 gives 9, and the lower limit keeps an
            // empty or missing hand at 0.
            const int remaining = hand ? std::max(0, static_cast<int>(hand->Count()) - 1) : 0;
            QueueOptimistic(std::make_shared<Commands::UpdateHandCardCommand>(
                OptimisticMetadata(*prediction), me, clickedCard.cardName, Commands::HandUpdateAction::Remove,
                std::nullopt, remaining));
        }
    }
    if (currentSession) currentSession->ProcessPlayerMove(clickedCard.cardName, mover);
}

// --- Trump selector ------------------------------------------------------------------------------------------

void GameManager::ShowFireSelector(const std::vector<char>& suitsInOrder, std::function<void(char)> onSuitPicked) {
    if (!playerIndicatorsController()) {
        Log::Warning("[GameManager] Cannot show fire selector because PlayerIndicatorsController is null.");
        return;
    }
    // A request that arrives after the trump is settled closes the selector instead of opening it
    // again.
    if (fireSelectionLocked) {
        playerIndicatorsController()->HideColorSelector();
        Log::Info("[GameManager] Fire selector request ignored because fire color is already locked.");
        return;
    }
    // Mark the bidding as resolved before hiding its list; otherwise the next
    // UpdateEngagementVisibility in phase 2 could bring the list back beside the selector.
    engagementResolvedThisPhase = true;
    HideEngagementOptions();
    if (GameTable::PlayerIndicatorsController* bars = indicators.Get()) {
        bars->ShowColorSelector(suitsInOrder, [this, onSuitPicked = std::move(onSuitPicked)](char suit) {
            // Locks and hides first, so the caller's handler already finds the choice closed. The
            // handler may be empty.
            CompleteFireSelection(suit);
            if (onSuitPicked) onSuitPicked(suit);
        });
    }
}

// The suit is not needed here: this just closes the choice, and the callers pass the suit on
// themselves.
void GameManager::CompleteFireSelection(char) {
    fireSelectionLocked = true;
    if (auto* bars = playerIndicatorsController()) bars->HideColorSelector();
}

// --- Singing -------------------------------------------------------------------------------------------------

void GameManager::OnSingButtonClicked() {
    const int me = LocalSeat();
    if (!currentSession || !currentSession->CanPlayerSing(me)) {
        Log::Warning("You cannot sing at this time.");
        return;
    }
    Log::Info("PlayerCanSing()");
    const auto allowed = SingableSuits(me);
    std::vector<char> suits;
    // Walks the fixed list of suits and not the hand's own result, so the selector shows them in
    // the same order whatever order the hand gives.
    for (char suit : Card::PossibleColors) {
        if (std::find(allowed.begin(), allowed.end(), suit) != allowed.end()) suits.push_back(suit);
    }
    // From here the sing can be finished in two ways, by PickSingSuit from the selector or by a
    // card tap in OnCardClicked. Both clear this flag.
    isSelectingSingCard = true;
    if (GameTable::PlayerIndicatorsController* bars = indicators.Get()) {
        bars->ShowColorSelector(suits, [this](char suit) { PickSingSuit(suit); });
    }
}

// The selector's way to sing. It has no card, so it builds the 11 of the suit, one of the two
// values a tap may use, and then follows the same split between direct handling and request.
void GameManager::PickSingSuit(char suit) {
    isSelectingSingCard = false;
    if (!currentSession) return;
    const Card card(11, suit);
    if (!IsOnlineNonMaster()) {
        currentSession->HandleSingCardSelection(card);
        return;
    }
    const int me = LocalSeat();
    if (optimisticUpdateManager && optimisticUpdateManager->IsEnabled) {
        // Worth the same as in the tap route: 40 for the PartFire suit, otherwise 20.
        const int points = GameData::PartFire() == suit ? 40 : 20;
        if (auto prediction = optimisticUpdateManager->TryApplyOptimisticSing(me, suit, points)) {
            QueueOptimistic(std::make_shared<Commands::SingDeclaredCommand>(OptimisticMetadata(*prediction), me, suit,
                                                                            points,
                                                                            points + GameData::TotalSungPoints()));
        }
    }
    currentSession->SendSingRequest(card.CardName());
}

// --- Bidding -------------------------------------------------------------------------------------------------

std::vector<std::string> GameManager::TransformEngagementOptionsForDisplay(const std::vector<std::string>& options) {
    std::vector<std::string> shown;
    // "Buy 80" becomes "80", while "Pass", "As" and a "Buy" without a number stay as they are. One
    // entry goes in for each option, in the same order, so an index means the same in both lists.
    for (const auto& option : options) {
        int value = 0;
        if (option.rfind("Buy ", 0) == 0 && kelvo::platform::TryParseInt32(option.substr(4), value)) {
            shown.push_back(option.substr(4));
        } else {
            shown.push_back(option);
        }
    }
    return shown;
}

// For display alone: translated text must not come back as a bid, so the confirm button looks the
// choice up in the untranslated list. Numbers pass through unchanged.
std::string GameManager::GetTranslatedEngagementOption(const std::string& option) {
    if (option == "Pass") return MessageProvider::GetShapedTemplate(MessageKey::Engagement_Pass);
    if (option == "As") return MessageProvider::GetShapedTemplate(MessageKey::Engagement_Ace);
    return option;
}

std::string GameManager::TransformDisplayToBackendFormat(const std::string& text) {
    if (text.empty()) return text;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    const std::string trimmed = text.substr(first, last - first + 1);
    int value = 0;
    // Turns a shown number back into a bid: " 80 " is trimmed and becomes "Buy 80", while "Pass"
    // stays "Pass". Text with a leading plus is returned as it stands, trimmed, and blank text
    // gives an empty string.
    if (trimmed[0] == '+' || !kelvo::platform::TryParseInt32(trimmed, value)) return trimmed;
    return "Buy " + std::to_string(value);
}

bool GameManager::ShouldShowEngagementOptions() const {
    // Once the local bid is in, the list stays away until localEngagementSubmitted is cleared,
    // even if the turn still seems to be here.
    if (GameData::PlayerAssignments().empty() || localEngagementSubmitted) return false;
    if (currentSession && !currentSession->IsOnline()) {
        const auto& current = GameData::CurrentPlayer();
        return current && IsHumanSeat(*current);
    }
    // The last active seat announced by a drained command comes before the match state, so the
    // list follows what the table has shown. With neither, -1 stands for no seat.
    const int seat = lastCommandActivePlayerId.value_or(GameData::CurrentPlayer().value_or(-1));
    return seat == LocalSeat();
}

void GameManager::UpdateEngagementVisibility() {
    // Leaving phase 2 clears both flags, so the next bidding starts fresh.
    if (GameData::GamePhase() != 2) {
        localEngagementSubmitted = false;
        engagementResolvedThisPhase = false;
        HideEngagementOptions();
        return;
    }
    if (!engagementResolvedThisPhase && !GameData::EngagedPlayer() && ShouldShowEngagementOptions()) {
        ShowEngagementOptions();
    } else {
        HideEngagementOptions();
    }
}

void GameManager::ShowEngagementOptions() {
    const std::vector<std::string> options = TransformEngagementOptionsForDisplay(NetworkKelvo::PossibleEngagementMoves());
    kelvo::platform::ui::Dropdown* dropdown = engagementMovesScrollList.Get();
    std::optional<std::string> selected;
    // The pick is remembered by its text, because positions shift as bids drop out: with 70, 80,
    // 90 and index 1 the pick is 80, which sits at index 0 once the list is 80, 90. This has to be
    // read before the stored list is replaced.
    if (dropdown && dropdown->Value() >= 0 && static_cast<size_t>(dropdown->Value()) < _engagementOriginalOptions.size()) {
        selected = _engagementOriginalOptions[static_cast<size_t>(dropdown->Value())];
    }
    _engagementOriginalOptions = options;
    if (dropdown) {
        std::vector<std::string> translated;
        for (const auto& option : options) translated.push_back(GetTranslatedEngagementOption(option));
        // Unchanged options keep the list as it is, so an open list is not rebuilt under the pointer.
        bool same = dropdown->options.size() == translated.size();
        for (size_t i = 0; same && i < translated.size(); ++i) same = dropdown->options[i].text == translated[i];
        if (!same) {
            dropdown->ClearOptions();
            dropdown->AddOptions(translated);
        }
        // A pick that is no longer offered falls back to the first option.
        int index = 0;
        if (selected) {
            auto it = std::find(options.begin(), options.end(), *selected);
            if (it != options.end()) index = static_cast<int>(it - options.begin());
        }
        dropdown->SetValueWithoutNotify(index);
        dropdown->GetGameObject()->SetActive(true);
    }
    if (confirmEngagementButton) confirmEngagementButton->GetGameObject()->SetActive(true);
}

void GameManager::HideEngagementOptions() {
    if (kelvo::platform::ui::Dropdown* dropdown = engagementMovesScrollList.Get()) {
        if (!dropdown->options.empty()) dropdown->ClearOptions();
        dropdown->GetGameObject()->SetActive(false);
    }
    // Clearing this list also forgets the pick, so the next time the options are shown they start
    // at the first one.
    _engagementOriginalOptions.clear();
    if (confirmEngagementButton) confirmEngagementButton->GetGameObject()->SetActive(false);
}

void GameManager::ConfirmEngagementButton() {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayClick();
    if (GameData::GamePhase() != 2) return;
    std::string chosen;
    if (kelvo::platform::ui::Dropdown* dropdown = engagementMovesScrollList.Get()) {
        const int index = dropdown->Value();
        // Prefers the stored, untranslated option over the text on screen. With "Pass", "80", "90"
        // and index 1, the choice is "80" and the decision becomes "Buy 80".
        if (index >= 0 && static_cast<size_t>(index) < _engagementOriginalOptions.size()) {
            chosen = _engagementOriginalOptions[static_cast<size_t>(index)];
        } else if (index >= 0 && static_cast<size_t>(index) < dropdown->options.size()) {
            chosen = dropdown->options[static_cast<size_t>(index)].text;
        }
    }
    const std::string decision = TransformDisplayToBackendFormat(chosen);
    const auto& current = GameData::CurrentPlayer();
    if (!current) return;
    const bool turn = currentSession && !currentSession->IsOnline() ? IsHumanSeat(*current) : *current == LocalSeat();
    if (!turn) return;
    if (IsOnlineNonMaster() && optimisticUpdateManager && optimisticUpdateManager->IsEnabled) {
        if (auto prediction = optimisticUpdateManager->TryApplyOptimisticEngagement(*current, decision)) {
            Log::Info(Format("[Optimistic] Applying optimistic engagement: {0} by P{1}", decision, *current));
            // The list can be cleared already here, since the decision has been copied out of it.
            HideEngagementOptions();
            QueueOptimistic(std::make_shared<Commands::EngagementDecisionRecordedCommand>(
                OptimisticMetadata(*prediction), Commands::EngagementEntryView{*current, decision},
                NetworkKelvo::GetHighestBid()[0], NetworkKelvo::GetBiddingOrderIndex(*current)));
        }
    }
    // Set before the bid is handed over, so a refresh in the meantime does not offer the list
    // again. It is cleared when the turn returns to this seat, when a round starts, when phase 2
    // ends, or when a reconciliation finds the bid still open.
    localEngagementSubmitted = true;
    HideEngagementOptions();
    if (currentSession) currentSession->ProcessEngagementMove(*current, decision);
}

void GameManager::SendEngagementMoveToMaster(const std::string& chosenMove) {
    // Passes the move on unchanged, so it has to be in the session's own form, such as "Buy 80".
    // Without a current player the seat sent is 0.
    if (currentSession) currentSession->ProcessEngagementMove(GameData::CurrentPlayer().value_or(0), chosenMove);
}

}  // namespace kelvo_ui
