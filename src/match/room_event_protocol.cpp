// The room event protocol of an online table: the one receiver of every room event, with the checks that
// keep a client to its own seat and to what only the master may send, and the senders of every event but
// the gameplay events (the event queue's) and the kick notice (the seats').
#include "match/room_event_protocol.h"

#include <algorithm>
#include <exception>

#include "game_model/game_data.h"
#include "game_model/game_phase.h"
#include "match/bot_front_locator.h"
#include "match/game_manager_locator.h"
#include "match/gameplay_event_queue.h"
#include "match/i_game_manager.h"
#include "match/i_match_host.h"
#include "match/match_making_locator.h"
#include "match/match_rules.h"
#include "match/room_link.h"
#include "match/room_seats.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/text.h"
#include "platform/core/time.h"
#include "platform/host/main_thread_dispatcher.h"
#include "platform/rooms/room_event.h"

namespace kelvo_game_logic {

using kelvo::platform::CapForLog;
using kelvo::platform::Format;
using kelvo::platform::RaiseEventOptions;
using kelvo::platform::ReceiverGroup;
using kelvo::platform::RoomEvent;
using kelvo::platform::RoomTable;
using kelvo::platform::RoomValue;
using kelvo_ai::MainThreadDispatcher;

namespace {

// Writes at info level only. Inside this file plain Log means this function, so warnings and
// errors name the class kelvo::platform::Log in full.
void Log(std::string_view message) { kelvo::platform::Log::Info(message); }

// The lines OnEvent writes about the events of one sender, in any window of this length. Normal play sends
// a few events a second; a member that floods the room must not flood every client's log, which the log
// capture uploads under that client's account.
constexpr int MaxEventLinesPerSender = 200;
// Ten seconds in milliseconds, the unit of the clock reading in AdmitEventLine; its warning
// divides by 1000 to name seconds.
constexpr int64_t EventLineWindowMs = 10 * 1000;

}  // namespace

// lifetime_ is the one strong holder created here of a pointer to this object. Work that runs
// later keeps a weak copy and locks it first: once the object is gone the lock yields null, and
// the closure must not touch its captured this.
RoomEventProtocol::RoomEventProtocol(IMatchHost& host, const RoomLink& link, RoomSeats& seats,
                                     GameplayEventQueue& events)
    : host_(host), link_(link), seats_(seats), events_(events),
      lifetime_(std::make_shared<RoomEventProtocol* const>(this)) {}

// Whatever still holds a weak copy of the token now finds nothing.
RoomEventProtocol::~RoomEventProtocol() = default;

namespace {

// A payload of another shape than the code's ends the handling of that event.
class UnexpectedPayload : public kelvo::platform::InvalidOperationException {
public:
    using InvalidOperationException::InvalidOperationException;
};

// The reference points into the payload, so it is good only as long as the event is. The handlers
// use it within their own call.
const std::string& TextOf(const RoomValue& value, const char* what) {
    if (const std::string* text = value.AsText()) return *text;
    // The payload comes from another client and may be of any length, so what the message quotes
    // of it is capped. The what argument tells which field was wrong.
    throw UnexpectedPayload(Format("{0} is not a text: {1}", what, CapForLog(value.ToString())));
}

// There is no conversion: a number sent as text counts as a wrong payload and throws.
int32_t IntOf(const RoomValue& value, const char* what) {
    if (const int32_t* number = value.AsInt()) return *number;
    throw UnexpectedPayload(Format("{0} is not an integer: {1}", what, CapForLog(value.ToString())));
}

bool BoolOf(const RoomValue& value, const char* what) {
    if (const bool* flag = value.AsBool()) return *flag;
    throw UnexpectedPayload(Format("{0} is not a bool: {1}", what, CapForLog(value.ToString())));
}

const RoomTable& TableOf(const RoomValue& value) {
    if (const RoomTable* table = value.AsTable()) return *table;
    throw UnexpectedPayload("Payload is not a key-value table: " + CapForLog(value.ToString()));
}

// A missing key throws instead of yielding a default, so a handler cannot act on a half-filled
// request. The text, integer or bool check is a separate step on the returned value.
const RoomValue& Entry(const RoomTable& table, const char* key) {
    const auto found = table.find(key);
    if (found == table.end()) throw UnexpectedPayload(Format("Key '{0}' is missing", key));
    return found->second;
}

// The type names the other clients' logs use for a payload.
std::string PayloadTypeName(const RoomValue& value) {
    // The switch has no default, so a compiler that checks enum switches can point out a new kind
    // without a name here. The return after it covers a value outside the listed kinds.
    switch (value.GetKind()) {
        case RoomValue::Kind::None: return "null";
        case RoomValue::Kind::Bool: return "Boolean";
        case RoomValue::Kind::Int: return "Int32";
        case RoomValue::Kind::Text: return "String";
        case RoomValue::Kind::Bytes: return "Byte[]";
        case RoomValue::Kind::Array: return "Object[]";
        case RoomValue::Kind::Table: return "Hashtable";
    }
    return "Object";
}

// Length in UTF-16 code units, as the other clients count it.
size_t Utf16Length(const std::string& text) {
    // Counts lead bytes of the UTF-8 text. A character of up to three bytes is one unit; one of
    // four bytes, with a lead byte from 0xF0 up, needs a surrogate pair and counts as two. One
    // letter of 1 byte, one of 2 bytes and one emoji of 4 bytes make 7 bytes but 1 + 1 + 2 = 4
    // units.
    size_t units = 0;
    // The byte must be unsigned: as a signed char a lead byte would be negative and the comparison
    // with 0xF0 would fail.
    for (unsigned char byte : text) {
        // Bytes of the form 10xxxxxx continue a character that its lead byte has already counted.
        if ((byte & 0xC0) == 0x80) continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The same four letters as kSuitsInOrder in the trump choice; a change to one list has to be made
// in the other too.
bool IsSuitLetter(char suit) { return suit == 'O' || suit == 'C' || suit == 'E' || suit == 'B'; }

}  // namespace

// --- Reception -------------------------------------------------------------------------------------------------

bool RoomEventProtocol::AdmitEventLine(int sender) {
    // Tells OnEvent whether it may write its own lines about this event. Each call counts as one
    // event, so it must be called once per event. Within one window calls 1 to 200 return true,
    // call 201 writes the warning and returns false, and later ones only raise LeftOut. The first
    // call after the window has run out reports that total and starts a new count.
    const int64_t now = kelvo::platform::Clock::UtcNow().ToUnixMilliseconds();
    // The sweep walks the whole map, so it is put off until more than 64 senders have an entry.
    if (senderLines_.size() > 64) {
        // Actors who left keep no entry for long.
        std::erase_if(senderLines_, [now](const auto& entry) {
            // An entry with left-out events is kept even when its window is over, because its
            // total is still to be reported when that sender sends again.
            return now - entry.second.WindowStartMs >= EventLineWindowMs && entry.second.LeftOut == 0;
        });
    }
    // Creates the entry for a sender seen for the first time, or for one the sweep has just
    // removed. Its Count of 0 starts a window below.
    SenderLines& lines = senderLines_[sender];
    // Three cases start a new window: a fresh entry, a window that has run its length, and a clock
    // that now reads earlier than the start. Without the last one, a clock set back would hold the
    // old window open until it had caught up again.
    if (lines.Count == 0 || now - lines.WindowStartMs >= EventLineWindowMs || now < lines.WindowStartMs) {
        // The total has to be written before the reset below wipes it.
        if (lines.LeftOut > 0) {
            Log(Format("[OnEvent] {0} events from actor {1} were handled without being logged", lines.LeftOut, sender));
        }
        // The count starts at 0 and the increment below makes it 1, so the event that opens a
        // window is counted in it.
        lines = SenderLines{now, 0, 0};
    }
    if (lines.Count < MaxEventLinesPerSender) {
        ++lines.Count;
        return true;
    }
    // The increment comes after the comparison, so only the first event left out in a window
    // writes the warning.
    if (lines.LeftOut++ == 0) {
        kelvo::platform::Log::Warning(
            Format("[OnEvent] Actor {0} sent over {1} events in {2} s: the next are handled but not logged for now",
                   sender, MaxEventLinesPerSender, EventLineWindowMs / 1000));
    }
    return false;
}

// An event passes several gates in a fixed order: the line budget, the sender check for what only
// the master sends, the log, local mode, and the check for what only the master acts on. Only then
// does the switch hand it to a handler. The sender check has to stay ahead of the log line that
// quotes the content.
void RoomEventProtocol::OnEvent(const RoomEvent& roomEvent) {
    const int code = roomEvent.Code;
    // The enum has a fixed underlying type, so a code without a name is still a valid value. It
    // falls to the default case in both classification functions and in the switch below.
    const RoomEventCode event = static_cast<RoomEventCode>(roomEvent.Code);
    // Asked before any check can return, so refused events use up the sender's line budget as
    // well.
    const bool logged = AdmitEventLine(roomEvent.Sender);
    if (event == RoomEventCode::LateJoinerSnapshot && logged) {
        Log(Format("[LATE JOINER DEBUG] Event code 20 received! Sender: {0}", roomEvent.Sender));
    }
    // What only the master sends (a one-player snapshot included) is taken from the master alone, as this
    // client knows it from the callbacks delivered so far: events the old master sent before it left still
    // arrive before its leaving. A forged one is refused before its content reaches the log.
    const kelvo::platform::IRoom* room = link_.CurrentRoomOrNone();
    // Updated only while there is a room. Once the client has begun to leave, the field still
    // holds the last master it knew, which the kick notice check below compares with the sender.
    if (room) lastKnownMaster_ = room->MasterClientId();
    // The snapshot that no longer names a removed client reaches it before the kick notice, and the client
    // starts leaving at once; the notice that follows still gives the reason shown in the lobby.
    const bool noticeWhileLeaving = event == RoomEventCode::KickNotice && !room && lastKnownMaster_ == roomEvent.Sender;
    // Codes outside IsSentByTheMaster pass from any member; the handlers of moves and seat
    // requests check the sender themselves. The kick notice is the one exception, and only with no
    // room left and the last known master as its sender.
    if (!link_.IsLocalMode() && IsSentByTheMaster(event) && !link_.IsFromKnownMaster(roomEvent.Sender) &&
        !noticeWhileLeaving) {
        if (logged) {
            Log(Format("[OnEvent] Ignored event code {0} from actor {1} - not the master client", code,
                       roomEvent.Sender));
        }
        return;
    }
    // The content of this event is the bots' knowledge of the hidden cards, so a client that is
    // not the master logs only the code.
    if (logged && event == RoomEventCode::BotData && !link_.IsMasterPlayer()) {
        Log(Format("OnEvent called with event code: {0}", code));
    } else if (logged) {
        Log(Format("OnEvent called with event code: {0}  - Content: {1}", code, CapForLog(roomEvent.ToString())));
    }
    // A local table takes nothing from the room: the event has been logged at most, and no handler
    // runs.
    if (link_.IsLocalMode()) return;
    // Moves and requests that reach a client which is not the master are dropped silently, so only
    // one client applies them to the game.
    if (IsActedOnByTheMaster(event) && !link_.IsMasterPlayer()) return;

    // A handler that throws ends only its own event, and the next one is handled as usual. Several
    // handlers catch their errors themselves to log them under their own tag, so those do not
    // arrive here.
    try {
        switch (event) {
            case RoomEventCode::Acknowledgment:
                // Nothing in the system reads an acknowledgment, so none is kept: any member may send any
                // number of them.
                Log(Format("Acknowledgment received from player {0}", IntOf(roomEvent.Payload, "Player number")));
                break;
            case RoomEventCode::CardToMaster: OnCardFromClient(roomEvent); break;
            // The actor number in the payload is not read; the event alone is the prompt.
            case RoomEventCode::PlayerInputCard: host_.PlayerInputCard(); break;
            case RoomEventCode::TextToPlayers: {
                // An event without a payload counts as an empty text, while a payload of another
                // kind throws.
                const std::string text = roomEvent.Payload.IsNone() ? std::string() : TextOf(roomEvent.Payload, "Text");
                if (logged) Log(CapForLog(text));
                break;
            }
            case RoomEventCode::BotData: OnBotData(roomEvent); break;
            case RoomEventCode::EngagementMoveToMaster: OnBidFromClient(roomEvent); break;
            // Opens the same selector a local table uses. On a client that is not the master, the
            // picked suit goes back through SendFireSelection and returns to the master as
            // FireSelection.
            case RoomEventCode::ChooseFire: host_.PromptPlayerToChooseFireHosted(); break;
            case RoomEventCode::FireSelection: OnTrumpFromClient(roomEvent); break;
            case RoomEventCode::SingRequest: OnSingRequestFromClient(roomEvent); break;
            case RoomEventCode::BotStatusChange: OnBotStatusFromClient(roomEvent); break;
            case RoomEventCode::PendingSeatSwapRequest: OnPendingSeatRequest(roomEvent); break;
            case RoomEventCode::AssignmentRequest: OnSeatRequest(roomEvent); break;
            case RoomEventCode::SingMessage: OnSingMessage(roomEvent); break;
            case RoomEventCode::ClearMessages: host_.ClearMessagesUI(); break;
            case RoomEventCode::ResetIndicators:
                host_.QueueTableCall([](IGameManager& table) { table.ResetIndicatorsForNewPart(); });
                break;
            case RoomEventCode::GameplayEvent:
                // The master is the source of the stream.
                if (!link_.IsMasterPlayer()) events_.OnGameplayEvent(roomEvent);
                break;
            case RoomEventCode::LateJoinerSnapshot: OnLateJoinerSnapshot(roomEvent); break;
            case RoomEventCode::KickNotice: OnKickNotice(roomEvent); break;
            default: break;
        }
    } catch (const std::exception& e) {
        kelvo::platform::Log::Warning(Format("[OnEvent] Error handling event code {0}: {1}", code, e.what()));
    }
}

// The seat is looked up from the actor who sent the event, so a client can answer only for its own
// seat. A sender without a seat is dropped without a log line.
void RoomEventProtocol::OnCardFromClient(const RoomEvent& roomEvent) {
    const std::string& card = TextOf(roomEvent.Payload, "Card name");
    const PlayerAssignment* sender = RoomSeats::SeatOfActor(roomEvent.Sender);
    if (!sender) return;
    const int seat = sender->LogicalPlayerId;
    Log(Format("Master client received move '{0}' from player {1}", CapForLog(card), seat));

    // The comparison ignores case, so "a" asks for the bot as well. This branch returns in every
    // case: "A" is never passed on as a card name.
    if (kelvo::platform::ToUpperInvariant(card) == "A") {
        // "Play for me" stands for this seat's own decision only, and the wait stays set while the bot decides.
        if (GameData::GamePhase() == GamePhases::CardPlay && host_.AwaitsHumanDecisionOf(seat)) {
            // BotPlayCard takes no seat, so the check above is what ties the request to the
            // sender's own turn.
            host_.BotPlayCard();
        } else {
            Log(Format("Ignoring bot play request from player {0} - not awaiting that player's card", seat));
        }
        return;
    }
    // While a bot decides, a card sent meanwhile would be a second answer to the same turn.
    if (host_.IsBotDecisionInFlight()) {
        Log(Format("Ignoring move '{0}' from player {1} - a bot decision is in flight", CapForLog(card), seat));
        return;
    }
    // Only an accepted card ends the wait, which ProcessPlayerMove does itself.
    host_.ProcessPlayerMove(card, seat);
}

void RoomEventProtocol::OnBidFromClient(const RoomEvent& roomEvent) {
    // Only the "move" entry is read. The "playerId" the client sends along is ignored, and the
    // seat comes from the sender instead.
    const std::string& bid = TextOf(Entry(TableOf(roomEvent.Payload), "move"), "Bid");
    const PlayerAssignment* sender = RoomSeats::SeatOfActor(roomEvent.Sender);
    if (!sender) return;
    const int seat = sender->LogicalPlayerId;
    // A phase that has not been set differs from Bidding too, so a bid before any deal is dropped
    // here, silently.
    if (GameData::GamePhase() != GamePhases::Bidding || GameData::CurrentPlayer() != seat) return;
    Log(Format("Master client received engagement move '{0}' from player {1}", CapForLog(bid), seat));

    // Only a bid the bidding waits for counts. After the award the engaged seat is still current in phase 2,
    // and before the next step has asked the seat it may still award or redeal; a bid then would rewrite the
    // auction. A seat on autoplay, or one whose bot decides, is answered by its bot.
    if (!host_.AwaitsHumanDecisionOf(seat)) {
        Log(Format("Ignoring engagement move '{0}' from player {1} - the bidding does not await that player",
                   CapForLog(bid), seat));
        return;
    }
    // The list is worked out when the bid arrives, not when the client was asked, and the bid has
    // to equal one of its entries exactly, upper and lower case included.
    const std::vector<std::string> offered = MatchRules::PossibleEngagementMoves();
    if (std::find(offered.begin(), offered.end(), bid) == offered.end()) {
        // The seat is asked again; the wait stays as it was.
        Log(Format("Invalid engagement move '{0}' from player {1}. Assuming 'Pass'.", CapForLog(bid), seat));
        return;
    }
    // The seat comes first here, while ProcessPlayerMove takes the card first and the seat second.
    host_.ProcessEngagementMove(seat, bid);
}

void RoomEventProtocol::OnTrumpFromClient(const RoomEvent& roomEvent) {
    const std::string& text = TextOf(roomEvent.Payload, "Trump");
    // front() on an empty text is undefined behaviour, so this has to come before the next line.
    // Of a longer text only the first character counts: "OC" is read as 'O'.
    if (text.empty()) throw UnexpectedPayload("Trump is an empty text");
    const char suit = text.front();
    const PlayerAssignment* sender = RoomSeats::SeatOfActor(roomEvent.Sender);
    // The null check must come first, as the comparison reads the record. While no player is
    // engaged the comparison finds a difference, so a trump sent before the award is refused.
    if (!sender || GameData::EngagedPlayer() != sender->LogicalPlayerId) {
        Log("Received fire selection from unexpected player.");
        return;
    }
    // A seat on autoplay whose bot is choosing the trump already has its answer coming; taking this one too
    // would start the card play while that search still runs.
    if (host_.IsBotDecisionInFlight()) {
        Log(Format("Ignoring fire selection '{0}' from player {1} - a bot decision is in flight", suit,
                   sender->LogicalPlayerId));
        return;
    }
    // The remaining checks are made there: that the game is running, that the bidding phase has an
    // engaged player and no trump yet, and that the letter is one of the four suits. A letter such
    // as 'X' gets this far and is refused there.
    host_.ProcessFireSelection(suit);
}

void RoomEventProtocol::OnSingRequestFromClient(const RoomEvent& roomEvent) {
    const std::string& card = TextOf(roomEvent.Payload, "Card name");
    const PlayerAssignment* sender = RoomSeats::SeatOfActor(roomEvent.Sender);
    if (!sender) return;
    const int seat = sender->LogicalPlayerId;
    Log(Format("Master client received sing request from player {0} for card '{1}'", seat, CapForLog(card)));
    host_.ProcessSingRequest(seat, card);
    // Published whatever became of the request, since ProcessSingRequest's outcome is not looked
    // at here.
    host_.PublishStateChange("OnEvent");
}

void RoomEventProtocol::OnBotStatusFromClient(const RoomEvent& roomEvent) {
    // The own catch logs a malformed request as an error with the master's tag, instead of the
    // general warning of OnEvent.
    try {
        const RoomTable& request = TableOf(roomEvent.Payload);
        const int32_t seat = IntOf(Entry(request, "playerId"), "playerId");
        const bool isBot = BoolOf(Entry(request, "isBot"), "isBot");
        Log(Format("[Master] Received bot status change request: LogicalPlayerId={0}, isBot={1}", seat, isBot));
        PlayerAssignment* record = RoomSeats::SeatRecord(seat);
        if (!record) {
            kelvo::platform::Log::Error(Format("[Master] ERROR: No assignment found for LogicalPlayerId={0}", seat));
            return;
        }
        // The seat number is the client's claim, so it is checked against the actor that holds the
        // seat. A seat without an actor matches no sender and cannot be switched this way.
        if (record->ActorNumber != roomEvent.Sender) {
            Log(Format(
                "[Master] Ignoring bot status change for LogicalPlayerId={0} from actor {1} - not that player's seat",
                seat, roomEvent.Sender));
            return;
        }
        // The record is changed before the three calls below. They are given only a label, not the
        // seat or the new flag, so the new value has to be in the game data by then.
        record->IsBot = isBot;
        Log(Format("[Master] Updated player assignment: LogicalPlayerId={0}, IsBot={1}, ActorNumber={2}", seat, isBot,
                   record->ActorNumber));
        events_.EnqueuePlayerAssignmentsChangedEvent("BotStatusChangedByClient");
        host_.PublishStateChange("OnEvent");
        events_.DispatchStateEvents("BotStatusChangeFromClient");
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("[Master] Error handling bot status change request: ") + e.what() +
                                    "\n");
    }
}

void RoomEventProtocol::OnPendingSeatRequest(const RoomEvent& roomEvent) {
    try {
        // The payload names only the wanted seat; who wants it is taken from the sender.
        const int32_t seat = IntOf(Entry(TableOf(roomEvent.Payload), "targetLogicalId"), "targetLogicalId");
        Log(Format("[Phase 2] Pending seat swap request: actor {0} wants seat {1}", roomEvent.Sender, seat));
        // The seats decide whether the swap is possible. A refusal is only logged, and no answer
        // goes back to the client from here.
        const bool swapped = seats_.TrySwapPendingSeat(roomEvent.Sender, seat);
        Log(std::string("[Phase 2] Pending seat swap: ") + (swapped ? "SUCCESS" : "FAILED"));
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("[Phase 2] Error processing pending seat swap: ") + e.what());
    }
}

void RoomEventProtocol::OnSeatRequest(const RoomEvent& roomEvent) {
    const RoomTable& request = TableOf(roomEvent.Payload);
    const int32_t actor = IntOf(Entry(request, "actor"), "actor");
    const int32_t seat = IntOf(Entry(request, "logicalId"), "logicalId");
    // A client may ask only for itself: a request that names another actor is dropped without a
    // log line.
    if (actor != roomEvent.Sender) return;
    // A seat move during a match would hand the player another seat's cards and team.
    if (GameData::GamePhase().value_or(GamePhases::NewGame) != GamePhases::NewGame) {
        Log(Format("Seat swap request: actor {0} to seat {1} refused - a match is under way (phase {2})", actor, seat,
                   GameData::GamePhase()));
        return;
    }
    const bool swapped = seats_.TrySwapPlayerToSeat(actor, seat);
    Log(Format("Seat swap request: actor {0} to seat {1} - {2}", actor, seat, swapped ? "SUCCESS" : "FAILED"));
}

void RoomEventProtocol::OnSingMessage(const RoomEvent& roomEvent) {
    const std::string text = roomEvent.Payload.IsNone() ? std::string() : TextOf(roomEvent.Payload, "Sing message");
    // Shown before the text is taken apart, so a message that does not fit the expected shape
    // still appears. Only the table's reaction to it is lost.
    host_.AppendMessageToUI(text);
    try {
        // "P{seat from 0} +{points} {suit}": the seat sits between the first "P" and the next blank, the suit
        // is the last character.
        const size_t p = text.find('P');
        // With "P2 +20 O" the "P" is at 0 and the blank at 2, so the text between them is "2":
        // index 2, seat 3, suit 'O'. The search for the blank is skipped when there is no "P".
        const size_t blank = p == std::string::npos ? std::string::npos : text.find(' ', p);
        // Past this point the text holds at least a "P" and a blank, so back() below has a
        // character to return.
        if (blank == std::string::npos) return;
        const std::optional<int32_t> index =
            kelvo::platform::TryParseInt32(std::string_view(text).substr(p + 1, blank - p - 1));
        if (!index || *index < 0) return;
        // The message counts seats from 0 and the game from 1. "P3" is seat 4, the last one; "P4"
        // would be seat 5 and is refused below.
        const int seat = *index + 1;
        const char suit = text.back();
        if (seat > 4 || !IsSuitLetter(suit)) return;
        host_.QueueTableCall([seat, suit](IGameManager& table) { table.OnPlayerSangColor(seat, suit); });
    } catch (...) {
        // The message stays in the log even when its shape is not understood.
    }
}

void RoomEventProtocol::OnBotData(const RoomEvent& roomEvent) {
    // Unlike a text event, bot data without a payload is an error: TextOf throws and the seat
    // below is left as it was.
    BotFrontLocator::Current().DeserializeBotData(TextOf(roomEvent.Payload, "Bot data"));
    const auto local = link_.LocalPlayer();
    if (!local) return;
    // The bot data came from the master, so this client's own seat is set again from its actor
    // number. A client without a seat keeps the id it has.
    if (const PlayerAssignment* mine = RoomSeats::SeatOfActor(local->ActorNumber))
        BotFrontLocator::Current().SetMyLogicalPlayerId(mine->LogicalPlayerId);
}

void RoomEventProtocol::OnLateJoinerSnapshot(const RoomEvent& roomEvent) {
    try {
        const RoomValue& payload = roomEvent.Payload;
        Log("[Late Joiner] EVENT CODE 20 RECEIVED! CustomData type: " + PayloadTypeName(payload));
        if (payload.IsNone()) {
            kelvo::platform::Log::Error("[Late Joiner] ERROR: CustomData is null!");
            return;
        }
        const RoomTable* snapshot = payload.AsTable();
        if (!snapshot) {
            kelvo::platform::Log::Error("[Late Joiner] ERROR: Expected Hashtable but got " + PayloadTypeName(payload));
            return;
        }
        // A missing key and an entry that is not a text give the same empty result. The text is
        // copied, so botData can be replaced further down without touching the payload.
        auto textEntry = [snapshot](const char* key) -> std::optional<std::string> {
            const auto found = snapshot->find(key);
            if (found == snapshot->end() || !found->second.AsText()) return std::nullopt;
            return *found->second.AsText();
        };
        const std::optional<std::string> gameData = textEntry("gameData");
        std::optional<std::string> botData = textEntry("botData");
        // In this line -1 means that the entry is missing or not a text, while 0 means an empty
        // text.
        Log(Format("[Late Joiner] SerializedGameData length={0}, SerializedBotData length={1}",
                   gameData ? static_cast<int64_t>(Utf16Length(*gameData)) : -1,
                   botData ? static_cast<int64_t>(Utf16Length(*botData)) : -1));
        // Checked before anything is loaded, so a snapshot without game data leaves the present
        // state untouched.
        if (!gameData || gameData->empty()) {
            kelvo::platform::Log::Error("[Late Joiner] ERROR: Serialized GameData missing in snapshot");
            return;
        }
        // Missing bot data does not stop the join: the game data is enough to go on, so this is a
        // warning and not an error.
        if (!botData || botData->empty()) {
            kelvo::platform::Log::Warning(
                "[Late Joiner] WARNING: Serialized bot data missing in snapshot (continuing)");
            botData = std::string();
        }

        Log(Format("[Late Joiner] About to deserialize GameData (length: {0})", Utf16Length(*gameData)));
        // The game data goes first because the seat lookup below searches the assignments it
        // brings.
        GameData::Deserialize(*gameData);
        Log("[Late Joiner] GameData deserialized");
        BotFrontLocator::Current().DeserializeBotData(*botData);
        Log("[Late Joiner] Bot data deserialized");
        host_.InitializeTrickTrackingFromSnapshot();
        Log("[Late Joiner] Trick tracking initialized from snapshot");

        const auto local = link_.LocalPlayer();
        // The 0 only fills the log lines when there is no local player; the lookup further down is
        // not made in that case.
        const int myActor = local ? local->ActorNumber : 0;
        std::vector<std::string> seats;
        for (const PlayerAssignment& seat : GameData::PlayerAssignments()) {
            seats.push_back(Format("P{0}:Actor{1}", seat.LogicalPlayerId, seat.ActorNumber));
        }
        Log(Format("[Late Joiner] Looking for assignment: MyActorNumber={0}, Assignments=[{1}]", myActor,
                   kelvo::platform::Join(", ", seats)));
        // Read before the id is replaced, so that the log can show the change from old to new.
        const int previous = BotFrontLocator::Current().MyLogicalPlayerId();
        if (const PlayerAssignment* mine = local ? RoomSeats::SeatOfActor(myActor) : nullptr) {
            BotFrontLocator::Current().SetMyLogicalPlayerId(mine->LogicalPlayerId);
            Log(Format("[Late Joiner] MyLogicalPlayerId CHANGED: {0} -> {1} (ActorNumber={2})", previous,
                       mine->LogicalPlayerId, myActor));
        } else {
            kelvo::platform::Log::Error(
                Format("[Late Joiner] NO ASSIGNMENT FOUND for ActorNumber={0}! Current MyLogicalPlayerId={1}", myActor,
                       previous));
        }

        std::weak_ptr<RoomEventProtocol* const> token = lifetime_;
        // The task runs later on the main thread, when this object may already be gone. this is
        // therefore used only where held is set. The lock tells that the object was still there at
        // that moment; it does not keep it alive.
        MainThreadDispatcher::Enqueue([this, token] {
            const auto held = token.lock();
            if (IMatchMaking* lobby = MatchMakingLocator::Instance()) {
                kelvo::platform::Log::Info("[Late Joiner] Step 1: Activating canvas based on game state");
                lobby->ShowCanvasForLateJoiner();
            } else {
                kelvo::platform::Log::Error("[Late Joiner] ERROR: MatchMaking.Instance is null!");
            }
            // host_ may be reached only through a living object. Without one the table is looked
            // up through the locator, so the joining player's screen is still refreshed.
            IGameManager* table = held ? host_.TableOrScene() : GameManagerLocator::FindFirst();
            if (table) {
                kelvo::platform::Log::Info(
                    "[Late Joiner] Refreshing all controllers from snapshot (unified with resume flow)");
                table->RefreshAllControllersFromSnapshot("LateJoinerSnapshot");
            } else {
                kelvo::platform::Log::Error("[Late Joiner] ERROR: GameManager not found!");
            }
        });
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("[Late Joiner] Error processing snapshot: ") + e.what() + "\n");
    }
}

void RoomEventProtocol::OnKickNotice(const RoomEvent& roomEvent) {
    // Only stores who removed the player, from which room and why; nothing here makes the client
    // leave.
    try {
        const kelvo::platform::RoomArray* notice = roomEvent.Payload.AsArray();
        if (!notice) throw UnexpectedPayload("Kick notice is not an array: " + CapForLog(roomEvent.Payload.ToString()));
        // The first two values are required. The third, the reason, may be missing: a notice of
        // two values counts as a manual kick.
        if (notice->size() < 2) throw UnexpectedPayload(Format("Kick notice holds {0} values", notice->size()));
        const std::string& by = TextOf((*notice)[0], "Master nickname");
        const std::string& room = TextOf((*notice)[1], "Room name");
        const KickReason reason =
            notice->size() >= 3 ? static_cast<KickReason>(IntOf((*notice)[2], "Kick reason")) : KickReason::ManualKick;
        Log(Format("[Kick] Received notification: reason={0}, by {1} in {2}", ToString(reason), CapForLog(by),
                   CapForLog(room)));
        if (IMatchMaking* lobby = MatchMakingLocator::Instance()) {
            // Passed on to the lobby, the one place this handler stores it. Without a lobby the
            // reason is lost, which the warning below records.
            lobby->SetKickedState(by, room, reason);
        } else {
            kelvo::platform::Log::Warning("[Kick] WARNING: MatchMaking.Instance is null, cannot store kick state");
        }
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("[Kick] Error processing kick notification: ") + e.what());
    }
}

// --- Senders ---------------------------------------------------------------------------------------------------

void RoomEventProtocol::SendCardNameToMaster(const std::string& cardName) {
    // Logged before the local mode check, so the call leaves a trace even when nothing is sent.
    Log("SendCardNameToMaster('" + cardName + "')");
    if (link_.IsLocalMode()) return;
    // The card name is all the master needs, since OnCardFromClient finds the seat from the
    // sender. The text "A" sent this way asks for the seat's bot.
    link_.Raise(RoomEventCode::CardToMaster, RoomValue(cardName),
                   RaiseEventOptions::To(ReceiverGroup::MasterClient));
}

void RoomEventProtocol::CallPlayerInputCard(int actorNumber) {
    Log("CallPlayerInputCard()");
    if (link_.IsLocalMode()) return;
    // Goes to all, the sender included. The number names the actor whose turn it is, but OnEvent
    // acts on the event without reading it.
    link_.Raise(RoomEventCode::PlayerInputCard, RoomValue(static_cast<int32_t>(actorNumber)),
                   RaiseEventOptions::To(ReceiverGroup::All));
}

void RoomEventProtocol::SendEngagementMoveToMaster(const std::string& chosenMove) {
    Log("SendEngagementMoveToMaster('" + chosenMove + "')");
    if (link_.IsLocalMode()) return;
    RoomTable move;
    move.emplace("move", RoomValue(chosenMove));
    // For information only: the master takes the seat from the sender. The "move" key must match
    // the one OnBidFromClient asks for.
    move.emplace("playerId", RoomValue(static_cast<int32_t>(BotFrontLocator::Current().MyLogicalPlayerId())));
    link_.Raise(RoomEventCode::EngagementMoveToMaster, RoomValue(std::move(move)),
                   RaiseEventOptions::To(ReceiverGroup::MasterClient));
}

void RoomEventProtocol::SendFireSelection(char cardColor) {
    Log(Format("Sending selected fire color '{0}' to master client.", cardColor));
    if (!link_.IsLocalMode()) {
        // Sent as a text of one character, because the master reads the suit as the first
        // character of a text.
        link_.Raise(RoomEventCode::FireSelection, RoomValue(std::string(1, cardColor)),
                       RaiseEventOptions::To(ReceiverGroup::MasterClient));
    }
    // The wait ends at once, in local mode too, and not when the master accepts the suit.
    host_.SetWaitingForAction(false);
}

void RoomEventProtocol::SendSingRequest(const std::string& cardName) {
    Log("Sending sing request for card '" + cardName + "' to master client.");
    if (link_.IsLocalMode()) return;
    // Whether the song is allowed is decided on the master's side, in ProcessSingRequest.
    link_.Raise(RoomEventCode::SingRequest, RoomValue(cardName), RaiseEventOptions::To(ReceiverGroup::MasterClient));
}


void RoomEventProtocol::SendBotStatusChangeToMaster(bool isBot) {
    try {
        // The master accepts the request only if this seat belongs to the sending actor, so an id
        // that no longer fits the assignments is refused there.
        const int seat = BotFrontLocator::Current().MyLogicalPlayerId();
        RoomTable request;
        request.emplace("playerId", RoomValue(static_cast<int32_t>(seat)));
        // The keys and kinds must match what OnBotStatusFromClient reads: an integer "playerId"
        // and a bool "isBot".
        request.emplace("isBot", RoomValue(isBot));
        link_.Raise(RoomEventCode::BotStatusChange, RoomValue(std::move(request)),
                       kelvo::platform::RaiseEventOptions::To(kelvo::platform::ReceiverGroup::MasterClient));
        Log(Format("Bot status change sent to master: LogicalPlayerId={0}, isBot={1}", seat, isBot));
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("Error in SendBotStatusChangeToMaster: ") + e.what() + "\n");
    }
}
void RoomEventProtocol::SendPendingSeatSwapRequest(int targetLogicalId) {
    Log(Format("[Phase 2] Sending pending seat swap request for seat {0}", targetLogicalId));
    if (link_.IsLocalMode()) return;
    RoomTable request;
    // The actor is left out on purpose of the protocol: OnPendingSeatRequest takes it from the
    // sender.
    request.emplace("targetLogicalId", RoomValue(static_cast<int32_t>(targetLogicalId)));
    link_.Raise(RoomEventCode::PendingSeatSwapRequest, RoomValue(std::move(request)),
                   kelvo::platform::RaiseEventOptions::To(kelvo::platform::ReceiverGroup::MasterClient));
}
void RoomEventProtocol::SendAssignmentRequest(int logicalPlayerId) {
    if (link_.IsLocalMode()) return;
    const auto local = link_.LocalPlayer();
    RoomTable request;
    // The master drops the request unless this number equals the sender's, so it has to be this
    // client's own actor number.
    request.emplace("actor", RoomValue(static_cast<int32_t>(local ? local->ActorNumber : 0)));
    request.emplace("logicalId", RoomValue(static_cast<int32_t>(logicalPlayerId)));
    link_.Raise(RoomEventCode::AssignmentRequest, RoomValue(std::move(request)),
                   kelvo::platform::RaiseEventOptions::To(kelvo::platform::ReceiverGroup::MasterClient));
}

// --- Senders of the master ----------------------------------------------------------------------------------

void RoomEventProtocol::SendBotData() {
    if (link_.IsLocalMode()) return;
    // Goes to the other clients only, which take it from the known master alone.
    link_.Raise(RoomEventCode::BotData, RoomValue(BotFrontLocator::Current().SerializeBotData()),
                   RaiseEventOptions::To(ReceiverGroup::Others));
}

void RoomEventProtocol::SendLateJoinerSnapshot(int targetActorNumber) {
    // Besides the local mode check, this sender makes sure it runs on the master, whose game state
    // is the one a joining client has to load.
    if (link_.IsLocalMode() || !link_.IsMasterPlayer()) {
        Log("[Late Joiner] Cannot send snapshot - not master or in local mode");
        return;
    }
    Log(Format("[Late Joiner] send full game state snapshot to actor {0} GamePhase: {1}, PlayerAssignments: {2}",
               targetActorNumber, GameData::GamePhase(), GameData::PlayerAssignments().size()));
    // Both texts are made one after the other before anything is sent, so that game data and bot
    // data describe the same moment.
    const std::string text = GameData::Serialize();
    const std::string botData = BotFrontLocator::Current().SerializeBotData();
    Log(Format("[Late Joiner] GameData serialized (length: {0}) Bot data serialized (length: {1})", Utf16Length(text),
               Utf16Length(botData)));
    RoomTable snapshot;
    // OnLateJoinerSnapshot looks up exactly these two keys. Without "gameData" it loads nothing.
    snapshot.emplace("gameData", RoomValue(text));
    snapshot.emplace("botData", RoomValue(botData));
    // Addressed to the joining actor alone; the clients already at the table keep their state.
    link_.Raise(RoomEventCode::LateJoinerSnapshot, RoomValue(std::move(snapshot)),
                   RaiseEventOptions::ToActors({targetActorNumber}));
    Log(Format("[Late Joiner] Snapshot sent via event code 20 to actor {0}", targetActorNumber));
}

void RoomEventProtocol::SendSingMessageToPlayers(const std::string& message) {
    if (link_.IsLocalMode()) return;
    try {
        // The text has to keep the shape "P{seat from 0} +{points} {suit}", because OnSingMessage
        // takes the seat and the suit out of it. The master is not among the receivers.
        link_.Raise(RoomEventCode::SingMessage, RoomValue(message), RaiseEventOptions::To(ReceiverGroup::Others));
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("Error in SendSingMessageToPlayers: ") + e.what() + "\n");
    }
}

void RoomEventProtocol::SendClearMessagesToPlayers() {
    if (link_.IsLocalMode()) return;
    // ProceedToPlayPhase calls this before it publishes the new state and advances the phase. An
    // exception let through here would skip both, so a failed send is only logged.
    try {
        // Carries no payload; the receivers act on the code alone.
        link_.Raise(RoomEventCode::ClearMessages, RoomValue(), RaiseEventOptions::To(ReceiverGroup::Others));
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("Error in SendClearMessagesToPlayers: ") + e.what() + "\n");
    }
}

void RoomEventProtocol::SendResetIndicatorsToPlayers() {
    if (link_.IsLocalMode()) return;
    // As with clearing the messages, a failed send ends in a log line and the caller carries on.
    try {
        link_.Raise(RoomEventCode::ResetIndicators, RoomValue(), RaiseEventOptions::To(ReceiverGroup::Others));
    } catch (const std::exception& e) {
        kelvo::platform::Log::Error(std::string("Error in SendResetIndicatorsToPlayers: ") + e.what() + "\n");
    }
}

void RoomEventProtocol::SendTextToPlayers(const std::string& text, ReceiverGroup receivers) {
    Log("Sending text to players: " + text);
    if (link_.IsLocalMode()) return;
    // The caller chooses the receivers, but they accept the text only from the master and do no
    // more than log it, shortened.
    link_.Raise(RoomEventCode::TextToPlayers, RoomValue(text), RaiseEventOptions::To(receivers));
}
}  // namespace kelvo_game_logic
