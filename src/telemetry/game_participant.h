// One seat of a recorded game as the history header lists it: seat, account id, nickname, bot or human.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo_game_logic::Infrastructure::Logging {

class GameParticipant {
public:
    // An absent user id or nickname becomes the empty text.
    GameParticipant(int32_t seatIndex, std::optional<std::string> userId, std::optional<std::string> nickname,
                    bool isBot)
        : seatIndex_(seatIndex),
          userId_(userId.value_or(std::string())),
          nickname_(nickname.value_or(std::string())),
          isBot_(isBot) {}

    int32_t SeatIndex() const { return seatIndex_; }
    const std::string& UserId() const { return userId_; }
    const std::string& Nickname() const { return nickname_; }
    bool IsBot() const { return isBot_; }

    bool operator==(const GameParticipant&) const = default;

private:
    int32_t seatIndex_;
    std::string userId_;
    std::string nickname_;
    bool isBot_;
};

}  // namespace kelvo_game_logic::Infrastructure::Logging
