// The bots as the match controller uses them: the three decisions (a card, a bid, a trump), the bot data
// text that travels with the match state, and the local human's seat. The bot front implements it; every
// call arrives on the main thread, and a decision answers later through its BotDecision.
#pragma once

#include <string>

#include "match/bot_decision.h"

namespace kelvo_game_logic {

class IBotFront {
public:
    virtual ~IBotFront() = default;

    // The seat (1 to 4) of the human who uses this device; 0 until the match or the lobby sets it.
    virtual int MyLogicalPlayerId() const = 0;
    virtual void SetMyLogicalPlayerId(int seat) = 0;

    // The card of the current seat (seat 1 when none is current).
    virtual void PlayCard(BotDecision decision) = 0;
    // The bid of the current seat.
    virtual void DecideEngagement(BotDecision decision) = 0;
    // The trump of the engaged seat.
    virtual void DecideFire(BotDecision decision) = 0;

    // What the bots know of the hidden cards, as text.
    virtual std::string SerializeBotData() = 0;
};

}  // namespace kelvo_game_logic
