// The seventeen kinds of table command, each a final record made once and never changed: its metadata
// first, then its fields in declaration order. The few normalisations of the family happen in the
// constructors (an absent trail, trick, collected trick or score sheet becomes an empty list); nothing is
// validated.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/game_table_command.h"
#include "table/table_command_values.h"

namespace kelvo_ui::GameTable::Commands {

// The seats' hands at a deal (or a rebuild).
class InitializeHandsCommand final : public GameTableCommand {
public:
    // The list is stored as given, so a null one stays null. HandViewController then drops every
    // hand it holds and raises no event, which differs from a list of seats with empty hands,
    // where each listed seat is notified.
    InitializeHandsCommand(CommandMetadata metadata, ReadOnlyList<PlayerHandView> hands)
        : GameTableCommand(std::move(metadata)), hands_(std::move(hands)) {}

    const ReadOnlyList<PlayerHandView>& Hands() const { return hands_; }
    // The view refers to a string literal, so it stays valid after the command is gone.
    // GameTableController dispatches on the type and not on this text.
    std::string_view KindName() const override { return "InitializeHandsCommand"; }

private:
    // Const, as are the fields of the other kinds: nothing can be reassigned after construction,
    // which is what lets several holders of a CommandPtr read one command without copying it.
    const ReadOnlyList<PlayerHandView> hands_;
};

// One card added to or removed from a seat's hand.
class UpdateHandCardCommand final : public GameTableCommand {
public:
    // Nothing is checked here; HandViewController interprets the values. With a hand of five, an
    // Add without an index and a remaining count of 6, the card goes to the end and nothing is
    // cut. With a count of 5 the same card is appended and then cut off again.
    UpdateHandCardCommand(CommandMetadata metadata, int32_t playerId, std::string cardId, HandUpdateAction action,
                          std::optional<int32_t> handIndex, int32_t remainingHandCount)
        : GameTableCommand(std::move(metadata)),
          playerId_(playerId),
          cardId_(std::move(cardId)),
          action_(action),
          handIndex_(std::move(handIndex)),
          remainingHandCount_(remainingHandCount) {}

    int32_t PlayerId() const { return playerId_; }
    const std::string& CardId() const { return cardId_; }
    HandUpdateAction Action() const { return action_; }
    // Read for an Add only. When absent the card goes to the end, and a value outside the hand is
    // clamped to its nearest end, so neither case is an error.
    const std::optional<int32_t>& HandIndex() const { return handIndex_; }
    // An upper limit applied after the add or remove: 0 empties the hand, a negative number
    // switches the cut off, and a number above the hand's size adds nothing.
    int32_t RemainingHandCount() const { return remainingHandCount_; }
    std::string_view KindName() const override { return "UpdateHandCardCommand"; }

private:
    const int32_t playerId_;
    const std::string cardId_;
    const HandUpdateAction action_;
    const std::optional<int32_t> handIndex_;
    const int32_t remainingHandCount_;
};

// A seat's hand emptied (no producer makes it; the view model handles it).
class ClearHandCommand final : public GameTableCommand {
public:
    // Clearing removes the seat's entry altogether, so HasHand becomes false. A seat that had no
    // entry is left alone and raises no event.
    ClearHandCommand(CommandMetadata metadata, int32_t playerId)
        : GameTableCommand(std::move(metadata)), playerId_(playerId) {}

    int32_t PlayerId() const { return playerId_; }
    std::string_view KindName() const override { return "ClearHandCommand"; }

private:
    const int32_t playerId_;
};

// The seat records changed.
class PlayerAssignmentsUpdatedCommand final : public GameTableCommand {
public:
    // The assignments are not passed through OrEmpty, so a null list reaches the consumer as null.
    // The reason is a plain string and has no absent state.
    PlayerAssignmentsUpdatedCommand(CommandMetadata metadata, ReadOnlyList<PlayerAssignmentView> assignments,
                                    std::string reason)
        : GameTableCommand(std::move(metadata)), assignments_(std::move(assignments)), reason_(std::move(reason)) {}

    const ReadOnlyList<PlayerAssignmentView>& Assignments() const { return assignments_; }
    const std::string& Reason() const { return reason_; }
    std::string_view KindName() const override { return "PlayerAssignmentsUpdatedCommand"; }

private:
    const ReadOnlyList<PlayerAssignmentView> assignments_;
    const std::string reason_;
};

// A seat sang a suit.
class SingDeclaredCommand final : public GameTableCommand {
public:
    // The award and the total travel as two separate numbers, and their relation is not checked.
    // Player, award and total are all int32_t, so swapped arguments still compile; keep the
    // parameter order in mind at call sites.
    SingDeclaredCommand(CommandMetadata metadata, int32_t playerId, char singColor, int32_t pointsAwarded,
                        int32_t totalSungPoints)
        : GameTableCommand(std::move(metadata)),
          playerId_(playerId),
          singColor_(singColor),
          pointsAwarded_(pointsAwarded),
          totalSungPoints_(totalSungPoints) {}

    int32_t PlayerId() const { return playerId_; }
    char SingColor() const { return singColor_; }
    int32_t PointsAwarded() const { return pointsAwarded_; }
    int32_t TotalSungPoints() const { return totalSungPoints_; }
    std::string_view KindName() const override { return "SingDeclaredCommand"; }

private:
    const int32_t playerId_;
    const char singColor_;
    const int32_t pointsAwarded_;
    const int32_t totalSungPoints_;
};

// One bid of the deal.
class EngagementDecisionRecordedCommand final : public GameTableCommand {
public:
    // Carries one entry together with the highest bid and the order index as the producer knew
    // them; neither number is computed from the entry. The whole trail comes separately, in
    // EngagementResolvedCommand.
    EngagementDecisionRecordedCommand(CommandMetadata metadata, EngagementEntryView entry, int32_t currentHighestBid,
                                      int32_t biddingOrderIndex)
        : GameTableCommand(std::move(metadata)),
          entry_(std::move(entry)),
          currentHighestBid_(currentHighestBid),
          biddingOrderIndex_(biddingOrderIndex) {}

    const EngagementEntryView& Entry() const { return entry_; }
    int32_t CurrentHighestBid() const { return currentHighestBid_; }
    int32_t BiddingOrderIndex() const { return biddingOrderIndex_; }
    std::string_view KindName() const override { return "EngagementDecisionRecordedCommand"; }

private:
    const EngagementEntryView entry_;
    const int32_t currentHighestBid_;
    const int32_t biddingOrderIndex_;
};

// A notice for a popup (no producer makes it and no consumer handles it).
class PopupNotificationCommand final : public GameTableCommand {
public:
    // The token map is held through a shared pointer to const, so the command shares the map and
    // does not copy it. A null pointer stays null, and a reader must test it before use.
    PopupNotificationCommand(CommandMetadata metadata, std::string message, PopupSeverity severity,
                             std::shared_ptr<const std::map<std::string, std::string>> tokens)
        : GameTableCommand(std::move(metadata)),
          message_(std::move(message)),
          severity_(severity),
          tokens_(std::move(tokens)) {}

    const std::string& Message() const { return message_; }
    PopupSeverity Severity() const { return severity_; }
    const std::shared_ptr<const std::map<std::string, std::string>>& Tokens() const { return tokens_; }
    std::string_view KindName() const override { return "PopupNotificationCommand"; }

private:
    const std::string message_;
    const PopupSeverity severity_;
    const std::shared_ptr<const std::map<std::string, std::string>> tokens_;
};

// A deal starts, with its contract and trump when already known.
class RoundStartedCommand final : public GameTableCommand {
public:
    // An absent value or fire is meaningful: the controller copies both optionals into the round
    // state, so an absent one wipes what the former deal left there. The trump colour is cleared
    // in either case.
    RoundStartedCommand(CommandMetadata metadata, int32_t partNumber, int32_t partFirstPlayer,
                        std::optional<int32_t> partValue, std::optional<char> partFire)
        : GameTableCommand(std::move(metadata)),
          partNumber_(partNumber),
          partFirstPlayer_(partFirstPlayer),
          partValue_(std::move(partValue)),
          partFire_(std::move(partFire)) {}

    int32_t PartNumber() const { return partNumber_; }
    int32_t PartFirstPlayer() const { return partFirstPlayer_; }
    const std::optional<int32_t>& PartValue() const { return partValue_; }
    const std::optional<char>& PartFire() const { return partFire_; }
    std::string_view KindName() const override { return "RoundStartedCommand"; }

private:
    const int32_t partNumber_;
    const int32_t partFirstPlayer_;
    const std::optional<int32_t> partValue_;
    const std::optional<char> partFire_;
};

// The engaged seat named the trump.
class TrumpChosenCommand final : public GameTableCommand {
public:
    // The colour is a plain char and not an optional, so this command can set a trump but cannot
    // clear one; RoundStartedCommand and RoundEndedSummaryCommand do the clearing.
    TrumpChosenCommand(CommandMetadata metadata, int32_t playerId, char trumpColor)
        : GameTableCommand(std::move(metadata)), playerId_(playerId), trumpColor_(trumpColor) {}

    int32_t PlayerId() const { return playerId_; }
    char TrumpColor() const { return trumpColor_; }
    std::string_view KindName() const override { return "TrumpChosenCommand"; }

private:
    const int32_t playerId_;
    const char trumpColor_;
};

// The bidding is over: the engaged seat, the contract and the trail of bids.
class EngagementResolvedCommand final : public GameTableCommand {
public:
    // OrEmpty turns a null trail into an empty list, so the controller can pass Trail() on to
    // ReplaceTrail without a test of its own. The trail replaces the recorded one and is not
    // appended to it.
    EngagementResolvedCommand(CommandMetadata metadata, int32_t engagedPlayerId, int32_t partValue,
                              ReadOnlyList<EngagementEntryView> trail)
        : GameTableCommand(std::move(metadata)),
          engagedPlayerId_(engagedPlayerId),
          partValue_(partValue),
          trail_(OrEmpty(std::move(trail))) {}

    // The view model's controller reads only the value and the trail of this command, so the
    // engaged seat has no effect there.
    int32_t EngagedPlayerId() const { return engagedPlayerId_; }
    int32_t PartValue() const { return partValue_; }
    const ReadOnlyList<EngagementEntryView>& Trail() const { return trail_; }
    std::string_view KindName() const override { return "EngagementResolvedCommand"; }

private:
    const int32_t engagedPlayerId_;
    const int32_t partValue_;
    const ReadOnlyList<EngagementEntryView> trail_;
};

// The deal's score and how the scoreboard shows it.
class ScoreboardUpdatedCommand final : public GameTableCommand {
public:
    // The score list is stored as given and may be null. The sung total, the flag and the display
    // mode are a snapshot sent along with it, so each update carries the full set and not a
    // difference from the last one.
    ScoreboardUpdatedCommand(CommandMetadata metadata, ReadOnlyList<int32_t> partScore, int32_t totalSungPoints,
                             bool hasSungThisTurn, ScoreDisplayMode mode)
        : GameTableCommand(std::move(metadata)),
          partScore_(std::move(partScore)),
          totalSungPoints_(totalSungPoints),
          hasSungThisTurn_(hasSungThisTurn),
          mode_(mode) {}

    const ReadOnlyList<int32_t>& PartScore() const { return partScore_; }
    int32_t TotalSungPoints() const { return totalSungPoints_; }
    bool HasSungThisTurn() const { return hasSungThisTurn_; }
    ScoreDisplayMode Mode() const { return mode_; }
    std::string_view KindName() const override { return "ScoreboardUpdatedCommand"; }

private:
    const ReadOnlyList<int32_t> partScore_;
    const int32_t totalSungPoints_;
    const bool hasSungThisTurn_;
    const ScoreDisplayMode mode_;
};

// A deal ended: its winner, its score and the score sheet.
class RoundEndedSummaryCommand final : public GameTableCommand {
public:
    // Both lists are kept as given here, so either can be null and a reader must test it. The
    // controller uses only the fact that this command arrived, as its sign to clear the round
    // state, and reads neither the winner nor the lists.
    RoundEndedSummaryCommand(CommandMetadata metadata, int32_t winnerTeamId, ReadOnlyList<int32_t> partScore,
                             ReadOnlyList<std::vector<int32_t>> matchScoreSheet)
        : GameTableCommand(std::move(metadata)),
          winnerTeamId_(winnerTeamId),
          partScore_(std::move(partScore)),
          matchScoreSheet_(std::move(matchScoreSheet)) {}

    int32_t WinnerTeamId() const { return winnerTeamId_; }
    const ReadOnlyList<int32_t>& PartScore() const { return partScore_; }
    const ReadOnlyList<std::vector<int32_t>>& MatchScoreSheet() const { return matchScoreSheet_; }
    std::string_view KindName() const override { return "RoundEndedSummaryCommand"; }

private:
    const int32_t winnerTeamId_;
    const ReadOnlyList<int32_t> partScore_;
    const ReadOnlyList<std::vector<int32_t>> matchScoreSheet_;
};

// The score sheet after a scored deal.
class ScoreSummaryUpdatedCommand final : public GameTableCommand {
public:
    // A null sheet becomes an empty list here, so a reader of MatchScores() needs no null test;
    // the sheet in RoundEndedSummaryCommand has no such guarantee.
    ScoreSummaryUpdatedCommand(CommandMetadata metadata, ReadOnlyList<std::vector<int32_t>> matchScores)
        : GameTableCommand(std::move(metadata)), matchScores_(OrEmpty(std::move(matchScores))) {}

    const ReadOnlyList<std::vector<int32_t>>& MatchScores() const { return matchScores_; }
    std::string_view KindName() const override { return "ScoreSummaryUpdatedCommand"; }

private:
    const ReadOnlyList<std::vector<int32_t>> matchScores_;
};

// A card joins the trick on the table.
class TrickCardPlacedCommand final : public GameTableCommand {
public:
    // The list is the whole trick with the new card already in it, not the cards before it. The
    // controller depends on this: a list of one card marks playerId as the leader, while a list of
    // three leaves the leader as it was. A null list becomes empty and marks no leader.
    TrickCardPlacedCommand(CommandMetadata metadata, int32_t playerId, std::string cardId, int32_t trickIndex,
                           ReadOnlyList<TrickCardView> currentTrick)
        : GameTableCommand(std::move(metadata)),
          playerId_(playerId),
          cardId_(std::move(cardId)),
          trickIndex_(trickIndex),
          currentTrick_(OrEmpty(std::move(currentTrick))) {}

    int32_t PlayerId() const { return playerId_; }
    const std::string& CardId() const { return cardId_; }
    // Not read by the view model's controller, which replaces the whole current trick and so needs
    // no position.
    int32_t TrickIndex() const { return trickIndex_; }
    const ReadOnlyList<TrickCardView>& CurrentTrick() const { return currentTrick_; }
    std::string_view KindName() const override { return "TrickCardPlacedCommand"; }

private:
    const int32_t playerId_;
    const std::string cardId_;
    const int32_t trickIndex_;
    const ReadOnlyList<TrickCardView> currentTrick_;
};

// A trick is won and leaves the table.
class TrickCollectedCommand final : public GameTableCommand {
public:
    // The collected cards are sent in full, so the history can complete the trick from this list.
    // A null list becomes an empty one. The winner matters twice: the pile is collected for that
    // seat, and it becomes the leader of the next trick.
    TrickCollectedCommand(CommandMetadata metadata, int32_t winnerPlayerId, int32_t trickIndex,
                          ReadOnlyList<TrickCardView> collectedCards, int32_t trickPoints)
        : GameTableCommand(std::move(metadata)),
          winnerPlayerId_(winnerPlayerId),
          trickIndex_(trickIndex),
          collectedCards_(OrEmpty(std::move(collectedCards))),
          trickPoints_(trickPoints) {}

    int32_t WinnerPlayerId() const { return winnerPlayerId_; }
    int32_t TrickIndex() const { return trickIndex_; }
    const ReadOnlyList<TrickCardView>& CollectedCards() const { return collectedCards_; }
    int32_t TrickPoints() const { return trickPoints_; }
    std::string_view KindName() const override { return "TrickCollectedCommand"; }

private:
    const int32_t winnerPlayerId_;
    const int32_t trickIndex_;
    const ReadOnlyList<TrickCardView> collectedCards_;
    const int32_t trickPoints_;
};

// A new match or deal clears the table's trick history and round state.
class TableClearedCommand final : public GameTableCommand {
public:
    // There is no payload because the kind itself is the message. Explicit keeps a CommandMetadata
    // from turning into a clearing command by implicit conversion.
    explicit TableClearedCommand(CommandMetadata metadata) : GameTableCommand(std::move(metadata)) {}

    std::string_view KindName() const override { return "TableClearedCommand"; }
};

// Another seat is to act.
class ActivePlayerChangedCommand final : public GameTableCommand {
public:
    // The reason may be absent on the way in, but is stored as an empty string. After
    // construction, no reason and an empty reason can't be told apart.
    ActivePlayerChangedCommand(CommandMetadata metadata, int32_t playerId, std::optional<std::string> reason)
        : GameTableCommand(std::move(metadata)), playerId_(playerId), reason_(reason.value_or("")) {}

    int32_t PlayerId() const { return playerId_; }
    const std::string& Reason() const { return reason_; }
    std::string_view KindName() const override { return "ActivePlayerChangedCommand"; }

private:
    const int32_t playerId_;
    const std::string reason_;
};

}  // namespace kelvo_ui::GameTable::Commands
