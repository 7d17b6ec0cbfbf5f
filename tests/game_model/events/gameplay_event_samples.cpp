// Sample records of every kind and their field-by-field descriptions.
#include "gameplay_event_samples.h"

#include <sstream>

#include "platform/core/guid.h"

namespace kelvo_game_logic::Infrastructure::Events::TestSupport {

namespace {

// The four seats mix the cases a seat can hold: an actor number that is present or absent, a user
// id that is given, absent (seat 2) or empty (seat 4), both bot states, and a name with a
// non-ASCII letter. RoundStarted and PlayerAssignmentsChanged share this list, so changing a seat
// changes both samples.
std::vector<PlayerAssignmentSnapshot> Seats() {
    return {
        PlayerAssignmentSnapshot(1, 7, false, "user-1", "Amine", BotStatus::Unlocked),
        PlayerAssignmentSnapshot(2, std::nullopt, true, std::nullopt, "Bot 2", BotStatus::Locked),
        PlayerAssignmentSnapshot(3, 12, false, "user-3", "Zoé", BotStatus::Unlocked),
        PlayerAssignmentSnapshot(4, std::nullopt, true, "", "Bot 4", BotStatus::Unlocked),
    };
}

// Players stand in the order 2, 3, 4, 1 rather than sorted, so a round trip that reorders the
// cards shows up. Player 4 has an absent card id, which the record keeps apart from an empty one
// but a round trip turns into the empty text.
std::vector<TrickCardSnapshot> Trick() {
    return {TrickCardSnapshot(2, "1O"), TrickCardSnapshot(3, "12O"), TrickCardSnapshot(4, std::nullopt),
            TrickCardSnapshot(1, "3O")};
}

// Collects name=value pairs in one stream. The writing methods return the object itself, so calls
// chain and their order is the order of the output. Descriptions are compared as whole strings, so
// a kind's fields must be written in one fixed order.
class Describer {
public:
    explicit Describer(bool asReceived) : asReceived_(asReceived) {}

    // The 64-bit parameter takes the 32-bit fields as well, so ids, counts and scores share one
    // format.
    Describer& Field(const char* name, int64_t value) {
        out_ << name << '=' << value << ';';
        return *this;
    }
    Describer& Flag(const char* name, bool value) {
        out_ << name << '=' << (value ? "true" : "false") << ';';
        return *this;
    }
    // Writes the code unit in hexadecimal without padding: u'E' gives U+45. std::hex stays set on
    // the stream, so std::dec must follow, or later numbers would come out in hexadecimal too.
    Describer& Char(const char* name, char16_t value) {
        out_ << name << "=U+" << std::hex << static_cast<int>(value) << std::dec << ';';
        return *this;
    }
    Describer& Text(const char* name, const std::string& value) {
        out_ << name << "=\"" << value << "\";";
        return *this;
    }
    // An absent text is marked <absent> to tell it from an empty one, unless the description is of
    // the received form, where both are written as "". value_or yields a plain std::string, so the
    // call goes to the overload above and does not recurse.
    Describer& Text(const char* name, const std::optional<std::string>& value) {
        if (value || asReceived_) return Text(name, value.value_or(""));
        out_ << name << "=<absent>;";
        return *this;
    }
    // A missing number or character is marked <empty> whatever asReceived_ says, because optional
    // values survive a round trip. Zero stays distinct from missing: PartValue=0 against
    // PartValue=<empty>.
    template <class T>
    Describer& Optional(const char* name, const std::optional<T>& value) {
        if (!value) {
            out_ << name << "=<empty>;";
            return *this;
        }
        // A character goes to Char so that u'O' reads U+4F; through Field it would silently widen
        // and print as 79.
        if constexpr (std::is_same_v<T, char16_t>) return Char(name, *value);
        else return Field(name, *value);
    }
    // Each item is followed by a comma, the last one included: {25, 0} gives [25,0,] and an empty
    // list gives [].
    Describer& Ints(const char* name, const std::vector<int32_t>& values) {
        out_ << name << "=[";
        for (int32_t v : values) out_ << v << ',';
        out_ << "];";
        return *this;
    }
    // Each row is written as its own bracketed list, so row boundaries and empty rows stay
    // visible: {{120, 0}, {}} gives {row=[120,0,];row=[];};.
    Describer& Rows(const char* name, const std::vector<std::vector<int32_t>>& rows) {
        out_ << name << "={";
        for (const auto& row : rows) Ints("row", row);
        out_ << "};";
        return *this;
    }
    // Writes the seats in list order and ends each with a bar. BotStatus is an enumeration and is
    // cast to its number for Field.
    Describer& Seats(const char* name, const std::vector<PlayerAssignmentSnapshot>& seats) {
        out_ << name << "={";
        for (const auto& s : seats) {
            Field("LogicalPlayerId", s.LogicalPlayerId()).Optional("ActorNumber", s.ActorNumber());
            Flag("IsBot", s.IsBot()).Text("UserId", s.UserId()).Text("DisplayName", s.DisplayName());
            Field("BotStatus", static_cast<int>(s.BotStatus()));
            out_ << '|';
        }
        out_ << "};";
        return *this;
    }
    // Card ids may be absent here, so Text picks its optional overload and the result depends on
    // asReceived_.
    Describer& Cards(const char* name, const std::vector<TrickCardSnapshot>& cards) {
        out_ << name << "={";
        for (const auto& c : cards) Field("PlayerId", c.PlayerId()).Text("CardId", c.CardId());
        out_ << "};";
        return *this;
    }
    // Hands differ in length, so the bar marks where one player's cards stop. A hand built without
    // a card list reads back as an empty one and therefore shows only its PlayerId.
    Describer& Hands(const char* name, const std::vector<PlayerHandSnapshot>& hands) {
        out_ << name << "={";
        for (const auto& h : hands) {
            Field("PlayerId", h.PlayerId());
            for (const auto& id : h.CardIds()) Text("CardId", id);
            out_ << '|';
        }
        out_ << "};";
        return *this;
    }
    Describer& Trail(const char* name, const std::vector<EngagementEntrySnapshot>& trail) {
        out_ << name << "={";
        for (const auto& e : trail) Field("PlayerId", e.PlayerId()).Text("Decision", e.Decision());
        out_ << "};";
        return *this;
    }
    Describer& Chars(const char* name, const std::vector<char16_t>& chars) {
        out_ << name << "={";
        for (char16_t c : chars) Char("c", c);
        out_ << "};";
        return *this;
    }

    // The overload without arguments ends a chain and returns what has been written so far.
    std::string Text() const { return out_.str(); }

private:
    // Read only when an optional text is absent; the other fields are described alike in both
    // modes.
    bool asReceived_;
    std::ostringstream out_;
};

}  // namespace

// Builds the samples in kind order, and callers rely on the position: index 6 is CardPlayed. Event
// ids run from 1 to 16 and each state sequence differs from its event id, so swapping the two
// header fields would be noticed.
std::vector<Sample> SamplesOfEveryKind() {
    using K = GameplayEventKind;
    kelvo::platform::Guid session;
    // All sixteen bytes of this value differ, so any change in byte order alters the text form
    // that Describe compares.
    kelvo::platform::Guid::TryParse("00112233-4455-6677-8899-aabbccddeeff", session);
    std::vector<Sample> samples;
    // Taking the record by value as auto keeps its concrete type, so make_shared stores the full
    // object behind the IGameEvent pointer and Describe can cast it back. The expected move id is
    // passed separately instead of being read from the record, which gives the tests an
    // independent value; nullopt marks the kinds that carry none.
    auto add = [&samples](K kind, auto record, std::optional<int64_t> moveId) {
        samples.push_back({kind, std::make_shared<const decltype(record)>(std::move(record)), moveId});
    };
    add(K::MatchStarted, MatchStartedEvent(1, 0, session), std::nullopt);
    add(K::RoundStarted, RoundStartedEvent(2, 3, 1, 4, std::nullopt, std::nullopt, Seats()), std::nullopt);
    add(K::EngagementDeclared,
        EngagementDeclaredEvent(3, 4, 11, 2, "Buy 120", 120, 2, "user-2", false, "Player 2"), 11);
    add(K::EngagementResolved,
        EngagementResolvedEvent(4, 5, 2, 130,
                                std::vector<EngagementEntrySnapshot>{{1, "Pass"}, {2, "Buy 120"}, {3, "+10"},
                                                                     {4, "Pass"}}),
        std::nullopt);
    add(K::TrumpChosen, TrumpChosenEvent(5, 6, 12, 2, u'E', std::nullopt, true, "Bot 2"), 12);
    // The hands hold three, zero, one and two cards, and player 2 has no list at all. The header
    // text is deliberately not empty, so its loss in a round trip can be seen.
    add(K::CardsDealt,
        CardsDealtEvent(6, 7, 13,
                        std::vector<PlayerHandSnapshot>{{1, std::vector<std::string>{"1O", "12B", "3C"}},
                                                        {2, std::nullopt},
                                                        {3, std::vector<std::string>{"7E"}},
                                                        {4, std::vector<std::string>{"10B", "11B"}}},
                        "StateSequence:7|Mode:online", "header-text"),
        13);
    add(K::CardPlayed,
        CardPlayedEvent(7, 8, 7, 1, "3O", 0, Trick(), 9, "user-1", false, "Amine"), 7);
    add(K::TrickWon, TrickWonEvent(8, 9, 15, 1, 0, Trick(), 25), 15);
    add(K::RoundScoreUpdated, RoundScoreUpdatedEvent(9, 10, 1, std::vector<int32_t>{25, 0}, 20, true),
        std::nullopt);
    add(K::ActivePlayerChanged, ActivePlayerChangedEvent(10, 11, 3, "TrickResolution"), std::nullopt);
    // The rows have two, zero and three items, so reading the sheet with a fixed row length would
    // fail.
    add(K::ScoreSummaryUpdated,
        ScoreSummaryUpdatedEvent(11, 12, std::vector<std::vector<int32_t>>{{120, 0}, {}, {0, 210, 5}}),
        std::nullopt);
    add(K::RoundEnded,
        RoundEndedEvent(12, 13, std::vector<int32_t>{98, 72}, 1,
                        std::vector<std::vector<int32_t>>{{120, 0}, {0, 130}}),
        std::nullopt);
    add(K::PlayerAssignmentsChanged, PlayerAssignmentsChangedEvent(13, 14, Seats(), "BotStatusChanged"),
        std::nullopt);
    // Points awarded (20) and the running total (60) differ, so exchanging these neighbouring
    // fields changes the description.
    add(K::SingDeclared, SingDeclaredEvent(14, 15, 16, 3, u'C', 20, 60, "user-3", false, "Zoé"), 16);
    add(K::TrumpSelectionOpened,
        TrumpSelectionOpenedEvent(15, 16, 2, std::vector<char16_t>{u'O', u'C', u'E', u'B'}), std::nullopt);
    add(K::MatchEnded, MatchEndedEvent(16, 17, 600, 600, 2), std::nullopt);
    return samples;
}

// Writes the type name and the two header fields first, then picks the branch by the record's
// dynamic type. A type that matches no branch gets just those three fields, so a new kind needs a
// branch here and a new field needs a call in its branch; otherwise comparisons pass without
// looking at them.
std::string Describe(const IGameEvent& record, bool asReceived) {
    Describer d(asReceived);
    d.Text("Type", std::string(record.GetTypeFullName()));
    d.Field("EventId", record.EventId()).Field("StateSequence", record.StateSequence());
    if (auto e = dynamic_cast<const MatchStartedEvent*>(&record)) {
        d.Text("SessionId", e->SessionId().ToString("D"));
    } else if (auto e = dynamic_cast<const RoundStartedEvent*>(&record)) {
        d.Field("PartNumber", e->PartNumber()).Field("PartFirstPlayer", e->PartFirstPlayer());
        d.Optional("PartValue", e->PartValue()).Optional("PartFire", e->PartFire()).Seats("Assignments", e->Assignments());
    } else if (auto e = dynamic_cast<const EngagementDeclaredEvent*>(&record)) {
        d.Field("MoveId", e->MoveId()).Field("PlayerId", e->PlayerId()).Text("Decision", e->Decision());
        d.Field("CurrentHighestBid", e->CurrentHighestBid()).Field("BiddingOrderIndex", e->BiddingOrderIndex());
        d.Text("UserId", e->UserId()).Flag("IsBot", e->IsBot()).Text("DisplayName", e->DisplayName());
    } else if (auto e = dynamic_cast<const EngagementResolvedEvent*>(&record)) {
        d.Field("EngagedPlayerId", e->EngagedPlayerId()).Field("PartValue", e->PartValue()).Trail("Trail", e->Trail());
    } else if (auto e = dynamic_cast<const TrumpChosenEvent*>(&record)) {
        d.Field("MoveId", e->MoveId()).Field("PlayerId", e->PlayerId()).Char("TrumpColor", e->TrumpColor());
        d.Text("UserId", e->UserId()).Flag("IsBot", e->IsBot()).Text("DisplayName", e->DisplayName());
    } else if (auto e = dynamic_cast<const CardsDealtEvent*>(&record)) {
        d.Field("MoveId", e->MoveId()).Hands("Hands", e->Hands()).Text("SerializedGameData", e->SerializedGameData());
        // The envelope does not carry this text, so the received form is empty whatever the record
        // holds. Unlike the absent texts, a present value is replaced here, which is why the
        // choice is made in this branch and not in Describer.
        d.Text("SerializedHeader", asReceived ? std::string() : e->SerializedHeader());
    } else if (auto e = dynamic_cast<const CardPlayedEvent*>(&record)) {
        d.Field("MoveId", e->MoveId()).Field("PlayerId", e->PlayerId()).Text("CardId", e->CardId());
        d.Field("TrickIndex", e->TrickIndex()).Cards("CardsInTrick", e->CardsInTrick());
        d.Field("RemainingHandCount", e->RemainingHandCount());
        d.Text("UserId", e->UserId()).Flag("IsBot", e->IsBot()).Text("DisplayName", e->DisplayName());
    } else if (auto e = dynamic_cast<const TrickWonEvent*>(&record)) {
        d.Field("MoveId", e->MoveId()).Field("WinnerPlayerId", e->WinnerPlayerId()).Field("TrickIndex", e->TrickIndex());
        d.Cards("Cards", e->Cards()).Field("TrickPoints", e->TrickPoints());
    } else if (auto e = dynamic_cast<const RoundScoreUpdatedEvent*>(&record)) {
        d.Field("TrickIndex", e->TrickIndex()).Ints("PartScore", e->PartScore());
        d.Field("TotalSungPoints", e->TotalSungPoints()).Flag("HasSungThisTurn", e->HasSungThisTurn());
    } else if (auto e = dynamic_cast<const ActivePlayerChangedEvent*>(&record)) {
        d.Field("PlayerId", e->PlayerId()).Text("Reason", e->Reason());
    } else if (auto e = dynamic_cast<const ScoreSummaryUpdatedEvent*>(&record)) {
        d.Rows("MatchScores", e->MatchScores());
    } else if (auto e = dynamic_cast<const RoundEndedEvent*>(&record)) {
        d.Ints("PartScore", e->PartScore()).Field("WinnerTeamId", e->WinnerTeamId());
        d.Rows("MatchScoreSheet", e->MatchScoreSheet());
    } else if (auto e = dynamic_cast<const PlayerAssignmentsChangedEvent*>(&record)) {
        d.Seats("Assignments", e->Assignments()).Text("Reason", e->Reason());
    } else if (auto e = dynamic_cast<const SingDeclaredEvent*>(&record)) {
        d.Field("MoveId", e->MoveId()).Field("PlayerId", e->PlayerId()).Char("SingColor", e->SingColor());
        d.Field("PointsAwarded", e->PointsAwarded()).Field("TotalSungPoints", e->TotalSungPoints());
        d.Text("UserId", e->UserId()).Flag("IsBot", e->IsBot()).Text("DisplayName", e->DisplayName());
    } else if (auto e = dynamic_cast<const TrumpSelectionOpenedEvent*>(&record)) {
        d.Field("EngagedPlayerId", e->EngagedPlayerId()).Chars("AllowedSuits", e->AllowedSuits());
    } else if (auto e = dynamic_cast<const MatchEndedEvent*>(&record)) {
        d.Field("Team1Total", e->Team1Total()).Field("Team2Total", e->Team2Total());
        d.Field("WinningTeamId", e->WinningTeamId());
    }
    return d.Text();
}

}  // namespace kelvo_game_logic::Infrastructure::Events::TestSupport
