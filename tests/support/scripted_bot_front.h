// A bot front for tests: it records every decision the match controller starts and answers it the way the
// real bots do, through the main-thread queue, so the answer runs at the next drain. Answers are either
// scripted in advance (handed back as soon as a decision starts) or given by the test while the decision
// waits.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/main_thread_dispatcher.h"
#include "match/bot_decision.h"
#include "match/i_bot_front.h"
#include "match/i_bot_match.h"

namespace kelvo_game_logic::testing {

class ScriptedBotFront : public IBotFront {
public:
    using Move = std::function<void(IBotMatch&)>;

    struct Asked {
        BotDecision::Kind kind;
        int seat;
    };

    int MyLogicalPlayerId() const override { return myLogicalPlayerId_; }
    void SetMyLogicalPlayerId(int seat) override { myLogicalPlayerId_ = seat; }

    void PlayCard(BotDecision decision) override { Start(std::move(decision)); }
    void DecideEngagement(BotDecision decision) override { Start(std::move(decision)); }
    void DecideFire(BotDecision decision) override { Start(std::move(decision)); }
    void UpdatePossibleCards(int seat, const Card& card, const std::vector<Card>& trick) override {
        cardUpdates.push_back(CardUpdate{seat, card, trick});
    }

    std::string SerializeBotData() override {
        ++serializeCount;
        return botData;
    }
    void DeserializeBotData(const std::string& text) override { restoredBotData.push_back(text); }

    // The next decision hands this move back at once (through the queue).
    void Script(Move move) { script_.push_back(Answer{std::move(move), false, {}}); }
    // The next decision reports a failed worker at once (through the queue).
    void ScriptFailure(std::string reason = "scripted failure") { script_.push_back(Answer{{}, true, std::move(reason)}); }

    // Answers the oldest decision still waiting, through the queue.
    void HandBack(Move move) { Queue(TakeWaiting(), Answer{std::move(move), false, {}}); }
    void ReportFailure(std::string reason = "worker failed") { Queue(TakeWaiting(), Answer{{}, true, std::move(reason)}); }

    size_t WaitingCount() const { return waiting_.size(); }
    const std::vector<Asked>& AskedDecisions() const { return asked_; }

    struct CardUpdate {
        int seat;
        Card card;
        std::vector<Card> trick;
    };
    std::vector<CardUpdate> cardUpdates;

    std::string botData = "BotData";
    int serializeCount = 0;
    // Every text handed to DeserializeBotData, in order.
    std::vector<std::string> restoredBotData;

private:
    struct Answer {
        Move move;
        bool failure;
        std::string reason;
    };

    void Start(BotDecision decision) {
        asked_.push_back(Asked{decision.GetKind(), decision.Seat()});
        if (!script_.empty()) {
            Answer answer = std::move(script_.front());
            script_.pop_front();
            Queue(std::move(decision), std::move(answer));
            return;
        }
        waiting_.push_back(std::move(decision));
    }

    BotDecision TakeWaiting() {
        if (waiting_.empty()) throw std::logic_error("no bot decision is waiting for an answer");
        BotDecision decision = std::move(waiting_.front());
        waiting_.pop_front();
        return decision;
    }

    static void Queue(BotDecision decision, Answer answer) {
        kelvo_ai::MainThreadDispatcher::Enqueue([decision = std::move(decision), answer = std::move(answer)] {
            if (answer.failure) {
                decision.Fail(answer.reason);
            } else {
                decision.Submit(answer.move);
            }
        });
    }

    int myLogicalPlayerId_ = 0;
    std::deque<Answer> script_;
    std::deque<BotDecision> waiting_;
    std::vector<Asked> asked_;
};

}  // namespace kelvo_game_logic::testing
