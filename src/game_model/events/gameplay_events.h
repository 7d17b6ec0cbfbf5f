// The sixteen gameplay event records: immutable values by which the match controller tells the table and the
// history what has just happened. Each takes every field in its constructor, in declaration order, and
// applies the absent-value rules; nothing changes a record afterwards. They define no equality and no text
// form of their own (a record's text form is its type's qualified name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_model/events/absent_value_rules.h"
#include "game_model/events/gameplay_event_snapshots.h"
#include "game_model/events/i_game_event.h"
#include "platform/core/guid.h"

namespace kelvo_game_logic::Infrastructure::Events {

namespace detail {

// The two fields every record starts with.
class GameEventRecord : public IGameEvent {
public:
    // Both overrides live here, so a concrete record has only GetTypeFullName left to supply.
    int64_t EventId() const override { return eventId_; }
    int64_t StateSequence() const override { return stateSequence_; }

protected:
    // Protected, so only a derived record can be built. Both arguments are int64_t, and swapping
    // them compiles: (7, 12) means event 7 at state sequence 12.
    GameEventRecord(int64_t eventId, int64_t stateSequence) : eventId_(eventId), stateSequence_(stateSequence) {}

private:
    int64_t eventId_;
    int64_t stateSequence_;
};

// The fields of a record of one seat's move: the move's number and the seat come first, and who holds the
// seat (the user id, whether a bot plays it, the name shown) comes last, after the record's own fields.
class SeatMoveRecord : public GameEventRecord {
public:
    int64_t MoveId() const { return moveId_; }
    // Stored as passed, with no range check; code that indexes by seat has to check the value
    // itself.
    int32_t PlayerId() const { return playerId_; }
    // The reference points into the record, so copy the text if it has to outlive the event.
    const std::string& UserId() const { return userId_; }
    bool IsBot() const { return isBot_; }
    const std::string& DisplayName() const { return displayName_; }

protected:
    // Derived records hand over their userId and displayName with std::move. Those parameters are
    // spent once this base is built, so a derived initializer that needs the text must read it
    // through the accessors.
    SeatMoveRecord(int64_t eventId, int64_t stateSequence, int64_t moveId, int32_t playerId,
                   std::optional<std::string> userId, bool isBot, std::optional<std::string> displayName)
        : GameEventRecord(eventId, stateSequence),
          moveId_(moveId),
          playerId_(playerId),
          userId_(HoldText(std::move(userId))),
          isBot_(isBot),
          displayName_(HoldText(std::move(displayName))) {}

private:
    int64_t moveId_;
    int32_t playerId_;
    std::string userId_;
    // Kept apart from the user id and the name: nothing here derives one from the others, so a
    // bot's seat may carry both texts.
    bool isBot_;
    std::string displayName_;
};

}  // namespace detail

// A new match begins; the session id is the one the match controller made for itself.
class MatchStartedEvent final : public detail::GameEventRecord {
public:
    // A view of a string literal, valid for the whole run and readable without an instance. The
    // name uses dots rather than C++ scope marks, and it is written by hand, so renaming the class
    // does not change it.
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.MatchStartedEvent";

    // The session id is stored unchecked, so an all-zero Guid would be carried like any other.
    MatchStartedEvent(int64_t eventId, int64_t stateSequence, kelvo::platform::Guid sessionId)
        : GameEventRecord(eventId, stateSequence), sessionId_(sessionId) {}

    const kelvo::platform::Guid& SessionId() const { return sessionId_; }

    // Virtual, so code holding only an IGameEvent reference still gets the concrete record's name.
    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    kelvo::platform::Guid sessionId_;
};

// A new round (part) begins; queued after that round's deal.
class RoundStartedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.RoundStartedEvent";

    // No argument has a default, so adding a field makes each place that builds the record fail to
    // compile until it supplies one. partNumber and partFirstPlayer are neighbours of the same
    // type, so their order at the call needs care.
    RoundStartedEvent(int64_t eventId, int64_t stateSequence, int32_t partNumber, int32_t partFirstPlayer,
                      std::optional<int32_t> partValue, std::optional<char16_t> partFire,
                      std::optional<std::vector<PlayerAssignmentSnapshot>> assignments)
        : GameEventRecord(eventId, stateSequence),
          partNumber_(partNumber),
          partFirstPlayer_(partFirstPlayer),
          partValue_(partValue),
          partFire_(partFire),
          assignments_(detail::HoldList(std::move(assignments))) {}

    int32_t PartNumber() const { return partNumber_; }
    int32_t PartFirstPlayer() const { return partFirstPlayer_; }
    // Optional here but a plain number in EngagementResolvedEvent: a round can be announced
    // without a value, while closed bidding must state one. An absent value is not the same as 0.
    const std::optional<int32_t>& PartValue() const { return partValue_; }
    // One UTF-16 code unit or nothing. A present zero character still counts as present, so test
    // has_value() rather than the character.
    const std::optional<char16_t>& PartFire() const { return partFire_; }
    // Like the other list accessors below, this dereferences the shared list unchecked and returns
    // a reference. A caller that keeps the seats past the record's life needs its own copy.
    const std::vector<PlayerAssignmentSnapshot>& Assignments() const { return *assignments_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    int32_t partNumber_;
    int32_t partFirstPlayer_;
    std::optional<int32_t> partValue_;
    std::optional<char16_t> partFire_;
    EventList<PlayerAssignmentSnapshot> assignments_;
};

// A bid is accepted.
class EngagementDeclaredEvent final : public detail::SeatMoveRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.EngagementDeclaredEvent";

    // The bid's own fields sit between playerId and userId, because the base's holder fields close
    // the argument list. currentHighestBid and biddingOrderIndex are both int32_t, so swapping
    // them compiles and stores each under the other's name.
    EngagementDeclaredEvent(int64_t eventId, int64_t stateSequence, int64_t moveId, int32_t playerId,
                            std::optional<std::string> decision, int32_t currentHighestBid, int32_t biddingOrderIndex,
                            std::optional<std::string> userId, bool isBot, std::optional<std::string> displayName)
        : SeatMoveRecord(eventId, stateSequence, moveId, playerId, std::move(userId), isBot, std::move(displayName)),
          decision_(detail::HoldText(std::move(decision))),
          currentHighestBid_(currentHighestBid),
          biddingOrderIndex_(biddingOrderIndex) {}

    // Goes through HoldText, so unlike a card id this text gives a reader no sign that the
    // argument was absent.
    const std::string& Decision() const { return decision_; }
    // Supplied by the caller and not worked out from Decision, so the two agree only if the caller
    // made them agree.
    int32_t CurrentHighestBid() const { return currentHighestBid_; }
    int32_t BiddingOrderIndex() const { return biddingOrderIndex_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    std::string decision_;
    int32_t currentHighestBid_;
    int32_t biddingOrderIndex_;
};

// The bidding closes on an engaged seat.
class EngagementResolvedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.EngagementResolvedEvent";

    // Derives from GameEventRecord rather than SeatMoveRecord, so it has no move id, user id or
    // bot flag although it names a seat.
    EngagementResolvedEvent(int64_t eventId, int64_t stateSequence, int32_t engagedPlayerId, int32_t partValue,
                            std::optional<std::vector<EngagementEntrySnapshot>> trail)
        : GameEventRecord(eventId, stateSequence),
          engagedPlayerId_(engagedPlayerId),
          partValue_(partValue),
          trail_(detail::HoldList(std::move(trail))) {}

    int32_t EngagedPlayerId() const { return engagedPlayerId_; }
    int32_t PartValue() const { return partValue_; }
    // The trail is not compared with EngagedPlayerId; an entry for that seat need not be present
    // for the record to be built.
    const std::vector<EngagementEntrySnapshot>& Trail() const { return *trail_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    int32_t engagedPlayerId_;
    int32_t partValue_;
    EventList<EngagementEntrySnapshot> trail_;
};

// The engaged seat's trump is accepted.
class TrumpChosenEvent final : public detail::SeatMoveRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.TrumpChosenEvent";

    // playerId and trumpColor convert silently into each other. With the two swapped, seat 2 and
    // u'A' would be stored as seat 65 and the character with code 2.
    TrumpChosenEvent(int64_t eventId, int64_t stateSequence, int64_t moveId, int32_t playerId, char16_t trumpColor,
                     std::optional<std::string> userId, bool isBot, std::optional<std::string> displayName)
        : SeatMoveRecord(eventId, stateSequence, moveId, playerId, std::move(userId), isBot, std::move(displayName)),
          trumpColor_(trumpColor) {}

    // A single UTF-16 code unit, never absent, in contrast to the optional PartFire of
    // RoundStartedEvent. It is not checked against the suits offered in TrumpSelectionOpenedEvent.
    char16_t TrumpColor() const { return trumpColor_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    char16_t trumpColor_;
};

// The deal is complete; carries the hands and the snapshot text taken right after it.
class CardsDealtEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.CardsDealtEvent";

    // Hands and both texts are separate arguments, and nothing checks that they describe the same
    // deal. The two texts have the same type, so swapping them compiles.
    CardsDealtEvent(int64_t eventId, int64_t stateSequence, int64_t moveId,
                    std::optional<std::vector<PlayerHandSnapshot>> hands, std::optional<std::string> serializedGameData,
                    std::optional<std::string> serializedHeader)
        : GameEventRecord(eventId, stateSequence),
          moveId_(moveId),
          hands_(detail::HoldList(std::move(hands))),
          serializedGameData_(detail::HoldText(std::move(serializedGameData))),
          serializedHeader_(detail::HoldText(std::move(serializedHeader))) {}

    // Declared here because this record has a move id but no seat. Code that reads move ids
    // through SeatMoveRecord alone will miss this record and TrickWonEvent.
    int64_t MoveId() const { return moveId_; }
    // Each entry names its own seat, so find a hand by its PlayerId rather than by its position in
    // the list.
    const std::vector<PlayerHandSnapshot>& Hands() const { return *hands_; }
    // Opaque text at this level: it is neither parsed nor checked, so a malformed snapshot
    // surfaces only where someone reads it.
    const std::string& SerializedGameData() const { return serializedGameData_; }
    const std::string& SerializedHeader() const { return serializedHeader_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    int64_t moveId_;
    EventList<PlayerHandSnapshot> hands_;
    std::string serializedGameData_;
    std::string serializedHeader_;
};

// A card is played; the card id is kept exactly as given, an absent one included.
class CardPlayedEvent final : public detail::SeatMoveRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.CardPlayedEvent";

    // cardId is moved straight into the field while the user id and name go through HoldText, so
    // an absent card stays absent. trickIndex and remainingHandCount are both int32_t, but the
    // trick list stands between them, so exchanging them takes more than a slip between
    // neighbours.
    CardPlayedEvent(int64_t eventId, int64_t stateSequence, int64_t moveId, int32_t playerId,
                    std::optional<std::string> cardId, int32_t trickIndex,
                    std::optional<std::vector<TrickCardSnapshot>> cardsInTrick, int32_t remainingHandCount,
                    std::optional<std::string> userId, bool isBot, std::optional<std::string> displayName)
        : SeatMoveRecord(eventId, stateSequence, moveId, playerId, std::move(userId), isBot, std::move(displayName)),
          cardId_(std::move(cardId)),
          trickIndex_(trickIndex),
          cardsInTrick_(detail::HoldList(std::move(cardsInTrick))),
          remainingHandCount_(remainingHandCount) {}

    // Check has_value() before use: no card id and an empty card id are two different states, and
    // both can occur.
    const std::optional<std::string>& CardId() const { return cardId_; }
    int32_t TrickIndex() const { return trickIndex_; }
    // Not compared with CardId: whether the card just played is already among these is the
    // caller's choice, and the constructor does not add it.
    const std::vector<TrickCardSnapshot>& CardsInTrick() const { return *cardsInTrick_; }
    // A count given by the caller; no hand is held here to count, so a negative number would also
    // be kept.
    int32_t RemainingHandCount() const { return remainingHandCount_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    std::optional<std::string> cardId_;
    int32_t trickIndex_;
    EventList<TrickCardSnapshot> cardsInTrick_;
    int32_t remainingHandCount_;
};

// A trick is collected by its winner.
class TrickWonEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.TrickWonEvent";

    // winnerPlayerId and trickIndex are adjacent int32_t values: (3, 0) means seat 3 won trick
    // index 0, and (0, 3) compiles just as well with the opposite meaning.
    TrickWonEvent(int64_t eventId, int64_t stateSequence, int64_t moveId, int32_t winnerPlayerId, int32_t trickIndex,
                  std::optional<std::vector<TrickCardSnapshot>> cards, int32_t trickPoints)
        : GameEventRecord(eventId, stateSequence),
          moveId_(moveId),
          winnerPlayerId_(winnerPlayerId),
          trickIndex_(trickIndex),
          cards_(detail::HoldList(std::move(cards))),
          trickPoints_(trickPoints) {}

    int64_t MoveId() const { return moveId_; }
    // Taken from the caller, not worked out from Cards, so the record stays consistent only if
    // both came from the same trick.
    int32_t WinnerPlayerId() const { return winnerPlayerId_; }
    int32_t TrickIndex() const { return trickIndex_; }
    const std::vector<TrickCardSnapshot>& Cards() const { return *cards_; }
    // Not summed from Cards, which hold seats and ids but no points. A reader that wants to verify
    // the figure needs the card values from elsewhere.
    int32_t TrickPoints() const { return trickPoints_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    int64_t moveId_;
    int32_t winnerPlayerId_;
    int32_t trickIndex_;
    EventList<TrickCardSnapshot> cards_;
    int32_t trickPoints_;
};

// The round's points changed after a trick or a sung suit.
class RoundScoreUpdatedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.RoundScoreUpdatedEvent";

    // The last two arguments convert into each other in a call with parentheses: passing (true,
    // 20) instead of (20, true) compiles and stores 1 point with the flag set.
    RoundScoreUpdatedEvent(int64_t eventId, int64_t stateSequence, int32_t trickIndex,
                           std::optional<std::vector<int32_t>> partScore, int32_t totalSungPoints, bool hasSungThisTurn)
        : GameEventRecord(eventId, stateSequence),
          trickIndex_(trickIndex),
          partScore_(detail::HoldList(std::move(partScore))),
          totalSungPoints_(totalSungPoints),
          hasSungThisTurn_(hasSungThisTurn) {}

    int32_t TrickIndex() const { return trickIndex_; }
    // The length is not checked, so test the size before indexing a team's entry.
    const std::vector<int32_t>& PartScore() const { return *partScore_; }
    // The list itself, shared by every copy of the record, for holders that keep it without copying.
    const EventList<int32_t>& SharedPartScore() const { return partScore_; }
    // Held beside PartScore and not added to it here; whether the part score already includes
    // these points is up to whoever builds the record.
    int32_t TotalSungPoints() const { return totalSungPoints_; }
    bool HasSungThisTurn() const { return hasSungThisTurn_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    int32_t trickIndex_;
    EventList<int32_t> partScore_;
    int32_t totalSungPoints_;
    bool hasSungThisTurn_;
};

// The seat to act changes, with the reason the controller gave.
class ActivePlayerChangedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.ActivePlayerChangedEvent";

    // Carries a seat but no move id, since it derives directly from GameEventRecord. A repeat of
    // the seat that was already active is accepted, because the record knows no previous seat.
    ActivePlayerChangedEvent(int64_t eventId, int64_t stateSequence, int32_t playerId,
                             std::optional<std::string> reason)
        : GameEventRecord(eventId, stateSequence), playerId_(playerId), reason_(detail::HoldText(std::move(reason))) {}

    int32_t PlayerId() const { return playerId_; }
    // Free text, not an enumeration: code that branches on it depends on the exact wording the
    // publisher used.
    const std::string& Reason() const { return reason_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    int32_t playerId_;
    std::string reason_;
};

// A round's score row is added to the score sheet (team 1 first in each row).
class ScoreSummaryUpdatedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.ScoreSummaryUpdatedEvent";

    // Only the outer list can be absent. A row is a plain vector, so a missing row can at most be
    // an empty one.
    ScoreSummaryUpdatedEvent(int64_t eventId, int64_t stateSequence,
                             std::optional<std::vector<std::vector<int32_t>>> matchScores)
        : GameEventRecord(eventId, stateSequence), matchScores_(detail::HoldList(std::move(matchScores))) {}

    // The first index picks the round's row and the second the team: with rows {80, 50} and {30,
    // 100}, MatchScores()[1][0] is 30, team 1's figure in the second row. Row lengths are not
    // checked.
    const std::vector<std::vector<int32_t>>& MatchScores() const { return *matchScores_; }
    // The list behind MatchScores, for a holder that shares it; the other accessor's reference is
    // tied to the record's own hold on the list.
    const EventList<std::vector<int32_t>>& SharedMatchScores() const { return matchScores_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    EventList<std::vector<int32_t>> matchScores_;
};

// The tenth trick of a round is collected.
class RoundEndedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.RoundEndedEvent";

    // The two score lists differ in nesting, so the compiler rejects them in swapped places.
    // winnerTeamId is not checked against either.
    RoundEndedEvent(int64_t eventId, int64_t stateSequence, std::optional<std::vector<int32_t>> partScore,
                    int32_t winnerTeamId, std::optional<std::vector<std::vector<int32_t>>> matchScoreSheet)
        : GameEventRecord(eventId, stateSequence),
          partScore_(detail::HoldList(std::move(partScore))),
          winnerTeamId_(winnerTeamId),
          matchScoreSheet_(detail::HoldList(std::move(matchScoreSheet))) {}

    // One flat list for the round just ended, whereas MatchScoreSheet is a list of rows; the
    // constructor does not append the one to the other.
    const std::vector<int32_t>& PartScore() const { return *partScore_; }
    const EventList<int32_t>& SharedPartScore() const { return partScore_; }
    // Stored as given, not found by comparing the PartScore entries, so a rule for ties has to be
    // applied before the record is built.
    int32_t WinnerTeamId() const { return winnerTeamId_; }
    const std::vector<std::vector<int32_t>>& MatchScoreSheet() const { return *matchScoreSheet_; }
    const EventList<std::vector<int32_t>>& SharedMatchScoreSheet() const { return matchScoreSheet_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    EventList<int32_t> partScore_;
    int32_t winnerTeamId_;
    EventList<std::vector<int32_t>> matchScoreSheet_;
};

// The seat records changed.
class PlayerAssignmentsChangedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName =
        "kelvo_game_logic.Infrastructure.Events.PlayerAssignmentsChangedEvent";

    // The record does not say which seats differ: it carries a list and a reason, and a reader
    // that wants the change must compare the list with the one it already holds.
    PlayerAssignmentsChangedEvent(int64_t eventId, int64_t stateSequence,
                                  std::optional<std::vector<PlayerAssignmentSnapshot>> assignments,
                                  std::optional<std::string> reason)
        : GameEventRecord(eventId, stateSequence),
          assignments_(detail::HoldList(std::move(assignments))),
          reason_(detail::HoldText(std::move(reason))) {}

    const std::vector<PlayerAssignmentSnapshot>& Assignments() const { return *assignments_; }
    const std::string& Reason() const { return reason_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    EventList<PlayerAssignmentSnapshot> assignments_;
    std::string reason_;
};

// A sung suit is accepted and scored.
class SingDeclaredEvent final : public detail::SeatMoveRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.SingDeclaredEvent";

    // singColor is followed by two int32_t values, and char16_t converts to int32_t silently, so
    // an argument out of place among the three still compiles.
    SingDeclaredEvent(int64_t eventId, int64_t stateSequence, int64_t moveId, int32_t playerId, char16_t singColor,
                      int32_t pointsAwarded, int32_t totalSungPoints, std::optional<std::string> userId, bool isBot,
                      std::optional<std::string> displayName)
        : SeatMoveRecord(eventId, stateSequence, moveId, playerId, std::move(userId), isBot, std::move(displayName)),
          singColor_(singColor),
          pointsAwarded_(pointsAwarded),
          totalSungPoints_(totalSungPoints) {}

    char16_t SingColor() const { return singColor_; }
    int32_t PointsAwarded() const { return pointsAwarded_; }
    // Not accumulated here: passing 40 awarded and 60 in total stores exactly those two, and a
    // caller that leaves the award out of the total publishes a total without it.
    int32_t TotalSungPoints() const { return totalSungPoints_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    char16_t singColor_;
    int32_t pointsAwarded_;
    int32_t totalSungPoints_;
};

// The engaged seat may choose among these suits; nothing publishes it, the envelope carries it.
class TrumpSelectionOpenedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.TrumpSelectionOpenedEvent";

    // The seat is named by number alone; there is no move id because this is an offer to choose,
    // while the choice itself travels as TrumpChosenEvent.
    TrumpSelectionOpenedEvent(int64_t eventId, int64_t stateSequence, int32_t engagedPlayerId,
                              std::optional<std::vector<char16_t>> allowedSuits)
        : GameEventRecord(eventId, stateSequence),
          engagedPlayerId_(engagedPlayerId),
          allowedSuits_(detail::HoldList(std::move(allowedSuits))) {}

    int32_t EngagedPlayerId() const { return engagedPlayerId_; }
    // Each element is one UTF-16 code unit, the same form as TrumpColor, so the chosen suit can be
    // compared with an entry directly.
    const std::vector<char16_t>& AllowedSuits() const { return *allowedSuits_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    int32_t engagedPlayerId_;
    EventList<char16_t> allowedSuits_;
};

// A team reaches the score limit.
class MatchEndedEvent final : public detail::GameEventRecord {
public:
    static constexpr std::string_view TypeFullName = "kelvo_game_logic.Infrastructure.Events.MatchEndedEvent";

    // Three int32_t arguments in a row, so any exchange among them compiles. The order is team 1's
    // total, team 2's total, then the winner's id.
    MatchEndedEvent(int64_t eventId, int64_t stateSequence, int32_t team1Total, int32_t team2Total,
                    int32_t winningTeamId)
        : GameEventRecord(eventId, stateSequence),
          team1Total_(team1Total),
          team2Total_(team2Total),
          winningTeamId_(winningTeamId) {}

    int32_t Team1Total() const { return team1Total_; }
    int32_t Team2Total() const { return team2Total_; }
    // Not derived from the totals: 90, 110 and winner 1 are stored just so, which leaves the
    // decision, a tie included, to the caller.
    int32_t WinningTeamId() const { return winningTeamId_; }

    std::string_view GetTypeFullName() const override { return TypeFullName; }

private:
    int32_t team1Total_;
    int32_t team2Total_;
    int32_t winningTeamId_;
};

}  // namespace kelvo_game_logic::Infrastructure::Events
