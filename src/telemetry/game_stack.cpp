// Appending, looking up, walking and digesting the records of the game history.
#include "telemetry/game_stack.h"

#include <algorithm>

#include "game_model/game_data.h"
#include "platform/core/errors.h"
#include "platform/core/hashing.h"

namespace kelvo_game_logic::Infrastructure::Logging {

using kelvo::platform::ArgumentException;
using kelvo::platform::ArgumentNullException;
using kelvo::platform::ArgumentOutOfRangeException;
using kelvo::platform::InvalidOperationException;

namespace {

// Takes the header out of the optional or throws, so the constructor and Reset both refuse an
// absent header in the same way.
GameStackHeader Required(std::optional<GameStackHeader>&& header) {
    if (!header) throw ArgumentNullException("header");
    return std::move(*header);
}

// Builds the exception without throwing it; each caller writes the throw itself, so the control
// flow stays visible there.
ArgumentOutOfRangeException OutOfRange(const std::string& paramName) {
    return ArgumentOutOfRangeException(
        paramName, "Specified argument was out of the range of valid values. (Parameter '" + paramName + "')");
}

}  // namespace

GameStack::GameStack(std::optional<GameStackHeader> header) : header_(Required(std::move(header))) {
    // The construction counts as the first reset.
    ++resetVersion_;
    lastResetAtUtc_ = kelvo::platform::Clock::UtcNow();
}

void GameStack::Reset(std::optional<GameStackHeader> header) {
    // The check comes before any clearing: an absent header throws while the old header, moves and
    // metadata are still intact.
    header_ = Required(std::move(header));
    moves_.clear();
    sessionMetadata_.Clear();
    // PeekNextMoveId reads latest_ and not moves_, so it has to be dropped with them for ids to
    // start again at 1.
    latest_.reset();
    ++resetVersion_;
    lastResetAtUtc_ = kelvo::platform::Clock::UtcNow();
}

GameStack::MovePtr GameStack::Append(GameMoveType moveType, TextDictionary metadata,
                                     std::optional<std::string> serializedGameData, int64_t stateSequence) {
    // Only an absent text is replaced by a snapshot of the current GameData. A present but empty
    // text is kept, and RestoreGameData later refuses that move.
    if (!serializedGameData) serializedGameData = GameData::Serialize();
    // The count is read before the push, so a record's Index() equals its position in moves_: the
    // first gets 0, the next 1.
    auto record = std::make_shared<const GameMoveRecord>(MoveCount(), moveType, stateSequence,
                                                         kelvo::platform::Clock::UtcNow(), std::move(metadata),
                                                         std::move(serializedGameData));
    moves_.push_back(record);
    latest_ = record;
    return record;
}

GameStack::MovePtr GameStack::RecordInitialState(std::optional<std::string> serializedGameData, TextDictionary metadata) {
    // A second call throws; EnsureInitialStateRecorded is the variant that tolerates repeats.
    if (HasRecordedInitialState()) throw InvalidOperationException("Initial state already recorded.");
    return Append(GameMoveType::GameStart, std::move(metadata), std::move(serializedGameData), GameData::StateSequence());
}

GameStack::MovePtr GameStack::RecordMove(GameMoveType moveType, TextDictionary metadata,
                                         std::optional<std::string> serializedGameData,
                                         std::optional<int64_t> stateSequence) {
    if (!HasRecordedInitialState()) {
        throw InvalidOperationException("Initial state must be recorded before logging moves.");
    }
    // An explicit sequence is used as given, zero included; only an absent one is read from
    // GameData.
    return Append(moveType, std::move(metadata), std::move(serializedGameData),
                  stateSequence ? *stateSequence : GameData::StateSequence());
}

// Once an initial state exists, the text passed in is ignored and the recorded one stays.
void GameStack::EnsureInitialStateRecorded(std::optional<std::string> serializedGameData) {
    if (!HasRecordedInitialState()) RecordInitialState(std::move(serializedGameData));
}

// Move ids count from 1 while indexes count from 0, so the next id is the latest index plus 2: an
// empty stack gives 1, and after three moves (latest index 2) it gives 4. Widening first keeps the
// addition from overflowing int32.
int64_t GameStack::PeekNextMoveId() const { return latest_ ? static_cast<int64_t>(latest_->Index()) + 2 : 1; }

// The reference points into a record shared by the stack, so appends leave it valid, but Reset may
// destroy the record unless the caller holds a MovePtr to it.
const GameMoveRecord& GameStack::GetMove(int32_t moveIndex) const {
    if (moveIndex < 0 || moveIndex >= MoveCount()) throw OutOfRange("moveIndex");
    return *moves_[static_cast<size_t>(moveIndex)];
}

const std::string& GameStack::GetSerializedState(int32_t moveIndex) const {
    return GetMove(moveIndex).SerializedGameData();
}

// False has two outcomes: a bad index clears the output, while a move stored with an empty text
// leaves the output set to that empty text.
bool GameStack::TryGetSerializedState(int32_t moveIndex, std::optional<std::string>& serializedGameData) const {
    if (moveIndex < 0 || moveIndex >= MoveCount()) {
        serializedGameData.reset();
        return false;
    }
    serializedGameData = moves_[static_cast<size_t>(moveIndex)]->SerializedGameData();
    return !serializedGameData->empty();
}

// Only GameData changes; the stack is not rewound, and records after moveIndex remain.
void GameStack::RestoreGameData(int32_t moveIndex) const {
    const std::string& text = GetSerializedState(moveIndex);
    if (text.empty()) throw InvalidOperationException("No serialized state stored for this move.");
    GameData::Deserialize(text);
}

// Searches from the newest record, so among equal sequences the last one wins. Stopping at the
// first smaller sequence relies on sequences never decreasing along the stack. With 5, 7, 7, 9,
// asking for 7 returns index 2, and asking for 6 stops at index 1 and returns false.
bool GameStack::TryGetMoveByStateSequence(int64_t stateSequence, MovePtr& move) const {
    for (auto at = moves_.rbegin(); at != moves_.rend(); ++at) {
        const int64_t sequence = (*at)->StateSequence();
        if (sequence == stateSequence) {
            move = *at;
            return true;
        }
        if (sequence < stateSequence) break;
    }
    move.reset();
    return false;
}

// Unlike TryGetMoveByStateSequence, this returns the oldest match and accepts a larger sequence.
// With 5, 7, 7, 9, both 6 and 7 give index 1, and 10 gives -1.
int32_t GameStack::FindIndexByStateSequence(int64_t stateSequence) const {
    for (size_t i = 0; i < moves_.size(); ++i) {
        if (moves_[i]->StateSequence() >= stateSequence) return static_cast<int32_t>(i);
    }
    return -1;
}

std::string GameStack::ComputeRangeHash(int32_t startIndex, int32_t count) const {
    if (startIndex < 0 || startIndex > MoveCount()) throw OutOfRange("startIndex");
    // The sum is made in 64 bits so a huge count cannot wrap past the check. A start equal to
    // MoveCount() with count 0 is valid and digests the empty text.
    if (count < 0 || static_cast<int64_t>(startIndex) + count > MoveCount()) throw OutOfRange("count");

    // The whole range goes through one digest; joining it first costs one buffer and keeps the bytes exact.
    std::string input;
    std::vector<const TextDictionary::Entry*> entries;
    for (int32_t i = startIndex; i < startIndex + count; ++i) {
        const GameMoveRecord& record = *moves_[static_cast<size_t>(i)];
        input += std::to_string(record.Index());
        input += '|';
        input += std::to_string(record.StateSequence());
        input += '|';
        input += std::to_string(static_cast<int32_t>(record.MoveType()));
        input += '|';
        input += std::to_string(record.OccurredAtUtc().ToUnixMilliseconds());
        input += '|';
        // Without metadata the field stays empty but both its bars remain. A record with index 2,
        // sequence 7, type 3, time 1000 and snapshot S adds "2|7|3|1000||S"; with metadata a=1 it
        // adds "2|7|3|1000|a=1;|S".
        if (!record.Metadata().Empty()) {
            entries.clear();
            // Sorting pointers avoids copying the texts and makes the digest independent of the
            // dictionary's own order.
            for (const auto& entry : record.Metadata()) entries.push_back(&entry);
            // Ordinal: byte order of the UTF-8 keys.
            std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
            for (const auto* entry : entries) {
                input += entry->first;
                input += '=';
                input += entry->second;
                input += ';';
            }
        }
        input += '|';
        input += record.SerializedGameData();
    }
    const kelvo::platform::Sha256Digest digest = kelvo::platform::Sha256(std::string_view(input));
    return kelvo::platform::ToHex(digest, true);
}

void GameStack::UpsertSessionMetadata(const std::optional<std::string>& key, const std::optional<std::string>& value) {
    if (!key || key->empty()) throw ArgumentException("Key must be provided.", "key");
    // An absent value is stored as the empty text, so the key is still present.
    sessionMetadata_.Set(*key, value.value_or(std::string()));
}

// ---- walks ----

GameMoveWalk::Iterator::Iterator(const GameStack* stack, int32_t index, std::optional<int64_t> minimumSequence)
    : stack_(stack), index_(index), minimumSequence_(minimumSequence) {
    Settle();
}

// Moves index_ forward to the next record that passes the filter. Afterwards current_ holds that
// record, or is empty when the end was reached.
void GameMoveWalk::Iterator::Settle() {
    current_.reset();
    // The count is read anew each time, so appends during the walk are seen.
    while (index_ < stack_->MoveCount()) {
        const auto& record = stack_->Moves()[static_cast<size_t>(index_)];
        // The filter is applied to each record, not just the first, so a later one with a smaller
        // sequence is skipped too.
        if (!minimumSequence_ || record->StateSequence() >= *minimumSequence_) {
            current_ = record;
            return;
        }
        ++index_;
    }
}

GameMoveWalk::Iterator& GameMoveWalk::Iterator::operator++() {
    ++index_;
    Settle();
    return *this;
}

GameMoveWalk::Iterator GameMoveWalk::begin() const {
    // A minimum sequence takes precedence, and startIndex_ is then neither used nor checked.
    if (minimumSequence_) {
        const int32_t start = stack_->FindIndexByStateSequence(*minimumSequence_);
        if (start < 0) return Iterator();
        return Iterator(stack_, start, minimumSequence_);
    }
    // The range is checked against the count at the time begin() runs. A start equal to the count
    // is allowed and begins at the end.
    if (startIndex_ < 0 || startIndex_ > stack_->MoveCount()) throw OutOfRange("startIndex");
    return Iterator(stack_, startIndex_, std::nullopt);
}

}  // namespace kelvo_game_logic::Infrastructure::Logging
