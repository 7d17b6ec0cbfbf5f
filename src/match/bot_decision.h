// One bot decision that the match controller started: the ticket by which the bot hands its move back.
// It is used on the main thread only (the bot queues its answer through MainThreadDispatcher). Whatever
// the answer, the decision is over once Submit or Fail has run; a ticket that outlives its controller
// does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace kelvo_game_logic {

class IBotMatch;

class BotDecision {
public:
    enum class Kind { Card, Engagement, Fire };

    BotDecision(std::weak_ptr<IBotMatch* const> match, uint64_t id, Kind kind, int seat)
        : match_(std::move(match)), id_(id), kind_(kind), seat_(seat) {}

    Kind GetKind() const { return kind_; }
    // The seat the decision is for, as the controller saw it when it asked.
    int Seat() const { return seat_; }
    uint64_t Id() const { return id_; }
    // The controller while it exists (disposed or not), else null.
    IBotMatch* Match() const;

    // Ends the decision, then hands the move to the controller, which checks it like any other move.
    void Submit(const std::function<void(IBotMatch&)>& move) const;
    // Ends the decision without a move. The controller does not ask again by itself: a bot front whose
    // worker failed should Submit a fallback move instead whenever the match must go on.
    void Fail(std::string_view reason) const;

private:
    std::weak_ptr<IBotMatch* const> match_;
    uint64_t id_;
    Kind kind_;
    int seat_;
};

}  // namespace kelvo_game_logic
