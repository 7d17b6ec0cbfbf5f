// The match controller as a bot decision reaches it: the moves a bot hands back, which the controller checks
// like any other move, and whether the controller has been disposed meanwhile. NetworkKelvo implements it;
// every call arrives on the main thread.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo_game_logic {

class BotDecision;

class IBotMatch {
public:
    virtual ~IBotMatch() = default;

    virtual bool IsDisposed() const = 0;
    // A card of the seat.
    virtual void ProcessPlayerMove(const std::string& cardName, int seat) = 0;
    // A bid of the seat.
    virtual void ProcessEngagementMove(int seat, const std::string& move) = 0;
    // The engaged seat's trump.
    virtual void ProcessFireSelection(char suit) = 0;
    // A sing of the seat; any card of the suit names it.
    virtual void ProcessSingRequest(int seat, const std::string& cardName) = 0;

private:
    friend class BotDecision;
    // The decision with this id is over; the controller no longer counts it as in flight.
    virtual void EndBotDecision(uint64_t id) = 0;
};

}  // namespace kelvo_game_logic
