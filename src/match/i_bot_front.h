// The bots as the match controller uses them: the three decisions (a card, a bid, a trump), the bot data
// text that travels with the match state, and the local human's seat. The bot front implements it; every
// call arrives on the main thread, and a decision answers later through its BotDecision.
#pragma once

#include <string>
#include <vector>

#include "game_model/card.h"
#include "game_model/deck.h"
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

    // A card has left the seat's hand; the trick already holds it. The bots' knowledge of the hands follows.
    virtual void UpdatePossibleCards(int seat, const Card& card, const std::vector<Card>& trick) = 0;

    // What the bots know of the hidden cards, as text.
    virtual std::string SerializeBotData() = 0;
    // Takes over what another client's bots knew, from that text.
    virtual void DeserializeBotData(const std::string& text) = 0;

    // A new deal: before the cards go out the trumps the bots noted during the last bidding are forgotten;
    // once dealt, their knowledge starts from the four hands (index seat - 1).
    virtual void ClearEngagementBuffer() {}
    virtual void InitializeBotData(const std::vector<Deck>& /*playerDecks*/) {}
};

}  // namespace kelvo_game_logic
