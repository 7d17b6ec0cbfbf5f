// The plain values that table commands carry (a hand, a seat, a bid, a card of a trick), the enumerations
// of the command family, and the read-only list every list field is held in. Lists are shared between the
// commands that hand them on, never changed after they are made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvo_ui::GameTable::Commands {

// A read-only list; null stands for a list that was not given.
template <class T>
using ReadOnlyList = std::shared_ptr<const std::vector<T>>;

template <class T>
ReadOnlyList<T> MakeList(std::vector<T> items) {
    return std::make_shared<const std::vector<T>>(std::move(items));
}

// A null list as an empty one.
template <class T>
ReadOnlyList<T> OrEmpty(ReadOnlyList<T> list) {
    return list ? std::move(list) : MakeList<T>({});
}

enum class HandUpdateAction : int32_t { Add = 0, Remove = 1 };
enum class PopupSeverity : int32_t { Info = 0, Warning = 1, Error = 2 };
enum class ScoreDisplayMode : int32_t { MatchTotals = 0, PartTotals = 1 };

struct PlayerHandView {
    int32_t PlayerId = 0;
    ReadOnlyList<std::string> CardIds;  // hand order
};

struct PlayerAssignmentView {
    PlayerAssignmentView() = default;
    // An absent user id or display name reads as "".
    PlayerAssignmentView(int32_t logicalPlayerId, std::optional<int32_t> actorNumber, bool isBot,
                         std::optional<std::string> userId, std::optional<std::string> displayName)
        : LogicalPlayerId(logicalPlayerId),
          ActorNumber(actorNumber),
          IsBot(isBot),
          UserId(userId.value_or("")),
          DisplayName(displayName.value_or("")) {}

    int32_t LogicalPlayerId = 0;
    std::optional<int32_t> ActorNumber;
    bool IsBot = false;
    std::string UserId;
    std::string DisplayName;
};

struct EngagementEntryView {
    int32_t PlayerId = 0;
    std::string Decision;  // "Pass", "As", "Buy 80", "+10" ...

    bool operator==(const EngagementEntryView&) const = default;
};

struct TrickCardView {
    int32_t PlayerId = 0;
    std::string CardId;  // empty when the card was not named

    bool operator==(const TrickCardView&) const = default;
};

}  // namespace kelvo_ui::GameTable::Commands
