// The trump choice after the award: who is asked (the bot, this table's selector, or the engaged player's
// own client through room event 10), applying the chosen suit, and the start of card play.
#include <algorithm>

#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "match/network_kelvo.h"
#include "platform/core/format.h"

namespace kelvo_game_logic {

using kelvo::platform::Format;

namespace {

// The suits the selector offers, in this order.
const std::vector<char> kSuitsInOrder{'O', 'C', 'E', 'B'};

const PlayerAssignment* RecordOfSeat(int seat) {
    for (const PlayerAssignment& record : GameData::PlayerAssignments()) {
        if (record.LogicalPlayerId == seat) return &record;
    }
    return nullptr;
}

std::string SeatFromZero(const std::optional<int>& seat) { return seat ? std::to_string(*seat - 1) : std::string(); }

}  // namespace

void NetworkKelvo::ChooseFire() {
    const std::optional<int> engaged = GameData::EngagedPlayer();
    const PlayerAssignment* record = engaged ? RecordOfSeat(*engaged) : nullptr;

    if (record && record->IsBot) {
        Log(Format("Bot player {0} is choosing trump color...", engaged));
        isWaitingForAction_ = true;
        BotDecideFire();
        return;
    }
    if (!isLocalMode()) {
        if (record && record->ActorNumber) {
            CallPlayerToChooseFire(*record->ActorNumber);
            return;
        }
        // Room event 10 needs an actor to go to: without one the seat's bot chooses.
        Log(Format("No ActorNumber for logical player {0}. Treating as bot.", engaged));
        isWaitingForAction_ = true;
        BotDecideFire();
        return;
    }
    PromptPlayerToChooseFireHosted();
}

void NetworkKelvo::CallPlayerToChooseFire(int actorNumber) {
    Log(Format("Sending ChooseFire event to player {0}.", actorNumber));
    RaiseRoomEvent(RoomEventCode::ChooseFire, kelvo::platform::RoomValue(),
                   kelvo::platform::RaiseEventOptions::ToActors({actorNumber}));
    isWaitingForAction_ = true;
}

void NetworkKelvo::PromptPlayerToChooseFireHosted() {
    isWaitingForAction_ = true;
    Log(Format("Player {0} needs to choose the fire color.", GameData::EngagedPlayer()));

    std::weak_ptr<NetworkKelvo* const> token = lifetime_;
    QueueTableCall([token](IGameManager& table) {
        if (!table.playerIndicatorsController()) return;
        table.ShowFireSelector(kSuitsInOrder, [token](char suit) {
            const auto held = token.lock();
            if (!held) return;
            NetworkKelvo& self = **held;
            if (self.isLocalMode() || self.IsMasterPlayer()) {
                self.ProcessFireSelection(suit);
            } else {
                self.SendFireSelection(suit);
            }
        });
    });
}

void NetworkKelvo::ProcessFireSelection(char suit) {
    if (!isRunning || disposed) {
        Log(Format("ProcessFireSelection: Ignoring fire selection '{0}' - game not running or disposed", suit));
        return;
    }
    // One trump per deal, and only once the contract has been awarded: a late or repeated pick would
    // restart the card play over a deal already under way.
    if (GameData::GamePhase() != GamePhases::Bidding || !GameData::EngagedPlayer() || GameData::PartFire()) {
        Log(Format("ProcessFireSelection: Ignoring fire selection '{0}' - no trump choice is pending", suit));
        return;
    }
    if (std::find(kSuitsInOrder.begin(), kSuitsInOrder.end(), suit) == kSuitsInOrder.end()) {
        Log(Format("ProcessFireSelection: Ignoring fire selection '{0}' - not a suit", suit));
        return;
    }

    GameData::PartFire() = suit;
    Log(Format("[ENGAGEMENT RESULT] P{0} wins bid at {1} | Trump: {2}", SeatFromZero(GameData::EngagedPlayer()),
               GameData::PartValue(), suit));
    QueueTableCall([](IGameManager& table) {
        if (IPlayerIndicatorsController* indicators = table.playerIndicatorsController()) indicators->HideColorSelector();
    });
    isWaitingForAction_ = false;

    if (IsMasterPlayer()) {
        EnqueueTrumpChosenEvent(*GameData::EngagedPlayer(), suit);
        DispatchStateEvents("ProcessFireSelection");
    }
    ProceedToPlayPhase();
}

void NetworkKelvo::ProceedToPlayPhase() {
    // The deal's first seat leads the first trick, whoever holds the contract.
    SetCurrentPlayer(GameData::PartFirstPlayer(), "RoundStartPhase3");
    GameData::GamePhase() = GamePhases::CardPlay;
    isWaitingForAction_ = false;

    ClearMessagesUI();
    if (!isLocalMode()) SendClearMessagesToPlayers();
    PublishStateChange("ProceedToPlayPhase");

    Log("Fire chosen - advancing to PlayCardsPhase");
    AdvanceGamePhase();
}

}  // namespace kelvo_game_logic
