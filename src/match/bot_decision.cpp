// Handing a bot's answer back to its controller.
#include "match/bot_decision.h"

#include "match/i_bot_match.h"
#include "platform/core/format.h"
#include "platform/core/log.h"

namespace kelvo_game_logic {

// The lock only tells whether the token still exists; the returned pointer does not keep the
// controller alive, so use it at once and do not store it.
IBotMatch* BotDecision::Match() const {
    const auto held = match_.lock();
    return held ? *held : nullptr;
}

// The decision is ended before the move runs, so the controller handles the move with this id
// already closed. An empty function ends the decision without a move.
void BotDecision::Submit(const std::function<void(IBotMatch&)>& move) const {
    IBotMatch* match = Match();
    if (!match) return;
    match->EndBotDecision(id_);
    if (move) move(*match);
}

void BotDecision::Fail(std::string_view reason) const {
    IBotMatch* match = Match();
    if (!match) return;
    match->EndBotDecision(id_);
    kelvo::platform::Log::Warning(kelvo::platform::Format("[NetworkKelvo] Bot decision failed: {0}", reason));
}

}  // namespace kelvo_game_logic
