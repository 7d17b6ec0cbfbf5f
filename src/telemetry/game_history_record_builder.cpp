// The session, round and move export records and their JSON texts.
#include "telemetry/game_history_record_builder.h"

#include <exception>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/process_state.h"
#include "platform/core/time.h"
#include "telemetry/json_text_writer.h"
#include "telemetry/round_start_json.h"

namespace kelvo_game_logic::Infrastructure::Logging {

namespace Ev = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::IsNullOrWhiteSpace;
using kelvo::platform::Log;

namespace {

// A static inside the function is made on first use, so the slot can be reached safely in any
// order of static initialisation.
std::optional<std::string>& VersionSlot() {
    static std::optional<std::string> version;
    return version;
}

// The app sets its version once at start; tests put it back with the rest of the process-wide state.
const kelvo::platform::ProcessState::Registrar registrar("GameHistoryRecordBuilder",
                                                         kelvo::platform::ProcessState::Layer::Telemetry,
                                                         [] { VersionSlot().reset(); });

int64_t NowMilliseconds() { return kelvo::platform::Clock::UtcNow().ToUnixMilliseconds(); }

// The export keeps the low 32 bits of the 64-bit event ids.
int32_t LowBits(int64_t eventId) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(eventId))); }

// The recorder is tested first, so when both are absent the exception names "recorder". Callers
// run this before they follow either pointer.
void RequireArguments(const GameHistoryRecorder* recorder, const GameStackHeader* header) {
    if (!recorder) throw kelvo::platform::ArgumentNullException("recorder");
    if (!header) throw kelvo::platform::ArgumentNullException("header");
}

// Turns the suit into text so that the JSON member is a string and not the number of the
// character.
std::string SuitText(char16_t suit) { return kelvo::platform::FormatArg(suit).Render({}); }

// The type's own name, without its namespace.
std::string_view ShortTypeName(const Ev::IGameEvent& gameEvent) {
    // Cuts after the last dot or plus, so "A.B.CardPlayedEvent" gives "CardPlayedEvent"; a name
    // without either is returned whole. The result is a view, which the caller copies.
    const std::string_view full = gameEvent.GetTypeFullName();
    const size_t at = full.find_last_of(".+");
    return at == std::string_view::npos ? full : full.substr(at + 1);
}

// Adds the three identity members to an object that the caller has opened and must still close, so
// the moves that carry a user share the same names and order.
void WriteIdentity(JsonTextWriter& json, const std::string& userId, bool isBot, const std::string& displayName) {
    json.Member("userId", userId).BoolMember("isBot", isBot).Member("displayName", displayName);
}

// Writes a bare array, so the caller must have written a member name or be inside another array.
void WriteNumbers(JsonTextWriter& json, const std::vector<int32_t>& values) {
    json.BeginArray();
    for (int32_t value : values) json.Number(value);
    json.EndArray();
}

}  // namespace

// The version is shared by the whole process, and passing none clears it. Records read it when
// they are built, so a later change doesn't touch those already made.
void GameHistoryRecordBuilder::SetApplicationVersion(std::optional<std::string> version) {
    VersionSlot() = std::move(version);
}

// An unset version is exported as an empty string.
std::string GameHistoryRecordBuilder::ApplicationVersion() { return VersionSlot().value_or(std::string()); }

// ---- session ----

GameSessionRecord GameHistoryRecordBuilder::BuildSessionRecord(const GameHistoryRecorder* recorder,
                                                               int64_t stateSequence, const GameStackHeader* header) {
    RequireArguments(recorder, header);
    GameSessionRecord record;
    // The session id is the header's game id in the same "N" form that round and move records use,
    // which is what ties the three together.
    record.SessionId = header->GameId().ToString("N");
    record.CreatedUtc = header->CreatedAtUtc().ToUnixMilliseconds();
    record.SchemaVersion = SchemaVersion;
    record.ExporterBuild = ApplicationVersion();
    record.TableConfigJson = BuildTableConfigJson(*header);
    record.PlayersJson = BuildPlayersJson(*header);
    record.LastEventStateSeq = stateSequence;
    // Creation time comes from the header and update time from the clock, so building the record
    // again for the same game moves only the latter.
    record.LastUpdatedUtc = NowMilliseconds();
    return record;
}

std::string GameHistoryRecordBuilder::BuildTableConfigJson(const GameStackHeader& header) {
    // The seats member is the number of participants, not a list: four participants give
    // "seats":4. The list itself is in BuildPlayersJson.
    JsonTextWriter json;
    json.BeginObject()
        .Member("mode", header.Mode())
        .Member("rngSeed", header.RngSeed())
        .Member("seats", static_cast<int64_t>(header.Participants().size()))
        .EndObject();
    return json.Take();
}

std::string GameHistoryRecordBuilder::BuildPlayersJson(const GameStackHeader& header) {
    // No participants gives an empty array, so the field still holds valid JSON.
    if (header.Participants().empty()) return "[]";
    JsonTextWriter json;
    json.BeginArray();
    // Every member is written for each participant, even when empty, unlike the seats from a deal,
    // where unknown members are left out.
    for (const GameParticipant& participant : header.Participants()) {
        json.BeginObject()
            .Member("seat", participant.SeatIndex())
            .Member("userId", participant.UserId())
            .Member("nickname", participant.Nickname())
            .BoolMember("isBot", participant.IsBot())
            .EndObject();
    }
    json.EndArray();
    return json.Take();
}

// ---- round ----

int32_t GameHistoryRecordBuilder::CalculateRoundId(const GameHistoryRecorder& recorder) {
    // The round number follows the stack's reset version but is at least 1: a version of 0 gives 1
    // and a version of 3 gives 3. Without a stack it is 1 as well.
    const auto& stack = recorder.GetGameStack();
    return stack ? std::max(1, stack->ResetVersion()) : 1;
}

GameRoundRecord GameHistoryRecordBuilder::BuildRoundRecord(const GameHistoryRecorder* recorder,
                                                           const Ev::CardsDealtEvent& evt,
                                                           const GameStackHeader* header) {
    RequireArguments(recorder, header);
    GameRoundRecord record;
    record.SessionId = header->GameId().ToString("N");
    record.RoundId = CalculateRoundId(*recorder);
    // Both texts may be absent, because the snapshot is blank or reading it failed. The empty
    // object and array stand in, so the round's record is still made.
    record.MetadataJson = BuildRoundStartJsonFromEvent(evt).value_or("{}");
    record.PlayersJson = BuildPlayersJsonFromEvent(evt).value_or("[]");
    // Narrowing wraps: an event id of 4294967298, which is 2 above the 32-bit range, is exported
    // as 2, and one whose bit 31 is set comes out negative.
    record.EventId = LowBits(evt.EventId());
    record.CreatedUtc = NowMilliseconds();
    return record;
}

std::optional<std::string> GameHistoryRecordBuilder::BuildRoundStartJsonFromEvent(const Ev::CardsDealtEvent& evt) {
    // A blank snapshot gives no text and no log entry; only a failure while reading is logged.
    if (IsNullOrWhiteSpace(evt.SerializedGameData())) return std::nullopt;
    // A snapshot that can't be read must not stop the export, so the exception ends here and the
    // caller falls back to its empty object.
    try {
        return RoundStartJson::Write(RoundStartJson::ReadRecords(evt.SerializedGameData()), evt.SerializedHeader());
    } catch (const std::exception& e) {
        Log::Error(std::string("[GameHistoryRecordBuilder] BuildRoundStartJsonFromEvent failed: ") + e.what());
        return std::nullopt;
    }
}

std::optional<std::string> GameHistoryRecordBuilder::BuildPlayersJsonFromEvent(const Ev::CardsDealtEvent& evt) {
    if (IsNullOrWhiteSpace(evt.SerializedGameData())) return std::nullopt;
    try {
        const TextDictionary records = RoundStartJson::ReadRecords(evt.SerializedGameData());
        const std::string* seats = records.TryGet("PlayerAssignments");
        // A snapshot without seats gives an empty array, while a blank or failing one gives
        // nothing. BuildRoundRecord writes "[]" for both, but a direct caller can tell them apart.
        if (!seats || IsNullOrWhiteSpace(*seats)) return std::string("[]");
        JsonTextWriter json;
        json.BeginArray();
        for (const RoundStartJson::SeatRow& seat : RoundStartJson::ReadSeatRows(*seats)) {
            json.BeginObject().Member("seat", seat.Seat).BoolMember("isBot", seat.IsBot);
            // Unknown members are left out instead of written empty, so a bare bot row becomes
            // {"seat":2,"isBot":true}. Readers must accept their absence.
            if (seat.ActorNumber) json.Member("actorNumber", *seat.ActorNumber);
            if (!seat.UserId.empty()) json.Member("userId", seat.UserId);
            if (!seat.Nickname.empty()) json.Member("nickname", seat.Nickname);
            json.EndObject();
        }
        json.EndArray();
        return json.Take();
    } catch (const std::exception& e) {
        // The writer is local to the try block, so half-written JSON is dropped with it and
        // doesn't reach the record.
        Log::Error(std::string("[GameHistoryRecordBuilder] BuildPlayersJsonFromEvent failed: ") + e.what());
        return std::nullopt;
    }
}

// ---- moves ----

GameMoveExportRecord GameHistoryRecordBuilder::CreateMoveRecord(std::string sessionId, int32_t roundId,
                                                                int32_t eventId, std::string moveType,
                                                                std::optional<std::string> metadataJson,
                                                                int64_t createdUtc) {
    GameMoveExportRecord record;
    record.SessionId = std::move(sessionId);
    record.RoundId = roundId;
    record.EventId = eventId;
    record.MoveType = std::move(moveType);
    // Absent metadata becomes an empty object, so the field can be parsed as JSON for each move.
    record.MetadataJson = metadataJson ? std::move(*metadataJson) : std::string("{}");
    record.CreatedUtc = createdUtc;
    return record;
}

std::optional<GameMoveExportRecord> GameHistoryRecordBuilder::BuildMoveRecord(const GameHistoryRecorder* recorder,
                                                                              const Ev::IGameEvent* gameEvent,
                                                                              const GameStackHeader* header) {
    RequireArguments(recorder, header);
    // CalculateRoundId would answer 1 without a stack, so going on would file the move under round
    // 1 whatever round it belongs to.
    if (!recorder->GetGameStack()) {
        Log::Warning("[GameHistoryRecordBuilder] Cannot build move record because GameStack is null.");
        return std::nullopt;
    }
    std::string sessionId = header->GameId().ToString("N");
    const int32_t roundId = CalculateRoundId(*recorder);
    // This is the time of building the record, not a time taken from the event.
    const int64_t createdUtc = NowMilliseconds();

    // Each branch below sets the type and its metadata together; an unset type afterwards means
    // that no branch matched.
    std::optional<std::string> moveType;
    std::optional<std::string> metadata;
    // A cast of a null event gives null, so an absent event passes through all the branches to the
    // warning below. The type texts are literals, so renaming an event class leaves the export
    // unchanged. A new kind of move needs its own branch and metadata method.
    if (const auto* e = dynamic_cast<const Ev::EngagementDeclaredEvent*>(gameEvent)) {
        moveType = "EngagementDeclared";
        metadata = BuildEngagementDeclaredMetadata(*e);
    } else if (const auto* e = dynamic_cast<const Ev::ActivePlayerChangedEvent*>(gameEvent)) {
        moveType = "ActivePlayerChanged";
        metadata = BuildActivePlayerChangedMetadata(*e);
    } else if (const auto* e = dynamic_cast<const Ev::CardPlayedEvent*>(gameEvent)) {
        moveType = "CardPlayed";
        metadata = BuildCardPlayedMetadata(*e);
    } else if (const auto* e = dynamic_cast<const Ev::RoundScoreUpdatedEvent*>(gameEvent)) {
        moveType = "RoundScoreUpdated";
        metadata = BuildRoundScoreUpdatedMetadata(*e);
    } else if (const auto* e = dynamic_cast<const Ev::ScoreSummaryUpdatedEvent*>(gameEvent)) {
        moveType = "ScoreSummaryUpdated";
        metadata = BuildScoreSummaryUpdatedMetadata(*e);
    } else if (const auto* e = dynamic_cast<const Ev::SingDeclaredEvent*>(gameEvent)) {
        moveType = "SingDeclared";
        metadata = BuildSingDeclaredMetadata(*e);
    } else if (const auto* e = dynamic_cast<const Ev::EngagementResolvedEvent*>(gameEvent)) {
        moveType = "EngagementResolved";
        metadata = BuildEngagementResolvedMetadata(*e);
    } else if (const auto* e = dynamic_cast<const Ev::TrumpChosenEvent*>(gameEvent)) {
        moveType = "TrumpChosen";
        metadata = BuildTrumpChosenMetadata(*e);
    }
    // Reached by events that aren't exported as moves, such as CardsDealtEvent, which
    // BuildRoundRecord takes. They are skipped with a warning, not treated as an error.
    if (!moveType) {
        const std::string name = gameEvent ? std::string(ShortTypeName(*gameEvent)) : std::string();
        Log::Warning("[GameHistoryRecordBuilder] Unsupported move event type " + name + "; skipping export.");
        return std::nullopt;
    }
    // The event can't be null here: the type is set only after a cast has succeeded.
    return CreateMoveRecord(std::move(sessionId), roundId, LowBits(gameEvent->EventId()), std::move(*moveType),
                            std::move(metadata), createdUtc);
}

std::string GameHistoryRecordBuilder::BuildEngagementDeclaredMetadata(const Ev::EngagementDeclaredEvent& gameEvent) {
    // The object stays open after the bid's own members so that WriteIdentity can add the user,
    // and is closed after it.
    JsonTextWriter json;
    json.BeginObject()
        .Member("playerId", gameEvent.PlayerId())
        .Member("decision", gameEvent.Decision())
        .Member("currentHighestBid", gameEvent.CurrentHighestBid())
        .Member("biddingOrderIndex", gameEvent.BiddingOrderIndex());
    WriteIdentity(json, gameEvent.UserId(), gameEvent.IsBot(), gameEvent.DisplayName());
    json.EndObject();
    return json.Take();
}

std::string GameHistoryRecordBuilder::BuildActivePlayerChangedMetadata(const Ev::ActivePlayerChangedEvent& gameEvent) {
    JsonTextWriter json;
    // This event gets no identity members, so a reader has only the player id to go by.
    json.BeginObject().Member("playerId", gameEvent.PlayerId()).Member("reason", gameEvent.Reason()).EndObject();
    return json.Take();
}

std::string GameHistoryRecordBuilder::BuildCardPlayedMetadata(const Ev::CardPlayedEvent& gameEvent) {
    JsonTextWriter json;
    json.BeginObject()
        .Member("playerId", gameEvent.PlayerId())
        .Member("card", gameEvent.CardId().value_or(std::string()))
        .Member("trickIndex", gameEvent.TrickIndex())
        .Member("remainingHandCount", gameEvent.RemainingHandCount());
    // An empty trick leaves the member out instead of writing an empty array. When present, it
    // lists the card ids alone, in the event's order, with an empty string for a card without an
    // id.
    if (!gameEvent.CardsInTrick().empty()) {
        json.Name("cardsInTrick").BeginArray();
        for (const auto& card : gameEvent.CardsInTrick()) json.String(card.CardId().value_or(std::string()));
        json.EndArray();
    }
    WriteIdentity(json, gameEvent.UserId(), gameEvent.IsBot(), gameEvent.DisplayName());
    json.EndObject();
    return json.Take();
}

std::string GameHistoryRecordBuilder::BuildRoundScoreUpdatedMetadata(const Ev::RoundScoreUpdatedEvent& gameEvent) {
    JsonTextWriter json;
    json.BeginObject().Member("trickIndex", gameEvent.TrickIndex());
    // Left out when there are no scores, so a missing partScore means "none given" and not zero
    // points.
    if (!gameEvent.PartScore().empty()) {
        json.Name("partScore");
        WriteNumbers(json, gameEvent.PartScore());
    }
    json.Member("totalSungPoints", gameEvent.TotalSungPoints())
        .BoolMember("hasSungThisTurn", gameEvent.HasSungThisTurn())
        .EndObject();
    return json.Take();
}

std::string GameHistoryRecordBuilder::BuildScoreSummaryUpdatedMetadata(const Ev::ScoreSummaryUpdatedEvent& gameEvent) {
    // An empty sheet gives an empty object, without the matchScores member.
    if (gameEvent.MatchScores().empty()) return "{}";
    JsonTextWriter json;
    json.BeginObject().Name("matchScores").BeginArray();
    // Each row becomes an inner array, as in {"matchScores":[[100,62],[90,72]]}. Rows are written
    // at whatever length they have, whereas the round buffer skips those with fewer than two
    // numbers.
    for (const auto& row : gameEvent.MatchScores()) WriteNumbers(json, row);
    json.EndArray().EndObject();
    return json.Take();
}

std::string GameHistoryRecordBuilder::BuildSingDeclaredMetadata(const Ev::SingDeclaredEvent& gameEvent) {
    // Holds both the points of this sing and the total the event carries, so a reader need not add
    // up earlier moves.
    JsonTextWriter json;
    json.BeginObject()
        .Member("playerId", gameEvent.PlayerId())
        .Member("singColor", SuitText(gameEvent.SingColor()))
        .Member("pointsAwarded", gameEvent.PointsAwarded())
        .Member("totalSungPoints", gameEvent.TotalSungPoints());
    WriteIdentity(json, gameEvent.UserId(), gameEvent.IsBot(), gameEvent.DisplayName());
    json.EndObject();
    return json.Take();
}

std::string GameHistoryRecordBuilder::BuildEngagementResolvedMetadata(const Ev::EngagementResolvedEvent& gameEvent) {
    JsonTextWriter json;
    json.BeginObject().Member("engagedPlayerId", gameEvent.EngagedPlayerId()).Member("partValue", gameEvent.PartValue());
    // The trail keeps the event's order, one object for each entry with its player and decision,
    // and is left out when empty.
    if (!gameEvent.Trail().empty()) {
        json.Name("trail").BeginArray();
        for (const auto& entry : gameEvent.Trail()) {
            json.BeginObject().Member("playerId", entry.PlayerId()).Member("decision", entry.Decision()).EndObject();
        }
        json.EndArray();
    }
    json.EndObject();
    return json.Take();
}

std::string GameHistoryRecordBuilder::BuildTrumpChosenMetadata(const Ev::TrumpChosenEvent& gameEvent) {
    JsonTextWriter json;
    // The suit goes through SuitText as in the sing metadata, so both moves name suits alike.
    json.BeginObject().Member("playerId", gameEvent.PlayerId()).Member("trumpColor", SuitText(gameEvent.TrumpColor()));
    WriteIdentity(json, gameEvent.UserId(), gameEvent.IsBot(), gameEvent.DisplayName());
    json.EndObject();
    return json.Take();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
