// The round buffer's event handlers, its readers of the snapshot text and its documents.
#include "telemetry/game_data_buffer.h"

#include "game_model/seat_field_codec.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/parse.h"
#include "platform/core/text.h"
#include "platform/core/time.h"

namespace kelvo_game_logic::Infrastructure::Logging {

namespace Ev = kelvo_game_logic::Infrastructure::Events;
using kelvo::platform::Format;
using kelvo::platform::Log;
using kelvo::platform::Utf16UnitToUtf8;

namespace {

bool IsBlankText(std::string_view text) { return kelvo::platform::Trim(text).empty(); }

// Cuts at each separator and keeps empty pieces, so "a||b" gives "a", "" and "b", and an empty
// text gives one empty piece. Callers skip the blanks themselves. The pieces are views into the
// text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return pieces;
}

// Seats 1 and 3 form team 0. Any other number falls to team 1, including the 0 that
// ExtractAssignments stores for an unreadable seat.
int32_t TeamOf(int32_t seat) { return seat == 1 || seat == 3 ? 0 : 1; }

int64_t NowMs() { return kelvo::platform::Clock::UtcNow().ToUnixMilliseconds(); }

}  // namespace

// The follower list sits in a shared block of its own so that handles can watch it through a weak
// pointer after the buffer is gone. Ids count up and are not reused, so an old handle can't remove
// a later follower, and the map's order makes calls run in order of registration.
struct GameDataBuffer::Followers {
    std::map<int, RoundEndedFollower> list;
    int next = 0;
};

namespace {

// Removal happens through Dispose alone: dropping the handle without it leaves the follower
// registered.
class FollowerHandle final : public kelvo::platform::IDisposable {
public:
    FollowerHandle(std::weak_ptr<void> owner, std::function<void()> remove) : owner_(std::move(owner)), remove_(std::move(remove)) {}
    void Dispose() override {
        // An expired owner means the buffer and its list are gone, so there is nothing to remove.
        // Clearing the function afterwards makes a second Dispose do nothing.
        if (remove_ && !owner_.expired()) remove_();
        remove_ = nullptr;
    }

private:
    std::weak_ptr<void> owner_;
    std::function<void()> remove_;
};

}  // namespace

GameDataBuffer::GameDataBuffer(std::shared_ptr<Ev::IGameEventBus> eventBus) : followers_(std::make_shared<Followers>()) {
    // Tested before the first subscription, so a failed construction leaves no handler on a bus
    // that points at a dead buffer.
    if (!eventBus) throw kelvo::platform::ArgumentNullException("eventBus");
    Subscribe<Ev::MatchStartedEvent>(*eventBus, &GameDataBuffer::OnMatchStarted);
    Subscribe<Ev::CardsDealtEvent>(*eventBus, &GameDataBuffer::OnCardsDealt);
    Subscribe<Ev::EngagementDeclaredEvent>(*eventBus, &GameDataBuffer::OnEngagementDeclared);
    Subscribe<Ev::EngagementResolvedEvent>(*eventBus, &GameDataBuffer::OnEngagementResolved);
    Subscribe<Ev::TrumpChosenEvent>(*eventBus, &GameDataBuffer::OnTrumpChosen);
    Subscribe<Ev::CardPlayedEvent>(*eventBus, &GameDataBuffer::OnCardPlayed);
    Subscribe<Ev::TrickWonEvent>(*eventBus, &GameDataBuffer::OnTrickWon);
    Subscribe<Ev::SingDeclaredEvent>(*eventBus, &GameDataBuffer::OnSingDeclared);
    Subscribe<Ev::ScoreSummaryUpdatedEvent>(*eventBus, &GameDataBuffer::OnScoreSummaryUpdated);
    Subscribe<Ev::RoundEndedEvent>(*eventBus, &GameDataBuffer::OnRoundEnded);
}

// The bus handlers hold a raw pointer to this buffer, so the subscriptions must end before its
// members are destroyed.
GameDataBuffer::~GameDataBuffer() { Dispose(); }

template <class TEvent>
void GameDataBuffer::Subscribe(Ev::IGameEventBus& bus, void (GameDataBuffer::*handler)(const TEvent&)) {
    // The handler captures this, which is why the buffer can't be copied and why each bus handle
    // is kept for Dispose to end.
    subscriptions_.push_back(bus.Subscribe<TEvent>([this, handler](TEvent gameEvent) { (this->*handler)(gameEvent); }));
}

std::unique_ptr<kelvo::platform::IDisposable> GameDataBuffer::FollowRoundEnded(RoundEndedFollower follower) {
    const int id = followers_->next++;
    followers_->list.emplace(id, std::move(follower));
    // The removal captures a weak pointer, not the buffer: a handle may then be disposed after the
    // buffer, and holding one doesn't keep the list alive.
    std::weak_ptr<Followers> weak = followers_;
    return std::make_unique<FollowerHandle>(weak, [weak, id] {
        if (auto f = weak.lock()) f->list.erase(id);
    });
}

// ---- readers of the snapshot ----

std::map<std::string, std::string> GameDataBuffer::ParseSerializedGameData(std::string_view text) {
    // Splits at the first colon of each piece, so a value may hold colons itself:
    // "Mode:a|Mode:b:c" ends as Mode = "b:c". Keys and values are kept untrimmed.
    std::map<std::string, std::string> values;
    if (text.empty()) return values;
    for (std::string_view piece : Split(text, '|')) {
        if (IsBlankText(piece)) continue;
        const size_t colon = piece.find(':');
        // Drops a piece with no colon or with an empty key. An empty value is kept, so "Mode:" is
        // present but empty, a case OnCardsDealt tells apart from a missing key.
        if (colon == std::string_view::npos || colon < 1) continue;
        values[std::string(piece.substr(0, colon))] = std::string(piece.substr(colon + 1));
    }
    return values;
}

std::vector<AssignmentSnapshot> GameDataBuffer::ExtractAssignments(std::string_view value) {
    // Rows are parted by semicolons and fields by commas: "1,false;2,true" gives two seats, the
    // second a bot, both without user id or nickname. The third field, the actor number, is not
    // read here.
    std::vector<AssignmentSnapshot> seats;
    if (IsBlankText(value)) return seats;
    for (std::string_view row : Split(value, ';')) {
        if (IsBlankText(row)) continue;
        const auto fields = Split(row, ',');
        // A row needs at least a seat and a bot flag. Beyond that, an unreadable seat becomes 0
        // and an unreadable flag false, and the row is still kept.
        if (fields.size() < 2) continue;
        AssignmentSnapshot seat;
        seat.Seat = kelvo::platform::TryParseInt32(kelvo::platform::Trim(fields[0])).value_or(0);
        seat.IsBot = kelvo::platform::TryParseBool(kelvo::platform::Trim(fields[1])).value_or(false);
        // Decoding comes after both splits, so a comma or semicolon that decoding yields stays
        // part of the text instead of cutting the row.
        if (fields.size() >= 4) seat.UserId = SeatFieldCodec::Decode(kelvo::platform::Trim(fields[3]));
        if (fields.size() >= 5) seat.Nickname = SeatFieldCodec::Decode(kelvo::platform::Trim(fields[4]));
        seats.push_back(std::move(seat));
    }
    return seats;
}

std::string GameDataBuffer::ExtractGameIdFromHeader(std::string_view header) {
    // Stops at the first GameId piece, where ParseSerializedGameData would keep the last. The key
    // must match exactly, and a missing one gives an empty string, which OnCardsDealt takes as
    // "keep the present id".
    if (header.empty()) return {};
    for (std::string_view piece : Split(header, '|')) {
        if (IsBlankText(piece)) continue;
        const size_t colon = piece.find(':');
        if (colon == std::string_view::npos || colon < 1) continue;
        if (piece.substr(0, colon) == "GameId") return std::string(piece.substr(colon + 1));
    }
    return {};
}

// ---- events ----

void GameDataBuffer::OnMatchStarted(const Ev::MatchStartedEvent& gameEvent) {
    Log::Info(Format("[GameDataBuffer] MatchStarted: SessionId={0}", gameEvent.SessionId().ToString()));
    const std::string id = gameEvent.SessionId().ToString("N");
    // The game id starts out equal to the session id; a deal whose header carries a GameId
    // replaces it, while SessionId stays.
    session_ = SessionState{};
    session_->GameId = id;
    session_->SessionId = id;
    // Rounds still waiting go with the old match. BuildDocument takes ids, players and totals from
    // the present session, so a round left here would be written under the new match.
    completedRounds_.clear();
    currentRound_.reset();
    currentTrick_.reset();
    closedRoundCount_ = 0;
}

void GameDataBuffer::OnCardsDealt(const Ev::CardsDealtEvent& gameEvent) {
    if (currentRound_) {
        Log::Warning("[GameDataBuffer] Previous round was not completed before new CardsDealt; closing it now.");
        // The unfinished round keeps IsComplete false, so BuildRoundCheckpoint reports it as
        // partial. Counting it keeps ids apart: with two rounds closed and round 3 open, round 3
        // is stored, the count becomes 3 and the new round gets id 4.
        completedRounds_.push_back(std::move(*currentRound_));
        currentRound_.reset();
        ++closedRoundCount_;
    }
    Log::Info(Format("[GameDataBuffer] CardsDealt: RoundId will be {0}", closedRoundCount_ + 1));
    const auto values = ParseSerializedGameData(gameEvent.SerializedGameData());
    RoundState round;
    // The id is one above the closed count, so once this round closes and the count rises,
    // CompletedRoundCount equals its id. The exporter relies on that.
    round.RoundId = closedRoundCount_ + 1;
    round.FirstPlayer = 1;
    if (auto it = values.find("PartFirstPlayer"); it != values.end()) {
        round.FirstPlayer = kelvo::platform::TryParseInt32(it->second).value_or(1);
    }
    round.StartedUtc = NowMs();
    if (auto it = values.find("PlayerAssignments"); it != values.end()) round.Assignments = ExtractAssignments(it->second);
    // Without a session the round is still collected, but no document can be built from it.
    if (session_) {
        // The player list is rebuilt from each deal, so it follows changes of seat or bot. A deal
        // without readable assignments leaves it empty.
        session_->Players.clear();
        for (const auto& a : round.Assignments) session_->Players.push_back({a.Seat, a.UserId, a.Nickname, a.IsBot, TeamOf(a.Seat)});
        const std::string gameId = ExtractGameIdFromHeader(gameEvent.SerializedHeader());
        if (!gameId.empty()) session_->GameId = gameId;
        // Three cases: no Mode key sets "local", an empty value keeps the mode already known, and
        // any other value replaces it.
        if (auto it = values.find("Mode"); it == values.end()) {
            session_->Mode = "local";
        } else if (!it->second.empty()) {
            session_->Mode = it->second;
        }
    }
    currentRound_ = std::move(round);
    currentTrick_.reset();
}

void GameDataBuffer::OnEngagementResolved(const Ev::EngagementResolvedEvent& gameEvent) {
    if (!currentRound_) {
        Log::Warning("[GameDataBuffer] EngagementResolved received but no current round.");
        return;
    }
    Log::Info(Format("[GameDataBuffer] EngagementResolved: EngagedPlayer={0}, PartValue={1}", gameEvent.EngagedPlayerId(),
                     gameEvent.PartValue()));
    // The engaged player and the value stay unset until this event, which lets a document tell
    // "not resolved yet" from a real value.
    currentRound_->EngagedPlayer = gameEvent.EngagedPlayerId();
    currentRound_->PartValue = gameEvent.PartValue();
}

void GameDataBuffer::OnTrumpChosen(const Ev::TrumpChosenEvent& gameEvent) {
    if (!currentRound_) {
        Log::Warning("[GameDataBuffer] TrumpChosen received but no current round.");
        return;
    }
    // The suit is a single UTF-16 unit; it is converted for the log only, and the round keeps the
    // unit.
    Log::Info(Format("[GameDataBuffer] TrumpChosen: Trump={0}", Utf16UnitToUtf8(gameEvent.TrumpColor())));
    currentRound_->Trump = gameEvent.TrumpColor();
}

void GameDataBuffer::OnCardPlayed(const Ev::CardPlayedEvent& gameEvent) {
    if (!currentRound_) {
        Log::Warning("[GameDataBuffer] CardPlayed received but no current round.");
        return;
    }
    // No event opens a trick, so its first card does. A card with another index starts a new trick
    // in place of the one in progress.
    if (!currentTrick_ || currentTrick_->TrickIndex != gameEvent.TrickIndex()) {
        currentTrick_ = TrickState{};
        currentTrick_->TrickIndex = gameEvent.TrickIndex();
    }
    currentTrick_->Cards.push_back({gameEvent.PlayerId(), gameEvent.CardId().value_or(""), gameEvent.UserId(), gameEvent.IsBot()});
}

void GameDataBuffer::OnTrickWon(const Ev::TrickWonEvent& gameEvent) {
    if (!currentRound_) {
        Log::Warning("[GameDataBuffer] TrickWon received but no current round.");
        return;
    }
    // A trick without cards can't be won, and a repeated TrickWon also stops here because the
    // first one cleared the trick.
    if (!currentTrick_) {
        Log::Warning("[GameDataBuffer] TrickWon received but no current trick.");
        return;
    }
    Log::Info(Format("[GameDataBuffer] TrickWon: TrickIndex={0}, Winner={1}, Points={2}", gameEvent.TrickIndex(),
                     gameEvent.WinnerPlayerId(), gameEvent.TrickPoints()));
    currentTrick_->Winner = gameEvent.WinnerPlayerId();
    currentTrick_->Points = gameEvent.TrickPoints();
    currentTrick_->IsComplete = true;
    // Moving out of the optional doesn't empty it. Without the reset, the next card with the same
    // index would be added to a trick already stored.
    currentRound_->Tricks.push_back(std::move(*currentTrick_));
    currentTrick_.reset();
}

void GameDataBuffer::OnSingDeclared(const Ev::SingDeclaredEvent& gameEvent) {
    if (!currentRound_) {
        Log::Warning("[GameDataBuffer] SingDeclared received but no current round.");
        return;
    }
    Log::Info(Format("[GameDataBuffer] SingDeclared: Seat={0}, Color={1}, Points={2}", gameEvent.PlayerId(),
                     Utf16UnitToUtf8(gameEvent.SingColor()), gameEvent.PointsAwarded()));
    currentRound_->Sings.push_back({gameEvent.PlayerId(), gameEvent.SingColor(), gameEvent.PointsAwarded(), gameEvent.UserId()});
}

void GameDataBuffer::OnScoreSummaryUpdated(const Ev::ScoreSummaryUpdatedEvent& gameEvent) {
    if (!session_) return;
    const auto& sheet = gameEvent.MatchScores();
    // The totals are summed afresh from the whole sheet, so a repeated event doesn't count twice.
    // Rows {100, 62} and {90, 72} give 190 and 134. A row with fewer than two numbers is skipped.
    int32_t team1 = 0;
    int32_t team2 = 0;
    for (const auto& row : sheet) {
        if (row.size() < 2) continue;
        team1 += row[0];
        team2 += row[1];
    }
    session_->Team1Total = team1;
    session_->Team2Total = team2;
}

void GameDataBuffer::OnRoundEnded(const Ev::RoundEndedEvent& gameEvent) {
    if (!currentRound_) {
        Log::Warning("[GameDataBuffer] RoundEnded received but no current round.");
    } else {
        Log::Info(Format("[GameDataBuffer] RoundEnded: RoundId={0}, WinnerTeamId={1}", currentRound_->RoundId,
                         gameEvent.WinnerTeamId()));
        const auto& part = gameEvent.PartScore();
        // Takes the first two numbers; with fewer, the final scores stay unset and the round still
        // closes as complete.
        if (part.size() >= 2) currentRound_->FinalScores = std::vector<int32_t>{part[0], part[1]};
        currentRound_->IsComplete = true;
        completedRounds_.push_back(std::move(*currentRound_));
        currentRound_.reset();
        currentTrick_.reset();
        ++closedRoundCount_;
        // The totals are those of the last score summary, so a summary that arrives after this
        // event doesn't count towards the test here.
        if (session_ && (session_->Team1Total >= session_->TargetScore || session_->Team2Total >= session_->TargetScore)) {
            session_->IsMatchComplete = true;
            session_->WinnerTeamId = session_->Team1Total < session_->TargetScore ? 1 : 0;
        }
    }
    // Handed on after the round is closed: a follower finds it among the completed rounds. A copy, so a
    // follower may dispose its handle (or another's) while being called.
    auto followers = followers_;
    // Ids are listed first and looked up again before each call, so the map may change meanwhile:
    // a removed follower is skipped, and one added during the calls waits for the next round end.
    // The shared pointer held above keeps the list alive even if a follower destroys the buffer.
    std::vector<int> ids;
    for (const auto& [id, f] : followers->list) ids.push_back(id);
    for (int id : ids) {
        auto it = followers->list.find(id);
        if (it == followers->list.end()) continue;
        RoundEndedFollower follower = it->second;
        follower(gameEvent);
    }
}

// ---- documents ----

RoundCheckpointDocument GameDataBuffer::BuildDocument(const RoundState& round, bool partial) const {
    // Reads the session without a test, so callers must make sure there is one. Players, mode and
    // totals are the session's at the time of building, not those at the end of the round.
    RoundCheckpointDocument document;
    document.GameId = session_->GameId;
    document.SessionId = session_->SessionId;
    document.RoundId = round.RoundId;
    document.IsPartial = partial;
    document.CreatedUtc = NowMs();
    document.Config = ConfigData{session_->Mode, session_->TargetScore};
    document.Players = session_->Players;
    RoundData data;
    data.FirstPlayer = round.FirstPlayer;
    data.EngagedPlayer = round.EngagedPlayer;
    data.Trump = round.Trump;
    data.PartValue = round.PartValue;
    data.Assignments = round.Assignments;
    data.Sings = round.Sings;
    data.FinalScores = round.FinalScores;
    for (const auto& t : round.Tricks) data.Tricks.push_back({t.TrickIndex, t.Cards, t.Winner, t.Points});
    // The trick in progress belongs to the round in progress. Comparing ids keeps it out of
    // another unfinished round: with round 3 closed early and round 4 running, a document for 3
    // must not receive a trick of 4. It goes in without winner or points.
    if (partial && currentTrick_ && !currentTrick_->Cards.empty() && currentRound_ && currentRound_->RoundId == round.RoundId) {
        data.Tricks.push_back({currentTrick_->TrickIndex, currentTrick_->Cards, std::nullopt, std::nullopt});
    }
    document.Round = std::move(data);
    document.Stats = CumulativeStats{session_->Team1Total, session_->Team2Total, session_->IsMatchComplete, session_->WinnerTeamId};
    return document;
}

std::optional<RoundCheckpointDocument> GameDataBuffer::BuildRoundCheckpoint(int32_t roundId) const {
    if (!session_) return std::nullopt;
    // Completed rounds are searched first. One that was closed by the next deal instead of a round
    // end is found here too, and comes out as partial.
    for (const auto& round : completedRounds_) {
        if (round.RoundId == roundId) return BuildDocument(round, !round.IsComplete);
    }
    if (currentRound_ && currentRound_->RoundId == roundId) return BuildDocument(*currentRound_, !currentRound_->IsComplete);
    return std::nullopt;
}

std::optional<RoundCheckpointDocument> GameDataBuffer::BuildPartialRoundCheckpoint() const {
    // Building changes nothing, so the same round can be written again later, under the same id,
    // with more tricks or as complete.
    if (!session_ || !currentRound_) return std::nullopt;
    return BuildDocument(*currentRound_, true);
}

void GameDataBuffer::MarkRoundFlushed(int32_t roundId) {
    // The round in progress is left alone, and an unknown id does nothing.
    std::erase_if(completedRounds_, [roundId](const RoundState& r) { return r.RoundId == roundId; });
}

void GameDataBuffer::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Subscriptions end before the state is cleared, so no later event can fill it again.
    for (auto& subscription : subscriptions_) subscription->Dispose();
    subscriptions_.clear();
    // The list is emptied but the block stays, so handles still held by followers can be disposed
    // later and simply find nothing to erase.
    followers_->list.clear();
    session_.reset();
    completedRounds_.clear();
    currentRound_.reset();
    currentTrick_.reset();
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
