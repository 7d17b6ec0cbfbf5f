// What the game history writes for each gameplay event, the queue before the first deal, and the deal's
// fresh start of the stack.
#include "telemetry/game_history_recorder.h"

#include <exception>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "telemetry/round_start_json.h"

namespace kelvo_game_logic::Infrastructure::Logging {

namespace Ev = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::InvalidOperationException;
using kelvo::platform::Log;

namespace {

// "MatchStartedEvent" out of "kelvo_game_logic.Infrastructure.Events.MatchStartedEvent".
template <class TEvent>
constexpr std::string_view TypeName() {
    // A name without a dot comes back whole: rfind then gives npos, and npos + 1 wraps to 0.
    constexpr std::string_view full = TEvent::TypeFullName;
    return full.substr(full.rfind('.') + 1);
}

// Handlers call this, directly or through ValidateMove, before they touch the stack or the queue,
// so an event refused here leaves the history as it was. Zero is refused along with negative
// numbers.
template <class TEvent>
void ValidateStateSequence(const TEvent& gameEvent) {
    if (gameEvent.StateSequence() <= 0) {
        throw InvalidOperationException(std::string(TypeName<TEvent>()) +
                                        " delivered an invalid StateSequence. StateSequence must be positive.");
    }
}

// For events that carry a MoveId; the others go straight to ValidateStateSequence. The MoveId is
// looked at first, so an event with both numbers wrong is reported for its MoveId.
template <class TEvent>
void ValidateMove(const TEvent& gameEvent) {
    if (gameEvent.MoveId() <= 0) {
        throw InvalidOperationException(std::string(TypeName<TEvent>()) +
                                        " delivered an invalid MoveId. MoveId must be positive.");
    }
    ValidateStateSequence(gameEvent);
}

// The common start of each metadata text map. The handlers add their own keys to what this
// returns, by way of EventMetadata or MoveMetadata; only the deal's initial state calls it
// directly.
TextDictionary BuildMetadata(int64_t eventId, int64_t stateSequence, std::optional<int64_t> moveId) {
    TextDictionary metadata;
    // Nine is the largest number of keys a handler here sets: OnCardPlayed has EventId,
    // StateSequence, MoveId, EventType and five of its own.
    metadata.Reserve(9);
    metadata.Set("EventId", std::to_string(eventId));
    metadata.Set("StateSequence", std::to_string(stateSequence));
    // Without a move the key is left out, not written as 0, so a reader has to allow for its
    // absence.
    if (moveId) metadata.Set("MoveId", std::to_string(*moveId));
    return metadata;
}

// For events outside the move numbering: the result has no MoveId key. EventType holds the short
// type name, which can differ from the move type the record is filed under.
template <class TEvent>
TextDictionary EventMetadata(const TEvent& gameEvent) {
    TextDictionary metadata = BuildMetadata(gameEvent.EventId(), gameEvent.StateSequence(), std::nullopt);
    metadata.Set("EventType", std::string(TypeName<TEvent>()));
    return metadata;
}

// Compiles only for events with a MoveId. The handlers that use it run ValidateMove first, so the
// number written is positive.
template <class TEvent>
TextDictionary MoveMetadata(const TEvent& gameEvent) {
    TextDictionary metadata = BuildMetadata(gameEvent.EventId(), gameEvent.StateSequence(), gameEvent.MoveId());
    metadata.Set("EventType", std::string(TypeName<TEvent>()));
    return metadata;
}

// Goes through the platform's formatter because std::to_string would promote the char16_t to an
// integer and write its code, such as 65 for u'A'.
std::string SuitText(char16_t suit) { return kelvo::platform::FormatArg(suit).Render({}); }

// Writes player:card pairs in the order given, split by semicolons: player 2 with card "a" and
// then player 3 with card "b" give "2:a;3:b". An empty list gives an empty text, but the callers
// leave the key out in that case.
std::string TrickCardsText(const std::vector<Ev::TrickCardSnapshot>& cards) {
    std::string text;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (i > 0) text += ';';
        text += std::to_string(cards[i].PlayerId());
        text += ':';
        // A card without an id still keeps its player and colon, as in "2:a;3:", so the number of
        // pairs matches the number of cards.
        text += cards[i].CardId().value_or(std::string());
    }
    return text;
}

// Joins with commas and no spaces: 40, 0 and 121 give "40,0,121". The comma is also what lets
// OnScoreSummaryUpdated put several such rows into one text with semicolons between them.
std::string JoinValues(const std::vector<int32_t>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

}  // namespace

GameHistoryRecorder::GameHistoryRecorder(std::shared_ptr<Ev::IGameEventBus> eventBus, HeaderFactory headerFactory) {
    if (!eventBus) throw kelvo::platform::ArgumentNullException("eventBus");
    if (!headerFactory) throw kelvo::platform::ArgumentNullException("headerFactory");
    headerFactory_ = std::move(headerFactory);
    // The stack is in place before the first subscription, because every handler needs it as soon
    // as an event arrives. The factory is called through the member, since the parameter has been
    // moved from.
    gameStack_ = std::make_shared<GameStack>(headerFactory_());

    // The event type of each subscription is deduced from the handler's parameter. The bus itself
    // is not stored; only the subscription handles are kept, for Dispose.
    Subscribe(*eventBus, &GameHistoryRecorder::OnMatchStarted);
    Subscribe(*eventBus, &GameHistoryRecorder::OnRoundStarted);
    Subscribe(*eventBus, &GameHistoryRecorder::OnCardsDealt);
    Subscribe(*eventBus, &GameHistoryRecorder::OnCardPlayed);
    Subscribe(*eventBus, &GameHistoryRecorder::OnTrickWon);
    Subscribe(*eventBus, &GameHistoryRecorder::OnActivePlayerChanged);
    Subscribe(*eventBus, &GameHistoryRecorder::OnRoundScoreUpdated);
    Subscribe(*eventBus, &GameHistoryRecorder::OnRoundEnded);
    Subscribe(*eventBus, &GameHistoryRecorder::OnScoreSummaryUpdated);
    Subscribe(*eventBus, &GameHistoryRecorder::OnSingDeclared);
    Subscribe(*eventBus, &GameHistoryRecorder::OnPlayerAssignmentsChanged);
    Subscribe(*eventBus, &GameHistoryRecorder::OnEngagementDeclared);
}

// The subscribed callbacks hold a plain pointer to this recorder, so they have to be ended before
// it goes away.
GameHistoryRecorder::~GameHistoryRecorder() { Dispose(); }

template <class TEvent>
void GameHistoryRecorder::Subscribe(Ev::IGameEventBus& bus, void (GameHistoryRecorder::*handler)(const TEvent&)) {
    // The callback captures this without owning it, which is why the class cannot be copied and
    // why the handle must be kept until Dispose.
    subscriptions_.push_back(
        bus.Subscribe<TEvent>([this, handler](TEvent gameEvent) { (this->*handler)(gameEvent); }));
}

// Subscriptions stay as they are. The queue is emptied first, so moves left from the old session
// cannot follow the new session's first deal; this happens even when Stack() then raises for a
// missing stack.
void GameHistoryRecorder::BeginNewSession() {
    pendingMoves_.clear();
    Stack().Reset(headerFactory_());
}

void GameHistoryRecorder::Dispose() {
    for (auto& subscription : subscriptions_) subscription->Dispose();
    // Dropping the handles is what makes a second call, such as the destructor's after an explicit
    // Dispose, loop over nothing.
    subscriptions_.clear();
}

GameStack& GameHistoryRecorder::Stack() const {
    // The stack can be replaced from outside; a recorder left without one cannot record.
    if (!gameStack_) throw InvalidOperationException("GameHistoryRecorder has no GameStack.");
    // The reference is good only while the recorder or someone else holds this stack, so take it
    // anew in each handler and don't keep it across a SetGameStack.
    return *gameStack_;
}

// The last step of every handler. With a match start at sequence 1 and a round start at 2 before a
// deal at 3, the first two wait in the queue, and the deal puts them on the stack ahead of its own
// move.
void GameHistoryRecorder::RecordOrQueue(GameMoveType moveType, TextDictionary metadata, int64_t stateSequence) {
    GameStack& stack = Stack();
    if (stack.HasRecordedInitialState()) {
        // No snapshot text is passed, so the stack takes the one of this moment.
        stack.RecordMove(moveType, std::move(metadata), std::nullopt, stateSequence);
        return;
    }
    // The event's own StateSequence is kept with it, so the later replay does not renumber it.
    pendingMoves_.push_back(PendingMoveRecord{moveType, stateSequence, std::nullopt, std::move(metadata)});
}

// ---- the events ----

void GameHistoryRecorder::OnMatchStarted(const Ev::MatchStartedEvent& gameEvent) {
    ValidateStateSequence(gameEvent);
    TextDictionary metadata = EventMetadata(gameEvent);
    metadata.Set("SessionId", gameEvent.SessionId().ToString("N"));
    RecordOrQueue(GameMoveType::MatchStarted, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnRoundStarted(const Ev::RoundStartedEvent& gameEvent) {
    ValidateStateSequence(gameEvent);
    TextDictionary metadata = EventMetadata(gameEvent);
    metadata.Set("PartNumber", std::to_string(gameEvent.PartNumber()));
    metadata.Set("PartFirstPlayer", std::to_string(gameEvent.PartFirstPlayer()));
    // PartValue and PartFire are written only when the event has them; a missing key means no
    // value, which is different from a value of 0.
    if (gameEvent.PartValue()) metadata.Set("PartValue", std::to_string(*gameEvent.PartValue()));
    if (gameEvent.PartFire()) metadata.Set("PartFire", SuitText(*gameEvent.PartFire()));
    // Only the number of seats is recorded here; the seats themselves are spelled out by
    // OnPlayerAssignmentsChanged.
    metadata.Set("AssignmentCount", std::to_string(gameEvent.Assignments().size()));
    RecordOrQueue(GameMoveType::RoundStarted, std::move(metadata), gameEvent.StateSequence());
}

// The order matters: check, reset, record the initial state, replay the queue, then record the
// deal itself. After a queued match start and round start the stack receives the initial state,
// MatchStarted, RoundStarted and CardsDealt.
void GameHistoryRecorder::OnCardsDealt(const Ev::CardsDealtEvent& gameEvent) {
    if (kelvo::platform::IsNullOrWhiteSpace(gameEvent.SerializedGameData())) {
        throw InvalidOperationException("CardsDealtEvent did not include serialized GameData.");
    }
    // Both checks stand before the reset, so a refused deal leaves the previous records and the
    // queue untouched.
    ValidateMove(gameEvent);

    // A new deal: the previous deal's records go, those that came after it included.
    GameStack& stack = Stack();
    stack.Reset(headerFactory_());

    const std::string& header = gameEvent.SerializedHeader();
    // Built once and used for both the initial state and the CardsDealt move. When it is none, the
    // deal is still recorded, just without a RoundStart key.
    const std::optional<std::string> roundStart = BuildRoundStartJson(gameEvent.SerializedGameData(), header);

    TextDictionary initial = BuildMetadata(gameEvent.EventId(), gameEvent.StateSequence(), gameEvent.MoveId());
    // Set even when the header is blank, unlike in the CardsDealt move below, which leaves the key
    // out.
    initial.Set("Header", header);
    initial.Set("EventType", std::string(TypeName<Ev::CardsDealtEvent>()));
    if (roundStart) initial.Set("RoundStart", *roundStart);
    // Has to come before the replay and before RecordOrQueue below: without an initial state on
    // the stack, the deal's own move would go into the queue.
    stack.RecordInitialState(std::nullopt, std::move(initial));

    // What came before the first deal follows its initial state, with the snapshot of this moment.
    while (!pendingMoves_.empty()) {
        // Taken out of the queue before it is recorded, so a move whose recording raises is not
        // replayed again at the next deal. Reading from the front keeps the order of arrival.
        PendingMoveRecord pending = std::move(pendingMoves_.front());
        pendingMoves_.pop_front();
        stack.RecordMove(pending.MoveType, std::move(pending.Metadata), std::move(pending.SerializedGameData),
                         pending.StateSequence);
    }

    // The deal appears a second time as an ordinary move, so that the list of moves includes it;
    // this copy adds the number of hands.
    TextDictionary metadata = MoveMetadata(gameEvent);
    metadata.Set("Hands", std::to_string(gameEvent.Hands().size()));
    if (!kelvo::platform::IsNullOrWhiteSpace(header)) metadata.Set("Header", header);
    if (roundStart) metadata.Set("RoundStart", *roundStart);
    RecordOrQueue(GameMoveType::CardsDealt, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnCardPlayed(const Ev::CardPlayedEvent& gameEvent) {
    ValidateMove(gameEvent);
    TextDictionary metadata = MoveMetadata(gameEvent);
    metadata.Set("PlayerId", std::to_string(gameEvent.PlayerId()));
    // A missing card id becomes an empty text and the key stays, whereas TrickCards is left out
    // altogether for an empty trick.
    metadata.Set("CardId", gameEvent.CardId().value_or(std::string()));
    metadata.Set("TrickIndex", std::to_string(gameEvent.TrickIndex()));
    metadata.Set("RemainingHandCount", std::to_string(gameEvent.RemainingHandCount()));
    if (!gameEvent.CardsInTrick().empty()) metadata.Set("TrickCards", TrickCardsText(gameEvent.CardsInTrick()));
    RecordOrQueue(GameMoveType::CardPlayed, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnTrickWon(const Ev::TrickWonEvent& gameEvent) {
    ValidateMove(gameEvent);
    TextDictionary metadata = MoveMetadata(gameEvent);
    metadata.Set("WinnerPlayerId", std::to_string(gameEvent.WinnerPlayerId()));
    metadata.Set("TrickIndex", std::to_string(gameEvent.TrickIndex()));
    metadata.Set("TrickPoints", std::to_string(gameEvent.TrickPoints()));
    // Same player:card text as TrickCards in OnCardPlayed, so one reader can take both apart.
    if (!gameEvent.Cards().empty()) metadata.Set("CollectedCards", TrickCardsText(gameEvent.Cards()));
    RecordOrQueue(GameMoveType::TrickWon, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnActivePlayerChanged(const Ev::ActivePlayerChangedEvent& gameEvent) {
    ValidateStateSequence(gameEvent);
    TextDictionary metadata = EventMetadata(gameEvent);
    metadata.Set("PlayerId", std::to_string(gameEvent.PlayerId()));
    metadata.Set("Reason", gameEvent.Reason());
    RecordOrQueue(GameMoveType::ActivePlayerChanged, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnRoundScoreUpdated(const Ev::RoundScoreUpdatedEvent& gameEvent) {
    ValidateStateSequence(gameEvent);
    TextDictionary metadata = EventMetadata(gameEvent);
    metadata.Set("TrickIndex", std::to_string(gameEvent.TrickIndex()));
    metadata.Set("TotalSungPoints", std::to_string(gameEvent.TotalSungPoints()));
    metadata.Set("HasSungThisTurn", kelvo::platform::BoolText(gameEvent.HasSungThisTurn()));
    // An empty score gives no key instead of an empty text; OnRoundEnded does the same.
    if (!gameEvent.PartScore().empty()) metadata.Set("PartScore", JoinValues(gameEvent.PartScore()));
    RecordOrQueue(GameMoveType::RoundScoreUpdated, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnRoundEnded(const Ev::RoundEndedEvent& gameEvent) {
    ValidateStateSequence(gameEvent);
    TextDictionary metadata = EventMetadata(gameEvent);
    metadata.Set("WinnerTeamId", std::to_string(gameEvent.WinnerTeamId()));
    if (!gameEvent.PartScore().empty()) metadata.Set("PartScore", JoinValues(gameEvent.PartScore()));
    RecordOrQueue(GameMoveType::RoundEnded, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnScoreSummaryUpdated(const Ev::ScoreSummaryUpdatedEvent& gameEvent) {
    ValidateStateSequence(gameEvent);
    TextDictionary metadata = EventMetadata(gameEvent);
    // Two levels of separators: rows {1,0} and {2,1} give "1,0;2,1". An empty inner row still
    // takes its place between semicolons, so the row's index can be read from the text; with no
    // rows the key is left out.
    if (!gameEvent.MatchScores().empty()) {
        std::string rows;
        for (size_t i = 0; i < gameEvent.MatchScores().size(); ++i) {
            if (i > 0) rows += ';';
            rows += JoinValues(gameEvent.MatchScores()[i]);
        }
        metadata.Set("MatchScores", std::move(rows));
    }
    RecordOrQueue(GameMoveType::ScoreSummaryUpdated, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnSingDeclared(const Ev::SingDeclaredEvent& gameEvent) {
    ValidateMove(gameEvent);
    TextDictionary metadata = MoveMetadata(gameEvent);
    metadata.Set("PlayerId", std::to_string(gameEvent.PlayerId()));
    // Written with SuitText, like PartFire in OnRoundStarted, so suits look the same across
    // records.
    metadata.Set("SingColor", SuitText(gameEvent.SingColor()));
    metadata.Set("PointsAwarded", std::to_string(gameEvent.PointsAwarded()));
    metadata.Set("TotalSungPoints", std::to_string(gameEvent.TotalSungPoints()));
    RecordOrQueue(GameMoveType::SingDeclared, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnPlayerAssignmentsChanged(const Ev::PlayerAssignmentsChangedEvent& gameEvent) {
    ValidateStateSequence(gameEvent);
    TextDictionary metadata = EventMetadata(gameEvent);
    metadata.Set("Reason", gameEvent.Reason());
    if (!gameEvent.Assignments().empty()) {
        std::string rows;
        for (const auto& seat : gameEvent.Assignments()) {
            // Testing the text instead of an index works because each row starts with the logical
            // player id and is therefore never empty.
            if (!rows.empty()) rows += ';';
            rows += std::to_string(seat.LogicalPlayerId());
            rows += ',';
            // Without an actor number the field stays empty but its comma is still written, so a
            // row begins "2,," and the bot flag and user id keep their positions.
            if (seat.ActorNumber()) rows += std::to_string(*seat.ActorNumber());
            rows += ',';
            rows += kelvo::platform::BoolText(seat.IsBot());
            rows += ',';
            rows += seat.UserId();
        }
        metadata.Set("Assignments", std::move(rows));
    }
    RecordOrQueue(GameMoveType::PlayerAssignmentsChanged, std::move(metadata), gameEvent.StateSequence());
}

void GameHistoryRecorder::OnEngagementDeclared(const Ev::EngagementDeclaredEvent& gameEvent) {
    ValidateMove(gameEvent);
    TextDictionary metadata = MoveMetadata(gameEvent);
    metadata.Set("PlayerId", std::to_string(gameEvent.PlayerId()));
    metadata.Set("Decision", gameEvent.Decision());
    metadata.Set("CurrentHighestBid", std::to_string(gameEvent.CurrentHighestBid()));
    metadata.Set("BiddingOrderIndex", std::to_string(gameEvent.BiddingOrderIndex()));
    // The move type differs from the event's name here: the record is filed as
    // EngagementTrailUpdated while its EventType says EngagementDeclaredEvent. Searches by one
    // will not match the other.
    RecordOrQueue(GameMoveType::EngagementTrailUpdated, std::move(metadata), gameEvent.StateSequence());
}

// ---- the round-start text ----

std::optional<std::string> GameHistoryRecorder::BuildRoundStartJson(std::string_view serializedGameData,
                                                                    std::string_view header) {
    // OnCardsDealt calls this after the stack has been reset and before the initial state is
    // recorded. An exception let out here would leave the stack without an initial state, so a
    // failure turns into a missing RoundStart text instead.
    try {
        const std::string sanitized = RoundStartJson::Sanitize(serializedGameData);
        TextDictionary records;
        // A blank text is not an error: the records stay empty and Write still runs, with the
        // header as its only input.
        if (kelvo::platform::IsNullOrWhiteSpace(sanitized)) {
            Log::Warning("[GameHistoryRecorder] BuildRoundStartJson called with empty sanitizedSnapshot");
        } else {
            records = RoundStartJson::ReadRecords(sanitized);
        }
        std::string json = RoundStartJson::Write(records, header);
        // The empty object is logged but still returned, so callers get "{}" and not none. The
        // keys in the message show whether any records were read at all.
        if (json == "{}") {
            Log::Warning("[GameHistoryRecorder] BuildRoundStartJson produced empty JSON. Map keys: " +
                         kelvo::platform::Join(", ", records.Keys()));
        }
        return json;
    } catch (const std::exception& e) {
        Log::Error(std::string("[GameHistoryRecorder] BuildRoundStartJson failed: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
