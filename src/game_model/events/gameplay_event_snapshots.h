// The nested records that gameplay events carry: a seat record, a hand, one card of a trick and one bid
// of the bidding trail. Immutable values with the same absent-value rules as the events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_model/bot_status.h"
#include "game_model/events/absent_value_rules.h"

namespace kelvo_game_logic::Infrastructure::Events {

// Who holds one seat, as an event lists it. UserId and DisplayName pass through HoldText and come
// back as plain strings, so a reader cannot see that an argument was absent; ActorNumber stays
// optional and does show it.
class PlayerAssignmentSnapshot {
public:
    // isBot and botStatus are stored independently, so a pair that disagrees is kept as given.
    PlayerAssignmentSnapshot(int32_t logicalPlayerId, std::optional<int32_t> actorNumber, bool isBot,
                             std::optional<std::string> userId, std::optional<std::string> displayName,
                             kelvo_game_logic::BotStatus botStatus)
        : logicalPlayerId_(logicalPlayerId),
          actorNumber_(actorNumber),
          isBot_(isBot),
          userId_(detail::HoldText(std::move(userId))),
          displayName_(detail::HoldText(std::move(displayName))),
          botStatus_(botStatus) {}

    int32_t LogicalPlayerId() const { return logicalPlayerId_; }
    // An absent number and 0 are different answers here, so test has_value() before reading the
    // number.
    const std::optional<int32_t>& ActorNumber() const { return actorNumber_; }
    bool IsBot() const { return isBot_; }
    const std::string& UserId() const { return userId_; }
    const std::string& DisplayName() const { return displayName_; }
    // Inside this class the plain name BotStatus means this accessor, so the type has to be
    // written with its namespace.
    kelvo_game_logic::BotStatus BotStatus() const { return botStatus_; }

private:
    int32_t logicalPlayerId_;
    std::optional<int32_t> actorNumber_;
    bool isBot_;
    std::string userId_;
    std::string displayName_;
    kelvo_game_logic::BotStatus botStatus_;
};

class PlayerHandSnapshot {
public:
    PlayerHandSnapshot(int32_t playerId, std::optional<std::vector<std::string>> cardIds)
        : playerId_(playerId), cardIds_(detail::HoldList(std::move(cardIds))) {}

    int32_t PlayerId() const { return playerId_; }
    // Dereferences without a check, which relies on HoldList returning a real list even for an
    // absent argument.
    const std::vector<std::string>& CardIds() const { return *cardIds_; }

private:
    int32_t playerId_;
    EventList<std::string> cardIds_;
};

class TrickCardSnapshot {
public:
    // The card id is kept exactly as given, an absent one included.
    TrickCardSnapshot(int32_t playerId, std::optional<std::string> cardId)
        : playerId_(playerId), cardId_(std::move(cardId)) {}

    int32_t PlayerId() const { return playerId_; }
    // An absent id and an empty id stay distinct, because this text skips HoldText, unlike
    // Decision in the bid entry below.
    const std::optional<std::string>& CardId() const { return cardId_; }

private:
    int32_t playerId_;
    std::optional<std::string> cardId_;
};

class EngagementEntrySnapshot {
public:
    // The decision is free text at this level: no set of permitted bids is checked.
    EngagementEntrySnapshot(int32_t playerId, std::optional<std::string> decision)
        : playerId_(playerId), decision_(detail::HoldText(std::move(decision))) {}

    int32_t PlayerId() const { return playerId_; }
    const std::string& Decision() const { return decision_; }

private:
    int32_t playerId_;
    std::string decision_;
};

}  // namespace kelvo_game_logic::Infrastructure::Events
