// The in-memory history of the current deal, under the header of the game it belongs to: an initial-state
// record, then the moves in the order they happened, each with the match state's snapshot text. Each reset
// starts it afresh under a new header.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/time.h"
#include "telemetry/game_move_record.h"
#include "telemetry/game_stack_header.h"
#include "telemetry/text_dictionary.h"

namespace kelvo_game_logic::Infrastructure::Logging {

class GameStack;

// A lazy walk over a stack's records. It reads the stack's count anew at each step and holds each record it
// yields, so a record appended during the walk is seen and nothing it yielded goes stale. The stack must
// outlive the walk.
class GameMoveWalk {
public:
    class Iterator {
    public:
        using value_type = GameMoveRecord;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        const GameMoveRecord& operator*() const { return *current_; }
        const GameMoveRecord* operator->() const { return current_.get(); }
        // The record itself, to keep beyond the walk.
        const std::shared_ptr<const GameMoveRecord>& Record() const { return current_; }
        Iterator& operator++();
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return !current_; }

    private:
        friend class GameMoveWalk;
        Iterator(const GameStack* stack, int32_t index, std::optional<int64_t> minimumSequence);
        void Settle();

        const GameStack* stack_ = nullptr;
        int32_t index_ = 0;
        std::optional<int64_t> minimumSequence_;
        std::shared_ptr<const GameMoveRecord> current_;
    };

    // The first step: checks the start (from an index) or finds it (from a state sequence).
    Iterator begin() const;
    std::default_sentinel_t end() const { return {}; }

private:
    friend class GameStack;
    GameMoveWalk(const GameStack* stack, int32_t startIndex, std::optional<int64_t> minimumSequence)
        : stack_(stack), startIndex_(startIndex), minimumSequence_(minimumSequence) {}

    const GameStack* stack_;
    int32_t startIndex_;
    std::optional<int64_t> minimumSequence_;
};

class GameStack {
public:
    using MovePtr = std::shared_ptr<const GameMoveRecord>;

    // Raises ArgumentNullException naming "header" when it is absent.
    explicit GameStack(std::optional<GameStackHeader> header);

    const GameStackHeader& Header() const { return header_; }
    void SetHeader(GameStackHeader header) { header_ = std::move(header); }
    const std::vector<MovePtr>& Moves() const { return moves_; }
    int32_t MoveCount() const { return static_cast<int32_t>(moves_.size()); }
    // The last record appended; null on an empty stack.
    const MovePtr& Latest() const { return latest_; }
    const TextDictionary& SessionMetadata() const { return sessionMetadata_; }
    // How many resets have happened, the one at construction included.
    int32_t ResetVersion() const { return resetVersion_; }
    const kelvo::platform::DateTime& LastResetAtUtc() const { return lastResetAtUtc_; }
    void SetLastResetAtUtc(kelvo::platform::DateTime value) { lastResetAtUtc_ = value; }
    bool HasRecordedInitialState() const { return !moves_.empty(); }

    // Raises ArgumentNullException naming "header" when it is absent. Drops every record and the session
    // metadata, counts the reset and stamps its time.
    void Reset(std::optional<GameStackHeader> header);

    // An absent snapshot text is taken from the match state now; an empty one stays empty.
    // Raises InvalidOperationException "Initial state already recorded." unless the stack is empty.
    MovePtr RecordInitialState(std::optional<std::string> serializedGameData, TextDictionary metadata = {});
    // Raises InvalidOperationException "Initial state must be recorded before logging moves." on an empty
    // stack. An absent state sequence is the match state's current one.
    MovePtr RecordMove(GameMoveType moveType, TextDictionary metadata, std::optional<std::string> serializedGameData,
                       std::optional<int64_t> stateSequence = std::nullopt);
    void EnsureInitialStateRecorded(std::optional<std::string> serializedGameData);

    // 1 on an empty stack, else the last record's index plus 2.
    int64_t PeekNextMoveId() const;

    // Raises ArgumentOutOfRangeException naming "moveIndex" outside 0 to MoveCount - 1.
    const GameMoveRecord& GetMove(int32_t moveIndex) const;
    const std::string& GetSerializedState(int32_t moveIndex) const;
    // Outside the range: none and false; else the record's text, and whether it is not empty.
    bool TryGetSerializedState(int32_t moveIndex, std::optional<std::string>& serializedGameData) const;
    // Loads the record's snapshot text into the match state. Raises InvalidOperationException "No serialized
    // state stored for this move." when the record has none.
    void RestoreGameData(int32_t moveIndex) const;

    // Backwards from the last record: the first with that state sequence, giving up at the first record with
    // a smaller one.
    bool TryGetMoveByStateSequence(int64_t stateSequence, MovePtr& move) const;
    // The first record whose state sequence is at least the value, or -1.
    int32_t FindIndexByStateSequence(int64_t stateSequence) const;

    // From the index to the end. The start is checked on the first step: ArgumentOutOfRangeException naming
    // "startIndex" below 0 or above MoveCount.
    GameMoveWalk EnumerateFrom(int32_t startIndex) const { return GameMoveWalk(this, startIndex, std::nullopt); }
    // From the first record whose state sequence is at least the value, every record that reaches it.
    GameMoveWalk EnumerateFromState(int64_t stateSequence) const { return GameMoveWalk(this, 0, stateSequence); }

    // One SHA-256 over the records of the range, as 64 upper-case hex digits; it only detects changes, so
    // nothing in what it joins is escaped. Raises ArgumentOutOfRangeException naming "startIndex" or "count".
    std::string ComputeRangeHash(int32_t startIndex, int32_t count) const;

    // Raises ArgumentException "Key must be provided." (key) for an absent or empty key; an absent value is
    // stored as the empty text.
    void UpsertSessionMetadata(const std::optional<std::string>& key, const std::optional<std::string>& value);

private:
    MovePtr Append(GameMoveType moveType, TextDictionary metadata, std::optional<std::string> serializedGameData,
                   int64_t stateSequence);

    GameStackHeader header_;
    std::vector<MovePtr> moves_;
    MovePtr latest_;
    TextDictionary sessionMetadata_;
    int32_t resetVersion_ = 0;
    kelvo::platform::DateTime lastResetAtUtc_;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
