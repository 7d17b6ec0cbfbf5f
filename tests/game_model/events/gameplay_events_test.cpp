// The records' absent-value rules: no text becomes the empty text and no list the empty list, except the
// two card ids, which keep an absent value; optional values stay as given.
#include <gtest/gtest.h>

#include "game_model/events/gameplay_events.h"

namespace kelvo_game_logic::Infrastructure::Events {
namespace {

using std::nullopt;

// Passes nullopt for the texts and lists of each record, so callers can use the accessors without
// testing for a missing value. Optional numbers and characters are the contrast: they stay unset.
TEST(GameplayEventRecordsTest, AbsentTextsAndListsReadBackEmpty) {
    const RoundStartedEvent round(1, 2, 1, 1, nullopt, nullopt, nullopt);
    EXPECT_TRUE(round.Assignments().empty());
    EXPECT_FALSE(round.PartValue().has_value());
    EXPECT_FALSE(round.PartFire().has_value());

    const EngagementDeclaredEvent bid(1, 2, 3, 1, nullopt, 0, 1, nullopt, true, nullopt);
    EXPECT_EQ("", bid.Decision());
    EXPECT_EQ("", bid.UserId());
    EXPECT_EQ("", bid.DisplayName());

    // The list is examined within the same expression, while the temporary record still exists.
    EXPECT_TRUE(EngagementResolvedEvent(1, 2, 1, 80, nullopt).Trail().empty());

    const TrumpChosenEvent trump(1, 2, 3, 1, u'O', nullopt, true, nullopt);
    EXPECT_EQ("", trump.UserId());
    EXPECT_EQ("", trump.DisplayName());

    EXPECT_TRUE(TrumpSelectionOpenedEvent(1, 2, 1, nullopt).AllowedSuits().empty());

    // Here the absent serialized header already reads as empty in the record itself, without any
    // round trip.
    const CardsDealtEvent dealt(1, 2, 3, nullopt, nullopt, nullopt);
    EXPECT_TRUE(dealt.Hands().empty());
    EXPECT_EQ("", dealt.SerializedGameData());
    EXPECT_EQ("", dealt.SerializedHeader());

    // The card id is absent as well but is not checked here, because it is an exception to the
    // rule and has its own test below.
    const CardPlayedEvent played(1, 2, 3, 1, nullopt, 0, nullopt, 9, nullopt, true, nullopt);
    EXPECT_TRUE(played.CardsInTrick().empty());
    EXPECT_EQ("", played.UserId());
    EXPECT_EQ("", played.DisplayName());

    EXPECT_TRUE(TrickWonEvent(1, 2, 3, 1, 0, nullopt, 0).Cards().empty());
    EXPECT_TRUE(RoundScoreUpdatedEvent(1, 2, 0, nullopt, 0, false).PartScore().empty());
    EXPECT_EQ("", ActivePlayerChangedEvent(1, 2, 1, nullopt).Reason());
    EXPECT_TRUE(ScoreSummaryUpdatedEvent(1, 2, nullopt).MatchScores().empty());

    // Both lists are absent, the flat part score and the nested score sheet, and each falls back
    // on its own.
    const RoundEndedEvent ended(1, 2, nullopt, 1, nullopt);
    EXPECT_TRUE(ended.PartScore().empty());
    EXPECT_TRUE(ended.MatchScoreSheet().empty());

    const PlayerAssignmentsChangedEvent seats(1, 2, nullopt, nullopt);
    EXPECT_TRUE(seats.Assignments().empty());
    EXPECT_EQ("", seats.Reason());

    const SingDeclaredEvent sing(1, 2, 3, 1, u'B', 20, 20, nullopt, false, nullopt);
    EXPECT_EQ("", sing.UserId());
    EXPECT_EQ("", sing.DisplayName());
}

// The nested snapshots apply the fallback in their own right, so a list item needs no help from
// the record that holds it. The missing actor number stays unset, like the optional values of the
// records.
TEST(GameplayEventRecordsTest, SnapshotRecordsFollowTheSameRules) {
    const PlayerAssignmentSnapshot seat(2, nullopt, true, nullopt, nullopt, BotStatus::Locked);
    EXPECT_FALSE(seat.ActorNumber().has_value());
    EXPECT_EQ("", seat.UserId());
    EXPECT_EQ("", seat.DisplayName());
    EXPECT_EQ(BotStatus::Locked, seat.BotStatus());

    EXPECT_TRUE(PlayerHandSnapshot(1, nullopt).CardIds().empty());
    EXPECT_EQ("", EngagementEntrySnapshot(1, nullopt).Decision());
}

// Absent and empty are different states for a card id in memory, so code that reads one must
// handle nullopt. The difference lasts only until serialization, since the binary envelope gives
// back the empty text for both.
TEST(GameplayEventRecordsTest, CardIdsKeepAnAbsentValueAndTellItFromTheEmptyOne) {
    EXPECT_FALSE(TrickCardSnapshot(1, nullopt).CardId().has_value());
    EXPECT_EQ(std::optional<std::string>(""), TrickCardSnapshot(1, "").CardId());

    // The played card follows the same rule as the cards in the trick.
    EXPECT_FALSE(CardPlayedEvent(1, 2, 3, 1, nullopt, 0, nullopt, 9, "u", false, "n").CardId().has_value());
    EXPECT_EQ(std::optional<std::string>(""), CardPlayedEvent(1, 2, 3, 1, "", 0, nullopt, 9, "u", false, "n").CardId());
}

// Uses zero for the part value and the actor number, because a truth test on the number instead of
// on the optional would mistake zero for a missing value.
TEST(GameplayEventRecordsTest, OptionalValuesAndFieldsAreKeptAsGiven) {
    const RoundStartedEvent round(
        4, 9, 2, 3, 0, u'O',
        std::vector<PlayerAssignmentSnapshot>{PlayerAssignmentSnapshot(1, 0, false, "id", "Name", BotStatus::Unlocked)});
    EXPECT_EQ(4, round.EventId());
    EXPECT_EQ(9, round.StateSequence());
    EXPECT_EQ(std::optional<int32_t>(0), round.PartValue());  // zero is a value, not "none"
    EXPECT_EQ(std::optional<char16_t>(u'O'), round.PartFire());
    // Stops the test before the next line indexes a list that might be empty.
    ASSERT_EQ(1u, round.Assignments().size());
    EXPECT_EQ(std::optional<int32_t>(0), round.Assignments()[0].ActorNumber());
}

// Equal addresses prove that a copied record refers to the same list object, so copying costs no
// more for a long list. The accessors must keep returning references into that shared storage;
// returning by value would not even compile here.
TEST(GameplayEventRecordsTest, CopiesShareTheirListsInsteadOfCopyingThem) {
    const CardsDealtEvent dealt(1, 2, 3, std::vector<PlayerHandSnapshot>{{1, std::vector<std::string>{"1O"}}}, "s", "");
    const CardsDealtEvent copy = dealt;  // what each bus handler receives
    EXPECT_EQ(&dealt.Hands(), &copy.Hands());
    // The card list inside a hand is reached through the shared outer list, so it is the same
    // object too.
    EXPECT_EQ(&dealt.Hands()[0].CardIds(), &copy.Hands()[0].CardIds());
}

// Names use dots between the namespaces, not the C++ double colons. Describe writes this name
// first, so records of different types never compare equal even when their numbers agree.
TEST(GameplayEventRecordsTest, EachRecordNamesItsOwnQualifiedType) {
    EXPECT_EQ("kelvo_game_logic.Infrastructure.Events.CardPlayedEvent",
              CardPlayedEvent(1, 2, 3, 1, "1O", 0, nullopt, 9, "", true, "").GetTypeFullName());
    EXPECT_EQ("kelvo_game_logic.Infrastructure.Events.MatchEndedEvent", MatchEndedEvent(1, 2, 0, 0, 2).GetTypeFullName());
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Events
