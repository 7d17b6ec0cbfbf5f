// State publication of the match controller: numbering each new state, writing it into the room on an
// online master, the local redraw rule, the state dump, the history header and the table messages. The
// events that carry them to the other clients are the room event protocol's.
#include <algorithm>
#include <array>
#include <exception>

#include "game_model/game_data.h"
#include "platform/host/main_thread_dispatcher.h"
#include "game_model/room_seating_logic.h"
#include "match/game_manager_locator.h"
#include "match/network_kelvo.h"
#include "telemetry/game_history_recorder.h"
#include "telemetry/game_stack_header.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/text.h"

namespace kelvo_game_logic {

namespace Logging = Infrastructure::Logging;
using kelvo::platform::Format;
using kelvo::platform::RoomTable;
using kelvo::platform::RoomValue;
using kelvo_ai::MainThreadDispatcher;

namespace {

// The local game redraws its table from the events of these steps; any other publication redraws it whole.
constexpr std::array kCallersWithoutLocalRedraw{
    "ProcessPlayerMove",          "StartNewRound",         "InitializeNewGame",   "SetCurrentPlayer",
    "ContinueTurnEndProcessing",  "FinishTurn",            "ProcessEngagementMove", "EngagementPhase",
    "ProceedToPlayPhase",         "CountRoundScoresPhase", "ContinueRoundEndProcessing", "BotChange",
    "ProcessSinging",
};

std::string CallerText(const std::optional<std::string>& caller) { return caller.value_or("unknown"); }

// Seats are numbered from 1 in the game data but from 0 in the state dump, so seat 3 prints as
// "2". A seat that is not set prints as nothing.
std::string SeatFromZero(const std::optional<int>& seat) { return seat ? std::to_string(*seat - 1) : std::string(); }

}  // namespace

// Hands a table call to the main thread. The closure holds only a weak token, so a waiting call
// does not keep the controller's lifetime token alive. When the call runs, a live controller
// supplies the table through TableOrScene, and an expired one leaves the lookup to the locator.
// With no table found the call is dropped.
void NetworkKelvo::QueueTableCall(std::function<void(IGameManager&)> call) {
    std::weak_ptr<NetworkKelvo* const> token = lifetime_;
    auto run = [token, call = std::move(call)] {
        const auto held = token.lock();
        IGameManager* table = held ? (*held)->TableOrScene() : GameManagerLocator::FindFirst();
        if (table) call(*table);
    };
    // If the dispatcher throws instead of taking the call, the call runs at once on the calling
    // thread, so the message is not lost.
    try {
        MainThreadDispatcher::Enqueue(run);
    } catch (...) {
        run();
    }
}

// Gives the state a new number, then sends out the queued events and after them the state itself.
// Callers change GameData and queue their events first, because both are taken as they stand at
// this moment.
void NetworkKelvo::PublishStateChange(const std::optional<std::string>& caller) {
    GameData::IncrementStateSequence();
    // Runs after the increment, so it compares the new number. A number equal to the last
    // published one ends the call before anything is dispatched or sent.
    if (GameData::StateSequence() == lastPublishedSequence) return;
    lastPublishedSequence = GameData::StateSequence();

    // The events queued before this call carry the sequence of the state that follows them.
    if (IsMasterPlayer()) DispatchStateEvents(caller);

    Log(Format("PublishStateChange from {0} (StateSequence={1})", CallerText(caller), GameData::StateSequence()));
    SendGameDataInternal(caller);
}

// Delivers the state in one of two ways, and only on the master: a local game redraws its own
// table, an online game writes the snapshot into the room's properties. It does not raise the
// state number; PublishStateChange has done that before calling here.
void NetworkKelvo::SendGameDataInternal(const std::optional<std::string>& caller) {
    Log(Format("SendGameData invoked by {0} (StateSequence={1})", CallerText(caller), GameData::StateSequence()));
    if (!IsMasterPlayer()) return;

    if (isLocalMode()) {
        // The names are compared as text, so a caller string must match its list entry exactly. A
        // publication without a caller name is not in the list and therefore redraws the table.
        if (caller && std::find(kCallersWithoutLocalRedraw.begin(), kCallersWithoutLocalRedraw.end(), *caller) !=
                          kCallersWithoutLocalRedraw.end()) {
            return;
        }
        DrawGameData("SendGameDataInternal", "SendGameDataInternal.localMode." + CallerText(caller));
        return;
    }

    kelvo::platform::IRoom* room = link_.CurrentRoomOrNone();
    if (!room) {
        Log("[WARNING] SendGameDataInternal skipped - not in room");
        return;
    }
    // The snapshot carries the bots' knowledge, so a client that takes over as master can restore it.
    GameData::BotInformationSetData() = BotFront().SerializeBotData();
    // Serialize has to come after the bot data is stored in GameData, otherwise the text would
    // carry the bots' knowledge from an earlier publication.
    const std::string text = GameData::Serialize();
    const auto& seats = GameData::PlayerAssignments();
    RoomTable properties;
    properties.emplace("GameData", RoomValue(text));
    // The seat counts travel as properties of their own beside the snapshot, so they can be read
    // without parsing the game text. All three go out in a single SetCustomProperties call.
    properties.emplace("EmptySeats", RoomValue(static_cast<int32_t>(RoomSeatingLogic::CountUnlockedBots(seats))));
    properties.emplace("OccupiedSeats", RoomValue(static_cast<int32_t>(RoomSeatingLogic::CountOccupiedSeats(seats))));
    room->SetCustomProperties(properties);
    SendBotData();
}




// Draws immediately on the calling thread, unlike the message calls that go through
// QueueTableCall. Without a reason, one is built from the caller name, such as
// "NetworkKelvo.DrawGameData from unknown" when both are missing.
void NetworkKelvo::DrawGameData(const std::optional<std::string>& caller, const std::optional<std::string>& reason) {
    IGameManager* table = GameManagerLocator::FindFirst();
    if (!table) {
        Log("GameManager instance not found in the scene.");
        return;
    }
    const std::string callerText = CallerText(caller);
    table->DrawGameData(callerText, reason ? *reason : "NetworkKelvo.DrawGameData from " + callerText);
}

// Builds the dump as one text with a line break after each line. Values that are not set yet are
// left out or printed empty, so it can be called in any phase, even before a deal.
std::string NetworkKelvo::PrintGameData() const {
    std::string text;
    auto line = [&text](const std::string& content) { text += content + "\n"; };

    line(Format("State Sequence: {0}", GameData::StateSequence()));
    if (GameData::GamePhase()) line(Format("Game Phase: {0}", *GameData::GamePhase()));
    if (const auto& score = GameData::PartScore()) {
        // A score list that is too short gives empty text for the missing team instead of reading
        // past its end.
        auto entry = [&score](size_t index) { return index < score->size() ? std::to_string((*score)[index]) : std::string(); };
        // The local human's team first.
        const bool odd = BotFront().MyLogicalPlayerId() % 2 == 1;
        // Entry 0 belongs to seats 1 and 3, entry 1 to seats 2 and 4. With scores 30 and 50, a
        // local human at seat 2 sees "50-30" and one at seat 3 sees "30-50".
        line(Format("Part Score: {0}-{1}", entry(odd ? 0 : 1), entry(odd ? 1 : 0)));
    }
    if (GameData::CurrentPlayer()) {
        const std::string firstP = SeatFromZero(GameData::PartFirstPlayer());
        const std::string currentP = SeatFromZero(GameData::CurrentPlayer());
        // The longer line needs the trump, the value and the engaged seat together, since it
        // dereferences the first two. If one is missing, the short form is printed.
        if (GameData::PartFire() && GameData::PartValue() && GameData::EngagedPlayer()) {
            line(Format("FirstP:  {0}   CurrentP: {1}     wa:{2}    Fire: {3}    Value: {4}    EngagedP: {5}", firstP,
                        currentP, isWaitingForAction_, *GameData::PartFire(), *GameData::PartValue(),
                        SeatFromZero(GameData::EngagedPlayer())));
        } else {
            line(Format("FirstP: {0}   CurrentP: {1}     wa:{2}", firstP, currentP, isWaitingForAction_));
        }
    }
    if (const auto& bids = GameData::PlayerEngagement()) {
        std::vector<std::string> parts;
        // A seat without a bid still adds an empty entry, so the position in the list keeps
        // telling whose bid it is.
        for (const auto& bid : *bids) parts.push_back(bid.value_or(std::string()));
        line("Player Engagement:     " + kelvo::platform::Join(", ", parts));
    }
    line("Player Decks:");
    if (const auto& decks = GameData::PlayerDecks()) {
        for (size_t seat = 0; seat < decks->size(); ++seat) {
            std::string hand = Format("  P{0}: ", seat);
            // Regroups the hand by suit, in the order of PossibleColors, while cards of one suit
            // keep their order in the hand. A suit without cards still adds a space, and the trim
            // below removes those left at the end.
            for (char suit : Card::PossibleColors) {
                std::vector<std::string> names;
                for (const Card& card : (*decks)[seat]) {
                    if (card.CardColor() == suit) names.push_back(card.CardName());
                }
                hand += kelvo::platform::Join(" ", names) + " ";
            }
            kelvo::platform::TrimEnd(hand);
            line(hand);
        }
    }
    {
        std::string played = "Played:    ";
        for (const Card& card : GameData::PlayedDeck()) played += card.CardName() + " ";
        line(played);
    }
    if (const auto& piles = GameData::TeamsDecks()) {
        for (size_t team = 0; team < piles->size(); ++team) {
            std::string cards;
            for (const Card& card : (*piles)[team]) cards += card.CardName() + " ";
            line(Format("  T{0}: {1}", team, cards));
        }
    }
    {
        std::vector<std::string> colors;
        for (char suit : GameData::AlreadySung()) colors.emplace_back(1, suit);
        line(Format("Sung: Colors: {0}  SungTurn: {1}  SungPts: {2}", kelvo::platform::Join(",", colors),
                    GameData::HasSungThisTurn(), GameData::TotalSungPoints()));
    }
    const auto& seats = GameData::PlayerAssignments();
    if (!seats.empty()) {
        line("Player Assignments:");
        for (const PlayerAssignment& seat : seats) {
            line(Format("  P{0}, Actor: {1}, {2}", seat.LogicalPlayerId - 1, seat.ActorNumber, seat.IsBot ? "Bot" : "Human"));
        }
    }
    return text;
}

// Describes the session for the history, with seats numbered from 1, unlike the dump. Before any
// seat has a record, it lists four bots without id or name, so the header still has a participant
// for each seat.
Logging::GameStackHeader NetworkKelvo::CreateGameStackHeader() const {
    std::vector<Logging::GameParticipant> participants;
    const auto& seats = GameData::PlayerAssignments();
    if (!seats.empty()) {
        for (const PlayerAssignment& seat : seats) {
            participants.emplace_back(seat.LogicalPlayerId, seat.UserId, seat.Nickname, seat.IsBot);
        }
    } else {
        for (int seat = 1; seat <= 4; ++seat) participants.emplace_back(seat, std::string(), std::string(), true);
    }
    return Logging::GameStackHeader(currentSessionId, std::string(isLocalMode() ? "LOCAL" : "ONLINE"),
                                    std::to_string(GameData::StateSequence()), std::move(participants), std::nullopt);
}

// Returns a reference to the recorder's own pointer, so historyRecorder must be set before the
// call. Copy the pointer to keep the stack beyond the recorder's life.
const std::shared_ptr<Logging::GameStack>& NetworkKelvo::History() const { return historyRecorder->GetGameStack(); }

// The message is captured by value because the queued call may run after this method has returned
// and the caller's string is gone.
void NetworkKelvo::AppendMessageToUI(const std::string& message) {
    QueueTableCall([message](IGameManager& table) { table.AppendGameMessage(message); });
}

void NetworkKelvo::ClearMessagesUI() {
    QueueTableCall([](IGameManager& table) { table.ClearGameMessages(); });
}





}  // namespace kelvo_game_logic
